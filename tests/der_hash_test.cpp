// SPDX-License-Identifier: MIT
// Tests of the keyed hashes (der_zelk_T_hash, dercmp::hash and
// dercmp::keyed_hash), compiled as C++20: each is SipHash-1-3 of the
// value's message, checked against a plain SipHash (hash_model.h), itself
// checked against the published SipHash-2-4 vectors; and values
// crafted to collide under libstdc++'s std::hash spread out under ours.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>
#include <unordered_set>
#include <vector>

#include "der_cmp.hpp"
#include "der_value.hpp"
#include "flood_keys.h"
#include "hash_model.h"
#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;
using dercmp_test::GuardedBuffer;
using dercmp_test::ReferenceSipHash;

// The key of the published vectors: the bytes 00 to 0f.
constexpr uint64_t kK0 = 0x0706050403020100u, kK1 = 0x0f0e0d0c0b0a0908u;
const uint64_t kKey[2] = {kK0, kK1};

// 00 01 02 ... of length `n`, then `tail`.
Bytes Counting(size_t n, const Bytes &tail = {}) {
  Bytes out(n);
  for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i);
  out.insert(out.end(), tail.begin(), tail.end());
  return out;
}

// SipHash-2-4 of 00 01 ... (i bytes) under the key 00 01 ... 0f, for i from
// 0 to 63: the paper's table of vectors, each read as a little-endian word.
const uint64_t kSipHash24[64] = {
    0x726fdb47dd0e0e31, 0x74f839c593dc67fd, 0x0d6c8009d9a94f5a,
    0x85676696d7fb7e2d, 0xcf2794e0277187b7, 0x18765564cd99a68d,
    0xcbc9466e58fee3ce, 0xab0200f58b01d137, 0x93f5f5799a932462,
    0x9e0082df0ba9e4b0, 0x7a5dbbc594ddb9f3, 0xf4b32f46226bada7,
    0x751e8fbc860ee5fb, 0x14ea5627c0843d90, 0xf723ca908e7af2ee,
    0xa129ca6149be45e5, 0x3f2acc7f57c29bdb, 0x699ae9f52cbe4794,
    0x4bc1b3f0968dd39c, 0xbb6dc91da77961bd, 0xbed65cf21aa2ee98,
    0xd0f2cbb02e3b67c7, 0x93536795e3a33e88, 0xa80c038ccd5ccec8,
    0xb8ad50c6f649af94, 0xbce192de8a85b8ea, 0x17d835b85bbb15f3,
    0x2f2e6163076bcfad, 0xde4daaaca71dc9a5, 0xa6a2506687956571,
    0xad87a3535c49ef28, 0x32d892fad841c342, 0x7127512f72f27cce,
    0xa7f32346f95978e3, 0x12e0b01abb051238, 0x15e034d40fa197ae,
    0x314dffbe0815a3b4, 0x027990f029623981, 0xcadcd4e59ef40c4d,
    0x9abfd8766a33735c, 0x0e3ea96b5304a7d0, 0xad0c42d6fc585992,
    0x187306c89bc215a9, 0xd4a60abcf3792b95, 0xf935451de4f21df2,
    0xa9538f0419755787, 0xdb9acddff56ca510, 0xd06c98cd5c0975eb,
    0xe612a3cb9ecba951, 0xc766e62cfcadaf96, 0xee64435a9752fe72,
    0xa192d576b245165a, 0x0a8787bf8ecb74b2, 0x81b3e73d20b49b6f,
    0x7fa8220ba3b2ecea, 0x245731c13ca42499, 0xb78dbfaf3a8d83bd,
    0xea1ad565322a1a0b, 0x60e61c23a3795013, 0x6606d7e446282b93,
    0x6ca4ecb15c5f91e1, 0x9f626da15c9625f3, 0xe51b38608ef25f57,
    0x958a324ceb064572,
};

// The reference against the published vectors: a wrong constant, rotation,
// padding or finalisation in it would show here, not pass as the standard.
TEST(SipHashReference, GivesThePublishedVectors) {
  for (size_t n = 0; n < 64; ++n) {
    SCOPED_TRACE(testing::Message() << n << " bytes");
    EXPECT_EQ(ReferenceSipHash(2, 4, kK0, kK1, Counting(n)), kSipHash24[n]);
  }
}

uint64_t Reference13(const Bytes &msg) {
  return ReferenceSipHash(1, 3, kK0, kK1, msg);
}

