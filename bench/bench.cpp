// SPDX-License-Identifier: MIT
// bench.cpp: the benchmarks; what each measures and why is in
// docs/performance.md. Plainly run, Google Benchmark times the comparators
// (type/shape/ours|memcmp|peer/count; counts in elements, bytes for bit
// strings), hash sets (set/build|probe/ours|owned|string) and sorts
// (sort/serial|mixed|oid/ours|std/count). With --instr,
// under callgrind, each counted call runs N and then 2N times, dumped as
// group/variant/impl/size/N for report.py: cmp/type.shape/ours|floor,
// hash/type/ours|std, decode/type/ours|peer, linear/type.(de|en)code/ours and
// pem/decode/ours; with --instr-doc, under callgrind collecting walk_* alone,
// the walk of a certificate through the cursor and by hand,
// walk/cert/ours|hand, and UTF-8 validation, utf8/mixed.validate/ours; with
// --instr-writer, collecting writer_bench_* alone,
// write/cert/ours|hand and nest/depth32/ours|one.
// All data is seeded, made before any measurement and never freed.

#include <benchmark/benchmark.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "der_codec.h"
#include "der_sort.hpp"
#include "der_value.hpp"
#include "flood_keys.h"

// X(name, record, ours, kind of data, OpenSSL type); the floor of zelk_R is
// floor_R_cmp, in floor.cpp, a library of its own built like dercmp.
#define BENCH_COMPARATORS(X)                                              \
  X("octet", octet_string, der_zelk_octet_string_cmp, kPlain,             \
    V_ASN1_OCTET_STRING)                                                  \
  X("printable", printable_string, der_printable_string_cmp, kPlain,      \
    V_ASN1_PRINTABLESTRING)                                               \
  X("ia5", ia5_string, der_ia5_string_cmp, kPlain, V_ASN1_IA5STRING)      \
  X("oid", oid, der_zelk_oid_cmp, kOid, 0)                                \
  X("bmp", bmp_string, der_zelk_bmp_string_cmp, kPlain, V_ASN1_BMPSTRING) \
  X("universal", universal_string, der_zelk_universal_string_cmp, kPlain, \
    V_ASN1_UNIVERSALSTRING)                                               \
  X("bit", bit_string, der_zelk_bit_string_cmp, kBits, V_ASN1_BIT_STRING) \
  X("integer", integer, der_zelk_integer_cmp, kInteger, V_ASN1_INTEGER)
#define FLOOR(name, rec, ours, kind, peer) \
  extern "C" int floor_##rec##_cmp(const zelk_##rec *, const zelk_##rec *);
BENCH_COMPARATORS(FLOOR)

#if defined(__GNUC__) && !defined(__clang__)
#define MEASURED __attribute__((noinline, noipa))
#else
#define MEASURED __attribute__((noinline))
#endif
template <class Rec>
MEASURED size_t hash_ours(const Rec &v) {
  return dercmp::hash()(v);
}
MEASURED size_t hash_std(std::string_view v) {
  return std::hash<std::string_view>()(v);
}
// One probe of each key into `set`: the number found.
template <class Set, class Keys>
MEASURED size_t set_probe(const Set &set, const Keys &keys) {
  size_t found = 0;
  for (const auto &k : keys) found += set.count(k);
  return found;
}

// A certificate walked to its serial number's content, its signature
// algorithm's OID content, its issuer Name's bytes and its
// subjectPublicKeyInfo's bytes, each as a pointer and a length; through the
// cursor, and by hand with der_zelk_tlv_read and a check of each tag, as a
// careful caller writes it. The whole of each walk is counted, the calls
// and the caller's code between them (run.sh, the second callgrind run).
struct CertFields {
  const uint8_t *at[4];
  size_t length[4];
  bool operator==(const CertFields &o) const {
    return std::equal(at, at + 4, o.at) &&
           std::equal(length, length + 4, o.length);
  }
};

MEASURED bool walk_cursor(const uint8_t *der, size_t len, CertFields *f) {
  const uint32_t kSeq = DER_ZELK_ID_SEQUENCE;
  der_zelk_cursor c, alg, field[4];
  der_zelk_cursor_init(&c, der, len);
  if (der_zelk_cursor_get(&c, kSeq, &c, nullptr) != 0 ||
      der_zelk_cursor_get(&c, kSeq, &c, nullptr) != 0 ||
      der_zelk_cursor_get_optional(
          &c, DER_ZELK_ID_CONTEXT | DER_ZELK_ID_CONSTRUCTED, nullptr, nullptr) <
          0 ||
      der_zelk_cursor_get(&c, DER_ZELK_TAG_INTEGER, &field[0], nullptr) != 0 ||
      der_zelk_cursor_get(&c, kSeq, &alg, nullptr) != 0 ||
      der_zelk_cursor_get(&alg, DER_ZELK_TAG_OID, &field[1], nullptr) != 0 ||
      der_zelk_cursor_get_element(&c, kSeq, &field[2], nullptr) != 0 ||
      der_zelk_cursor_get(&c, kSeq, nullptr, nullptr) != 0 ||
      der_zelk_cursor_get(&c, kSeq, nullptr, nullptr) != 0 ||
      der_zelk_cursor_get_element(&c, kSeq, &field[3], nullptr) != 0)
    return false;
  for (int i = 0; i < 4; ++i)
    f->at[i] = field[i].data, f->length[i] = field[i].length;
  return true;
}

// The next element at `*p` (of `*len` bytes), of class 0 or 2, constructed
// or not, and of tag `tag`: `*t` its fields; `*p` and `*len` move past it.
static inline bool hand_next(const uint8_t **p, size_t *len, unsigned cls,
                             int cons, uint32_t tag, der_zelk_tlv *t) {
  ptrdiff_t n = der_zelk_tlv_read(t, *p, *len, nullptr);
  if (n < 0 || t->tag_class != cls || t->constructed != cons || t->tag != tag)
    return false;
  *p += n, *len -= static_cast<size_t>(n);
  return true;
}

