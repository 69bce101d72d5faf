// SPDX-License-Identifier: MIT
// Several threads compare the same shared records at once, with every
// comparator, and each result must match the one computed beforehand on a
// single thread; several threads make the first hashes of a process. Under
// ThreadSanitizer this also shows that a comparison writes nothing that
// another one reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "der_cmp.h"
#include "test_util.h"

namespace {

using dercmp_test::kAllKinds;
using dercmp_test::Kind;

constexpr size_t kComparators = sizeof kAllKinds / sizeof kAllKinds[0];

// The records every thread reads, one array per record type; element i of
// each comes from the same contents.
struct SharedRecords {
  std::vector<std::vector<uint32_t>> storage;  // aligned for every type
  std::vector<zelk_octet_string> octets;
  std::vector<zelk_oid> oids;
  std::vector<zelk_bmp_string> bmps;
  std::vector<zelk_universal_string> universals;
  std::vector<zelk_bit_string> bits;
  std::vector<zelk_integer> integers;
  size_t size() const { return octets.size(); }
};

// Values that differ in count, in their first or last element, not at all
// (a copy at another address), in sign, or are empty with and without data.
SharedRecords MakeRecords() {
  struct Shape {
    uint32_t length;
    int variant;  // 0 base, 1 copy, 2 last byte changed, 3 first changed
    bool null_data;
    int32_t negative;
  };
  const Shape kShapes[] = {
      {0, 0, true, 0},   {0, 0, false, 0},  {0, 0, true, 1},
      {1, 0, false, 0},  {7, 0, false, 0},  {8, 0, false, 1},
      {13, 0, false, 0}, {64, 0, false, 0}, {64, 1, false, 0},
      {64, 2, false, 0}, {64, 3, false, 0}, {64, 1, false, 1},
  };
  SharedRecords r;
  for (const Shape &s : kShapes) {
    // Enough room for the widest element type; each type reads its own
    // prefix of it.
    std::vector<uint8_t> bytes(size_t{s.length} * 4);
    for (size_t i = 0; i < bytes.size(); ++i) {
      bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    if (!bytes.empty() && s.variant == 2) bytes.back() ^= 0xff;
    if (!bytes.empty() && s.variant == 3) bytes.front() ^= 0xff;
    // The last byte of each narrower type's prefix changes too.
    if (s.variant == 2 && s.length != 0) {
      bytes[s.length - 1] ^= 0xff;
      bytes[size_t{s.length} * 2 - 1] ^= 0xff;
    }
    std::vector<uint32_t> words((bytes.size() + 3) / 4);
    if (!bytes.empty()) memcpy(words.data(), bytes.data(), bytes.size());
    r.storage.push_back(std::move(words));
  }
  for (size_t i = 0; i < r.storage.size(); ++i) {
    const Shape &s = kShapes[i];
    uint32_t *w = s.null_data ? nullptr : r.storage[i].data();
    uint8_t *b = reinterpret_cast<uint8_t *>(w);
    r.octets.push_back({s.length, b});
    r.oids.push_back({s.length, w});
    r.bmps.push_back({s.length, reinterpret_cast<uint16_t *>(w)});
    r.universals.push_back({s.length, w});
    // As many bits as the bytes hold, less a few, so the final byte of
    // most is partial.
    uint32_t nbits = s.length == 0 ? 0 : s.length * 8 - (s.length % 3);
    r.bits.push_back({nbits, b});
    r.integers.push_back({s.length, b, s.negative});
  }
  return r;
}

// Calls the comparator of kind `k` on the shared records themselves, not
// on copies, so that a write to a record would show under ThreadSanitizer.
int Compare(const SharedRecords &r, Kind k, size_t i, size_t j) {
  switch (k) {
    case Kind::kOctet:
      return der_zelk_octet_string_cmp(&r.octets[i], &r.octets[j]);
    case Kind::kPrintable:
      return der_printable_string_cmp(&r.octets[i], &r.octets[j]);
    case Kind::kIa5:
      return der_ia5_string_cmp(&r.octets[i], &r.octets[j]);
    case Kind::kOid:
      return der_zelk_oid_cmp(&r.oids[i], &r.oids[j]);
    case Kind::kBmp:
      return der_zelk_bmp_string_cmp(&r.bmps[i], &r.bmps[j]);
    case Kind::kUniversal:
      return der_zelk_universal_string_cmp(&r.universals[i], &r.universals[j]);
    case Kind::kBit:
      return der_zelk_bit_string_cmp(&r.bits[i], &r.bits[j]);
    case Kind::kInteger:
      return der_zelk_integer_cmp(&r.integers[i], &r.integers[j]);
  }
  return 0;
}

TEST(DerCmpThreads, SharedRecordsGiveSingleThreadedResults) {
  const SharedRecords records = MakeRecords();
  const size_t n = records.size();
  const std::vector<std::vector<uint32_t>> before = records.storage;

  std::vector<int> expected(kComparators * n * n);
  size_t distinct = 0;
  for (size_t c = 0; c < kComparators; ++c) {
    for (size_t i = 0; i < n; ++i) {
      for (size_t j = 0; j < n; ++j) {
        int v = Compare(records, kAllKinds[c], i, j);
        expected[(c * n + i) * n + j] = v;
        distinct += v != 0;
      }
    }
  }
  // The set must give unequal pairs, or a wrong result could hide in a 0.
  ASSERT_GT(distinct, expected.size() / 2);

  const unsigned kThreads =
      std::max(4u, std::min(16u, std::thread::hardware_concurrency()));
  const int kRounds = 1000;
  std::atomic<unsigned> waiting{kThreads};
  std::vector<size_t> mismatches(kThreads), calls(kThreads);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // All threads start comparing together, so the calls overlap.
      waiting.fetch_sub(1);
      while (waiting.load() != 0) std::this_thread::yield();
      size_t bad = 0, done = 0;
      for (int round = 0; round < kRounds; ++round) {
        // Each thread walks the pairs from its own offset, so different
        // threads hit the same record with different comparators at once.
        for (size_t k = 0; k < expected.size(); ++k) {
          size_t at = (k + t * 97) % expected.size();
          size_t c = at / (n * n);
          size_t i = at / n % n, j = at % n;
          bad += Compare(records, kAllKinds[c], i, j) != expected[at];
          ++done;
        }
      }
      mismatches[t] = bad;
      calls[t] = done;
    });
  }
  for (auto &th : threads) th.join();
  for (unsigned t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(mismatches[t], 0u);
    EXPECT_EQ(calls[t], expected.size() * kRounds);
  }
  // Nothing was written to the arrays.
  EXPECT_EQ(records.storage, before);
}

// The first hashes under the process key, from many threads at once in a
// process that has hashed nothing yet (ctest runs each test in a process of
// its own): one thread draws the key, and every thread, however it came,
// gets the hash that the same value has ever after. Under ThreadSanitizer
// a thread that read the key before it was whole would show.
TEST(DerCmpThreads, FirstHashesAgree) {
  const SharedRecords records = MakeRecords();
  const zelk_integer &v = records.integers.back();
  const unsigned kThreads =
      std::max(4u, std::min(16u, std::thread::hardware_concurrency()));
  std::atomic<unsigned> waiting{kThreads};
  std::vector<uint64_t> first(kThreads);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      waiting.fetch_sub(1);
      while (waiting.load() != 0) std::this_thread::yield();
      first[t] = der_zelk_integer_hash(&v, nullptr);
    });
  }
  for (auto &th : threads) th.join();
  const uint64_t later = der_zelk_integer_hash(&v, nullptr);
  for (unsigned t = 0; t < kThreads; ++t) {
    SCOPED_TRACE(t);
    EXPECT_EQ(first[t], later);
  }
}

}  // namespace
