// SPDX-License-Identifier: MIT
// instr.cpp: the calls whose instructions callgrind counts exactly (run by
// bench/run.sh with collection toggled on der_*, floor_*, d2i_*, hash_ours
// and hash_std). Each workload runs N and then 2N times, dumped as
// "group/variant/impl/size/N"; report.py takes the difference over N:
//
//   cmp/<type>.<shape>/ours|floor/<elements>  a comparator and its floor
//   hash/<type>/ours|std/<bytes>              dercmp::hash, std::hash
//   decode/<type>/ours|peer/<element bytes>   der_zelk_tlv_read and the
//                                             decoder, or OpenSSL's d2i
//   linear/<oid|bmp>.<decode|encode>/ours/<bytes>  1 MiB of content

#include <openssl/asn1.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "cases.h"
#include "der_codec.h"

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

using bench::Kind;
using Bytes = std::vector<uint8_t>;
using std::to_string;

volatile size_t g_sink;
const auto kSink = [](auto r) { g_sink = static_cast<size_t>(r); };

// The first call binds lazily resolved symbols and is not counted; `keep`
// checks or sinks every result, outside the count.
template <class Call, class Keep = decltype(kSink)>
void batch(const std::string &label, const Call &call, const Keep &keep = kSink,
           int n = 16) {
  keep(call());
  for (int calls : {n, 2 * n}) {
    CALLGRIND_ZERO_STATS;
    for (int i = 0; i < calls; ++i) keep(call());
    std::string dump = label + "/" + to_string(calls);  // outlives the macro
    CALLGRIND_DUMP_STATS_AT(dump.c_str());
  }
}

[[noreturn]] void fail(const std::string &what) {
  fprintf(stderr, "instr: %s\n", what.c_str());
  exit(1);
}

// A comparator and its floor on every case, then dercmp::hash and std::hash
// on the bytes that the record occupies.
template <class Rec, class Elem, int (*Ours)(const Rec *, const Rec *),
          int (*Floor)(const Rec *, const Rec *)>
void comparator(const std::string &type, Kind kind) {
  for (size_t n : bench::sizes_for(kind == Kind::kBits ? 1 : sizeof(Elem))) {
    for (auto s : bench::kShapes) {
      auto c = bench::make_case<Rec, Elem>(n, s, kind);
      auto at = "cmp/" + type + "." + bench::shape_name(s) + "/";
      batch(at + "ours/" + to_string(n), [&] { return Ours(&c.a, &c.b); });
      batch(at + "floor/" + to_string(n), [&] { return Floor(&c.a, &c.b); });
    }
  }
  for (size_t bytes : {20, 1024, 65536}) {
    auto c = bench::make_case<Rec, Elem>(bytes / sizeof(Elem),
                                         bench::Shape::kEqual, kind);
    std::string_view view(reinterpret_cast<const char *>(c.a.data), bytes);
    auto at = "hash/" + type + "/";
    batch(at + "ours/" + to_string(bytes), [&] { return hash_ours(c.a); });
    batch(at + "std/" + to_string(bytes), [&] { return hash_std(view); });
  }
}

template <class Rec, class Elem>
using Decoder = ptrdiff_t (*)(Rec *, Elem *, size_t, const uint8_t *, size_t,
                              der_zelk_error *);

// One whole element, as d2i takes it: ours reads the header and decodes the
// content into a buffer that holds it; OpenSSL's object is freed uncounted.
template <class Rec, class Elem, Decoder<Rec, Elem> Decode, class Peer,
          Peer *(*D2i)(Peer **, const unsigned char **, long),
          void (*Free)(Peer *)>
void element(const std::string &type, uint32_t tag, const Bytes &content) {
  Bytes der(8);
  der.resize(static_cast<size_t>(der_zelk_tlv_write_header(
      der.data(), der.size(), 0, 0, tag, content.size())));
  der.insert(der.end(), content.begin(), content.end());
  Rec out;
  std::vector<Elem> buf(der.size());
  auto at = [&](const char *impl) {
    return "decode/" + type + "/" + impl + "/" + to_string(der.size());
  };
  batch(
      at("ours"),
      [&] {
        der_zelk_tlv tlv;
        ptrdiff_t n = der_zelk_tlv_read(&tlv, der.data(), der.size(), nullptr);
        return n < 0 ? n
                     : Decode(&out, buf.data(), buf.size(), tlv.content,
                              tlv.length, nullptr);
      },
      [&](ptrdiff_t got) { got < 0 ? fail(at("ours")) : void(); });
  batch(
      at("peer"),
      [&] {
        const unsigned char *p = der.data();
        return D2i(nullptr, &p, static_cast<long>(der.size()));
      },
      [&](Peer *got) { got ? Free(got) : fail(at("peer")); });
}

