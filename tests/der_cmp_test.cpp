// SPDX-License-Identifier: MIT
// Unit tests of the eight comparators.
//
// Where memcmp decides a result, the expected value is taken from the C
// library's memcmp on the very same pointers, called through a volatile
// function pointer so that the compiler cannot expand it inline: the exact
// value memcmp returns depends on the implementation and even on the
// addresses, and the comparators must pass it on unchanged.

#include "der_cmp.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "test_util.h"
#include "uninit_bits.h"

namespace {

using dercmp_test::Compare;
using dercmp_test::GuardedBuffer;
using dercmp_test::kAllKinds;
using dercmp_test::Kind;
using dercmp_test::MemcmpCount;
using dercmp_test::Name;
using dercmp_test::UninitialisedBits;
using dercmp_test::Value;

int (*volatile real_memcmp)(const void *, const void *, size_t) = memcmp;

int Sign(int v) { return (v > 0) - (v < 0); }

bool HostIsLittleEndian() {
  const uint16_t one = 1;
  uint8_t first;
  memcpy(&first, &one, 1);
  return first == 1;
}

// Counts that differ decide alone: the result is the left count minus the
// right one, saturated at +-INT_MAX when they are 2^31 or more apart, and
// no element is read (both arrays lie in an inaccessible page).
TEST(DerCmp, CountRuleDecidesAloneWithoutReading) {
  const struct {
    uint32_t left, right;
    int expected;
  } kRows[] = {
      // Longer left: positive difference, not a byte comparison.
      {5, 2, 3},
      // Longer right: negative difference.
      {2, 5, -3},
      // Empty against one element.
      {0, 1, -1},
      // Largest difference that still fits an int is exact.
      {0x7fffffff, 0, INT_MAX},
      {0, 0x7fffffff, -INT_MAX},
      // 2^31 apart: a plain 32-bit subtraction would give INT_MIN, which
      // has the wrong sign for a larger left count and no negation.
      {0x80000000u, 0, INT_MAX},
      {0, 0x80000000u, -INT_MAX},
      // 2^31 + 1 apart: a plain subtraction wraps to a positive value.
      {0, 0x80000001u, -INT_MAX},
      // 2^32 - 1 apart: a plain subtraction gives -1, the wrong sign.
      {0xffffffffu, 0, INT_MAX},
      // Large counts one apart: only the difference matters.
      {0xffffffffu, 0xfffffffeu, 1},
      // 2^31 apart between two large counts.
      {0x80000001u, 1, INT_MAX},
  };
  GuardedBuffer guard(1);
  const void *nowhere = guard.Inaccessible();
  for (Kind k : kAllKinds) {
    for (const auto &row : kRows) {
      SCOPED_TRACE(std::string(Name(k)) + " " + std::to_string(row.left) +
                   " vs " + std::to_string(row.right));
      Value a = {row.left, nowhere, 0};
      Value b = {row.right, nowhere, 0};
      EXPECT_EQ(Compare(k, a, b), row.expected);
      // Swapping the arguments negates a count difference exactly.
      EXPECT_EQ(Compare(k, b, a), -row.expected);
    }
  }
}

// At equal counts the comparators read exactly the bytes of the value:
// each array ends where an inaccessible page begins, so one byte too many
// faults. Equal contents force the whole value to be read.
TEST(DerCmp, EqualCountsReadNoFurtherThanTheValue) {
  const uint32_t kLengths[] = {1, 2, 3, 7, 8, 9, 12, 13, 16, 17, 100, 257};
  for (Kind k : kAllKinds) {
    for (uint32_t len : kLengths) {
      SCOPED_TRACE(std::string(Name(k)) + " length " + std::to_string(len));
      size_t n = dercmp_test::ByteCount(k, len);
      // 0x5A has a clear top bit, so raising the last byte to 0xFF changes
      // the used bits of a final partial byte too.
      std::vector<uint8_t> bytes(n, 0x5A);
      GuardedBuffer ga(n), gb(n);
      Value a = {len, ga.PlaceAtEnd(bytes.data(), n), 1};
      Value b = {len, gb.PlaceAtEnd(bytes.data(), n), 1};
      EXPECT_EQ(Compare(k, a, b), 0);
      // Differing in the last byte: the full range is still compared.
      bytes[n - 1] = 0xFF;
      b.data = gb.PlaceAtEnd(bytes.data(), n);
      EXPECT_LT(Compare(k, a, b), 0);
      EXPECT_GT(Compare(k, b, a), 0);
    }
  }
}

// A bit string's final partial byte is read only when the whole bytes are
// equal: at 12 bits with the first bytes differing, byte 1 is not touched.
TEST(DerCmp, BitStringReadsFinalByteOnlyWhenNeeded) {
  GuardedBuffer ga(1), gb(1);
  const uint8_t one = 0x01, two = 0x02;
  const Value a = {12, ga.PlaceAtEnd(&one, 1), 0};
  const Value b = {12, gb.PlaceAtEnd(&two, 1), 0};
  EXPECT_EQ(Compare(Kind::kBit, a, b), real_memcmp(a.data, b.data, 1));
  EXPECT_LT(Compare(Kind::kBit, a, b), 0);
}

// At equal counts the result is memcmp's own value over length times the
// element size, passed on unchanged, not folded to -1/0/1 or recomputed.
TEST(DerCmp, EqualCountsReturnMemcmpValue) {
  const struct {
    Kind kind;
    uint32_t length;
    std::vector<uint8_t> left, right;
  } kRows[] = {
      // Extreme byte values: a reduced result would differ from memcmp's.
      {Kind::kOctet, 1, {0x00}, {0xFF}},
      {Kind::kOctet, 3, {'a', 'b', 'c'}, {'a', 'b', 'd'}},
      // Difference in the first byte of many.
      {Kind::kOctet, 5, {0xFF, 1, 2, 3, 4}, {0x01, 1, 2, 3, 4}},
      {Kind::kPrintable, 2, {'A', 'Z'}, {'A', 'a'}},
      {Kind::kIa5, 2, {0x7F, 0x00}, {0x00, 0x7F}},
      // Byte count is length * 4: a difference in the last byte of arc 2.
      {Kind::kOid, 2, {1, 0, 0, 0, 2, 0, 0, 0}, {1, 0, 0, 0, 2, 0, 0, 9}},
      // Byte count is length * 2: a difference in the last byte of unit 2.
      {Kind::kBmp, 2, {0, 'a', 0, 'b'}, {0, 'a', 0x90, 'b'}},
      {Kind::kUniversal, 1, {0, 0, 0, 0x41}, {0x10, 0, 0, 0x41}},
      // Whole bytes decide: all eight bits of a full byte count.
      {Kind::kBit, 8, {0xF0}, {0xF1}},
      // Two whole bytes, no final partial byte.
      {Kind::kBit, 16, {0xAB, 0x00}, {0xAB, 0xC0}},
      // Whole bytes differ at 13 bits: memcmp's value, not the bit step.
      {Kind::kBit, 13, {0x10, 0xF8}, {0x90, 0x00}},
      // Magnitudes of equal sign and length: memcmp decides (-5 vs -7).
      {Kind::kInteger, 1, {0x05}, {0x07}},
      {Kind::kInteger, 2, {0x80, 0x00}, {0x7F, 0xFF}},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(std::string(Name(row.kind)) + " length " +
                 std::to_string(row.length));
    size_t n = dercmp_test::ByteCount(row.kind, row.length);
    ASSERT_EQ(row.left.size(), n);
    ASSERT_EQ(row.right.size(), n);
    // Copy into aligned storage so that wide elements are well aligned.
    std::vector<uint32_t> l((n + 3) / 4), r((n + 3) / 4);
    memcpy(l.data(), row.left.data(), n);
    memcpy(r.data(), row.right.data(), n);
    Value a = {row.length, l.data(), 1};
    Value b = {row.length, r.data(), 1};
    size_t m = MemcmpCount(row.kind, row.length);
    int expected = real_memcmp(a.data, b.data, m);
    ASSERT_NE(expected, 0);
    EXPECT_EQ(Compare(row.kind, a, b), expected);
    EXPECT_EQ(Compare(row.kind, b, a), real_memcmp(b.data, a.data, m));
  }
}

// Bytes compare as unsigned: 0x80 orders after 0x7F in every type whose
// elements are bytes.
TEST(DerCmp, BytesCompareUnsigned) {
  const uint8_t high = 0x80, low = 0x7F;
  const Kind kByteKinds[] = {Kind::kOctet, Kind::kPrintable, Kind::kIa5,
                             Kind::kInteger};
  for (Kind k : kByteKinds) {
    SCOPED_TRACE(Name(k));
    EXPECT_GT(Compare(k, {1, &high, 0}, {1, &low, 0}), 0);
    EXPECT_LT(Compare(k, {1, &low, 0}, {1, &high, 0}), 0);
  }
  // A full byte of a bit string, and the single bit of a 1-bit string.
  EXPECT_GT(Compare(Kind::kBit, {8, &high, 0}, {8, &low, 0}), 0);
  EXPECT_EQ(Compare(Kind::kBit, {1, &high, 0}, {1, &low, 0}), 1);
}

// Printable and IA5 strings compare exactly as octet strings, whatever
// bytes they hold: no alphabet check, no other rule.
TEST(DerCmp, PrintableAndIa5AreOctetStrings) {
  const struct {
    std::string left, right;
  } kRows[] = {
      // Outside both alphabets: 0xFF and a control character.
      {"\xFF", "\x01"},
      {"a\tb", "a\nb"},
      // Shorter orders first even when its bytes are larger.
      {"b", "aa"},
      {"", "x"},
      {"same", "same"},
      {"Zebra", "apple"},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.left + " vs " + row.right);
    const Value a = {static_cast<uint32_t>(row.left.size()), row.left.data(),
                     0};
    const Value b = {static_cast<uint32_t>(row.right.size()), row.right.data(),
                     0};
    for (const Value *l : {&a, &b}) {
      const Value *r = l == &a ? &b : &a;
      int octet = Compare(Kind::kOctet, *l, *r);
      EXPECT_EQ(Compare(Kind::kPrintable, *l, *r), octet);
      EXPECT_EQ(Compare(Kind::kIa5, *l, *r), octet);
    }
  }
}

