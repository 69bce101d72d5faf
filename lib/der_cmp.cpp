// SPDX-License-Identifier: MIT
// der_cmp.cpp: the eight DER value comparators.
//
// Plain C++ with C linkage for the public names: no exceptions, no RTTI, no
// allocation, no state. Every helper is static, so only the functions that
// the header marks DERCMP_API are exported.

#include "der_cmp.h"

#include <climits>
#include <cstddef>
#include <cstring>

static_assert(INT_MAX >= 0x7fffffff, "int must hold every 31-bit count");

// Left count minus right count. Below 2^31 apart that is the exact
// difference; further apart it does not fit an int, so the result saturates
// at INT_MAX or -INT_MAX. That keeps the sign right and lets swapping the
// arguments negate the result exactly (INT_MIN would have no negation).
// Counts that both fit an int, the common case, take one test and a
// subtraction.
static int count_diff(uint32_t l, uint32_t r) {
  if ((l | r) <= INT_MAX) return static_cast<int>(l) - static_cast<int>(r);
  if (l > r) return l - r > INT_MAX ? INT_MAX : static_cast<int>(l - r);
  return r - l > INT_MAX ? -INT_MAX : -static_cast<int>(r - l);
}

// memcmp over n bytes, never called with n == 0: an empty value may have a
// null data pointer, which memcmp does not accept even for a zero count.
static int bytes_cmp(const void *a, const void *b, size_t n) {
  return n == 0 ? 0 : memcmp(a, b, n);
}

// The rule shared by the counted-array types: counts first, then the
// element arrays as raw memory. The byte count is formed in size_t.
static int counted_cmp(uint32_t la, const void *a, uint32_t lb, const void *b,
                       size_t elem_size) {
  if (la != lb) return count_diff(la, lb);
  return bytes_cmp(a, b, static_cast<size_t>(la) * elem_size);
}

// The octet-string rule, shared by the three one-byte string types. Calling
// it rather than the exported function keeps the call direct in a shared
// library, where an exported name would go through the PLT.
static int octet_cmp(const zelk_octet_string *a, const zelk_octet_string *b) {
  return counted_cmp(a->length, a->data, b->length, b->data, 1);
}

extern "C" {

int der_zelk_octet_string_cmp(const zelk_octet_string *a,
                              const zelk_octet_string *b) {
  return octet_cmp(a, b);
}

int der_printable_string_cmp(const zelk_printable_string *a,
                             const zelk_printable_string *b) {
  return octet_cmp(a, b);
}

int der_ia5_string_cmp(const zelk_ia5_string *a, const zelk_ia5_string *b) {
  return octet_cmp(a, b);
}

int der_zelk_oid_cmp(const zelk_oid *a, const zelk_oid *b) {
  return counted_cmp(a->length, a->data, b->length, b->data, 4);
}

int der_zelk_bmp_string_cmp(const zelk_bmp_string *a,
                            const zelk_bmp_string *b) {
  return counted_cmp(a->length, a->data, b->length, b->data, 2);
}

int der_zelk_universal_string_cmp(const zelk_universal_string *a,
                                  const zelk_universal_string *b) {
  return counted_cmp(a->length, a->data, b->length, b->data, 4);
}

int der_zelk_bit_string_cmp(const zelk_bit_string *a,
                            const zelk_bit_string *b) {
  if (a->length != b->length) return count_diff(a->length, b->length);
  size_t whole = a->length >> 3;
  int r = bytes_cmp(a->data, b->data, whole);
  unsigned k = a->length & 7;
  if (r != 0 || k == 0) return r;
  // Only the top k bits of the final byte belong to the value.
  unsigned s = 8 - k;
  return static_cast<int>(a->data[whole] >> s) -
         static_cast<int>(b->data[whole] >> s);
}

int der_zelk_integer_cmp(const zelk_integer *a, const zelk_integer *b) {
  // Right flag minus left flag, so every negative value orders first. The
  // flags are 0 or 1; comparing them rather than subtracting gives the same
  // -1 or 1 and cannot overflow whatever the fields hold.
  if (a->negative != b->negative) return b->negative > a->negative ? 1 : -1;
  return counted_cmp(a->length, a->data, b->length, b->data, 1);
}

}  // extern "C"
