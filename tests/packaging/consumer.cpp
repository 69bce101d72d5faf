// SPDX-License-Identifier: MIT
// A C++20 user of the installed package: keys records in the standard
// containers through the helpers of der_cmp.hpp, and exits nonzero if the
// containers or dercmp::compare do not see them as the comparators do.
#include <compare>
#include <cstdio>
#include <der_cmp.hpp>
#include <set>
#include <unordered_set>

// Under C++20 every helper must be there: a header that quietly left one
// out would otherwise pass.
#ifndef DERCMP_HAS_HASH
#error "der_cmp.hpp gives no dercmp::hash under C++20"
#endif
#ifndef DERCMP_HAS_THREE_WAY
#error "der_cmp.hpp gives no dercmp::compare under C++20"
#endif

static int failures = 0;

static void expect(bool ok, const char *what) {
  if (!ok) {
    std::printf("%s\n", what);
    failures++;
  }
}

int main() {
  static uint32_t arcs_1_3[] = {1, 3}, arcs_1_3_again[] = {1, 3};
  static uint32_t arcs_1_2_840[] = {1, 2, 840};
  static uint8_t bits_a0[] = {0xA0}, bits_bf[] = {0xBF}, bits_c0[] = {0xC0};

  // Count first: 1.3 orders before 1.2.840; the second 1.3, in an array of
  // its own, is the same key.
  std::set<zelk_oid, dercmp::less> oids = {
      {3, arcs_1_2_840}, {2, arcs_1_3}, {2, arcs_1_3_again}};
  expect(oids.size() == 2, "set: 1.3 held twice");
  expect(oids.begin()->length == 2, "set: 1.3 is not first");

  // 101 and 101 differ only in unused bits: one key; 110 is another.
  std::unordered_set<zelk_bit_string, dercmp::hash, dercmp::equal_to> bits = {
      {3, bits_a0}, {3, bits_bf}, {3, bits_c0}};
  expect(bits.size() == 2, "unordered_set: not two keys among 101, 101, 110");
  expect(bits.count({3, bits_bf}) == 1, "unordered_set: 101 not found");

  const zelk_oid a = {2, arcs_1_3}, b = {3, arcs_1_2_840};
  expect(dercmp::compare(a, b) == std::strong_ordering::less,
         "compare: 1.3 not less than 1.2.840");
  expect(dercmp::compare(b, a) == std::strong_ordering::greater,
         "compare: 1.2.840 not greater than 1.3");
  expect(dercmp::compare(a, a) == std::strong_ordering::equal,
         "compare: 1.3 not equal to itself");

  std::printf("dercmp C++ consumer: %d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
