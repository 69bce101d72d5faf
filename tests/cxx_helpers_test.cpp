// Tests of the C++ helpers in der_cmp.h (compiled as C++20): each must give
// the verdict of its C comparator, and the standard containers must see the
// records as the comparators do.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "der_cmp.hpp"

#ifndef DERCMP_HAS_THREE_WAY
#error "der_cmp.h must declare dercmp::compare under C++20"
#endif

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

int Sign(std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; }

// Bytes placed at the very end of a readable page that an unreadable page
// follows, so that any read beyond them faults.
class GuardedBytes {
 public:
  explicit GuardedBytes(std::vector<uint8_t> bytes) {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    size_ = (bytes.size() + page_ - 1) / page_ * page_ + page_;
    void *p = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) abort();
    base_ = static_cast<uint8_t *>(p);
    if (mprotect(base_ + size_ - page_, page_, PROT_NONE) != 0) abort();
    data_ = base_ + size_ - page_ - bytes.size();
    if (!bytes.empty()) memcpy(data_, bytes.data(), bytes.size());
  }
  ~GuardedBytes() { munmap(base_, size_); }
  GuardedBytes(const GuardedBytes &) = delete;
  GuardedBytes &operator=(const GuardedBytes &) = delete;

  const uint8_t *data() const { return data_; }

 private:
  size_t page_;
  size_t size_;
  uint8_t *base_;
  uint8_t *data_;
};

zelk_octet_string Str(const char *s) {
  return {static_cast<uint32_t>(strlen(s)),
          reinterpret_cast<const uint8_t *>(s)};
}

const uint8_t kFive[] = {0x05};
const uint8_t kThreeHundred[] = {0x01, 0x2C};
const uint8_t kOne[] = {0x01};
const uint32_t kArcs1_3[] = {1, 3};
const uint32_t kArcs1_2_840[] = {1, 2, 840};
const uint32_t kArcs1_256[] = {1, 256};
const uint32_t kArcs1_1[] = {1, 1};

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
        EXPECT_EQ(std::hash<T>()(a), std::hash<T>()(b));
      }
    }
  }
}

TEST(CxxHelpers, AgreeWithTheComparators) {
  static const uint8_t bits_a0[] = {0xA0}, bits_bf[] = {0xBF},
                       bits_80[] = {0x80}, bits_125f[] = {0x12, 0x5F},
                       bits_1250[] = {0x12, 0x50};
  static const uint16_t bmp_100[] = {0x100}, bmp_1[] = {0x1},
                        bmp_1_1[] = {0x1, 0x1};
  static const uint32_t uni_100[] = {0x100}, uni_1[] = {0x1};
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

// The helpers are usable where the standard library asks for noexcept.
TEST(CxxHelpers, AreNoexcept) {
  const zelk_bit_string b = {0, nullptr};
  const zelk_integer i = {0, nullptr, 0};
  static_assert(noexcept(dercmp::cmp(b, b)));
  static_assert(noexcept(dercmp::compare(i, i)));
  static_assert(noexcept(dercmp::less()(b, b)));
  static_assert(noexcept(dercmp::equal_to()(i, i)));
  static_assert(noexcept(std::hash<zelk_bit_string>()(b)));
  static_assert(noexcept(std::hash<zelk_integer>()(i)));
  EXPECT_TRUE(dercmp::equal_to()(b, b));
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
    GuardedBytes l(row.left), r(row.right);
    const zelk_bit_string a = {row.bits, l.data()}, b = {row.bits, r.data()};
    std::hash<zelk_bit_string> h;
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
    GuardedBytes l(row.left), r(row.right);
    const zelk_integer a = {static_cast<uint32_t>(row.left.size()), l.data(),
                            row.left_negative};
    const zelk_integer b = {static_cast<uint32_t>(row.right.size()), r.data(),
                            row.right_negative};
    std::hash<zelk_integer> h;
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
    const zelk_oid a = {static_cast<uint32_t>(row.left.size()),
                        row.left.data()};
    const zelk_oid b = {static_cast<uint32_t>(row.right.size()),
                        row.right.data()};
    const zelk_universal_string ua = {a.length, a.data},
                                ub = {b.length, b.data};
    EXPECT_NE(std::hash<zelk_oid>()(a), std::hash<zelk_oid>()(b));
    EXPECT_NE(std::hash<zelk_universal_string>()(ua),
              std::hash<zelk_universal_string>()(ub));
  }
  // A hash that reads one byte per 16-bit unit: 0x0141 and 0x0241.
  const uint16_t l[] = {0x41, 0x0141}, r[] = {0x41, 0x0241};
  EXPECT_NE(std::hash<zelk_bmp_string>()({2, l}),
            std::hash<zelk_bmp_string>()({2, r}));
}