// Wide elements compare in host byte order: at equal counts 0x100 against
// 0x1 is positive on a big-endian host and negative on a little-endian one.
// Equality and the count rule do not depend on the host.
TEST(DerCmp, WideElementsCompareInHostByteOrder) {
  const int expected_sign = HostIsLittleEndian() ? -1 : 1;
  uint32_t oid_256[] = {1, 256}, oid_1[] = {1, 1};
  uint32_t oid_1_3[] = {1, 3}, oid_1_2_840[] = {1, 2, 840};
  zelk_oid a = {2, oid_256}, b = {2, oid_1};
  EXPECT_EQ(Sign(der_zelk_oid_cmp(&a, &b)), expected_sign);
  EXPECT_EQ(Sign(der_zelk_oid_cmp(&b, &a)), -expected_sign);
  // 1.3 orders before 1.2.840 by arc count alone.
  zelk_oid c = {2, oid_1_3}, d = {3, oid_1_2_840};
  EXPECT_EQ(der_zelk_oid_cmp(&c, &d), -1);

  uint16_t bmp_100[] = {0x100}, bmp_1[] = {0x1}, bmp_two[] = {1, 1};
  zelk_bmp_string e = {1, bmp_100}, f = {1, bmp_1}, g = {2, bmp_two};
  EXPECT_EQ(Sign(der_zelk_bmp_string_cmp(&e, &f)), expected_sign);
  EXPECT_EQ(der_zelk_bmp_string_cmp(&e, &g), -1);

  uint32_t uni_100[] = {0x100}, uni_1[] = {0x1};
  zelk_universal_string h = {1, uni_100}, i = {1, uni_1};
  EXPECT_EQ(Sign(der_zelk_universal_string_cmp(&h, &i)), expected_sign);

  // Equal elements are equal on every host.
  uint32_t oid_copy[] = {1, 256};
  zelk_oid a2 = {2, oid_copy};
  EXPECT_EQ(der_zelk_oid_cmp(&a, &a2), 0);
}