MEASURED bool walk_by_hand(const uint8_t *der, size_t len, CertFields *f) {
  der_zelk_tlv t, alg;
  const uint8_t *p = der, *q;
  size_t left = len, rest;
  if (!hand_next(&p, &left, 0, 1, 16, &t)) return false;
  p = t.content, left = t.length;
  if (!hand_next(&p, &left, 0, 1, 16, &t)) return false;
  p = t.content, left = t.length;
  if (der_zelk_tlv_read(&t, p, left, nullptr) < 0) return false;
  if (t.tag_class == 2 && t.constructed && t.tag == 0 &&
      !hand_next(&p, &left, 2, 1, 0, &t))
    return false;
  if (!hand_next(&p, &left, 0, 0, DER_ZELK_TAG_INTEGER, &t)) return false;
  f->at[0] = t.content, f->length[0] = t.length;
  if (!hand_next(&p, &left, 0, 1, 16, &alg)) return false;
  q = alg.content, rest = alg.length;
  if (!hand_next(&q, &rest, 0, 0, DER_ZELK_TAG_OID, &t)) return false;
  f->at[1] = t.content, f->length[1] = t.length;
  const uint8_t *issuer = p;
  if (!hand_next(&p, &left, 0, 1, 16, &t)) return false;
  f->at[2] = issuer, f->length[2] = static_cast<size_t>(p - issuer);
  if (!hand_next(&p, &left, 0, 1, 16, &t) ||
      !hand_next(&p, &left, 0, 1, 16, &t))
    return false;
  const uint8_t *spki = p;
  if (!hand_next(&p, &left, 0, 1, 16, &t)) return false;
  f->at[3] = spki, f->length[3] = static_cast<size_t>(p - spki);
  return true;
}

// UTF-8 validation of `len` bytes, the size query of the decoder.
MEASURED ptrdiff_t walk_utf8(const uint8_t *der, size_t len) {
  return der_zelk_utf8_string_decode(nullptr, nullptr, 0, der, len, nullptr);
}

namespace {

using Bytes = std::vector<uint8_t>;
using std::to_string;
template <class Rec>
using Elem = std::remove_pointer_t<decltype(Rec::data)>;

// splitmix64: defined by its code alone, unlike the standard distributions.
struct Rng {
  uint64_t s;
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  uint32_t below(uint32_t n) {  // in [0, n)
    return static_cast<uint32_t>((next() >> 32) * n >> 32);
  }
};

// lastdiff: the contents differ in the final byte; equal: in separate
// buffers; countdiff: the right value has one element more.
const char *const kShapes[] = {"lastdiff", "equal", "countdiff"};
enum Kind { kPlain, kOid, kBits, kInteger };

// Two element arrays in separate buffers and a record for each. A bit
// string of n bytes holds 8n - 3 bits, so the partial-byte step runs.
template <class Rec>
struct Case {
  std::vector<Elem<Rec>> left, right;
  Rec a{}, b{};
};

template <class Rec>
Case<Rec> *make_case(size_t n, int shape, Kind kind) {
  Rng rng{0x5eed0000u + n};
  auto *c = new Case<Rec>;
  c->right.resize(shape == 2 ? n + 1 : n);
  for (auto &e : c->right) {
    uint64_t v = rng.next();
    // OID arcs of 25 to 28 bits: 4 DER bytes too, as many as OpenSSL reads.
    if (kind == kOid) v = 0x0a000000u | (v & 0x00ffffffu);
    e = static_cast<Elem<Rec>>(v);
  }
  if (kind == kBits) c->right[n - 1] &= 0xf8;  // unused bits are zero
  if (kind == kBits) c->right.back() &= 0xf8;
  if (kind == kInteger) c->right[0] |= 1;  // no leading zero byte
  c->left.assign(c->right.begin(), c->right.begin() + static_cast<long>(n));
  if (shape == 0) {  // the last used bit, the top byte of an OID arc
    reinterpret_cast<uint8_t *>(c->right.data())[n * sizeof(Elem<Rec>) - 1] ^=
        kind == kBits ? 0x08 : 0x01;
  }
  c->a.data = c->left.data();
  c->b.data = c->right.data();
  uint32_t bits = kind == kBits ? 8 : 1, less = kind == kBits ? 3 : 0;
  c->a.length = bits * static_cast<uint32_t>(c->left.size()) - less;
  c->b.length = bits * static_cast<uint32_t>(c->right.size()) - less;
  return c;
}

volatile size_t g_sink;
const auto kSink = [](auto r) { return g_sink = static_cast<size_t>(r), true; };

// The first call binds lazily resolved symbols and is not counted. `keep`
// checks and disposes of every result, outside the count.
template <class Call, class Keep = decltype(kSink)>
void batch(const std::string &label, const Call &call, const Keep &keep = kSink,
           int n = 16) {
  bool ok = keep(call());
  for (int calls : {n, 2 * n}) {
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < calls; ++i) ok = keep(call()) && ok;
    std::string dump = label + "/" + to_string(calls);  // outlives the macro
    CALLGRIND_DUMP_STATS_AT(dump.c_str());
  }
  if (!ok)
    fprintf(stderr, "bench: %s: a wrong result\n", label.c_str()), exit(1);
}

// Through a pointer the compiler cannot see through, memcmp is a real call.
int (*volatile g_memcmp)(const void *, const void *, size_t) = memcmp;

template <class Rec, int (*Fn)(const Rec *, const Rec *)>
void bm_cmp(benchmark::State &st, const Rec *a, const Rec *b) {
  for (auto _ : st) benchmark::DoNotOptimize(Fn(a, b));
}

void bm_memcmp(benchmark::State &st, const void *a, const void *b, size_t n) {
  auto fn = g_memcmp;
  for (auto _ : st) benchmark::DoNotOptimize(fn(a, b, n));
}

