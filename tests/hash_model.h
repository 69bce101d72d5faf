// SPDX-License-Identifier: MIT
// hash_model.h: a plain model of the keyed hashes, for their unit tests
// (der_hash_test.cpp) and their fuzz target (fuzz/der_hash_fuzz.cpp):
// SipHash as its paper describes it, the message each kind of value is
// hashed as, and a call of the library's hash of a Value.
#ifndef DERCMP_TEST_HASH_MODEL_H
#define DERCMP_TEST_HASH_MODEL_H

#include <cstdint>
#include <vector>

#include "der_cmp.h"
#include "test_util.h"

namespace dercmp_test {

// SipHash-c-d of `msg` under the key k0, k1: the message padded with zeros
// to seven bytes short of a multiple of eight, then its length modulo 256;
// each eight-byte block read little-endian byte by byte.
inline uint64_t ReferenceSipHash(int c, int d, uint64_t k0, uint64_t k1,
                                 std::vector<uint8_t> msg) {
  uint64_t v[4] = {k0 ^ 0x736f6d6570736575u, k1 ^ 0x646f72616e646f6du,
                   k0 ^ 0x6c7967656e657261u, k1 ^ 0x7465646279746573u};
  auto rotl = [](uint64_t x, int b) { return x << b | x >> (64 - b); };
  auto round = [&] {
    v[0] += v[1], v[1] = rotl(v[1], 13), v[1] ^= v[0], v[0] = rotl(v[0], 32);
    v[2] += v[3], v[3] = rotl(v[3], 16), v[3] ^= v[2];
    v[0] += v[3], v[3] = rotl(v[3], 21), v[3] ^= v[0];
    v[2] += v[1], v[1] = rotl(v[1], 17), v[1] ^= v[2], v[2] = rotl(v[2], 32);
  };
  const auto length = static_cast<uint8_t>(msg.size());
  while (msg.size() % 8 != 7) msg.push_back(0);
  msg.push_back(length);
  for (size_t i = 0; i < msg.size(); i += 8) {
    uint64_t m = 0;
    for (int j = 7; j >= 0; --j) m = m << 8 | msg[i + static_cast<size_t>(j)];
    v[3] ^= m;
    for (int r = 0; r < c; ++r) round();
    v[0] ^= m;
  }
  v[2] ^= 0xff;
  for (int r = 0; r < d; ++r) round();
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

// The message a value of kind `k` is hashed as: its bytes as they lie in
// memory; for a bit string the whole bytes, then the final byte with its
// unused bits cleared when there is one, then a byte with just those bits
// set (0 when there is none);
// for an integer the magnitude, then its sign flag as one byte when it is
// 0 or 1, else as its four bytes, low first, and a 2.
inline std::vector<uint8_t> HashMessage(Kind k, const Value &v) {
  const auto *p = static_cast<const uint8_t *>(v.data);
  const size_t n = k == Kind::kBit ? v.length / 8 : ByteCount(k, v.length);
  std::vector<uint8_t> msg(p, p + n);
  if (k == Kind::kBit) {
    const unsigned used = v.length % 8;
    const unsigned unused = used == 0 ? 0 : 8 - used;
    if (used != 0)
      msg.push_back(static_cast<uint8_t>(p[n] >> unused << unused));
    msg.push_back(static_cast<uint8_t>((1u << unused) - 1));
  }
  if (k == Kind::kInteger) {
    const auto flag = static_cast<uint32_t>(v.negative);
    if (flag <= 1) {
      msg.push_back(static_cast<uint8_t>(flag));
    } else {
      for (int i = 0; i < 4; ++i)
        msg.push_back(static_cast<uint8_t>(flag >> (8 * i)));
      msg.push_back(2);
    }
  }
  return msg;
}

// The library's hash of kind `k` of the value `v` under `key` (null: the
// process key).
inline uint64_t Hash(Kind k, const Value &v, const uint64_t *key) {
  void *d = const_cast<void *>(v.data);
  switch (k) {
    case Kind::kOctet:
    case Kind::kPrintable:
    case Kind::kIa5: {
      const zelk_octet_string x = {v.length, static_cast<uint8_t *>(d)};
      return der_zelk_octet_string_hash(&x, key);
    }
    case Kind::kOid: {
      const zelk_oid x = {v.length, static_cast<uint32_t *>(d)};
      return der_zelk_oid_hash(&x, key);
    }
    case Kind::kBmp: {
      const zelk_bmp_string x = {v.length, static_cast<uint16_t *>(d)};
      return der_zelk_bmp_string_hash(&x, key);
    }
    case Kind::kUniversal: {
      const zelk_universal_string x = {v.length, static_cast<uint32_t *>(d)};
      return der_zelk_universal_string_hash(&x, key);
    }
    case Kind::kBit: {
      const zelk_bit_string x = {v.length, static_cast<uint8_t *>(d)};
      return der_zelk_bit_string_hash(&x, key);
    }
    case Kind::kInteger: {
      const zelk_integer x = {v.length, static_cast<uint8_t *>(d), v.negative};
      return der_zelk_integer_hash(&x, key);
    }
  }
  return 0;
}

}  // namespace dercmp_test

#endif  // DERCMP_TEST_HASH_MODEL_H
