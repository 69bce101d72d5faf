/* SPDX-License-Identifier: MIT */
// cases.h: the comparator calls that bench.cpp times and instr.cpp counts,
// made before any measurement from seeded generators, so that every run on
// every machine sees the same bytes.
#ifndef DERCMP_BENCH_CASES_H
#define DERCMP_BENCH_CASES_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "der_cmp.hpp"
#include "floor.h"

// X(name, record, element, ours, floor, kind of data, OpenSSL type).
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

// splitmix64: defined by its code alone, unlike the standard distributions.
struct Rng {
  uint64_t s;
  explicit Rng(uint64_t seed) : s(seed) {}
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

// lastdiff: equal counts, contents differing in the final byte; equal:
// equal values in separate buffers; countdiff: the right value has one
// element more, so no element is read.
enum class Shape { kLastDiff, kEqual, kCountDiff };
constexpr Shape kShapes[] = {Shape::kLastDiff, Shape::kEqual,
                             Shape::kCountDiff};
inline const char *shape_name(Shape s) {
  return s == Shape::kLastDiff ? "lastdiff"
         : s == Shape::kEqual  ? "equal"
                               : "countdiff";
}

// Element counts from 1 in powers of 4, ending on exactly 64 KiB.
inline std::vector<size_t> sizes_for(size_t elem_bytes) {
  std::vector<size_t> out;
  for (size_t n = 1; n * elem_bytes <= 65536; n *= 4) out.push_back(n);
  if (out.back() * elem_bytes != 65536) out.push_back(65536 / elem_bytes);
  return out;
}

enum class Kind { kPlain, kOid, kBits, kInteger };

// Two element arrays in separate buffers and a record for each. A bit
// string of n bytes holds 8n - 3 bits, so the partial-byte step runs.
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
    // OID arcs of 25 to 28 bits: 4 DER bytes too, as many as OpenSSL reads.
    if (kind == Kind::kOid) v = 0x0a000000u | (v & 0x00ffffffu);
    e = static_cast<Elem>(v);
  }
  if (kind == Kind::kBits) {  // unused bits are zero
    c.right[n - 1] &= static_cast<Elem>(0xf8);
    c.right.back() &= static_cast<Elem>(0xf8);
  }
  if (kind == Kind::kInteger) c.right[0] |= 1;  // no leading zero byte
  c.left.assign(c.right.begin(), c.right.begin() + static_cast<long>(n));
  if (shape == Shape::kLastDiff) {  // the last used bit, the top OID byte
    reinterpret_cast<unsigned char *>(c.right.data())[n * sizeof(Elem) - 1] ^=
        kind == Kind::kBits ? 0x08 : 0x01;
  }
  c.a.data = c.left.data();
  c.b.data = c.right.data();
  uint32_t bits = kind == Kind::kBits ? 8 : 1,
           less = kind == Kind::kBits ? 3 : 0;
  c.a.length = bits * static_cast<uint32_t>(c.left.size()) - less;
  c.b.length = bits * static_cast<uint32_t>(c.right.size()) - less;
  return c;
}

}  // namespace bench

#endif  // DERCMP_BENCH_CASES_H