// OpenSSL's form of a value: the bytes as an ASN1_STRING (a bit string with
// three unused bits, as d2i leaves it), or OID arcs as the base-128 digits
// of an ASN1_OBJECT, the first two not merged (OBJ_cmp compares bytes).
template <class E>
ASN1_STRING *peer(int type, const std::vector<E> &v) {
  ASN1_STRING *s = ASN1_STRING_type_new(type);
  if (!s ||
      !ASN1_STRING_set(s, v.data(), static_cast<int>(v.size() * sizeof(E))))
    abort();
  if (type == V_ASN1_BIT_STRING) s->flags = ASN1_STRING_FLAG_BITS_LEFT | 3;
  return s;
}
ASN1_OBJECT *peer_oid(const std::vector<uint32_t> &arcs) {
  Bytes der;
  for (uint32_t arc : arcs) {
    int d = 1;
    while (d < 5 && arc >> (7 * d)) ++d;
    while (d-- > 0)
      der.push_back(
          static_cast<uint8_t>((arc >> (7 * d) & 0x7f) | (d ? 0x80 : 0)));
  }
  ASN1_OBJECT *o = ASN1_OBJECT_create(
      NID_undef, der.data(), static_cast<int>(der.size()), nullptr, nullptr);
  return o ? o : (abort(), nullptr);
}

// Each comparator from 1 element in powers of 4 to 64 KiB, in each shape:
// counted beside its floor, or timed beside memcmp (at equal counts) and
// OpenSSL; then, counted, dercmp::hash and std::hash on 20 B to 64 KiB.
template <class Rec, auto Ours, auto Floor>
void comparator(const char *type, Kind kind, int peer_type, bool instr) {
  size_t unit = kind == kBits ? 1 : sizeof(Elem<Rec>);
  std::vector<size_t> sizes;
  for (size_t n = 1; n * unit <= 65536; n *= 4) sizes.push_back(n);
  if (sizes.back() * unit != 65536) sizes.push_back(65536 / unit);
  for (size_t n : sizes) {
    for (int s = 0; s < 3; ++s) {
      auto *c = make_case<Rec>(n, s, kind);
      std::string at =
          std::string(type) + (instr ? "." : "/") + kShapes[s] + "/";
      auto reg = [&](const char *impl, auto fn, auto... args) {
        benchmark::RegisterBenchmark((at + impl + "/" + to_string(n)).c_str(),
                                     fn, args...);
      };
      if (instr) {
        batch("cmp/" + at + "ours/" + to_string(n),
              [=] { return Ours(&c->a, &c->b); });
        batch("cmp/" + at + "floor/" + to_string(n),
              [=] { return Floor(&c->a, &c->b); });
        continue;
      }
      reg("ours", bm_cmp<Rec, Ours>, &c->a, &c->b);
      if (s != 2)
        reg("memcmp", bm_memcmp, c->left.data(), c->right.data(),
            n * sizeof(Elem<Rec>));
      if constexpr (std::is_same_v<Rec, zelk_oid>)
        reg("peer", bm_cmp<ASN1_OBJECT, OBJ_cmp>, peer_oid(c->left),
            peer_oid(c->right));
      else
        reg("peer",
            kind == kInteger ? bm_cmp<ASN1_STRING, ASN1_INTEGER_cmp>
                             : bm_cmp<ASN1_STRING, ASN1_STRING_cmp>,
            peer(peer_type, c->left), peer(peer_type, c->right));
    }
  }
  for (size_t bytes : {size_t{20}, size_t{1024}, size_t{65536}}) {
    if (!instr) break;  // hashes are counted, never timed
    auto *c = make_case<Rec>(bytes / sizeof(Elem<Rec>), 1, kind);
    std::string_view view(reinterpret_cast<const char *>(c->a.data), bytes);
    std::string at = "hash/" + std::string(type) + "/";
    batch(at + "ours/" + to_string(bytes), [&] { return hash_ours(c->a); });
    batch(at + "std/" + to_string(bytes), [&] { return hash_std(view); });
  }
}

// One whole element, as d2i takes it: ours reads the header and decodes the
// content into a buffer that holds it; OpenSSL's object is freed uncounted.
template <class Rec, auto Decode, auto D2i, auto Free>
void element(const std::string &type, uint32_t tag, const Bytes &content) {
  Bytes der(8);
  der.resize(static_cast<size_t>(der_zelk_tlv_write_header(
      der.data(), der.size(), 0, 0, tag, content.size())));
  der.insert(der.end(), content.begin(), content.end());
  Rec out;
  std::vector<Elem<Rec>> buf(der.size());
  auto ours = [&] {
    der_zelk_tlv tlv;
    ptrdiff_t n = der_zelk_tlv_read(&tlv, der.data(), der.size(), nullptr);
    return n < 0 ? n
                 : Decode(&out, buf.data(), buf.size(), tlv.content, tlv.length,
                          nullptr);
  };
  auto peer = [&] {
    const unsigned char *p = der.data();
    return D2i(nullptr, &p, static_cast<long>(der.size()));
  };
  batch("decode/" + type + "/ours/" + to_string(der.size()), ours,
        [](ptrdiff_t got) { return got >= 0; });
  batch("decode/" + type + "/peer/" + to_string(der.size()), peer,
        [](auto *got) { return got && (Free(got), true); });
}

// 1 MiB of content decoded in one pass, into arrays as large as any input
// of its length can need (an element per byte and one more; five bytes per
// element), and the record encoded back, which must give the content again.
template <class Rec, auto Decode, auto Encode>
void linear(const std::string &type, const Bytes &content) {
  size_t len = content.size();
  std::vector<Elem<Rec>> buf(len + 1);
  Rec rec;
  std::string at = "linear/" + type + ".";
  batch(
      at + "decode/ours/" + to_string(len),
      [&] {
        return Decode(&rec, buf.data(), buf.size(), content.data(), len,
                      nullptr);
      },
      [&](ptrdiff_t got) { return got == rec.length; }, 1);
  Bytes back(5 * size_t{rec.length});
  batch(
      at + "encode/ours/" + to_string(len),
      [&] { return Encode(back.data(), back.size(), &rec, nullptr); },
      [&](ptrdiff_t got) {
        return got == static_cast<ptrdiff_t>(len) &&
               std::equal(content.begin(), content.end(), back.begin());
      },
      1);
}

