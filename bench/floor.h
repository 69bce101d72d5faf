/* SPDX-License-Identifier: MIT */
// floor.h: the floor that the comparators are measured against.
//
// One function per comparator, taking the same records and doing the least
// that the comparison contract allows: the count check, whose result is the
// count difference saturated as the contract demands, then one memcmp. They
// live in a library of their own, built like dercmp, so a benchmark reaches
// them through the same kind of call as the library's and neither can be
// inlined into it.
#ifndef DERCMP_BENCH_FLOOR_H
#define DERCMP_BENCH_FLOOR_H

#include "der_cmp.h"

extern "C" {
int floor_octet_string_cmp(const zelk_octet_string *a,
                           const zelk_octet_string *b);
int floor_printable_string_cmp(const zelk_printable_string *a,
                               const zelk_printable_string *b);
int floor_ia5_string_cmp(const zelk_ia5_string *a, const zelk_ia5_string *b);
int floor_oid_cmp(const zelk_oid *a, const zelk_oid *b);
int floor_bmp_string_cmp(const zelk_bmp_string *a, const zelk_bmp_string *b);
int floor_universal_string_cmp(const zelk_universal_string *a,
                               const zelk_universal_string *b);
int floor_bit_string_cmp(const zelk_bit_string *a, const zelk_bit_string *b);
int floor_integer_cmp(const zelk_integer *a, const zelk_integer *b);
}

#endif  // DERCMP_BENCH_FLOOR_H
