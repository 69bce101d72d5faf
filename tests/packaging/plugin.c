/* SPDX-License-Identifier: MIT */
/* A plugin: a shared object, built with -fvisibility=hidden, that uses the
 * library and exports one function of its own, dercmp_plugin_check. Linked
 * against the static library it must not export any of the eight
 * comparators; linked against the shared one it must still link and run.
 *
 * Built three ways, as the packaging tests say:
 *   (none)                   the header included as it is;
 *   DERCMP_PLUGIN_PUSH_HIDDEN the header included inside
 *                            `#pragma GCC visibility push(hidden)`, which
 *                            makes its declarations hidden unless they are
 *                            marked, so a user of the shared library links
 *                            only when DERCMP_SHARED reaches it;
 *   DERCMP_PLUGIN_OWN_API    DERCMP_API defined by the program before the
 *                            include, which must draw no warning.
 */
#ifdef DERCMP_PLUGIN_OWN_API
#define DERCMP_API
#endif

#ifdef DERCMP_PLUGIN_PUSH_HIDDEN
#pragma GCC visibility push(hidden)
#endif
#include <der_cmp.h>
#ifdef DERCMP_PLUGIN_PUSH_HIDDEN
#pragma GCC visibility pop
#endif

#include <stdio.h>

#define DERCMP_PLUGIN_EXPORT __attribute__((visibility("default")))

static int failures;

static void expect(const char *what, int got, int want) {
  if (got != want) {
    printf("plugin: %s: got %d, want %d\n", what, got, want);
    failures++;
  }
}

/* Calls each of the eight comparators on values whose result the header
 * states exactly, and returns the number of wrong results. */
DERCMP_PLUGIN_EXPORT int dercmp_plugin_check(void);

int dercmp_plugin_check(void) {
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

  failures = 0;
  expect("octet 0x62 vs 0x61 0x61", der_zelk_octet_string_cmp(&s1, &s2), -1);
  expect("printable 2 vs 1 bytes", der_printable_string_cmp(&s2, &s1), 1);
  expect("ia5 equal", der_ia5_string_cmp(&s1, &s1), 0);
  expect("oid 1.3 vs 1.2.840", der_zelk_oid_cmp(&o1, &o2), -1);
  expect("bmp 1 vs 2 units", der_zelk_bmp_string_cmp(&m1, &m2), -1);
  expect("universal 1 vs 0 chars", der_zelk_universal_string_cmp(&u1, &u0), 1);
  expect("bits 101 vs 101", der_zelk_bit_string_cmp(&t1, &t2), 0);
  expect("integer +1 vs -1", der_zelk_integer_cmp(&plus_one, &minus_one), 1);
  return failures;
}
