/* SPDX-License-Identifier: MIT */
/* Uses the public header from C99, as a C program would: the records, the
 * aliases and all eight comparators, qsort through a comparator, and records
 * that own their arrays (malloc'd, filled through the record, freed). Needs
 * nothing but <der_cmp.h> and the C library, and has no cast anywhere: a
 * record's data must take a malloc'd pointer and a comparator's parameter a
 * qsort element as they are. Also the hashes. Exits with status 1 after
 * printing the first failed check, 0 when every check passed. */
#include <der_cmp.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static int failures;

static void check(int ok, const char *what, int got) {
  if (ok) return;
  if (failures++ == 0) printf("FAILED: %s (got %d)\n", what, got);
}

static void check_count(int ok, const char *what, unsigned long got) {
  if (ok) return;
  if (failures++ == 0) printf("FAILED: %s (got %lu)\n", what, got);
}

/* A failed allocation ends the program: the checks after it cannot run. */
static void *allocate(size_t n) {
  void *p = malloc(n);
  if (p == NULL) {
    printf("FAILED: out of memory\n");
    exit(1);
  }
  return p;
}

static int by_oid(const void *a, const void *b) {
  const zelk_oid *x = a;
  const zelk_oid *y = b;
  return der_zelk_oid_cmp(x, y);
}

/* The records and comparators on static arrays. */
static void check_records(void) {
  static uint32_t arcs_rsa[] = {1, 2, 840, 113549};
  static uint32_t arcs_cn[] = {2, 5, 4, 3};
  static uint32_t arcs_short[] = {1, 3};
  static uint8_t ab[] = {'a', 'b'}, b[] = {'b'}, bits[] = {0xA0, 0xBF};
  static uint16_t bmp[] = {0x41};
  static uint32_t uni[] = {0x1F600};
  zelk_oid oids[3];
  zelk_printable_string p1 = {2, ab};
  zelk_ia5_string i1 = {1, b};
  zelk_octet_string empty = {0, NULL};
  zelk_bit_string bs1 = {3, bits}, bs2 = {3, bits + 1};
  zelk_integer minus_one = {1, ab, 1}, plus_one = {1, ab, 0};
  zelk_bmp_string bm = {1, bmp};
  zelk_universal_string us = {1, uni}, no_chars = {0, NULL};
  int r;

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
  r = der_zelk_universal_string_cmp(&us, &no_chars);
  check(r == 1, "universal: 1 character vs an empty value with NULL data", r);
  r = der_zelk_integer_cmp(&plus_one, &minus_one);
  check(r == 1, "integer: +1 orders after -1", r);

  /* Count first: the two-arc OID sorts first; the four-arc ones follow. */
  qsort(oids, 3, sizeof oids[0], by_oid);
  check_count(oids[0].length == 2, "qsort: the shortest OID comes first",
              oids[0].length);
  r = der_zelk_oid_cmp(&oids[1], &oids[2]);
  check(r < 0, "qsort: the rest are in order", r);
}

/* Records that own their arrays: for each type, the array is malloc'd into
 * the record's data, filled through the record, compared, and freed through
 * it again. */