// The library's hash and both C++ objects of one record under kKey, and
// the C function under the process key against dercmp::hash.
template <class Rec, class CFn>
void ExpectHash(const Rec &v, CFn c_hash, uint64_t want) {
  EXPECT_EQ(c_hash(&v, kKey), want);
  EXPECT_EQ(dercmp::keyed_hash(kK0, kK1)(v), static_cast<size_t>(want));
  EXPECT_EQ(dercmp::hash()(v), static_cast<size_t>(c_hash(&v, nullptr)));
}

// Octet strings of every length up to 64 bytes, each at the end of a
// readable page: every block count and tail length, the tail read without
// passing the value (a read past it faults).
TEST(KeyedHash, OctetStringIsSipHash13OfItsBytes) {
  for (size_t n = 0; n <= 64; ++n) {
    SCOPED_TRACE(testing::Message() << n << " bytes");
    const Bytes msg = Counting(n);
    GuardedBuffer g(n);
    auto *data =
        static_cast<uint8_t *>(const_cast<void *>(g.PlaceAtEnd(msg.data(), n)));
    const zelk_octet_string v = {static_cast<uint32_t>(n), data};
    ExpectHash(v, der_zelk_octet_string_hash, Reference13(msg));
  }
}

// Wide elements hash as their bytes in memory: a record made from given
// bytes hashes as those bytes on either byte order.
TEST(KeyedHash, WideElementsAreTheirBytesInMemory) {
  for (size_t n = 0; n <= 24; ++n) {
    SCOPED_TRACE(testing::Message() << n << " elements");
    const Bytes b32 = Counting(4 * n), b16 = Counting(2 * n);
    std::vector<uint32_t> arcs(n);
    std::vector<uint16_t> units(n);
    if (n != 0) std::memcpy(arcs.data(), b32.data(), b32.size());
    if (n != 0) std::memcpy(units.data(), b16.data(), b16.size());
    const auto count = static_cast<uint32_t>(n);
    ExpectHash(zelk_oid{count, arcs.data()}, der_zelk_oid_hash,
               Reference13(b32));
    ExpectHash(zelk_universal_string{count, arcs.data()},
               der_zelk_universal_string_hash, Reference13(b32));
    ExpectHash(zelk_bmp_string{count, units.data()}, der_zelk_bmp_string_hash,
               Reference13(b16));
  }
}

// A bit string is its whole bytes, then the final byte without its unused
// bits and a byte with just those bits set, or a 0 byte when there is no
// partial byte: every count of whole bytes across a block and every k.
TEST(KeyedHash, BitStringIsItsBytesAndUnusedBits) {
  for (size_t whole = 0; whole <= 17; ++whole) {
    for (unsigned k = 0; k < 8; ++k) {
      SCOPED_TRACE(testing::Message()
                   << whole << " bytes and " << k << " bits");
      // The final byte's unused bits all set, to be cleared by the hash.
      Bytes stored = Counting(
          whole, k ? Bytes{static_cast<uint8_t>(0xB5 | (0xFF >> k))} : Bytes{});
      Bytes msg =
          Counting(whole, k ? Bytes{static_cast<uint8_t>(0xB5 & (0xFF00 >> k)),
                                    static_cast<uint8_t>(0xFF >> k)}
                            : Bytes{0});
      GuardedBuffer g(stored.size());
      auto *data = static_cast<uint8_t *>(
          const_cast<void *>(g.PlaceAtEnd(stored.data(), stored.size())));
      const zelk_bit_string v = {static_cast<uint32_t>(8 * whole + k), data};
      ExpectHash(v, der_zelk_bit_string_hash, Reference13(msg));
    }
  }
}

// An integer is its magnitude, then its sign flag: a byte for 0 and 1,
// else the flag's four bytes, low first, and a 2; around each block edge.
TEST(KeyedHash, IntegerIsItsMagnitudeAndSign) {
  const struct {
    int32_t negative;
    Bytes suffix;
  } kFlags[] = {
      // A hash that leaves the flag out: 5 and -5 would be one.
      {0, {0}},
      {1, {1}},
      // A hash that reduces the flag to a bit: other values differ too.
      {2, {2, 0, 0, 0, 2}},
      // A hash that drops the flag's high bytes.
      {-1, {0xFF, 0xFF, 0xFF, 0xFF, 2}},
  };
  for (const auto &row : kFlags) {
    for (size_t n = 0; n <= 24; ++n) {
      SCOPED_TRACE(testing::Message() << n << " bytes, flag " << row.negative);
      const Bytes mag = Counting(n);
      GuardedBuffer g(n);
      auto *data = static_cast<uint8_t *>(
          const_cast<void *>(g.PlaceAtEnd(mag.data(), n)));
      const zelk_integer v = {static_cast<uint32_t>(n), data, row.negative};
      ExpectHash(v, der_zelk_integer_hash,
                 Reference13(Counting(n, row.suffix)));
    }
  }
}

