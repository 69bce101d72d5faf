// SPDX-License-Identifier: MIT
// Tests of the C++ helpers in der_cmp.hpp (compiled as C++20): each must
// give the verdict of its C comparator, and the standard containers must see
// the records as the comparators do.

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cxx_test_util.h"
#include "der_cmp.hpp"
#include "der_value.hpp"
#include "test_util.h"
#include "uninit_bits.h"

#ifndef DERCMP_HAS_THREE_WAY
#error "der_cmp.hpp must declare dercmp::compare under C++20"
#endif
#ifndef DERCMP_HAS_HASH
#error "der_cmp.hpp must declare dercmp::hash under C++20"
#endif

// A program's own cmp for a record type, at global scope, where the records
// are: argument-dependent lookup finds it for any unqualified call
// cmp(oid, oid), where it would clash with dercmp::cmp or take its place. It
// orders the other way round, so that a helper calling it gives itself away.
int cmp(const zelk_oid &a, const zelk_oid &b) {
  return -der_zelk_oid_cmp(&a, &b);
}

namespace {

using namespace dercmp_test;

// Every helper must agree with the C comparator it stands for, over all
// ordered pairs of a small set of values: less and equal_to by the sign,
// compare() by its ordering, and equal values must hash alike.
template <class T>
void CheckAgreement(const std::vector<T> &values,
                    int (*c_cmp)(const T *, const T *)) {
  for (size_t i = 0; i < values.size(); i++) {
    for (size_t j = 0; j < values.size(); j++) {
      SCOPED_TRACE(testing::Message() << "pair " << i << ", " << j);
      const T &a = values[i];
      const T &b = values[j];
      int c = c_cmp(&a, &b);
      EXPECT_EQ(dercmp::cmp(a, b), c);
      EXPECT_EQ(Sign(dercmp::compare(a, b)), Sign(c));
      EXPECT_EQ(dercmp::less()(a, b), c < 0);
      EXPECT_EQ(dercmp::equal_to()(a, b), c == 0);
      if (c == 0) {
        EXPECT_EQ(dercmp::hash()(a), dercmp::hash()(b));
      }
    }
  }
}

TEST(CxxHelpers, AgreeWithTheComparators) {
  static uint8_t bits_a0[] = {0xA0}, bits_bf[] = {0xBF}, bits_80[] = {0x80},
                 bits_125f[] = {0x12, 0x5F}, bits_1250[] = {0x12, 0x50};
  static uint16_t bmp_100[] = {0x100}, bmp_1[] = {0x1}, bmp_1_1[] = {0x1, 0x1};
  static uint32_t uni_100[] = {0x100}, uni_1[] = {0x1};
  const std::vector<zelk_octet_string> strings = {
      {0, nullptr}, Str("a"), Str("b"), Str("ab"), Str("\x80"), Str("\x7f")};
  // Each of the three octet comparators is checked, since the three
  // record names are one type and share the helpers.
  CheckAgreement(strings, der_zelk_octet_string_cmp);
  CheckAgreement(strings, der_printable_string_cmp);
  CheckAgreement(strings, der_ia5_string_cmp);
  CheckAgreement(std::vector<zelk_oid>{{0, nullptr},
                                       {2, kArcs1_3},
                                       {3, kArcs1_2_840},
                                       {2, kArcs1_256},
                                       {2, kArcs1_1}},
                 der_zelk_oid_cmp);
  CheckAgreement(
      std::vector<zelk_bmp_string>{
          {0, nullptr}, {1, bmp_100}, {1, bmp_1}, {2, bmp_1_1}},
      der_zelk_bmp_string_cmp);
  CheckAgreement(
      std::vector<zelk_universal_string>{
          {0, nullptr}, {1, uni_100}, {1, uni_1}},
      der_zelk_universal_string_cmp);
  // Values equal only when the unused bits are ignored come in pairs.
  CheckAgreement(std::vector<zelk_bit_string>{{0, nullptr},
                                              {3, bits_a0},
                                              {3, bits_bf},
                                              {3, bits_80},
                                              {8, bits_a0},
                                              {12, bits_125f},
                                              {12, bits_1250}},
                 der_zelk_bit_string_cmp);
  CheckAgreement(std::vector<zelk_integer>{{0, nullptr, 0},
                                           {0, nullptr, 1},
                                           {1, kFive, 0},
                                           {1, kFive, 1},
                                           {2, kThreeHundred, 1},
                                           {1, kOne, 0}},
                 der_zelk_integer_cmp);
}

// The comparing helpers are usable where the standard library asks for
// noexcept. The hash is not declared noexcept, on purpose: libstdc++ then
// keeps each key's hash code in its node (see HashCodesAreCached).
TEST(CxxHelpers, AreNoexceptButTheHash) {
  const zelk_bit_string b = {0, nullptr};
  const zelk_integer i = {0, nullptr, 0};
  static_assert(noexcept(dercmp::cmp(b, b)));
  static_assert(noexcept(dercmp::compare(i, i)));
  static_assert(noexcept(dercmp::less()(b, b)));
  static_assert(noexcept(dercmp::equal_to()(i, i)));
  static_assert(!noexcept(dercmp::hash()(b)));
  static_assert(!noexcept(dercmp::hash()(i)));
  EXPECT_TRUE(dercmp::equal_to()(b, b));
}

// dercmp::compare is an object, not a function template, so it can be
// handed to an algorithm as it stands.
TEST(CxxHelpers, CompareIsAFunctionObjectForAlgorithms) {
  const std::vector<zelk_oid> short_first = {{2, kArcs1_3}, {3, kArcs1_2_840}};
  const std::vector<zelk_oid> long_first = {{3, kArcs1_2_840}, {2, kArcs1_3}};
  const std::vector<zelk_oid> prefix = {{2, kArcs1_3}};
  uint32_t copy[] = {1, 3};
  const std::vector<zelk_oid> same = {{2, copy}, {3, kArcs1_2_840}};
  auto three_way = [](const std::vector<zelk_oid> &a,
                      const std::vector<zelk_oid> &b) {
#if defined(__cpp_lib_three_way_comparison) && \
    __cpp_lib_three_way_comparison >= 201907L
    return std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(),
                                                  b.end(), dercmp::compare);
#else
    // libc++ 14 has <=> but not this algorithm yet: the same loop, taking
    // the object by value as the algorithm does.
    auto comp = dercmp::compare;
    auto i = a.begin();
    auto j = b.begin();
    for (; i != a.end() && j != b.end(); ++i, ++j) {
      if (auto c = comp(*i, *j); c != 0) return c;
    }
    return (i != a.end()) <=> (j != b.end());
#endif
  };
  // 1.3 orders before 1.2.840 by count, so the first elements decide.
  EXPECT_EQ(three_way(short_first, long_first), std::strong_ordering::less);
  EXPECT_EQ(three_way(long_first, short_first), std::strong_ordering::greater);
  // Equal elements at other addresses: the shorter sequence orders first,
  // and equal sequences are equal.
  EXPECT_EQ(three_way(prefix, same), std::strong_ordering::less);
  EXPECT_EQ(three_way(short_first, same), std::strong_ordering::equal);
  static_assert(
      std::is_same_v<decltype(three_way(same, same)), std::strong_ordering>);
}

