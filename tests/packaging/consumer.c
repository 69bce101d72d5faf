/* A C99 user of the installed library: calls each of the eight comparators
 * once on values whose result the header documents, and exits nonzero on
 * any other result. Built through add_subdirectory and through pkg-config.
 */
#include <der_cmp.h>
#include <stdio.h>

static int failures = 0;

static void expect(const char *what, int got, int want) {
  if (got != want) {
    printf("%s: got %d, want %d\n", what, got, want);
    failures++;
  }
}

int main(void) {
  static uint8_t b[] = {0x62}, aa[] = {0x61, 0x61};
  static uint32_t arcs_1_3[] = {1, 3}, arcs_1_2_840[] = {1, 2, 840};
  static uint16_t units[] = {0x41, 0x42};
  static uint32_t chars[] = {0x41};
  static uint8_t bits_a0[] = {0xA0}, bits_bf[] = {0xBF};
  static uint8_t one[] = {0x01};
  zelk_octet_string s1 = {1, b}, s2 = {2, aa};
  zelk_oid o1 = {2, arcs_1_3}, o2 = {3, arcs_1_2_840};
  zelk_bmp_string m1 = {1, units}, m2 = {2, units};
  zelk_universal_string u1 = {1, chars}, u0 = {0, NULL};
  zelk_bit_string t1 = {3, bits_a0}, t2 = {3, bits_bf};
  zelk_integer plus_one = {1, one, 0}, minus_one = {1, one, 1};

  expect("octet 0x62 vs 0x61 0x61", der_zelk_octet_string_cmp(&s1, &s2), -1);
  expect("printable", der_printable_string_cmp(&s2, &s1), 1);
  expect("ia5", der_ia5_string_cmp(&s1, &s1), 0);
  expect("oid 1.3 vs 1.2.840", der_zelk_oid_cmp(&o1, &o2), -1);
  expect("bmp 1 vs 2 units", der_zelk_bmp_string_cmp(&m1, &m2), -1);
  expect("universal 1 vs 0 chars", der_zelk_universal_string_cmp(&u1, &u0), 1);
  expect("bits 101 vs 101", der_zelk_bit_string_cmp(&t1, &t2), 0);
  expect("integer +1 vs -1", der_zelk_integer_cmp(&plus_one, &minus_one), 1);
  printf("dercmp consumer: %d failures\n", failures);
  return failures == 0 ? 0 : 1;
}