// Bit strings ignore the unused low bits of a final partial byte and
// compare the used ones as a k-bit unsigned number: left minus right.
TEST(DerCmp, BitStringFinalByteComparesUsedBitsOnly) {
  const struct {
    uint32_t bits;
    std::vector<uint8_t> left, right;
    int expected;
  } kRows[] = {
      // Top three bits 101 on both sides; the low five are unused.
      {3, {0xA0}, {0xBF}, 0},
      // 100 against 111: 4 - 7, a difference of bits, not of bytes.
      {3, {0x80}, {0xE0}, -3},
      // A single used bit: the other seven are noise.
      {1, {0x80}, {0xFF}, 0},
      {1, {0x7F}, {0x80}, -1},
      // Seven used bits at their extremes: the range is -127 to 127.
      {7, {0xFE}, {0x00}, 127},
      {7, {0x01}, {0xFE}, -127},
      // Only the lowest used bit differs: a shift by 8 - k, not by k.
      {5, {0x08}, {0x00}, 1},
      // Whole first byte equal, second byte 0x5 in both top nibbles.
      {12, {0x33, 0x5F}, {0x33, 0x50}, 0},
      // Whole first byte equal, partial byte decides by its top 5 bits.
      {13, {0x00, 0xF8}, {0x00, 0x07}, 31},
      // Equal whole bytes and equal used bits over many bytes.
      {33, {1, 2, 3, 4, 0x80}, {1, 2, 3, 4, 0xFF}, 0},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(std::to_string(row.bits) + " bits, expected " +
                 std::to_string(row.expected));
    std::vector<uint8_t> left = row.left, right = row.right;
    const zelk_bit_string a = {row.bits, left.data()};
    const zelk_bit_string b = {row.bits, right.data()};
    EXPECT_EQ(der_zelk_bit_string_cmp(&a, &b), row.expected);
    EXPECT_EQ(der_zelk_bit_string_cmp(&b, &a), -row.expected);
  }
}