// less, equal_to and compare accept two records of one type and nothing
// else: a call with other types does not compile, rather than finding some
// other cmp or converting an argument.
TEST(CxxHelpers, HelpersTakeTwoRecordsOfOneType) {
  using Compare = decltype(dercmp::compare);
  // Records: invocable, including the octet aliases, which are one type.
  static_assert(std::is_invocable_v<dercmp::less, zelk_oid, zelk_oid>);
  static_assert(std::is_invocable_v<dercmp::equal_to, zelk_integer,
                                    const zelk_integer &>);
  static_assert(std::is_invocable_v<dercmp::less, zelk_printable_string,
                                    zelk_ia5_string>);
  static_assert(std::is_invocable_v<Compare, zelk_bit_string, zelk_bit_string>);
  // Not records.
  static_assert(!std::is_invocable_v<dercmp::less, int, int>);
  static_assert(!std::is_invocable_v<dercmp::equal_to, int, int>);
  static_assert(!std::is_invocable_v<Compare, int, int>);
  // Two record types, even of the same layout.
  static_assert(
      !std::is_invocable_v<dercmp::less, zelk_oid, zelk_universal_string>);
  static_assert(
      !std::is_invocable_v<dercmp::less, zelk_octet_string, zelk_bit_string>);
  static_assert(
      !std::is_invocable_v<dercmp::equal_to, zelk_oid, zelk_universal_string>);
  static_assert(!std::is_invocable_v<Compare, zelk_octet_string, zelk_integer>);
  // hash takes records only.
  static_assert(std::is_invocable_v<dercmp::hash, zelk_oid>);
  static_assert(!std::is_invocable_v<dercmp::hash, int>);
  EXPECT_TRUE(dercmp::less()(zelk_oid{2, kArcs1_3}, zelk_oid{3, kArcs1_2_840}));
}