// OIDs as certificates carry them, one after another, until their arcs
// take `bytes` or more: PKCS #1 and #9, X9.62 curves, X.500 attribute types
// and extensions, PKIX, CA/Browser Forum policies and, for most, private
// enterprise arcs a few levels deep.
Bytes oid_content(size_t bytes) {
  Rng rng{0x01d5};
  std::vector<uint32_t> arcs;
  for (size_t size = 0, from = 0; size < bytes; from = arcs.size()) {
    uint32_t pick = rng.below(100);
    if (pick < 15) {
      arcs.insert(arcs.end(), {1, 2, 840, pick < 10 ? 113549u : 10045u, 1,
                               1 + 8 * rng.below(2), 1 + rng.below(25)});
    } else if (pick < 32) {
      arcs.insert(arcs.end(), {2, 5, 4 + 25 * rng.below(2), rng.below(98)});
    } else if (pick < 40) {
      arcs.insert(arcs.end(), {1, 3, 6, 1, 5, 5, 7, 1 + 47 * rng.below(2),
                               1 + rng.below(12)});
    } else if (pick < 45) {
      arcs.insert(arcs.end(), {2, 23, 140, 1, 1 + rng.below(3)});
    } else {
      arcs.insert(arcs.end(), {1, 3, 6, 1, 4, 1, 1 + rng.below(65000)});
      for (uint32_t d = 1 + rng.below(5); d > 0; --d) {
        arcs.push_back(rng.below(4) == 0 ? rng.below(100000) : rng.below(20));
      }
    }
    for (size_t i = from; i < arcs.size(); ++i) {  // a byte per 7 bits
      for (uint32_t a = arcs[i]; a >= 0x80; a >>= 7) ++size;
      ++size;
    }
  }
  zelk_oid v = {static_cast<uint32_t>(arcs.size()), arcs.data()};
  Bytes out(static_cast<size_t>(der_zelk_oid_encode(nullptr, 0, &v, nullptr)));
  der_zelk_oid_encode(out.data(), out.size(), &v, nullptr);
  return out;
}

// `n` big-endian characters of Unit's width, none a surrogate, mixed as
// names mix them: mostly ASCII, then Latin, Cyrillic and CJK.
template <class Unit>
Bytes text(size_t n, uint64_t seed) {
  Rng rng{seed};
  Bytes out;
  for (size_t i = 0; i < n; ++i) {
    uint32_t pick = rng.below(100);
    uint32_t c = pick < 60   ? 0x20 + rng.below(0x5f)
                 : pick < 80 ? 0xa0 + rng.below(0xe0)
                 : pick < 90 ? 0x410 + rng.below(0x40)
                             : 0x4e00 + rng.below(0x5200);
    for (size_t k = sizeof(Unit); k-- > 0;) {
      out.push_back(static_cast<uint8_t>(c >> (8 * k)));
    }
  }
  return out;
}

// `n` bytes or a little more of UTF-8 as text mixes scripts: words of
// ASCII (most), of Latin with accents, Cyrillic, Greek and CJK, and now and
// then an emoji, between spaces and punctuation.
Bytes utf8_text(size_t n) {
  Rng rng{0x0a8};
  Bytes out;
  auto put = [&](uint32_t c) {
    if (c < 0x80) {
      out.push_back(static_cast<uint8_t>(c));
    } else if (c < 0x800) {
      out.insert(out.end(), {static_cast<uint8_t>(0xc0 | c >> 6),
                             static_cast<uint8_t>(0x80 | (c & 0x3f))});
    } else if (c < 0x10000) {
      out.insert(out.end(), {static_cast<uint8_t>(0xe0 | c >> 12),
                             static_cast<uint8_t>(0x80 | (c >> 6 & 0x3f)),
                             static_cast<uint8_t>(0x80 | (c & 0x3f))});
    } else {
      out.insert(out.end(), {static_cast<uint8_t>(0xf0 | c >> 18),
                             static_cast<uint8_t>(0x80 | (c >> 12 & 0x3f)),
                             static_cast<uint8_t>(0x80 | (c >> 6 & 0x3f)),
                             static_cast<uint8_t>(0x80 | (c & 0x3f))});
    }
  };
  while (out.size() < n) {
    uint32_t script = rng.below(100), letters = 2 + rng.below(9);
    for (uint32_t i = 0; i < letters; ++i) {
      uint32_t c = 'a' + rng.below(26);
      if (script >= 60 && script < 75 && rng.below(4) == 0)
        c = 0xe0 + rng.below(0x20);
      if (script >= 75 && script < 85) c = 0x430 + rng.below(0x20);
      if (script >= 85 && script < 90) c = 0x3b1 + rng.below(0x18);
      if (script >= 90 && script < 99) c = 0x4e00 + rng.below(0x5200);
      if (script == 99) c = 0x1f600 + rng.below(0x50);
      put(c);
    }
    put(rng.below(8) == 0 ? ", ."[rng.below(3)] : ' ');
  }
  return out;
}

// `prefix`, then `n` seeded bytes, the first of them or-ed with `first_or`.
Bytes random_bytes(Bytes prefix, size_t n, uint64_t seed, uint8_t first_or) {
  Rng rng{seed};
  for (size_t i = 0; i < n; ++i) {
    auto b = static_cast<uint8_t>(rng.next());
    prefix.push_back(i == 0 ? static_cast<uint8_t>(b | first_or) : b);
  }
  return prefix;
}

