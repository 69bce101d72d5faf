/* Uses the public header from C99: the records, the aliases and all eight
 * comparators, and qsort through a comparator. c_api_failures() returns the
 * number of failed checks and describes the first one in `msg`. */
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>

#include "der_cmp.h"

int c_api_failures(char *msg, size_t size);

static int failures;
static char *first_msg;
static size_t first_size;

static void check(int ok, const char *what, int got) {
  if (ok) return;
  if (failures++ == 0)
    snprintf(first_msg, first_size, "%s (got %d)", what, got);
}

static int by_oid(const void *a, const void *b) {
  return der_zelk_oid_cmp((const zelk_oid *)a, (const zelk_oid *)b);
}

int c_api_failures(char *msg, size_t size) {
  static const uint32_t arcs_rsa[] = {1, 2, 840, 113549};
  static const uint32_t arcs_cn[] = {2, 5, 4, 3};
  static const uint32_t arcs_short[] = {1, 3};
  static const uint8_t ab[] = {'a', 'b'}, b[] = {'b'}, bits[] = {0xA0, 0xBF};
  static const uint16_t bmp[] = {0x41};
  static const uint32_t uni[] = {0x1F600};
  zelk_oid oids[3];
  zelk_printable_string p1 = {2, ab};
  zelk_ia5_string i1 = {1, b};
  zelk_octet_string empty = {0, NULL};
  zelk_bit_string bs1 = {3, bits}, bs2 = {3, bits + 1};
  zelk_integer minus_one = {1, ab, 1}, plus_one = {1, ab, 0};
  zelk_bmp_string bm = {1, bmp};
  zelk_universal_string us = {1, uni};
  int r;

  failures = 0;
  first_msg = msg;
  first_size = size;
  msg[0] = '\0';

  oids[0].length = 4;
  oids[0].data = arcs_rsa;
  oids[1].length = 2;
  oids[1].data = arcs_short;
  oids[2].length = 4;
  oids[2].data = arcs_cn;

  /* The aliases are one type: each string comparator takes each record. */
  r = der_zelk_octet_string_cmp(&p1, &i1);
  check(r == 1, "octet: 2 bytes vs 1 byte is 1", r);
  r = der_printable_string_cmp(&i1, &p1);
  check(r == -1, "printable: 1 byte vs 2 bytes is -1", r);
  r = der_ia5_string_cmp(&empty, &empty);
  check(r == 0, "ia5: empty values with NULL data are equal", r);
  r = der_zelk_bit_string_cmp(&bs1, &bs2);
  check(r == 0, "bit: 0xA0 and 0xBF agree in their top 3 bits", r);
  r = der_zelk_integer_cmp(&minus_one, &plus_one);
  check(r == -1, "integer: -1 orders before +1", r);
  r = der_zelk_bmp_string_cmp(&bm, &bm);
  check(r == 0, "bmp: a value equals itself", r);
  r = der_zelk_universal_string_cmp(&us, &us);
  check(r == 0, "universal: a value equals itself", r);

  /* Count first: the two-arc OID sorts first; the four-arc ones follow. */
  qsort(oids, 3, sizeof oids[0], by_oid);
  check(oids[0].length == 2, "qsort: the shortest OID comes first",
        (int)oids[0].length);
  r = der_zelk_oid_cmp(&oids[1], &oids[2]);
  check(r < 0, "qsort: the rest are in order", r);
  return failures;
}