static void check_owned_records(void) {
  static const uint8_t text[] = {'d', 'e', 'r'};
  zelk_octet_string o1, o2;
  zelk_printable_string p;
  zelk_ia5_string i;
  zelk_oid id1, id2;
  zelk_bmp_string bm1, bm2;
  zelk_universal_string u1, u2;
  zelk_bit_string bs1, bs2;
  zelk_integer n1, n2;
  int r;

  /* Octet strings and their aliases, filled by memcpy. */
  o1.length = 3;
  o1.data = allocate(3);
  memcpy(o1.data, text, 3);
  o2.length = 3;
  o2.data = allocate(3);
  memcpy(o2.data, text, 3);
  o2.data[2] = 's';
  p = o1;
  i = o2;
  r = der_zelk_octet_string_cmp(&o1, &o2);
  check(r < 0, "owned octet: \"der\" before \"des\"", r);
  r = der_printable_string_cmp(&p, &o1);
  check(r == 0, "owned printable: a copy of the record is equal", r);
  r = der_ia5_string_cmp(&i, &o1);
  check(r > 0, "owned ia5: \"des\" after \"der\"", r);
  free(o1.data);
  free(o2.data);

  /* OIDs, filled by element stores: 2.5.4.3 and 2.5.4.6. */
  id1.length = 4;
  id1.data = allocate(4 * sizeof id1.data[0]);
  id1.data[0] = 2;
  id1.data[1] = 5;
  id1.data[2] = 4;
  id1.data[3] = 3;
  id2.length = 4;
  id2.data = allocate(4 * sizeof id2.data[0]);
  memcpy(id2.data, id1.data, 4 * sizeof id2.data[0]);
  r = der_zelk_oid_cmp(&id1, &id2);
  check(r == 0, "owned oid: equal arcs at other addresses", r);
  id2.data[3] = 6;
  r = der_zelk_oid_cmp(&id1, &id2);
  check(r != 0, "owned oid: 2.5.4.3 differs from 2.5.4.6", r);
  id2.length = 3;
  r = der_zelk_oid_cmp(&id1, &id2);
  check(r == 1, "owned oid: 4 arcs vs 3 arcs is 1", r);
  free(id1.data);
  free(id2.data);

  /* BMP strings: "AB" against "A". */
  bm1.length = 2;
  bm1.data = allocate(2 * sizeof bm1.data[0]);
  bm1.data[0] = 0x41;
  bm1.data[1] = 0x42;
  bm2.length = 1;
  bm2.data = allocate(sizeof bm2.data[0]);
  bm2.data[0] = 0x41;
  r = der_zelk_bmp_string_cmp(&bm1, &bm2);
  check(r == 1, "owned bmp: 2 units vs 1 unit is 1", r);
  bm1.length = 1;
  r = der_zelk_bmp_string_cmp(&bm1, &bm2);
  check(r == 0, "owned bmp: \"A\" equals \"A\"", r);
  free(bm1.data);
  free(bm2.data);

  /* Universal strings, one character beyond the BMP each. */
  u1.length = 1;
  u1.data = allocate(sizeof u1.data[0]);
  u1.data[0] = 0x1F600;
  u2.length = 1;
  u2.data = allocate(sizeof u2.data[0]);
  u2.data[0] = 0x1F601;
  r = der_zelk_universal_string_cmp(&u1, &u2);
  check(r != 0, "owned universal: U+1F600 differs from U+1F601", r);
  u2.data[0] = 0x1F600;
  r = der_zelk_universal_string_cmp(&u1, &u2);
  check(r == 0, "owned universal: equal characters", r);
  free(u1.data);
  free(u2.data);

  /* Bit strings of 12 bits in 2 bytes: 0x5A then 1011, with different
   * unused bits. */
  bs1.length = 12;
  bs1.data = allocate(12 / 8 + (12 % 8 != 0));
  bs1.data[0] = 0x5A;
  bs1.data[1] = 0xB0;
  bs2.length = 12;
  bs2.data = allocate(12 / 8 + (12 % 8 != 0));
  bs2.data[0] = 0x5A;
  bs2.data[1] = 0xBF;
  r = der_zelk_bit_string_cmp(&bs1, &bs2);
  check(r == 0, "owned bit: unused bits do not count", r);
  bs2.data[1] = 0x9F;
  r = der_zelk_bit_string_cmp(&bs1, &bs2);
  check(r == 2, "owned bit: 1011 vs 1001 is 2", r);
  free(bs1.data);
  free(bs2.data);

  /* Integers: -300 against -5, and +300. */
  n1.length = 2;
  n1.negative = 1;
  n1.data = allocate(2);
  n1.data[0] = 0x01;
  n1.data[1] = 0x2C;
  n2.length = 1;
  n2.negative = 1;
  n2.data = allocate(1);
  n2.data[0] = 0x05;
  r = der_zelk_integer_cmp(&n2, &n1);
  check(r == -1, "owned integer: -5 orders before -300 (by magnitude)", r);
  n2.negative = 0;
  r = der_zelk_integer_cmp(&n1, &n2);
  check(r == -1, "owned integer: -300 orders before +5", r);
  free(n1.data);
  free(n2.data);
}

/* The hashes, under a key of the caller's and under the process key: equal
 * values hash alike, values that differ in sign or a used bit do not. */
static void check_hashes(void) {
  static const uint64_t key[2] = {1, 2};
  uint8_t five[1] = {0x05}, bits_a[1] = {0xA0}, bits_b[1] = {0xBF};
  uint32_t arcs[3] = {1, 2, 840}, arcs_copy[3] = {1, 2, 840};
  zelk_integer plus = {1, NULL, 0}, minus = {1, NULL, 1};
  zelk_bit_string a = {3, NULL}, b = {3, NULL};
  zelk_oid o1 = {3, NULL}, o2 = {3, NULL};
  plus.data = five;
  minus.data = five;
  a.data = bits_a;
  b.data = bits_b;
  o1.data = arcs;
  o2.data = arcs_copy;
  check(der_zelk_integer_hash(&plus, key) != der_zelk_integer_hash(&minus, key),
        "hash: +5 and -5 hash apart", 0);
  check(der_zelk_bit_string_hash(&a, key) == der_zelk_bit_string_hash(&b, key),
        "hash: unused bits do not count", 0);
  check(
      der_zelk_bit_string_hash(&a, NULL) == der_zelk_bit_string_hash(&b, NULL),
      "hash: unused bits do not count under the process key", 0);
  check(der_zelk_oid_hash(&o1, NULL) == der_zelk_oid_hash(&o2, NULL),
        "hash: equal OIDs hash alike under the process key", 0);
  check(der_zelk_oid_hash(&o1, NULL) != der_zelk_oid_hash(&o1, key),
        "hash: the process key is not the caller's", 0);
}

/* With the argument "print-hash", prints the process-key hash of one fixed
 * value in hex and exits: run twice, the two must differ. */
int main(int argc, char **argv) {
  if (argc == 2 && strcmp(argv[1], "print-hash") == 0) {
    uint8_t bytes[3] = {'d', 'e', 'r'};
    zelk_octet_string v = {3, NULL};
    char text[17];
    uint64_t h;
    int i;
    v.data = bytes;
    h = der_zelk_octet_string_hash(&v, NULL);
    for (i = 15; i >= 0; --i, h >>= 4) text[i] = "0123456789abcdef"[h & 15];
    text[16] = '\0';
    puts(text);
    return 0;
  }
  check_records();
  check_owned_records();
  check_hashes();
  if (failures != 0) {
    printf("%d checks failed\n", failures);
    return 1;
  }
  printf("C API from C99: all checks passed\n");
  return 0;
}