// PEM decode of 1 MiB of base64 characters (768 KiB of bytes) in the strict
// form, 64 characters a line, into an array as large as any text of its
// length can need, so that it decodes in one pass.
void pem(size_t bytes) {
  Bytes der = random_bytes({}, bytes, 0x7468, 0);
  std::string text(static_cast<size_t>(der_zelk_pem_encode(
                       nullptr, 0, "CERTIFICATE", der.data(), der.size())) +
                       1,
                   '\0');
  der_zelk_pem_encode(&text[0], text.size(), "CERTIFICATE", der.data(),
                      der.size());
  der_zelk_pem block;
  der_zelk_pem_read(&block, text.data(), text.size() - 1, nullptr);
  Bytes out(block.text_length);
  batch(
      "pem/decode/ours/" + to_string((bytes + 2) / 3 * 4),
      [&] {
        return der_zelk_pem_decode(out.data(), out.size(), &block, nullptr);
      },
      [&](ptrdiff_t got) {
        return got == static_cast<ptrdiff_t>(bytes) &&
               std::equal(der.begin(), der.end(), out.begin());
      },
      1);
}

// A hash set of 20-byte serial numbers, keyed by `make` from `stored`: the
// keys, the probes (each key made again from `copy`, shuffled) and the set
// of the keys.
template <class Set>
struct SetCase {
  std::vector<typename Set::key_type> keys, probes;
  Set built;
};
template <class Set, class Make>
const SetCase<Set> *make_set_case(Bytes &stored, Bytes &copy, Make make) {
  auto *c = new SetCase<Set>;
  for (size_t i = 0; i < stored.size(); i += 20) {
    c->keys.push_back(make(&stored[i]));
    c->probes.push_back(make(&copy[i]));
  }
  Rng rng{0x5f1e};
  for (size_t i = c->probes.size(); i > 1; --i)
    std::swap(c->probes[i - 1], c->probes[rng.below(static_cast<uint32_t>(i))]);
  c->built.insert(c->keys.begin(), c->keys.end());
  if (c->built.size() != c->keys.size()) abort();  // the values are distinct
  return c;
}

// Timed: build inserts every key into an empty set (its teardown not
// timed), probe looks up every probe in the set built once.
template <class Set, class Make>
void register_set(const char *impl, Bytes &stored, Bytes &copy, Make make,
                  bool full) {
  const SetCase<Set> *c = make_set_case<Set>(stored, copy, make);
  auto reg = [&](const char *pass, auto fn) {
    auto *b = benchmark::RegisterBenchmark(
        ("set/" + std::string(pass) + "/" + impl).c_str(), fn);
    b->Unit(benchmark::kMillisecond);
    if (full) b->MinTime(0.3);  // a pass takes tens of milliseconds
  };
  reg("build", [=](benchmark::State &st) {
    for (auto _ : st) {
      Set set;
      for (const auto &k : c->keys) set.insert(k);
      st.PauseTiming();
      Set().swap(set);
      st.ResumeTiming();
    }
  });
  reg("probe", [=](benchmark::State &st) {
    for (auto _ : st) {
      if (set_probe(c->built, c->probes) != c->probes.size()) abort();
    }
  });
}

// Counted: a pass over every probe, dumped under each of `labels` as
// set/<variant>/<impl>/<keys>/<passes>.
template <class Set, class Make>
void count_probes(const std::vector<std::string> &labels, Bytes &stored,
                  Bytes &copy, Make make) {
  const SetCase<Set> *c = make_set_case<Set>(stored, copy, make);
  for (const std::string &label : labels) {
    batch(
        label + "/" + to_string(c->probes.size()),
        [&] { return set_probe(c->built, c->probes); },
        [&](size_t found) { return found == c->probes.size(); }, 1);
  }
}

// Inserting `keys` 16-byte serial numbers into an empty set, timed: the
// crafted ones of flood_keys.h, which collide under libstdc++'s std::hash,
// or as many random ones (flood/insert/<impl>/crafted|random).
template <class Set, class Make>
void register_flood(const char *impl, Make make, size_t keys) {
  auto *crafted = new std::vector<dercmp_test::Serial16>(
      dercmp_test::MurmurCollidingSerials(keys));
  auto *random = new std::vector<dercmp_test::Serial16>(keys);
  Bytes bytes = random_bytes({}, 16 * keys, 0xf100d, 0);
  for (size_t i = 0; i < keys; ++i) {
    std::copy_n(&bytes[16 * i], 16, (*random)[i].begin());
    (*random)[i][0] |= 1;
  }
  for (auto *serials : {crafted, random}) {
    auto *made = new std::vector<typename Set::key_type>();
    for (auto &s : *serials) made->push_back(make(s.data()));
    auto *b = benchmark::RegisterBenchmark(
        ("flood/insert/" + std::string(impl) + "/" +
         (serials == crafted ? "crafted" : "random"))
            .c_str(),
        [made](benchmark::State &st) {
          for (auto _ : st) {
            typename Set::key_type const *p = made->data();
            Set set(p, p + made->size());
            if (set.size() != made->size()) abort();
            st.PauseTiming();
            Set().swap(set);
            st.ResumeTiming();
          }
        });
    b->Unit(benchmark::kMillisecond);
  }
}

// ---- The writer -------------------------------------------------------
// Counted with --instr-writer, under callgrind with collection toggled on
// the drivers alone (writer_bench_*), since the writer's functions call the
// encoders, and a toggle on der_* would turn it off inside them: each
// driver counts with all it calls.

// One call of a document: _begin ('b'), _end ('e'), _put of raw content
// ('p'), or a typed put of a decoded record ('o' OID, 'i' INTEGER, 's'
// BIT STRING, 'r' PrintableString, 'a' IA5String, 'x' OCTET STRING).
struct WriterCall {
  char what;
  uint32_t id;
  const uint8_t *content;
  size_t len;
  zelk_octet_string bytes;
  zelk_oid oid;
  zelk_bit_string bits;
  zelk_integer integer;
};

