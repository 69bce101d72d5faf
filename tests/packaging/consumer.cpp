// A C++ user of the installed package: keys records in the standard
// containers through the helpers of der_cmp.h, and exits nonzero if the
// containers do not see them as the comparators do.
#include <der_cmp.hpp>

#include <cstdio>
#include <set>
#include <unordered_set>

int main() {
  static const uint32_t arcs_1_3[] = {1, 3}, arcs_1_2_840[] = {1, 2, 840};
  static const uint8_t bits_a0[] = {0xA0}, bits_bf[] = {0xBF};
  int failures = 0;

  // 1.3 has fewer arcs, so it comes first.
  std::set<zelk_oid, dercmp::less> oids = {{3, arcs_1_2_840}, {2, arcs_1_3}};
  if (oids.begin()->length != 2) failures++;

  // 101 and 101: unused bits do not count, so these are one key.
  std::unordered_set<zelk_bit_string, std::hash<zelk_bit_string>,
                     dercmp::equal_to>
      bits = {{3, bits_a0}, {3, bits_bf}};
  if (bits.size() != 1) failures++;

#ifdef DERCMP_HAS_THREE_WAY
  const zelk_oid a = {2, arcs_1_3}, b = {3, arcs_1_2_840};
  if (dercmp::compare(a, b) != std::strong_ordering::less) failures++;
#endif
  std::printf("dercmp C++ consumer: %d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