// 1 MiB of content decoded in one pass, into arrays as large as any input
// of its length can need (an element per byte and one more; five bytes per
// element), and the record encoded back, which must give the content again.
template <class Rec, class Elem, Decoder<Rec, Elem> Decode,
          ptrdiff_t (*Encode)(uint8_t *, size_t, const Rec *, der_zelk_error *)>
void linear(const std::string &type, const Bytes &content) {
  size_t len = content.size();
  std::vector<Elem> buf(len + 1);
  Bytes back;
  Rec rec;
  auto at = [&](const char *what) {
    return "linear/" + type + "." + what + "/ours/" + to_string(len);
  };
  auto decode = [&] {
    return Decode(&rec, buf.data(), buf.size(), content.data(), len, nullptr);
  };
  batch(
      at("decode"), decode,
      [&](ptrdiff_t got) {
        if (got != static_cast<ptrdiff_t>(rec.length)) fail(at("decode"));
      },
      1);
  back.resize(5 * size_t{rec.length});
  batch(
      at("encode"),
      [&] { return Encode(back.data(), back.size(), &rec, nullptr); },
      [&](ptrdiff_t got) {
        if (got != static_cast<ptrdiff_t>(len) ||
            !std::equal(content.begin(), content.end(), back.begin())) {
          fail(at("encode"));
        }
      },
      1);
}

// OIDs as certificates carry them, one after another, until their arcs
// take `bytes` or more: PKCS #1 and #9, X9.62 curves, X.500 attribute types
// and extensions, PKIX, CA/Browser Forum policies and, for most, private
// enterprise arcs a few levels deep.
Bytes oid_content(size_t bytes) {
  bench::Rng rng(0x01d5);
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
  bench::Rng rng(seed);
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
  bench::Rng rng(seed);
  for (size_t i = 0; i < n; ++i) {
    auto b = static_cast<uint8_t>(rng.next());
    prefix.push_back(i == 0 ? static_cast<uint8_t>(b | first_or) : b);
  }
  return prefix;
}

Bytes str(const char *s) { return Bytes(s, s + strlen(s)); }

}  // namespace

int main() {
#define COMPARATOR(name, Rec, Elem, ours, floor, kind, peer_type) \
  comparator<Rec, Elem, ours, floor>(name, Kind::kind);
  BENCH_COMPARATORS(COMPARATOR)

  // Elements as a certificate holds them: a 20-byte serial number, the OID
  // of sha256WithRSAEncryption, an RSA-2048 public key (270 bytes after the
  // unused-bit count), a name, a key identifier, a URL, names again.
  Bytes serial = random_bytes({}, 20, 0x5e71, 0x10);
  serial[0] &= 0x7f;
  Bytes key =
      random_bytes({0x00, 0x30, 0x82, 0x01, 0x0a, 0x02, 0x82, 0x01, 0x01, 0x00},
                   256, 0x25a, 0x80);
  key.insert(key.end(), {0x02, 0x03, 0x01, 0x00, 0x01});
#define ELEMENT(type, rec, Elem, Peer, tag, content)                   \
  element<zelk_##rec, Elem, der_zelk_##rec##_decode, Peer, d2i_##Peer, \
          Peer##_free>(type, DER_ZELK_TAG_##tag, content);
  ELEMENT("integer", integer, uint8_t, ASN1_INTEGER, INTEGER, serial)
  ELEMENT("oid", oid, uint32_t, ASN1_OBJECT, OID,
          Bytes({0x2a, 0x86, 0x48, 0x86, 0xf7, 0x0d, 0x01, 0x01, 0x0b}))
  ELEMENT("bit", bit_string, uint8_t, ASN1_BIT_STRING, BIT_STRING, key)
  ELEMENT("printable", printable_string, uint8_t, ASN1_PRINTABLESTRING,
          PRINTABLE_STRING, str("Baltimore CyberTrust Root 2025"))
  ELEMENT("octet", octet_string, uint8_t, ASN1_OCTET_STRING, OCTET_STRING,
          random_bytes({}, 20, 0x5c1, 0))
  ELEMENT("ia5", ia5_string, uint8_t, ASN1_IA5STRING, IA5_STRING,
          str("https://crl.example.com/ca.crl"))
  ELEMENT("bmp", bmp_string, uint16_t, ASN1_BMPSTRING, BMP_STRING,
          text<uint16_t>(15, 0xb3b))
  ELEMENT("universal", universal_string, uint32_t, ASN1_UNIVERSALSTRING,
          UNIVERSAL_STRING, text<uint32_t>(8, 0x0c5))

  linear<zelk_oid, uint32_t, der_zelk_oid_decode, der_zelk_oid_encode>(
      "oid", oid_content(1 << 20));
  linear<zelk_bmp_string, uint16_t, der_zelk_bmp_string_decode,
         der_zelk_bmp_string_encode>("bmp", text<uint16_t>(1 << 19, 0xb3b));
  return 0;
}
