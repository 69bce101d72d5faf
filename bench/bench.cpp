// SPDX-License-Identifier: MIT
// bench.cpp: the benchmarks; what each measures and why is in
// docs/performance.md. Plainly run, Google Benchmark times the comparators
// (type/shape/ours|memcmp|peer/count; counts in elements, bytes for bit
// strings), hash sets (set/build|probe/ours|owned|string) and sorts
// (sort/serial|mixed|oid/ours|std/count). With --instr,
// under callgrind, each counted call runs N and then 2N times, dumped as
// group/variant/impl/size/N for report.py: cmp/type.shape/ours|floor,
// hash/type/ours|std, decode/type/ours|peer and linear/type.(de|en)code/ours.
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

// `prefix`, then `n` seeded bytes, the first of them or-ed with `first_or`.
Bytes random_bytes(Bytes prefix, size_t n, uint64_t seed, uint8_t first_or) {
  Rng rng{seed};
  for (size_t i = 0; i < n; ++i) {
    auto b = static_cast<uint8_t>(rng.next());
    prefix.push_back(i == 0 ? static_cast<uint8_t>(b | first_or) : b);
  }
  return prefix;
}

// A hash set of 20-byte serial numbers, keyed by `make` from `stored`:
// build inserts every key into an empty set (its teardown not timed), probe
// looks up every key, made from `copy` and shuffled, in a set built once.
template <class Set, class Make>
void register_set(const char *impl, Bytes &stored, Bytes &copy, Make make,
                  bool full) {
  using Key = typename Set::key_type;
  auto *keys = new std::vector<Key>(), *probes = new std::vector<Key>();
  for (size_t i = 0; i < stored.size(); i += 20) {
    keys->push_back(make(&stored[i]));
    probes->push_back(make(&copy[i]));
  }
  Rng rng{0x5f1e};
  for (size_t i = probes->size(); i > 1; --i)
    std::swap((*probes)[i - 1], (*probes)[rng.below(static_cast<uint32_t>(i))]);
  const auto *built = new Set(keys->begin(), keys->end());
  if (built->size() != keys->size()) abort();  // the values are distinct
  auto reg = [&](const char *pass, auto fn) {
    auto *b = benchmark::RegisterBenchmark(
        ("set/" + std::string(pass) + "/" + impl).c_str(), fn);
    b->Unit(benchmark::kMillisecond);
    if (full) b->MinTime(0.3);  // a pass takes tens of milliseconds
  };
  reg("build", [=](benchmark::State &st) {
    for (auto _ : st) {
      Set set;
      for (const Key &k : *keys) set.insert(k);
      st.PauseTiming();
      Set().swap(set);
      st.ResumeTiming();
    }
  });
  reg("probe", [=](benchmark::State &st) {
    for (auto _ : st) {
      size_t found = 0;
      for (const Key &k : *probes) found += built->count(k);
      if (found != probes->size()) abort();
    }
  });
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
  bool instr = argc == 2 && strcmp(argv[1], "--instr") == 0;
#define COMPARATOR(name, rec, ours, kind, peer_type) \
  comparator<zelk_##rec, ours, floor_##rec##_cmp>(name, kind, peer_type, instr);
  BENCH_COMPARATORS(COMPARATOR)
  if (!instr) {
    // Distinct positive serial numbers with no leading zero byte, as
    // zelk_integer records over one array, as dercmp::integer owning values
    // and as std::string (the two last with their bytes on the heap).
    const char *env = getenv("DERCMP_BENCH_COUNT");  // small for a smoke run
    size_t count = env ? strtoul(env, nullptr, 10) : 1000000;
    Bytes &stored = *new Bytes(random_bytes({}, 20 * count, 0x4a5b, 0));
    for (size_t i = 0; i < stored.size(); i += 20) stored[i] |= 1;
    Bytes &copy = *new Bytes(stored);
    bool full = count >= 100000;
    using dercmp::equal_to, dercmp::hash;
    auto rec = [](uint8_t *p) { return zelk_integer{20, p, 0}; };
    auto owned = [](uint8_t *p) { return *dercmp::integer::from(p, 20); };
    auto str = [](uint8_t *p) {
      return std::string(reinterpret_cast<char *>(p), 20);
    };
    register_set<std::unordered_set<zelk_integer, hash, equal_to>>(
        "ours", stored, copy, rec, full);
    register_set<std::unordered_set<dercmp::integer, hash, equal_to>>(
        "owned", stored, copy, owned, full);
    register_set<std::unordered_set<std::string>>("string", stored, copy, str,
                                                  full);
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
  return 0;
}
