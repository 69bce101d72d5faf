// SPDX-License-Identifier: MIT
// floor.cpp: per comparator, the least code the comparison contract
// allows: the count check and one memcmp, the count difference saturated (a
// plain 32-bit subtraction has the wrong sign for counts 2^31 or more
// apart), memcmp skipped at a zero count, where data may be null. A library
// of its own, built like dercmp, so both are reached through the same kind
// of call; bench.cpp declares them.

#include <climits>
#include <cstddef>
#include <cstring>

#include "der_cmp.h"

// Left count minus right count, saturated at INT_MAX or -INT_MAX: the
// library's rule and its code, since no shorter code gives those results.
static int count_diff(uint32_t l, uint32_t r) {
  if ((l | r) <= INT_MAX) return static_cast<int>(l) - static_cast<int>(r);
  if (l > r) return l - r > INT_MAX ? INT_MAX : static_cast<int>(l - r);
  return r - l > INT_MAX ? -INT_MAX : -static_cast<int>(r - l);
}

template <class Rec>
static int counted(const Rec *a, const Rec *b) {
  if (a->length != b->length) return count_diff(a->length, b->length);
  size_t n = size_t{a->length} * sizeof *a->data;
  return n == 0 ? 0 : memcmp(a->data, b->data, n);
}

extern "C" {

#define FLOOR(t)                                              \
  int floor_##t##_cmp(const zelk_##t *a, const zelk_##t *b) { \
    return counted(a, b);                                     \
  }
FLOOR(octet_string)
FLOOR(printable_string)
FLOOR(ia5_string)
FLOOR(oid)
FLOOR(bmp_string)
FLOOR(universal_string)

int floor_bit_string_cmp(const zelk_bit_string *a, const zelk_bit_string *b) {
  if (a->length != b->length) return count_diff(a->length, b->length);
  size_t whole = a->length >> 3;
  int r = whole == 0 ? 0 : memcmp(a->data, b->data, whole);
  unsigned k = a->length & 7;
  if (r != 0 || k == 0) return r;
  unsigned s = 8 - k;
  return (a->data[whole] >> s) - (b->data[whole] >> s);
}

int floor_integer_cmp(const zelk_integer *a, const zelk_integer *b) {
  if (a->negative != b->negative) return b->negative - a->negative;
  return counted(a, b);
}

}  // extern "C"
