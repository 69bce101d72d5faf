/* SPDX-License-Identifier: MIT */
/* Sorts a few object identifiers, printable strings, integers and bit
 * strings with the comparators and prints each list in order. The order is
 * count first: a shorter value sorts before a longer one, whatever it
 * holds, and only values of equal count compare element by element. */
#include <stdio.h>
#include <stdlib.h>

#include "der_cmp.h"

#define COUNT(a) (sizeof(a) / sizeof((a)[0]))

static int by_oid(const void *a, const void *b) {
  return der_zelk_oid_cmp(a, b);
}
static int by_printable(const void *a, const void *b) {
  return der_printable_string_cmp(a, b);
}
static int by_integer(const void *a, const void *b) {
  return der_zelk_integer_cmp(a, b);
}
static int by_bits(const void *a, const void *b) {
  return der_zelk_bit_string_cmp(a, b);
}

/* The arcs of a few OIDs, each declared once. */
static uint32_t sha256_rsa[] = {1, 2, 840, 113549, 1, 1, 11};
static uint32_t ec_public_key[] = {1, 2, 840, 10045, 2, 1};
static uint32_t common_name[] = {2, 5, 4, 3};
static uint32_t organization[] = {2, 5, 4, 10};
static uint32_t subject_alt_name[] = {2, 5, 29, 17};
static uint32_t basic_constraints[] = {2, 5, 29, 19};
static uint32_t private_enterprise[] = {1, 3, 6, 1, 4, 1};
static uint32_t iso_org[] = {1, 3};

/* A table of well-known OIDs, written in numeric order. On a little-endian
 * host that is not the comparator's order, so bsearch would miss entries:
 * the table is sorted with the same comparator before it is searched. */
static struct known_oid {
  zelk_oid oid; /* first, so that the table's entries are OID records */
  const char *name;
} known[] = {
    {{7, sha256_rsa}, "sha256WithRSAEncryption"},
    {{6, ec_public_key}, "id-ecPublicKey"},
    {{4, common_name}, "commonName"},
    {{4, organization}, "organizationName"},
    {{4, subject_alt_name}, "subjectAltName"},
    {{4, basic_constraints}, "basicConstraints"},
};

/* Integers with their decimal text, which sorts along with each record. */
static uint8_t m300[] = {0x01, 0x2C}, m256[] = {0x01, 0x00};
static uint8_t m255[] = {0xFF}, m5[] = {0x05};
static struct named_integer {
  zelk_integer value; /* first, as in known_oid */
  const char *text;
} ints[] = {
    {{2, m256, 0}, "256"}, {{1, m5, 1}, "-5"},     {{0, NULL, 0}, "0"},
    {{1, m255, 0}, "255"}, {{2, m300, 1}, "-300"}, {{1, m5, 0}, "5"},
};

static void print_bytes(uint32_t n, const uint8_t *p) {
  uint32_t i;
  for (i = 0; i < n; i++) printf("%02X", p[i]);
}

int main(void) {
  /* Looked up in the table, then sorted: two of them are not in it. */
  zelk_oid oids[] = {{7, sha256_rsa},
                     {4, organization},
                     {6, private_enterprise},
                     {4, common_name},
                     {2, iso_org}};

  zelk_printable_string names[] = {
      {5, (uint8_t *)"Alice"},
      {3, (uint8_t *)"Zed"},
      {3, (uint8_t *)"Bob"},
      {0, NULL},
  };

  /* 101 in the top bits; the low bits of 0xBF are unused, so the first two
   * are equal. */
  static uint8_t b1[] = {0xA0}, b2[] = {0xBF}, b3[] = {0x40};
  zelk_bit_string bits[] = {{3, b1}, {3, b3}, {8, b1}, {3, b2}};

  size_t i;

  qsort(known, COUNT(known), sizeof known[0], by_oid);
  printf("well-known OIDs, looked up after sorting the table:\n");
  for (i = 0; i < COUNT(oids); i++) {
    const struct known_oid *hit =
        bsearch(&oids[i], known, COUNT(known), sizeof known[0], by_oid);
    printf("  %u arcs: %s\n", (unsigned)oids[i].length,
           hit ? hit->name : "(not in the table)");
  }

  qsort(oids, COUNT(oids), sizeof oids[0], by_oid);
  printf("object identifiers:\n");
  for (i = 0; i < COUNT(oids); i++) {
    uint32_t j;
    printf("  ");
    for (j = 0; j < oids[i].length; j++)
      printf(j ? ".%u" : "%u", (unsigned)oids[i].data[j]);
    printf("\n");
  }

  qsort(names, COUNT(names), sizeof names[0], by_printable);
  printf("printable strings:\n");
  for (i = 0; i < COUNT(names); i++)
    printf("  \"%.*s\"\n", (int)names[i].length,
           names[i].length ? (const char *)names[i].data : "");

  qsort(ints, COUNT(ints), sizeof ints[0], by_integer);
  printf("integers (negatives first, then by magnitude):\n");
  for (i = 0; i < COUNT(ints); i++) {
    printf("  %-5s %s", ints[i].text, ints[i].value.negative ? "-" : "+");
    print_bytes(ints[i].value.length, ints[i].value.data);
    printf("\n");
  }

  qsort(bits, COUNT(bits), sizeof bits[0], by_bits);
  printf("bit strings (bit count, bytes):\n");
  for (i = 0; i < COUNT(bits); i++) {
    printf("  %2u  ", (unsigned)bits[i].length);
    print_bytes(bits[i].length / 8 + (bits[i].length % 8 != 0), bits[i].data);
    printf("\n");
  }
  return 0;
}