// The calls that write `der` back element by element, each record decoded
// into storage that is never freed.
void calls_of(const uint8_t *der, size_t len, std::vector<WriterCall> *out) {
  for (size_t at = 0; at < len;) {
    der_zelk_tlv t;
    ptrdiff_t n = der_zelk_tlv_read(&t, der + at, len - at, nullptr);
    if (n < 0) fprintf(stderr, "bench: cert.der refused\n"), exit(1);
    WriterCall c{};
    c.id =
        t.tag_class << 30 | static_cast<uint32_t>(t.constructed) << 29 | t.tag;
    c.content = t.content;
    c.len = t.length;
    auto *buf = new std::vector<uint32_t>(t.length + 1);
    auto *b8 = reinterpret_cast<uint8_t *>(buf->data());
    c.what = t.constructed ? 'b' : t.tag_class != 0 ? 'p' : '\0';
    switch (c.what == '\0' ? t.tag : 0) {
#define DECODED(tag, letter, field, decode, storage)                       \
  case DER_ZELK_TAG_##tag:                                                 \
    c.what = letter;                                                       \
    decode(&c.field, storage, t.length + 1, t.content, t.length, nullptr); \
    break;
      DECODED(OID, 'o', oid, der_zelk_oid_decode, buf->data())
      DECODED(INTEGER, 'i', integer, der_zelk_integer_decode, b8)
      DECODED(BIT_STRING, 's', bits, der_zelk_bit_string_decode, b8)
      DECODED(PRINTABLE_STRING, 'r', bytes, der_zelk_printable_string_decode,
              b8)
      DECODED(IA5_STRING, 'a', bytes, der_zelk_ia5_string_decode, b8)
      DECODED(OCTET_STRING, 'x', bytes, der_zelk_octet_string_decode, b8)
#undef DECODED
      default:
        if (c.what == '\0') c.what = 'p';
    }
    out->push_back(c);
    if (c.what == 'b') {
      calls_of(t.content, t.length, out);
      out->push_back(WriterCall{'e', 0, nullptr, 0, {}, {}, {}, {}});
    }
    at += static_cast<size_t>(n);
  }
}

MEASURED ptrdiff_t writer_bench_ours(const std::vector<WriterCall> &calls,
                                     uint8_t *out, size_t cap) {
  der_zelk_writer w;
  der_zelk_writer_init(&w, out, cap);
  for (const WriterCall &c : calls) {
    switch (c.what) {
      case 'b':
        der_zelk_writer_begin(&w, c.id);
        break;
      case 'e':
        der_zelk_writer_end(&w);
        break;
      case 'p':
        der_zelk_writer_put(&w, c.id, c.content, c.len);
        break;
      case 'o':
        der_zelk_writer_put_oid(&w, 0, &c.oid);
        break;
      case 'i':
        der_zelk_writer_put_integer(&w, 0, &c.integer);
        break;
      case 's':
        der_zelk_writer_put_bit_string(&w, 0, &c.bits);
        break;
      case 'r':
        der_zelk_writer_put_printable_string(&w, 0, &c.bytes);
        break;
      case 'a':
        der_zelk_writer_put_ia5_string(&w, 0, &c.bytes);
        break;
      case 'x':
        der_zelk_writer_put_octet_string(&w, 0, &c.bytes);
        break;
    }
  }
  return der_zelk_writer_finish(&w, nullptr);
}

// The same document by hand, inside out into `cap` bytes, the right size:
// from the last call back, each content and then its header in front of
// it, whose length is known by then; an encoder's size is asked first.
MEASURED ptrdiff_t writer_bench_hand(const std::vector<WriterCall> &calls,
                                     uint8_t *out, size_t cap) {
  size_t pos = cap, ends[DER_ZELK_WRITER_DEPTH];
  int depth = 0;
  for (size_t i = calls.size(); i-- > 0;) {
    const WriterCall &c = calls[i];
    if (c.what == 'e') {
      ends[depth++] = pos;
      continue;
    }
    auto encode = [&](auto fn, const auto *v) {
      size_t n = static_cast<size_t>(fn(nullptr, 0, v, nullptr));
      pos -= n;
      fn(out + pos, n, v, nullptr);
    };
    size_t end = pos;
    switch (c.what) {
      case 'b':
        end = ends[--depth];
        break;
      case 'p':
        pos -= c.len, memcpy(out + pos, c.content, c.len);
        break;
      case 'o':
        encode(der_zelk_oid_encode, &c.oid);
        break;
      case 'i':
        encode(der_zelk_integer_encode, &c.integer);
        break;
      case 's':
        encode(der_zelk_bit_string_encode, &c.bits);
        break;
      case 'r':
        encode(der_zelk_printable_string_encode, &c.bytes);
        break;
      case 'a':
        encode(der_zelk_ia5_string_encode, &c.bytes);
        break;
      case 'x':
        encode(der_zelk_octet_string_encode, &c.bytes);
        break;
    }
    uint32_t id = c.what == 'b' || c.what == 'p' ? c.id
                  : c.what == 'o'                ? DER_ZELK_TAG_OID
                  : c.what == 'i'                ? DER_ZELK_TAG_INTEGER
                  : c.what == 's'                ? DER_ZELK_TAG_BIT_STRING
                  : c.what == 'r'                ? DER_ZELK_TAG_PRINTABLE_STRING
                  : c.what == 'a'                ? DER_ZELK_TAG_IA5_STRING
                                                 : DER_ZELK_TAG_OCTET_STRING;
    unsigned cls = id >> 30;
    int cons = id >> 29 & 1;
    size_t h = static_cast<size_t>(der_zelk_tlv_write_header(
        nullptr, 0, cls, cons, id & 0x1fffffff, end - pos));
    pos -= h;
    der_zelk_tlv_write_header(out + pos, h, cls, cons, id & 0x1fffffff,
                              end - pos - h);
  }
  return static_cast<ptrdiff_t>(cap - pos);
}