// The program's ::cmp(const zelk_oid &, const zelk_oid &) above neither
// makes the helpers ambiguous (they would not compile) nor takes their
// place: they still give the C comparator's order, not its reverse.
TEST(CxxHelpers, ProgramsOwnCmpDoesNotInterfere) {
  uint32_t copy[] = {1, 3};
  const zelk_oid a = {2, kArcs1_3}, a2 = {2, copy}, b = {3, kArcs1_2_840},
                 c = {2, kArcs1_256}, d = {2, kArcs1_1};
  // It is visible, and orders the other way.
  ASSERT_GT(cmp(a, b), 0);
  const struct {
    const zelk_oid *left, *right;
  } kRows[] = {
      // Fewer arcs first: reversed by ::cmp.
      {&a, &b},
      {&b, &a},
      // Equal counts, memcmp decides.
      {&c, &d},
      {&d, &c},
      // Equal values at other addresses.
      {&a, &a2},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(testing::Message() << row.left->length << " arcs vs "
                                    << row.right->length << " arcs");
    const int c_result = der_zelk_oid_cmp(row.left, row.right);
    EXPECT_EQ(dercmp::cmp(*row.left, *row.right), c_result);
    EXPECT_EQ(dercmp::less()(*row.left, *row.right), c_result < 0);
    EXPECT_EQ(dercmp::equal_to()(*row.left, *row.right), c_result == 0);
    EXPECT_EQ(Sign(dercmp::compare(*row.left, *row.right)), Sign(c_result));
    if (c_result == 0) {
      EXPECT_EQ(dercmp::hash()(*row.left), dercmp::hash()(*row.right));
    }
  }
  // The containers see the comparator's order and equality.
  std::set<zelk_oid, dercmp::less> ordered = {b, a, c, a2};
  std::unordered_set<zelk_oid, dercmp::hash, dercmp::equal_to> unordered = {
      b, a, c, a2};
  EXPECT_EQ(ordered.size(), 3u);
  EXPECT_EQ(unordered.size(), 3u);
  EXPECT_EQ(ordered.begin()->length, 2u);
  EXPECT_EQ(ordered.rbegin()->length, 3u);
}

