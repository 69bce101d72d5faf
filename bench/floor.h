/* SPDX-License-Identifier: MIT */
// floor.h: per comparator, the least code the comparison contract allows
// (floor.cpp), in a library of its own, built like dercmp, so that both are
// reached through the same kind of call and neither is inlined.
#ifndef DERCMP_BENCH_FLOOR_H
#define DERCMP_BENCH_FLOOR_H

#include "der_cmp.h"

// The records whose floor is the count check and one memcmp.
#define FLOOR_COUNTED(X) \
  X(octet_string)        \
  X(printable_string) X(ia5_string) X(oid) X(bmp_string) X(universal_string)
#define FLOOR_DECLARE(t) \
  int floor_##t##_cmp(const zelk_##t *, const zelk_##t *);
extern "C" {
FLOOR_COUNTED(FLOOR_DECLARE)
FLOOR_DECLARE(bit_string)
FLOOR_DECLARE(integer)
}

#endif  // DERCMP_BENCH_FLOOR_H