// The unused bits of a final partial byte may be left uninitialised: each
// value lies in malloc'd memory of which only the used bits are written, so
// under valgrind a comparator that branches on the final byte as a whole,
// or lets its unused bits reach the result, is reported. Without valgrind
// the results still have to come from the used bits alone.
TEST(DerCmp, BitStringUnusedBitsMayBeUninitialised) {
  const struct {
    uint32_t bits;
    std::vector<uint8_t> left, right;
    bool right_uninitialised;
    int expected;
  } kRows[] = {
      // Equal used bits: a fast path testing the whole final bytes for
      // equality branches on the uninitialised bits.
      {3, {0xA0}, {0xA0}, true, 0},
      {13, {0x12, 0x38}, {0x12, 0x38}, true, 0},
      {33, {1, 2, 3, 4, 0x80}, {1, 2, 3, 4, 0x80}, true, 0},
      // Differing used bits: a difference of the whole final bytes, not
      // of the shifted used bits, carries the uninitialised bits.
      {13, {0x12, 0x38}, {0x12, 0x30}, true, 1},
      {1, {0x00}, {0x80}, true, -1},
      {7, {0xFE}, {0x00}, true, 127},
      // Against a value whose unused bits are set: still only the used
      // bits take part.
      {3, {0xA0}, {0xBF}, false, 0},
      {12, {0x33, 0x50}, {0x33, 0x6F}, false, -1},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(std::to_string(row.bits) + " bits, expected " +
                 std::to_string(row.expected));
    UninitialisedBits left(row.bits, row.left);
    std::vector<uint8_t> right_bytes = row.right;
    UninitialisedBits right_uninit(row.bits, row.right);
    const zelk_bit_string right_clean = {row.bits, right_bytes.data()};
    const zelk_bit_string &a = left.record();
    const zelk_bit_string &b =
        row.right_uninitialised ? right_uninit.record() : right_clean;
    EXPECT_EQ(der_zelk_bit_string_cmp(&a, &b), row.expected);
    EXPECT_EQ(der_zelk_bit_string_cmp(&b, &a), -row.expected);
    EXPECT_EQ(der_zelk_bit_string_cmp(&a, &a), 0);
  }
}

