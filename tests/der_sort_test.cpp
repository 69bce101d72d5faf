// SPDX-License-Identifier: MIT
// dercmp::sort gives the order of std::sort with dercmp::less: on random
// and adversarial ranges of every record type and of owning values, it
// returns a permutation of its input in which every element matches, by
// dercmp::equal_to, the element std::sort puts at that place; and it reads
// no bytes of a value whose count no other value shares.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <der_sort.hpp>
#include <der_value.hpp>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test_util.h"

namespace {

// The values of one test: their elements' storage and their records.
template <class R>
struct Range {
  std::vector<std::vector<uint8_t>> storage;
  std::vector<R> records;
};

// A record of type R over `bytes`, which hold a whole number of its
// elements; for a bit string `bits` (at most 8 * size) counts the bits.
template <class R>
R Record(std::vector<uint8_t> &bytes, uint32_t bits = 0, int negative = 0);

template <>
zelk_octet_string Record(std::vector<uint8_t> &b, uint32_t, int) {
  return {static_cast<uint32_t>(b.size()), b.empty() ? nullptr : b.data()};
}
template <>
zelk_oid Record(std::vector<uint8_t> &b, uint32_t, int) {
  return {static_cast<uint32_t>(b.size() / 4),
          b.empty() ? nullptr : reinterpret_cast<uint32_t *>(b.data())};
}
template <>
zelk_bmp_string Record(std::vector<uint8_t> &b, uint32_t, int) {
  return {static_cast<uint32_t>(b.size() / 2),
          b.empty() ? nullptr : reinterpret_cast<uint16_t *>(b.data())};
}
template <>
zelk_universal_string Record(std::vector<uint8_t> &b, uint32_t, int) {
  return {static_cast<uint32_t>(b.size() / 4),
          b.empty() ? nullptr : reinterpret_cast<uint32_t *>(b.data())};
}
template <>
zelk_bit_string Record(std::vector<uint8_t> &b, uint32_t bits, int) {
  return {bits, b.empty() ? nullptr : b.data()};
}
template <>
zelk_integer Record(std::vector<uint8_t> &b, uint32_t, int negative) {
  zelk_integer r;
  r.length = static_cast<uint32_t>(b.size());
  r.data = b.empty() ? nullptr : b.data();
  r.negative = negative;
  return r;
}

template <class R>
size_t ElementSize() {
  using E = std::remove_pointer_t<decltype(R::data)>;
  return sizeof(E);
}

// One value of a generated range: its bytes (elements in memory), its bit
// count for a bit string and its sign flag for an integer.
struct Shape {
  std::vector<uint8_t> bytes;
  uint32_t bits;
  int negative;
};

// Builds the range of records of type R for `shapes`; the storage is
// allocated one value at a time, so that every record has its own.
template <class R>
Range<R> Build(const std::vector<Shape> &shapes) {
  Range<R> r;
  r.storage.reserve(shapes.size());
  for (const Shape &s : shapes) {
    r.storage.push_back(s.bytes);
    size_t e = ElementSize<R>();
    r.storage.back().resize(s.bytes.size() / e * e);
    r.records.push_back(Record<R>(r.storage.back(), s.bits, s.negative));
  }
  return r;
}

// Sorts `records` with dercmp::sort and checks the result against std::sort
// with dercmp::less: the same length, a permutation of the input (each
// record, by its data pointer and count, once) and, place by place, equal
// by the comparator.
template <class R>
void ExpectSortsLikeStdSort(std::vector<R> records) {
  std::vector<R> expected = records;
  std::sort(expected.begin(), expected.end(), dercmp::less());
  std::vector<R> got = records;
  dercmp::sort(got.begin(), got.end());
  ASSERT_EQ(got.size(), expected.size());
  std::multiset<std::pair<const void *, uint32_t>> in, out;
  for (const R &v : records) in.insert({v.data, v.length});
  for (const R &v : got) out.insert({v.data, v.length});
  EXPECT_TRUE(in == out) << "not a permutation of the input";
  for (size_t i = 0; i < got.size(); ++i) {
    // The records of 2^32 - 2 bytes and more are unreadable, and unique:
    // each equals itself without being read.
    bool same = got[i].length >= UINT32_MAX - 1 &&
                got[i].data == expected[i].data &&
                got[i].length == expected[i].length;
    if (!same && dercmp::cmp(got[i], expected[i]) != 0) {
      ADD_FAILURE() << "differs from std::sort at " << i << " of "
                    << got.size();
      return;
    }
  }
}

// The generators of the ranges each type is sorted in.
using Generator = std::function<std::vector<Shape>(std::mt19937 &, size_t)>;

std::vector<uint8_t> RandomBytes(std::mt19937 &rng, size_t n,
                                 unsigned values = 256) {
  std::vector<uint8_t> b(n);
  for (auto &x : b) x = static_cast<uint8_t>(rng() % values);
  return b;
}

Shape Of(std::vector<uint8_t> bytes, int negative = 0) {
  uint32_t bits = static_cast<uint32_t>(bytes.size() * 8);
  return {std::move(bytes), bits, negative};
}

struct GeneratorRow {
  const char *name;
  Generator make;
};

const GeneratorRow kGenerators[] = {
    // Random counts and bytes: groups of every size.
    {"random",
     [](std::mt19937 &rng, size_t n) {
       std::vector<Shape> v;
       for (size_t i = 0; i < n; ++i)
         v.push_back(Of(RandomBytes(rng, rng() % 41), rng() % 4 == 0));
       return v;
     }},
    // Every value equal: one run that no byte splits.
    {"all equal",
     [](std::mt19937 &rng, size_t n) {
       std::vector<uint8_t> b = RandomBytes(rng, 20);
       return std::vector<Shape>(n, Of(b));
     }},
    // One count, few distinct byte values: long runs of equal bytes and
    // many duplicates.
    {"one count, few values",
     [](std::mt19937 &rng, size_t n) {
       std::vector<Shape> v;
       for (size_t i = 0; i < n; ++i) v.push_back(Of(RandomBytes(rng, 24, 2)));
       return v;
     }},
    // A long shared prefix that differs at one place, on either side of
    // every 8-byte boundary, in values of 7 to 25 bytes.
    {"shared prefix, each place",
     [](std::mt19937 &rng, size_t n) {
       std::vector<Shape> v;
       std::vector<uint8_t> prefix = RandomBytes(rng, 32);
       for (size_t i = 0; i < n; ++i) {
         size_t len = 7 + rng() % 19;
         std::vector<uint8_t> b(
             prefix.begin(), prefix.begin() + static_cast<std::ptrdiff_t>(len));
         b[rng() % len] ^= static_cast<uint8_t>(1u << (rng() % 8));
         v.push_back(Of(std::move(b)));
       }
       return v;
     }},
    // Empty values beside short ones: a group with no bytes at all.
    {"empty values",
     [](std::mt19937 &rng, size_t n) {
       std::vector<Shape> v;
       for (size_t i = 0; i < n; ++i)
         v.push_back(Of(RandomBytes(rng, rng() % 3 == 0 ? 0 : rng() % 5)));
       return v;
     }},
    // The sign flags the comparator orders, canonical or not: each value
    // of a sign before those of any smaller one.
    {"any sign flag",
     [](std::mt19937 &rng, size_t n) {
       const int flags[] = {0, 1, 2, -1, INT_MIN, INT_MAX};
       std::vector<Shape> v;
       for (size_t i = 0; i < n; ++i)
         v.push_back(Of(RandomBytes(rng, rng() % 10), flags[rng() % 6]));
       return v;
     }},
    // Bit counts of every remainder, with random unused bits, which must
    // not count: equal values that differ only there.
    {"bit counts",
     [](std::mt19937 &rng, size_t n) {
       std::vector<Shape> v;
       for (size_t i = 0; i < n; ++i) {
         uint32_t bits = static_cast<uint32_t>(rng() % 70);
         std::vector<uint8_t> b = RandomBytes(rng, (bits + 7) / 8, 4);
         v.push_back({std::move(b), bits, 0});
       }
       return v;
     }},
};

// Sizes on both sides of the size where dercmp::sort stops being std::sort,
// and ranges large enough for runs to be split by bytes many times.
const size_t kSizes[] = {0, 1, 2, 300, 1535, 1536, 1537, 5000};

template <class R>
void CheckType() {
  for (const GeneratorRow &g : kGenerators) {
    for (size_t n : kSizes) {
      SCOPED_TRACE(std::string(g.name) + ", " + std::to_string(n));
      std::mt19937 rng(static_cast<unsigned>(n * 31 + 7));
      Range<R> r = Build<R>(g.make(rng, n));
      ExpectSortsLikeStdSort(r.records);
    }
  }
}

TEST(Sort, OctetStrings) { CheckType<zelk_octet_string>(); }
TEST(Sort, Oids) { CheckType<zelk_oid>(); }
TEST(Sort, BmpStrings) { CheckType<zelk_bmp_string>(); }
TEST(Sort, UniversalStrings) { CheckType<zelk_universal_string>(); }
TEST(Sort, BitStrings) { CheckType<zelk_bit_string>(); }
TEST(Sort, Integers) { CheckType<zelk_integer>(); }

// A value whose count no other value has is never read, as the comparator
// never reads it: records of 2^32 - 1 and 2^32 - 2 bytes whose data is an
// inaccessible page sort among ordinary ones.
TEST(Sort, ReadsNoValueOfAUniqueCount) {
  dercmp_test::GuardedBuffer guard(1);
  uint8_t *nowhere =
      const_cast<uint8_t *>(static_cast<const uint8_t *>(guard.Inaccessible()));
  std::mt19937 rng(5);
  Range<zelk_octet_string> r =
      Build<zelk_octet_string>(kGenerators[0].make(rng, 500));
  r.records.insert(r.records.begin() + 100, {UINT32_MAX, nowhere});
  r.records.insert(r.records.begin() + 300, {UINT32_MAX - 1, nowhere});
  ExpectSortsLikeStdSort(r.records);
  std::vector<zelk_integer> ints;
  for (auto &s : r.storage)
    ints.push_back(Record<zelk_integer>(s, 0, static_cast<int>(rng() % 2)));
  zelk_integer big;
  big.length = UINT32_MAX;
  big.data = nowhere;
  big.negative = 1;
  ints.insert(ints.begin() + 7, big);
  ExpectSortsLikeStdSort(ints);
}

// Owning values are moved into their places, each once: the values come
// out whole, in the order of their records.
TEST(Sort, OwningValues) {
  std::mt19937 rng(9);
  std::vector<dercmp::integer> values;
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> b = RandomBytes(rng, rng() % 21);
    values.push_back(
        *dercmp::integer::from(b.data(), b.size(), rng() % 3 == 0));
  }
  std::vector<dercmp::integer> expected = values;
  std::sort(expected.begin(), expected.end(), dercmp::less());
  dercmp::sort(values.begin(), values.end());
  ASSERT_EQ(values.size(), expected.size());
  for (size_t i = 0; i < values.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(dercmp::equal_to()(values[i], expected[i]));
  }
}

}  // namespace