// `content` as an OCTET STRING inside `depth` nested SEQUENCEs, into `out`.
MEASURED ptrdiff_t writer_bench_nest(const Bytes &content, Bytes &out,
                                     int depth) {
  der_zelk_writer w;
  der_zelk_writer_init(&w, out.data(), out.size());
  for (int i = 0; i < depth; ++i)
    der_zelk_writer_begin(&w, DER_ZELK_ID_SEQUENCE);
  der_zelk_writer_put(&w, DER_ZELK_TAG_OCTET_STRING, content.data(),
                      content.size());
  for (int i = 0; i < depth; ++i) der_zelk_writer_end(&w);
  return der_zelk_writer_finish(&w, nullptr);
}

// tests/data/cert.der written back by the writer and by hand; and 1 MiB of
// content inside 32 nested SEQUENCEs against inside one, whose length
// moves it once: a writer that moved it at every level would cost about
// 16 times as much, one that moves at most 2 MiB at most 1.5 times.
void writer_bench(const char *cert_path) {
  FILE *f = fopen(cert_path, "rb");
  if (!f) fprintf(stderr, "bench: cannot open %s\n", cert_path), exit(1);
  Bytes &cert = *new Bytes(4096);
  cert.resize(fread(cert.data(), 1, cert.size(), f));
  fclose(f);
  auto &calls = *new std::vector<WriterCall>;
  calls_of(cert.data(), cert.size(), &calls);
  Bytes &out = *new Bytes(cert.size());
  auto same = [&](ptrdiff_t n) {
    return n == static_cast<ptrdiff_t>(cert.size()) &&
           std::equal(cert.begin(), cert.end(), out.begin());
  };
  size_t size = cert.size();
  batch(
      "write/cert/ours/" + to_string(size),
      [&] { return writer_bench_ours(calls, out.data(), out.size()); }, same);
  batch(
      "write/cert/hand/" + to_string(size),
      [&] { return writer_bench_hand(calls, out.data(), out.size()); }, same);
  const Bytes &content = *new Bytes(size_t{1} << 20, 0x5a);
  Bytes &nested = *new Bytes(content.size() + 256);
  auto nest = [&](int depth) {
    return writer_bench_nest(content, nested, depth);
  };
  auto whole = [](ptrdiff_t n) { return n > (1 << 20); };
  batch(
      "nest/depth32/ours/" + to_string(content.size()),
      [&] { return nest(32); }, whole, 1);
  batch(
      "nest/depth32/one/" + to_string(content.size()), [&] { return nest(1); },
      whole, 1);
}

// Sorting `n` records of a workload with dercmp::sort (ours) and with
// std::sort and dercmp::less (std): each iteration copies the unsorted
// records (16 bytes each, the same work for both) and sorts the copy.
// serial: 20-byte positive integers; mixed: integers of 1 to 20 bytes, as
// serial numbers, key identifiers and small numbers come, one in eight
// negative; oid: OIDs of 5 to 12 arcs under the prefixes certificates use.
template <class Rec>
void register_sort(const char *workload, const std::vector<Rec> &all,
                   const std::vector<size_t> &sizes) {
  for (size_t n : sizes) {
    if (n > all.size()) continue;
    auto *input =
        new std::vector<Rec>(all.begin(), all.begin() + static_cast<long>(n));
    auto reg = [&](const char *impl, auto sort) {
      auto *b = benchmark::RegisterBenchmark(
          ("sort/" + std::string(workload) + "/" + impl + "/" + to_string(n))
              .c_str(),
          [=](benchmark::State &st) {
            std::vector<Rec> work(input->size());
            for (auto _ : st) {
              std::copy(input->begin(), input->end(), work.begin());
              sort(work);
              benchmark::DoNotOptimize(work.data());
            }
          });
      if (n >= 100000) b->Unit(benchmark::kMillisecond);
    };
    reg("ours", [](std::vector<Rec> &v) { dercmp::sort(v.begin(), v.end()); });
    reg("std", [](std::vector<Rec> &v) {
      std::sort(v.begin(), v.end(), dercmp::less());
    });
  }
}

void register_sorts(size_t count) {
  std::vector<size_t> sizes = {16, 256, 1024, 2048, 4096, 65536, count};
  Rng rng{0x50e7};
  Bytes &bytes = *new Bytes(random_bytes({}, 20 * count, 0x50e8, 0));
  std::vector<zelk_integer> serial, mixed;
  const uint32_t lengths[] = {1, 2, 4, 8, 16, 16, 19, 20};
  for (size_t i = 0; i < count; ++i) {
    uint8_t *p = &bytes[20 * i];
    p[0] |= 1;  // no leading zero byte
    serial.push_back({20, p, 0});
    mixed.push_back({lengths[rng.below(8)], p, rng.below(8) == 0});
  }
  const std::vector<uint32_t> prefixes[] = {{1, 2, 840, 113549, 1},
                                            {2, 5, 4},
                                            {1, 3, 6, 1, 4, 1},
                                            {2, 16, 840, 1, 101, 3, 4},
                                            {1, 3, 6, 1, 5, 5, 7}};
  auto &arcs = *new std::vector<uint32_t>(12 * count);
  std::vector<zelk_oid> oids;
  for (size_t i = 0; i < count; ++i) {
    uint32_t *a = &arcs[12 * i];
    const std::vector<uint32_t> &pre = prefixes[rng.below(5)];
    uint32_t len = 5 + rng.below(8);
    for (uint32_t j = 0; j < len; ++j)
      a[j] = j < pre.size() ? pre[j] : rng.below(j == pre.size() ? 60000 : 40);
    oids.push_back({len, a});
  }
  register_sort("serial", serial, sizes);
  register_sort("mixed", mixed, sizes);
  register_sort("oid", oids, sizes);
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "--instr-writer") == 0) {
    writer_bench(DERCMP_CERT_DER);
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "--instr-doc") == 0) {
    // The document layer, run under callgrind with only walk_* collected.
    FILE *file = fopen(DERCMP_CERT_DER, "rb");
    Bytes &cert = *new Bytes(4096);
    if (!file) perror(DERCMP_CERT_DER), exit(1);
    cert.resize(fread(cert.data(), 1, cert.size(), file));
    fclose(file);
    CertFields want{}, got{};
    if (!walk_by_hand(cert.data(), cert.size(), &want)) abort();
    std::string size = to_string(cert.size());
    auto same = [&](bool ok) { return ok && got == want; };
    batch(
        "walk/cert/hand/" + size,
        [&] { return walk_by_hand(cert.data(), cert.size(), &got); }, same);
    batch(
        "walk/cert/ours/" + size,
        [&] { return walk_cursor(cert.data(), cert.size(), &got); }, same);
    Bytes &text = *new Bytes(utf8_text(1 << 20));
    batch(
        "utf8/mixed.validate/ours/" + to_string(text.size()),
        [&] { return walk_utf8(text.data(), text.size()); },
        [&](ptrdiff_t n) { return n == static_cast<ptrdiff_t>(text.size()); },
        1);
    return 0;
  }
  bool instr = argc == 2 && strcmp(argv[1], "--instr") == 0;