// Integers order by sign flag first (right minus left), then by magnitude
// as stored: byte count, then memcmp. No leading zero is skipped and the
// two forms of zero stay apart.
TEST(DerCmp, IntegerOrdersBySignThenMagnitude) {
  const uint8_t k1[] = {0x01}, k256[] = {0x01, 0x00}, k255[] = {0xFF};
  const uint8_t k0005[] = {0x00, 0x05}, k05[] = {0x05}, k00[] = {0x00};
  GuardedBuffer guard(1);
  const void *nowhere = guard.Inaccessible();
  const struct {
    const char *what;
    Value left, right;
    int expected;
  } kRows[] = {
      // +1 against -1: the sign decides before the equal magnitudes.
      {"+1 vs -1", {1, k1, 0}, {1, k1, 1}, 1},
      {"-1 vs +1", {1, k1, 1}, {1, k1, 0}, -1},
      // +256 against +255: longer magnitude orders after.
      {"+256 vs +255", {2, k256, 0}, {1, k255, 0}, 1},
      // -256 against -255: magnitude order holds among negatives too.
      {"-256 vs -255", {2, k256, 1}, {1, k255, 1}, 1},
      // Sign decides without reading either magnitude, whatever its size.
      {"-short vs +long", {1, nowhere, 1}, {100, nowhere, 0}, -1},
      {"+long vs -short", {100, nowhere, 0}, {1, nowhere, 1}, 1},
      // A leading zero byte makes a longer, different value.
      {"00 05 vs 05", {2, k0005, 0}, {1, k05, 0}, 1},
      // Empty zero against one zero byte: unequal.
      {"empty vs 00", {0, nullptr, 0}, {1, k00, 0}, -1},
      // Negative zero is not folded into zero.
      {"-0 vs +0", {0, nullptr, 1}, {0, nullptr, 0}, -1},
      {"-00 vs +00", {1, k00, 1}, {1, k00, 0}, -1},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(Compare(Kind::kInteger, row.left, row.right), row.expected);
    EXPECT_EQ(Compare(Kind::kInteger, row.right, row.left), -row.expected);
  }
}

// An empty value may have a null data pointer on either side or both and
// equals every other empty value of its type; memcmp is never given a null
// pointer (the sanitizer build checks that).
TEST(DerCmp, EmptyValuesAreEqualWithNullData) {
  const uint32_t some[] = {0};
  const void *kData[] = {nullptr, some};
  for (Kind k : kAllKinds) {
    for (const void *left : kData) {
      for (const void *right : kData) {
        for (int32_t neg : {0, 1}) {
          SCOPED_TRACE(std::string(Name(k)) + (left ? " data" : " null") +
                       (right ? "/data" : "/null") + " negative " +
                       std::to_string(neg));
          EXPECT_EQ(Compare(k, {0, left, neg}, {0, right, neg}), 0);
        }
      }
    }
  }
}

