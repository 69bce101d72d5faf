// Builds as C++11, C++14 and C++17 (one executable each): the header must
// compile at each level, offer the helpers that need no C++20, and leave
// dercmp::compare out until the language has three-way comparison.
#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <unordered_set>
#include <vector>

#include "der_cmp.hpp"

#if defined(DERCMP_HAS_THREE_WAY) && __cplusplus <= 201703L
#error "dercmp::compare must not be declared before C++20"
#endif

int main() {
  static const uint8_t a0[] = {0xA0}, bf[] = {0xBF}, c0[] = {0xC0};
  int failures = 0;
  // Two 3-bit strings that differ only in unused bits are one key.
  std::vector<zelk_bit_string> bits = {{3, c0}, {3, a0}, {3, bf}};
  std::set<zelk_bit_string, dercmp::less> ordered(bits.begin(), bits.end());
  std::unordered_set<zelk_bit_string, std::hash<zelk_bit_string>,
                     dercmp::equal_to>
      unordered(bits.begin(), bits.end());
  if (ordered.size() != 2 || unordered.size() != 2) {
    std::printf("bit strings: %zu ordered, %zu unordered keys, want 2\n",
                ordered.size(), unordered.size());
    failures++;
  }
  // 101 orders before 110.
  std::sort(bits.begin(), bits.end(), dercmp::less());
  if (bits[2].data != c0) {
    std::printf("sort: 0xC0 is not last\n");
    failures++;
  }
  std::printf("C++ %ld: %d failures\n", static_cast<long>(__cplusplus),
              failures);
  return failures == 0 ? 0 : 1;
}