// Pairs that the comparators find equal although their bytes or pointers
// differ must hash alike; pairs that differ where the hash is documented to
// look must hash apart.
TEST(CxxHelpers, HashFollowsEquality) {
  const struct {
    uint32_t bits;
    std::vector<uint8_t> left, right;
    bool same_hash;
  } kBitRows[] = {
      // A hash that reads the five unused bits of a 3-bit value.
      {3, {0xA0}, {0xBF}, true},
      // A hash that reads the unused low nibble after a whole byte.
      {12, {0x12, 0x5F}, {0x12, 0x50}, true},
      // A hash that drops the used bits of a final partial byte.
      {3, {0xA0}, {0xC0}, false},
      // A hash that skips the whole bytes.
      {9, {0x01, 0x80}, {0x02, 0x80}, false},
  };
  for (const auto &row : kBitRows) {
    SCOPED_TRACE(testing::Message()
                 << row.bits << " bits, 0x" << std::hex << int{row.left[0]}
                 << " / 0x" << int{row.right[0]});
    GuardedBuffer l(row.left.size()), r(row.right.size());
    const zelk_bit_string a = {row.bits, Place<uint8_t>(l, row.left)};
    const zelk_bit_string b = {row.bits, Place<uint8_t>(r, row.right)};
    dercmp::hash h;
    EXPECT_EQ(h(a) == h(b), row.same_hash);
  }

  const struct {
    std::vector<uint8_t> left;
    int32_t left_negative;
    std::vector<uint8_t> right;
    int32_t right_negative;
    bool same_hash;
  } kIntegerRows[] = {
      // A hash that ignores the sign flag: +5 and -5.
      {{0x05}, 0, {0x05}, 1, false},
      // The same for zero: +0 and -0 are two values.
      {{}, 0, {}, 1, false},
      // A hash of the pointer rather than the magnitude.
      {{0x01, 0x2C}, 1, {0x01, 0x2C}, 1, true},
      // A hash that folds a leading zero byte away: 0x00 0x05 is not 5.
      {{0x00, 0x05}, 0, {0x05}, 0, false},
  };
  for (const auto &row : kIntegerRows) {
    SCOPED_TRACE(testing::Message()
                 << row.left.size() << " bytes, flag " << row.left_negative
                 << " / " << row.right.size() << " bytes, flag "
                 << row.right_negative);
    GuardedBuffer l(row.left.size()), r(row.right.size());
    const zelk_integer a = {static_cast<uint32_t>(row.left.size()),
                            Place<uint8_t>(l, row.left), row.left_negative};
    const zelk_integer b = {static_cast<uint32_t>(row.right.size()),
                            Place<uint8_t>(r, row.right), row.right_negative};
    dercmp::hash h;
    EXPECT_EQ(h(a) == h(b), row.same_hash);
  }
}

// Wide elements hash by all their bytes, whatever the host order.
TEST(CxxHelpers, HashCoversEveryElementByte) {
  const struct {
    std::vector<uint32_t> left, right;
  } kRows[] = {
      // A hash that reads one byte per arc, not four.
      {{1, 3}, {1, 4}},
      // A hash that reads the low bytes of each arc only.
      {{1, 0x10000}, {1, 0x20000}},
      // A hash that reads the first arc only.
      {{1, 2, 3}, {1, 2, 4}},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(testing::Message()
                 << row.left.size() << " arcs, last " << row.left.back()
                 << " / " << row.right.back());
    std::vector<uint32_t> left = row.left, right = row.right;
    const zelk_oid a = {static_cast<uint32_t>(left.size()), left.data()};
    const zelk_oid b = {static_cast<uint32_t>(right.size()), right.data()};
    const zelk_universal_string ua = {a.length, a.data},
                                ub = {b.length, b.data};
    EXPECT_NE(dercmp::hash()(a), dercmp::hash()(b));
    EXPECT_NE(dercmp::hash()(ua), dercmp::hash()(ub));
  }
  // A hash that reads one byte per 16-bit unit: 0x0141 and 0x0241.
  uint16_t l[] = {0x41, 0x0141}, r[] = {0x41, 0x0241};
  EXPECT_NE(dercmp::hash()(zelk_bmp_string{2, l}),
            dercmp::hash()(zelk_bmp_string{2, r}));
}