// The order is a total order over a small set of values of each type: a
// value equals itself, swapping flips the sign, order and equality are
// transitive, and equal values compare alike against every other value.
TEST(DerCmp, OrderingLaws) {
  // Byte patterns reused across types; each set mixes empty values, equal
  // counts with different contents, different counts, and duplicates held
  // at different addresses.
  static const uint32_t w[][3] = {
      {1, 2, 840}, {1, 2, 840},        {1, 3, 6},     {2, 5, 4},
      {0, 0, 0},   {0xFFFFFFFF, 0, 1}, {256, 1, 0x80}};
  static const uint16_t h[][2] = {
      {0x41, 0x42}, {0x41, 0x42}, {0x100, 0x1}, {0x1, 0x100}, {0xFFFF, 0}};
  static const uint8_t o[][4] = {{0, 0, 0, 0},       {0x80, 1, 2, 3},
                                 {0x7F, 1, 2, 3},    {0x80, 1, 2, 3},
                                 {0xA0, 0xBF, 0, 0}, {0xBF, 0xA0, 0, 0}};
  const struct {
    Kind kind;
    std::vector<Value> values;
  } kSets[] = {
      {Kind::kOctet,
       {{0, nullptr, 0},
        {1, o[1], 0},
        {1, o[2], 0},
        {4, o[1], 0},
        {4, o[3], 0},
        {4, o[2], 0},
        {3, o[0], 0}}},
      {Kind::kOid,
       {{0, nullptr, 0},
        {2, w[0], 0},
        {3, w[0], 0},
        {3, w[1], 0},
        {3, w[2], 0},
        {3, w[5], 0},
        {3, w[6], 0},
        {1, w[4], 0}}},
      {Kind::kBmp,
       {{0, nullptr, 0},
        {2, h[0], 0},
        {2, h[1], 0},
        {1, h[2], 0},
        {2, h[2], 0},
        {2, h[3], 0},
        {2, h[4], 0}}},
      {Kind::kUniversal,
       {{0, nullptr, 0},
        {1, w[5], 0},
        {1, w[6], 0},
        {3, w[3], 0},
        {3, w[0], 0},
        {3, w[1], 0}}},
      // Bit strings: 3-bit values equal up to unused bits, and lengths
      // that share bytes.
      {Kind::kBit,
       {{0, nullptr, 0},
        {3, o[4], 0},
        {3, o[5], 0},
        {3, o[1], 0},
        {8, o[4], 0},
        {12, o[4], 0},
        {12, o[5], 0},
        {13, o[1], 0}}},
      // Integers: both signs, both zeros, a leading zero.
      {Kind::kInteger,
       {{0, nullptr, 0},
        {0, nullptr, 1},
        {1, o[0], 0},
        {1, o[1], 0},
        {1, o[1], 1},
        {2, o[1], 1},
        {2, o[0], 0},
        {4, o[3], 0}}},
  };
  for (const auto &set : kSets) {
    const auto &v = set.values;
    const size_t n = v.size();
    auto cmp = [&](size_t i, size_t j) {
      return Compare(set.kind, v[i], v[j]);
    };
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(std::string(Name(set.kind)) + " value " + std::to_string(i));
      EXPECT_EQ(cmp(i, i), 0);
      for (size_t j = 0; j < n; ++j) {
        SCOPED_TRACE("against " + std::to_string(j));
        EXPECT_EQ(Sign(cmp(i, j)), -Sign(cmp(j, i)));
        for (size_t m = 0; m < n; ++m) {
          if (cmp(i, j) <= 0 && cmp(j, m) <= 0) {
            EXPECT_LE(cmp(i, m), 0) << "transitive through " << m;
          }
          if (cmp(i, j) == 0) {
            EXPECT_EQ(Sign(cmp(i, m)), Sign(cmp(j, m))) << "against " << m;
          }
        }
      }
    }
  }
}

}  // namespace
