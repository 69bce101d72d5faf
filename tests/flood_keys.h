// SPDX-License-Identifier: MIT
// flood_keys.h: 16-byte serial numbers that all collide under libstdc++'s
// std::hash for byte strings on 64-bit hosts, for the flooding test
// (der_hash_test.cpp) and the flooding benchmark (bench/bench.cpp).
//
// libstdc++ hashes bytes with MurmurHash64A (_Hash_bytes) under a fixed,
// public seed, 0xc70f6907. Each eight-byte block k is mixed into the state
// as h = (h ^ f(k)) * m with f(k) = g(k * m) * m, g(x) = x ^ (x >> 47), and
// every step is invertible: m is odd, and g is its own inverse. So for any
// first block a, the second block b that takes the state to one chosen
// value is b = f^-1(T * m^-1 ^ h1), where h1 is the state after a; the
// final mixing then maps the common state to one hash. Blocks are loaded in
// host order, as libstdc++ loads them.
#ifndef DERCMP_TEST_FLOOD_KEYS_H
#define DERCMP_TEST_FLOOD_KEYS_H

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace dercmp_test {

using Serial16 = std::array<uint8_t, 16>;

// `n` distinct 16-byte strings with one MurmurHash64A value under the seed
// of libstdc++'s std::hash (n below 2^48), their first byte never zero.
inline std::vector<Serial16> MurmurCollidingSerials(size_t n) {
  const uint64_t m = 0xc6a4a7935bd1e995u;
  uint64_t inv = m;  // Newton's iteration doubles the correct low bits
  for (int i = 0; i < 6; ++i) inv *= 2 - m * inv;
  auto g = [](uint64_t x) { return x ^ (x >> 47); };
  auto f = [&](uint64_t k) { return g(k * m) * m; };
  auto f_inverse = [&](uint64_t y) { return g(y * inv) * inv; };
  const uint64_t h0 = 0xc70f6907u ^ (16 * m), target = 0x5e71a1u;
  std::vector<Serial16> out(n);
  for (size_t i = 0; i < n; ++i) {
    // Distinct first blocks, i in the middle six bytes, whose first byte
    // is not zero in either byte order.
    uint64_t a = 0x80000000000000ffu | uint64_t{i} << 8;
    uint64_t h1 = (h0 ^ f(a)) * m;
    uint64_t b = f_inverse(target * inv ^ h1);
    std::memcpy(out[i].data(), &a, 8);
    std::memcpy(out[i].data() + 8, &b, 8);
  }
  return out;
}

}  // namespace dercmp_test

#endif  // DERCMP_TEST_FLOOD_KEYS_H