// The hashes read nothing but the value's own elements: each value lies at
// the end of a readable page, and an empty one points into the unreadable
// page, so any read beyond a value faults.
TEST(CxxHelpers, HashReadsOnlyTheValue) {
  GuardedBuffer none(0);
  // The first byte of the unreadable page.
  void *past = const_cast<void *>(none.Inaccessible());
  uint8_t *past8 = static_cast<uint8_t *>(past);
  uint16_t *past16 = static_cast<uint16_t *>(past);
  uint32_t *past32 = static_cast<uint32_t *>(past);
  const dercmp::hash h;
  // An empty value of each type: its data must not be read at all.
  EXPECT_EQ(h(zelk_octet_string{0, past8}), h(zelk_octet_string{0, nullptr}));
  EXPECT_EQ(h(zelk_bit_string{0, past8}), h(zelk_bit_string{0, nullptr}));
  EXPECT_EQ(h(zelk_integer{0, past8, 1}), h(zelk_integer{0, nullptr, 1}));
  EXPECT_EQ(h(zelk_oid{0, past32}), h(zelk_oid{0, nullptr}));
  EXPECT_EQ(h(zelk_bmp_string{0, past16}), h(zelk_bmp_string{0, nullptr}));
  EXPECT_EQ(h(zelk_universal_string{0, past32}),
            h(zelk_universal_string{0, nullptr}));

  // Values that fill their arrays to the last byte hash as the same values
  // held elsewhere: a 13-bit string in two bytes (its last three bits
  // unused), two arcs in eight bytes, one 16-bit unit in two.
  static uint8_t bits_copy[] = {0x12, 0x3F};
  GuardedBuffer bits(2);
  EXPECT_EQ(h(zelk_bit_string{13, Place<uint8_t>(bits, {0x12, 0x38})}),
            h(zelk_bit_string{13, bits_copy}));
  uint32_t arcs_copy[] = {1, 3};
  uint16_t unit_copy[] = {0x41};
  GuardedBuffer arcs(sizeof arcs_copy), unit(sizeof unit_copy);
  uint32_t *arcs_end = static_cast<uint32_t *>(
      const_cast<void *>(arcs.PlaceAtEnd(arcs_copy, sizeof arcs_copy)));
  uint16_t *unit_end = static_cast<uint16_t *>(
      const_cast<void *>(unit.PlaceAtEnd(unit_copy, sizeof unit_copy)));
  EXPECT_EQ(h(zelk_oid{2, arcs_end}), h(zelk_oid{2, arcs_copy}));
  EXPECT_EQ(h(zelk_universal_string{2, arcs_end}),
            h(zelk_universal_string{2, arcs_copy}));
  EXPECT_EQ(h(zelk_bmp_string{1, unit_end}), h(zelk_bmp_string{1, unit_copy}));
}

// A bit string's unused bits may be uninitialised memory (see
// uninit_bits.h): the hash of such a value equals the hash of a copy whose
// unused bits are set, and under valgrind a hash that mixes in the whole
// final byte is reported when that comparison branches on its result; so
// is to_string or an owning copy that keeps them.
TEST(CxxHelpers, HashIgnoresUninitialisedUnusedBits) {
  const struct {
    uint32_t bits;
    std::vector<uint8_t> bytes;
  } kRows[] = {
      // A hash of the final byte as a whole, with no whole bytes before.
      {3, {0xA0}},
      // The same after whole bytes.
      {13, {0x12, 0x38}},
      // A single used bit: seven bits uninitialised.
      {1, {0x80}},
      // Seven used bits: one bit uninitialised.
      {39, {1, 2, 3, 4, 0xFE}},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(testing::Message() << row.bits << " bits");
    UninitialisedBits uninit(row.bits, row.bytes);
    // The same used bits with every unused bit set.
    std::vector<uint8_t> clean = row.bytes;
    clean.back() =
        static_cast<uint8_t>(clean.back() | (0xFFu >> (row.bits % 8)));
    const zelk_bit_string copy = {row.bits, clean.data()};
    EXPECT_EQ(dercmp::hash()(uninit.record()), dercmp::hash()(copy));
    EXPECT_TRUE(dercmp::equal_to()(uninit.record(), copy));
    // Printing and owning such a value use the used bits alone.
    EXPECT_EQ(dercmp::to_string(uninit.record()), dercmp::to_string(copy));
    const auto owned = dercmp::bit_string::from(uninit.record().data, row.bits);
    ASSERT_TRUE(owned);
    EXPECT_EQ(dercmp::hash()(*owned), dercmp::hash()(copy));
  }
}

