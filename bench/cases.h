/* SPDX-License-Identifier: MIT */
// cases.h: the data that the benchmarks and the instruction counter compare.
//
// Everything here is built before any measurement starts and is the same on
// every run: the generators are seeded constants, so two runs, two machines
// and the two programs that include this header see identical bytes.
#ifndef DERCMP_BENCH_CASES_H
#define DERCMP_BENCH_CASES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "der_cmp.hpp"
#include "floor.h"

// The eight comparators, each as X(name, record, element, ours, floor,
// kind of data, OpenSSL type), so that the benchmark and the instruction
// driver range over the same list. The last column is for the benchmark,
// which includes OpenSSL.
#define BENCH_COMPARATORS(X)                                                   \
  X("octet", zelk_octet_string, uint8_t, der_zelk_octet_string_cmp,            \
    floor_octet_string_cmp, kPlain, V_ASN1_OCTET_STRING)                       \
  X("printable", zelk_printable_string, uint8_t, der_printable_string_cmp,     \
    floor_printable_string_cmp, kPlain, V_ASN1_PRINTABLESTRING)                \
  X("ia5", zelk_ia5_string, uint8_t, der_ia5_string_cmp, floor_ia5_string_cmp, \
    kPlain, V_ASN1_IA5STRING)                                                  \
  X("oid", zelk_oid, uint32_t, der_zelk_oid_cmp, floor_oid_cmp, kOid, 0)       \
  X("bmp", zelk_bmp_string, uint16_t, der_zelk_bmp_string_cmp,                 \
    floor_bmp_string_cmp, kPlain, V_ASN1_BMPSTRING)                            \
  X("universal", zelk_universal_string, uint32_t,                              \
    der_zelk_universal_string_cmp, floor_universal_string_cmp, kPlain,         \
    V_ASN1_UNIVERSALSTRING)                                                    \
  X("bit", zelk_bit_string, uint8_t, der_zelk_bit_string_cmp,                  \
    floor_bit_string_cmp, kBits, V_ASN1_BIT_STRING)                            \
  X("integer", zelk_integer, uint8_t, der_zelk_integer_cmp, floor_integer_cmp, \
    kInteger, V_ASN1_INTEGER)

namespace bench {

// splitmix64: small, fast and defined by its code alone, unlike the
// standard distributions, whose output differs between libraries.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
  uint64_t next() {
    uint64_t z = (s += 0x9e3779b97f4a7c15u);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9u;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebu;
    return z ^ (z >> 31);
  }
  // A number in [0, n).
  uint32_t below(uint32_t n) {
    return static_cast<uint32_t>((next() >> 32) * n >> 32);
  }
};

// The three shapes of a call that the contract prices differently.
enum class Shape {
  kLastDiff,   // equal counts, the contents differ in the final byte
  kEqual,      // equal counts, equal contents (in separate buffers)
  kCountDiff,  // the right value has one element more: no element is read
};
constexpr Shape kShapes[] = {Shape::kLastDiff, Shape::kEqual,
                             Shape::kCountDiff};
inline const char *shape_name(Shape s) {
  return s == Shape::kLastDiff ? "lastdiff"
         : s == Shape::kEqual  ? "equal"
                               : "countdiff";
}

// Element counts from 1 up to 64 KiB of elements, in powers of 4, ending
// on exactly 64 KiB when that is not itself a power of 4 elements.
inline std::vector<size_t> sizes_for(size_t elem_bytes) {
  std::vector<size_t> out;
  for (size_t n = 1; n * elem_bytes <= 65536; n *= 4) out.push_back(n);
  if (out.back() * elem_bytes != 65536) out.push_back(65536 / elem_bytes);
  return out;
}

enum class Kind { kPlain, kOid, kBits, kInteger };

// A prepared comparison: two element arrays in separate buffers and a record
// for each. `left` has n elements; `right` has n, or n + 1 for kCountDiff.
// A bit-string case holds all but the three unused low bits of its final
// byte, so the partial-byte step always runs.
template <class Rec, class Elem>
struct Case {
  std::vector<Elem> left, right;
  Rec a{}, b{};
};

template <class Rec, class Elem>
Case<Rec, Elem> make_case(size_t n, Shape shape, Kind kind) {
  Rng rng(0x5eed0000u + n);
  Case<Rec, Elem> c;
  c.right.resize(shape == Shape::kCountDiff ? n + 1 : n);
  for (auto &e : c.right) {
    uint64_t v = rng.next();
    // OID arcs of 25 to 28 bits: 4 bytes each in DER too, so the peer, which
    // compares DER, compares as many bytes as we do.
    if (kind == Kind::kOid) v = 0x0a000000u | (v & 0x00ffffffu);
    e = static_cast<Elem>(v);
  }
  if (kind == Kind::kBits) {  // unused bits are zero
    c.right[n - 1] &= static_cast<Elem>(0xf8);
    c.right.back() &= static_cast<Elem>(0xf8);
  }
  if (kind == Kind::kInteger) c.right[0] |= 1;  // no leading zero byte
  c.left.assign(c.right.begin(), c.right.begin() + static_cast<long>(n));
  if (shape == Shape::kLastDiff) {
    // The final byte in memory: memcmp has to read everything before it.
    // For bit strings it is the last used bit, for OID arcs the top byte.
    reinterpret_cast<unsigned char *>(c.right.data())[n * sizeof(Elem) - 1] ^=
        kind == Kind::kBits ? 0x08 : 0x01;
  }
  c.a.data = c.left.data();
  c.b.data = c.right.data();
  c.a.length = static_cast<uint32_t>(c.left.size());
  c.b.length = static_cast<uint32_t>(c.right.size());
  if (kind == Kind::kBits) {
    c.a.length = c.a.length * 8 - 3;
    c.b.length = c.b.length * 8 - 3;
  }
  return c;
}