// keyed_hash takes what hash takes, records and owning values alike, is
// transparent, and, like hash, is not noexcept, so libstdc++ caches the
// codes; it has no default key.
TEST(KeyedHash, IsAHashObjectLikeHash) {
  static_assert(std::is_invocable_v<dercmp::keyed_hash, zelk_integer>);
  static_assert(std::is_invocable_v<dercmp::keyed_hash, dercmp::oid>);
  static_assert(!std::is_invocable_v<dercmp::keyed_hash, int>);
  static_assert(!std::is_default_constructible_v<dercmp::keyed_hash>);
  static_assert(!std::is_nothrow_invocable_v<dercmp::keyed_hash, zelk_oid>);
  static_assert(!std::is_nothrow_invocable_v<dercmp::hash, zelk_oid>);
#ifdef __GLIBCXX__
  static_assert(std::__cache_default<zelk_oid, dercmp::keyed_hash>::value);
#endif
  const auto owned = dercmp::oid::from_text("1.2.840.113549.1.1.11");
  ASSERT_TRUE(owned);
  const dercmp::keyed_hash h{kK0, kK1}, other{kK0, kK1 + 1};
  EXPECT_EQ(h(*owned), h(owned->record()));
  EXPECT_EQ(dercmp::hash()(*owned), dercmp::hash()(owned->record()));
  // A key that does not reach the hash: two keys would agree.
  EXPECT_NE(h(*owned), other(*owned));
  std::unordered_set<dercmp::oid, dercmp::keyed_hash, dercmp::equal_to> set(8,
                                                                            h);
  set.insert(*owned);
  EXPECT_TRUE(set.contains(owned->record()));
}

// The flooding attack: 100,000 serials built to share one std::hash value
// (flood_keys.h). Where the standard library is libstdc++ with a 64-bit
// size_t they do, which is what the test guards against; under
// dercmp::hash, with the process key or any of three fixed keys, a set of
// them has no bucket of more than 16 (for a random function the chance of
// one is below 10^-8).
TEST(Flooding, CraftedSerialsDoNotShareABucket) {
  const auto serials = dercmp_test::MurmurCollidingSerials(100000);
  std::vector<zelk_integer> keys;
  for (const auto &s : serials) {
    keys.push_back({16, const_cast<uint8_t *>(s.data()), 0});
  }
#if defined(__GLIBCXX__) && SIZE_MAX == UINT64_MAX
  const std::hash<std::string_view> std_hash;
  auto view = [](const dercmp_test::Serial16 &s) {
    return std::string_view(reinterpret_cast<const char *>(s.data()), 16);
  };
  const size_t first = std_hash(view(serials[0]));
  EXPECT_TRUE(std::all_of(serials.begin(), serials.end(), [&](const auto &s) {
    return std_hash(view(s)) == first;
  }));
#endif
  auto largest_bucket = [&](auto hash) {
    std::unordered_set<zelk_integer, decltype(hash), dercmp::equal_to> set(
        keys.begin(), keys.end(), 0, hash);
    EXPECT_EQ(set.size(), keys.size());
    size_t largest = 0;
    for (size_t b = 0; b < set.bucket_count(); ++b) {
      largest = std::max(largest, set.bucket_size(b));
    }
    return largest;
  };
  EXPECT_LE(largest_bucket(dercmp::hash()), 16u);
  const dercmp::keyed_hash kFixed[] = {
      {0, 0}, {kK0, kK1}, {0xffffffffffffffffu, 0x8000000000000000u}};
  for (const auto &h : kFixed) {
    SCOPED_TRACE(testing::Message() << "key " << h.key[0] << ", " << h.key[1]);
    EXPECT_LE(largest_bucket(h), 16u);
  }
}

}  // namespace