// Bit strings that differ only in unused bits are one key; a differing
// used bit or count makes another.
TEST(CxxHelpers, UnusedBitsDoNotMakeNewKeys) {
  static uint8_t a0[] = {0xA0}, bf[] = {0xBF}, c0[] = {0xC0};
  const std::vector<zelk_bit_string> values = {
      {3, a0}, {3, bf}, {3, c0}, {4, a0}};
  std::set<zelk_bit_string, dercmp::less> ordered(values.begin(), values.end());
  std::unordered_set<zelk_bit_string, dercmp::hash, dercmp::equal_to> unordered(
      values.begin(), values.end());
  EXPECT_EQ(ordered.size(), 3u);
  EXPECT_EQ(unordered.size(), 3u);
  EXPECT_EQ(unordered.count({3, bf}), 1u);
  EXPECT_EQ(ordered.count({3, a0}), 1u);
}

// +0 and -0, and a magnitude with a leading zero byte, are distinct keys.
TEST(CxxHelpers, IntegersAreKeyedAsStored) {
  static uint8_t zero[] = {0x00}, lead[] = {0x00, 0x05};
  const std::vector<zelk_integer> values = {{0, nullptr, 0}, {0, nullptr, 1},
                                            {1, zero, 0},    {1, kFive, 0},
                                            {2, lead, 0},    {1, kFive, 0}};
  std::set<zelk_integer, dercmp::less> ordered(values.begin(), values.end());
  std::unordered_set<zelk_integer, dercmp::hash, dercmp::equal_to> unordered(
      values.begin(), values.end());
  EXPECT_EQ(ordered.size(), 5u);
  EXPECT_EQ(unordered.size(), 5u);
}

// Maps find a key by value, not by the address of its elements.
TEST(CxxHelpers, MapsFindKeysByValue) {
  uint32_t copy[] = {1, 3};
  std::map<zelk_oid, int, dercmp::less> ordered = {{{2, kArcs1_3}, 1},
                                                   {{3, kArcs1_2_840}, 2}};
  std::unordered_map<zelk_oid, int, dercmp::hash, dercmp::equal_to> unordered =
      {{{2, kArcs1_3}, 1}, {{3, kArcs1_2_840}, 2}};
  const zelk_oid key = {2, copy};
  ASSERT_EQ(ordered.count(key), 1u);
  ASSERT_EQ(unordered.count(key), 1u);
  EXPECT_EQ(ordered.at(key), 1);
  EXPECT_EQ(unordered.at(key), 1);
}

// std::sort with dercmp::less puts values count first; at equal counts the
// elements decide.
TEST(CxxHelpers, SortGivesCountFirstOrder) {
  std::vector<zelk_octet_string> strings = {
      Str("bb"), Str("a"), Str("ab"), {0, nullptr}, Str("b")};
  std::sort(strings.begin(), strings.end(), dercmp::less());
  const char *const kStrings[] = {"", "a", "b", "ab", "bb"};
  ASSERT_EQ(strings.size(), 5u);
  for (size_t i = 0; i < strings.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(dercmp::equal_to()(strings[i], Str(kStrings[i])));
  }

  // Negative values first, each sign by magnitude: -5, -300, 0, 1.
  std::vector<zelk_integer> ints = {
      {1, kOne, 0}, {2, kThreeHundred, 1}, {0, nullptr, 0}, {1, kFive, 1}};
  std::sort(ints.begin(), ints.end(), dercmp::less());
  const zelk_integer kInts[] = {
      {1, kFive, 1}, {2, kThreeHundred, 1}, {0, nullptr, 0}, {1, kOne, 0}};
  for (size_t i = 0; i < ints.size(); i++) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(dercmp::equal_to()(ints[i], kInts[i]));
  }

  // 1.3 has fewer arcs than 1.2.840, so it sorts first.
  std::vector<zelk_oid> oids = {{3, kArcs1_2_840}, {2, kArcs1_3}};
  std::sort(oids.begin(), oids.end(), dercmp::less());
  EXPECT_EQ(oids[0].data, kArcs1_3);
}

}  // namespace
