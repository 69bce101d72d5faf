// SPDX-License-Identifier: MIT
// What the tests of der_cmp.hpp and of der_value.hpp share: the sign of a
// comparison, records over string literals and over guarded bytes, and a
// few small values.
#ifndef DERCMP_CXX_TEST_UTIL_H
#define DERCMP_CXX_TEST_UTIL_H

#include <compare>
#include <cstdint>
#include <cstring>
#include <vector>

#include "der_cmp.h"
#include "test_util.h"

namespace dercmp_test {

inline int Sign(int v) { return (v > 0) - (v < 0); }

inline int Sign(std::strong_ordering o) { return o < 0 ? -1 : o > 0 ? 1 : 0; }

// The records are their owner's storage and so point at non-const data;
// the helpers only read through them. These tests hand them string
// literals and guarded bytes that nothing writes.
inline zelk_octet_string Str(const char *s) {
  return {static_cast<uint32_t>(strlen(s)),
          reinterpret_cast<uint8_t *>(const_cast<char *>(s))};
}

// `bytes` placed in `g` so that they end where reading faults, as the
// element type of a record.
template <class T>
T *Place(GuardedBuffer &g, const std::vector<uint8_t> &bytes) {
  return static_cast<T *>(
      const_cast<void *>(g.PlaceAtEnd(bytes.data(), bytes.size())));
}

inline uint8_t kFive[] = {0x05};
inline uint8_t kThreeHundred[] = {0x01, 0x2C};
inline uint8_t kOne[] = {0x01};
inline uint32_t kArcs1_3[] = {1, 3};
inline uint32_t kArcs1_2_840[] = {1, 2, 840};
inline uint32_t kArcs1_256[] = {1, 256};
inline uint32_t kArcs1_1[] = {1, 1};

}  // namespace dercmp_test

#endif  // DERCMP_CXX_TEST_UTIL_H