// The hashes read nothing but the value's own elements: each value lies at
// the end of a readable page, and an empty one points into the unreadable
// page, so any read beyond a value faults.
TEST(CxxHelpers, HashReadsOnlyTheValue) {
  GuardedBytes none({});
  const uint8_t *past = none.data();  // First byte of the unreadable page.
  // An empty value of each type: its data must not be read at all.
  EXPECT_EQ(std::hash<zelk_octet_string>()({0, past}),
            std::hash<zelk_octet_string>()({0, nullptr}));
  EXPECT_EQ(std::hash<zelk_bit_string>()({0, past}),
            std::hash<zelk_bit_string>()({0, nullptr}));
  EXPECT_EQ(std::hash<zelk_integer>()({0, past, 1}),
            std::hash<zelk_integer>()({0, nullptr, 1}));
  EXPECT_EQ(
      std::hash<zelk_oid>()({0, reinterpret_cast<const uint32_t *>(past)}),
      std::hash<zelk_oid>()({0, nullptr}));

  // Values that fill their arrays to the last byte hash as the same values
  // held elsewhere: a 13-bit string in two bytes (its last three bits
  // unused), two arcs in eight bytes, one 16-bit unit in two.
  static const uint8_t bits_copy[] = {0x12, 0x3F};
  GuardedBytes bits({0x12, 0x38});
  EXPECT_EQ(std::hash<zelk_bit_string>()({13, bits.data()}),
            std::hash<zelk_bit_string>()({13, bits_copy}));
  const uint32_t arcs_copy[] = {1, 3};
  const uint16_t unit_copy[] = {0x41};
  GuardedBytes arcs({0, 0, 0, 0, 0, 0, 0, 0});
  GuardedBytes unit({0, 0});
  memcpy(const_cast<uint8_t *>(arcs.data()), arcs_copy, sizeof arcs_copy);
  memcpy(const_cast<uint8_t *>(unit.data()), unit_copy, sizeof unit_copy);
  EXPECT_EQ(std::hash<zelk_oid>()(
                {2, reinterpret_cast<const uint32_t *>(arcs.data())}),
            std::hash<zelk_oid>()({2, arcs_copy}));
  EXPECT_EQ(std::hash<zelk_bmp_string>()(
                {1, reinterpret_cast<const uint16_t *>(unit.data())}),
            std::hash<zelk_bmp_string>()({1, unit_copy}));
}

// Bit strings that differ only in unused bits are one key; a differing
// used bit or count makes another.
TEST(CxxHelpers, UnusedBitsDoNotMakeNewKeys) {
  static const uint8_t a0[] = {0xA0}, bf[] = {0xBF}, c0[] = {0xC0};
  const std::vector<zelk_bit_string> values = {
      {3, a0}, {3, bf}, {3, c0}, {4, a0}};
  std::set<zelk_bit_string, dercmp::less> ordered(values.begin(), values.end());
  std::unordered_set<zelk_bit_string, std::hash<zelk_bit_string>,
                     dercmp::equal_to>
      unordered(values.begin(), values.end());
  EXPECT_EQ(ordered.size(), 3u);
  EXPECT_EQ(unordered.size(), 3u);
  EXPECT_EQ(unordered.count({3, bf}), 1u);
  EXPECT_EQ(ordered.count({3, a0}), 1u);
}

// +0 and -0, and a magnitude with a leading zero byte, are distinct keys.
TEST(CxxHelpers, IntegersAreKeyedAsStored) {
  static const uint8_t zero[] = {0x00}, lead[] = {0x00, 0x05};
  const std::vector<zelk_integer> values = {{0, nullptr, 0}, {0, nullptr, 1},
                                            {1, zero, 0},    {1, kFive, 0},
                                            {2, lead, 0},    {1, kFive, 0}};
  std::set<zelk_integer, dercmp::less> ordered(values.begin(), values.end());
  std::unordered_set<zelk_integer, std::hash<zelk_integer>, dercmp::equal_to>
      unordered(values.begin(), values.end());
  EXPECT_EQ(ordered.size(), 5u);
  EXPECT_EQ(unordered.size(), 5u);
}

// Maps find a key by value, not by the address of its elements.
TEST(CxxHelpers, MapsFindKeysByValue) {
  const uint32_t copy[] = {1, 3};
  std::map<zelk_oid, int, dercmp::less> ordered = {{{2, kArcs1_3}, 1},
                                                   {{3, kArcs1_2_840}, 2}};
  std::unordered_map<zelk_oid, int, std::hash<zelk_oid>, dercmp::equal_to>
      unordered = {{{2, kArcs1_3}, 1}, {{3, kArcs1_2_840}, 2}};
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