#define COMPARATOR(name, rec, ours, kind, peer_type) \
  comparator<zelk_##rec, ours, floor_##rec##_cmp>(name, kind, peer_type, instr);
  BENCH_COMPARATORS(COMPARATOR)
  // Distinct positive serial numbers with no leading zero byte, as
  // zelk_integer records over one array, as dercmp::integer owning values
  // and as std::string (the two last with their bytes on the heap).
  const char *env = getenv("DERCMP_BENCH_COUNT");  // small for a smoke run
  size_t count = env ? strtoul(env, nullptr, 10) : 1000000;
  Bytes &stored = *new Bytes(random_bytes({}, 20 * count, 0x4a5b, 0));
  for (size_t i = 0; i < stored.size(); i += 20) stored[i] |= 1;
  Bytes &copy = *new Bytes(stored);
  using dercmp::equal_to, dercmp::hash;
  using RecordSet = std::unordered_set<zelk_integer, hash, equal_to>;
  using OwnedSet = std::unordered_set<dercmp::integer, hash, equal_to>;
  using StringSet = std::unordered_set<std::string>;
  auto rec = [](uint8_t *p) { return zelk_integer{20, p, 0}; };
  auto owned = [](uint8_t *p) { return *dercmp::integer::from(p, 20); };
  auto as_string = [](uint8_t *p) {
    return std::string(reinterpret_cast<char *>(p), 20);
  };
  if (!instr) {
    bool full = count >= 100000;
    register_set<RecordSet>("ours", stored, copy, rec, full);
    register_set<OwnedSet>("owned", stored, copy, owned, full);
    register_set<StringSet>("string", stored, copy, as_string, full);
    // The flooding attack on 100,000 keys (fewer in a smoke run).
    size_t flood = std::min<size_t>(count, 100000);
    register_flood<RecordSet>(
        "ours",
        [](const uint8_t *p) {
          return zelk_integer{16, const_cast<uint8_t *>(p), 0};
        },
        flood);
    register_flood<OwnedSet>(
        "owned", [](const uint8_t *p) { return *dercmp::integer::from(p, 16); },
        flood);
    register_sorts(count);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }

  // Elements as a certificate holds them: a 20-byte serial number, the OID
  // of sha256WithRSAEncryption, an RSA-2048 public key (270 bytes after the
  // unused-bit count), a name, a key identifier, a URL, names again.
  Bytes serial = random_bytes({}, 20, 0x5e71, 0x10);
  serial[0] &= 0x7f;
  Bytes key =
      random_bytes({0x00, 0x30, 0x82, 0x01, 0x0a, 0x02, 0x82, 0x01, 0x01, 0x00},
                   256, 0x25a, 0x80);
  key.insert(key.end(), {0x02, 0x03, 0x01, 0x00, 0x01});
  auto str = [](const char *s) { return Bytes(s, s + strlen(s)); };
#define ELEMENT(type, rec, Peer, tag, content)                           \
  element<zelk_##rec, der_zelk_##rec##_decode, d2i_##Peer, Peer##_free>( \
      type, DER_ZELK_TAG_##tag, content);
  ELEMENT("integer", integer, ASN1_INTEGER, INTEGER, serial)
  ELEMENT("oid", oid, ASN1_OBJECT, OID,
          Bytes({0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x0b}))
  ELEMENT("bit", bit_string, ASN1_BIT_STRING, BIT_STRING, key)
  ELEMENT("printable", printable_string, ASN1_PRINTABLESTRING, PRINTABLE_STRING,
          str("Baltimore CyberTrust Root 2025"))
  ELEMENT("octet", octet_string, ASN1_OCTET_STRING, OCTET_STRING,
          random_bytes({}, 20, 0x5c1, 0))
  ELEMENT("ia5", ia5_string, ASN1_IA5STRING, IA5_STRING,
          str("https://crl.example.com/ca.crl"))
  ELEMENT("bmp", bmp_string, ASN1_BMPSTRING, BMP_STRING,
          text<uint16_t>(15, 0xb3b))
  ELEMENT("universal", universal_string, ASN1_UNIVERSALSTRING, UNIVERSAL_STRING,
          text<uint32_t>(8, 0x0c5))
  linear<zelk_oid, der_zelk_oid_decode, der_zelk_oid_encode>(
      "oid", oid_content(1 << 20));
  linear<zelk_bmp_string, der_zelk_bmp_string_decode,
         der_zelk_bmp_string_encode>("bmp", text<uint16_t>(1 << 19, 0xb3b));
  pem(3 << 18);
  count_probes<RecordSet>({"set/integer/ours"}, stored, copy, rec);
  count_probes<OwnedSet>({"set/integer.owned/ours"}, stored, copy, owned);
  count_probes<StringSet>({"set/integer/string", "set/integer.owned/string"},
                          stored, copy, as_string);
  return 0;
}
