// SPDX-License-Identifier: MIT
// Checks that a cross build's tests run on the kind of host the build was
// made for, so that a run under the wrong emulator, or none, cannot pass in
// its place. Built only when the build names what it expects.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "der_cmp.h"

namespace {

#ifdef DERCMP_EXPECT_BIG_ENDIAN
// The most significant byte of a word comes first in memory, and so the
// comparators order wide elements by value: arc 256 after arc 1.
TEST(DerCmpHost, IsBigEndian) {
  const uint32_t word = 0x01020304;
  uint8_t bytes[4];
  memcpy(bytes, &word, 4);
  EXPECT_EQ(bytes[0], 0x01);
  EXPECT_EQ(bytes[3], 0x04);

  uint32_t arcs_256[] = {1, 256};
  uint32_t arcs_1[] = {1, 1};
  const zelk_oid a = {2, arcs_256};
  const zelk_oid b = {2, arcs_1};
  EXPECT_GT(der_zelk_oid_cmp(&a, &b), 0);
}
#endif

#ifdef DERCMP_EXPECT_SIZE_T_BITS
// Byte counts are formed in size_t: on this host it has the width named.
TEST(DerCmpHost, SizeTHasExpectedWidth) {
  EXPECT_EQ(sizeof(size_t) * 8, size_t{DERCMP_EXPECT_SIZE_T_BITS});
}
#endif

}  // namespace