// Object identifiers as certificates carry them: PKCS #1 and #9 under
// 1.2.840.113549, ANSI X9.62 under 1.2.840.10045, X.500 attribute types and
// certificate extensions under 2.5.4 and 2.5.29, PKIX under 1.3.6.1.5.5.7,
// CA/Browser Forum policies under 2.23.140, and, for most of them, private
// enterprise arcs under 1.3.6.1.4.1 with a few levels below the enterprise.
struct OidSet {
  std::vector<uint32_t> arcs;
  std::vector<zelk_oid> oids;
  std::vector<std::string> dotted;
};

inline OidSet make_oids(size_t count, uint64_t seed) {
  Rng rng(seed);
  OidSet set;
  std::vector<size_t> start;
  std::vector<uint32_t> one;
  for (size_t i = 0; i < count; ++i) {
    one.clear();
    uint32_t pick = rng.below(100);
    if (pick < 10) {
      one = {1, 2, 840, 113549, 1, rng.below(2) ? 1u : 9u, 1 + rng.below(25)};
    } else if (pick < 15) {
      one = {1, 2, 840, 10045, 2 + rng.below(3), 1 + rng.below(3)};
      if (rng.below(2)) one.push_back(1 + rng.below(7));
    } else if (pick < 25) {
      one = {2, 5, 4, rng.below(98)};
    } else if (pick < 32) {
      one = {2, 5, 29, 14 + rng.below(24)};
    } else if (pick < 40) {
      one = {1, 3, 6, 1, 5, 5, 7, rng.below(2) ? 1u : 48u, 1 + rng.below(12)};
    } else if (pick < 45) {
      one = {2, 23, 140, 1, 1 + rng.below(3)};
      if (rng.below(2)) one.push_back(1 + rng.below(3));
    } else {
      // Enterprise numbers cluster low (the big vendors registered early),
      // so draw from a range that grows with a second draw.
      uint32_t pen = 1 + rng.below(rng.below(2) ? 1000 : 65000);
      one = {1, 3, 6, 1, 4, 1, pen};
      uint32_t depth = 1 + rng.below(5);
      for (uint32_t d = 0; d < depth; ++d) {
        one.push_back(rng.below(4) == 0 ? rng.below(100000) : rng.below(20));
      }
    }
    start.push_back(set.arcs.size());
    set.arcs.insert(set.arcs.end(), one.begin(), one.end());
    std::string s;
    for (size_t k = 0; k < one.size(); ++k) {
      if (k) s += '.';
      s += std::to_string(one[k]);
    }
    set.dotted.push_back(std::move(s));
  }
  start.push_back(set.arcs.size());
  for (size_t i = 0; i < count; ++i) {
    zelk_oid o;
    o.length = static_cast<uint32_t>(start[i + 1] - start[i]);
    o.data = set.arcs.data() + start[i];
    set.oids.push_back(o);
  }
  return set;
}

// Certificate serial numbers: positive, 8 to 20 bytes of magnitude with no
// leading zero byte. Most CAs now issue 16 or 20 random bytes; older and
// private CAs issue 8 to 15, and a quarter of the values come from CAs that
// count up under a fixed prefix, so they share their first five bytes.
// With `fixed` set, every value has that many bytes.
struct SerialSet {
  std::vector<uint8_t> bytes;
  std::vector<zelk_integer> ints;
};

inline SerialSet make_serials(size_t count, uint64_t seed, size_t fixed = 0) {
  Rng rng(seed);
  SerialSet set;
  std::vector<size_t> start, len;
  static const uint8_t kPrefix[4][5] = {{0x03, 0xa1, 0x5c, 0x00, 0x1e},
                                        {0x4b, 0x00, 0x00, 0x00, 0x07},
                                        {0x11, 0x21, 0x3f, 0x4e, 0x02},
                                        {0x6e, 0x8d, 0x40, 0x19, 0x00}};
  for (size_t i = 0; i < count; ++i) {
    uint32_t pick = rng.below(100);
    size_t n = fixed       ? fixed
               : pick < 35 ? 16
               : pick < 70 ? 19 + rng.below(2)
                           : 8 + rng.below(8);
    start.push_back(set.bytes.size());
    len.push_back(n);
    size_t first = set.bytes.size();
    for (size_t k = 0; k < n; ++k) {
      set.bytes.push_back(static_cast<uint8_t>(rng.next()));
    }
    if (rng.below(4) == 0) {
      memcpy(&set.bytes[first], kPrefix[rng.below(4)], 5);
    }
    if (set.bytes[first] == 0) set.bytes[first] = 1;
  }
  for (size_t i = 0; i < count; ++i) {
    zelk_integer z;
    z.length = static_cast<uint32_t>(len[i]);
    z.data = set.bytes.data() + start[i];
    z.negative = 0;
    set.ints.push_back(z);
  }
  return set;
}

// The sort workloads, shared by the timed benchmark and the instruction
// count so that both sort the same values with the same predicates.
constexpr uint64_t kOidSortSeed = 0x01d5;
constexpr uint64_t kSerialSortSeed = 0x5e71;

// Ours sorts with dercmp::less; the floor with this, which calls it the same
// way: directly, not through a function pointer.
struct FloorLess {
  bool operator()(const zelk_oid &x, const zelk_oid &y) const {
    return floor_oid_cmp(&x, &y) < 0;
  }
  bool operator()(const zelk_integer &x, const zelk_integer &y) const {
    return floor_integer_cmp(&x, &y) < 0;
  }
};

}  // namespace bench

#endif  // DERCMP_BENCH_CASES_H
