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

static void print_bytes(uint32_t n, const uint8_t *p) {
  uint32_t i;
  for (i = 0; i < n; i++) printf("%02X", p[i]);
}

int main(void) {
  static const uint32_t rsa[] = {1, 2, 840, 113549, 1, 1, 11};
  static const uint32_t cn[] = {2, 5, 4, 3};
  static const uint32_t org[] = {2, 5, 4, 10};
  static const uint32_t pen[] = {1, 3, 6, 1, 4, 1};
  static const uint32_t iso[] = {1, 3};
  zelk_oid oids[] = {{7, rsa}, {4, org}, {6, pen}, {4, cn}, {2, iso}};

  zelk_printable_string names[] = {
      {5, (const uint8_t *)"Alice"},
      {3, (const uint8_t *)"Zed"},
      {3, (const uint8_t *)"Bob"},
      {0, NULL},
  };

  static const uint8_t m300[] = {0x01, 0x2C}, m256[] = {0x01, 0x00};
  static const uint8_t m255[] = {0xFF}, m5[] = {0x05};
  zelk_integer ints[] = {{2, m256, 0}, {1, m5, 1},   {0, NULL, 0},
                         {1, m255, 0}, {2, m300, 1}, {1, m5, 0}};
  static const char *int_text[] = {"256", "-5", "0", "255", "-300", "5"};

  /* 101 in the top bits; the low bits of 0xBF are unused, so the first two
   * are equal. */
  static const uint8_t b1[] = {0xA0}, b2[] = {0xBF}, b3[] = {0x40};
  zelk_bit_string bits[] = {{3, b1}, {3, b3}, {8, b1}, {3, b2}};

  size_t i;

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

  /* Sort indices so that each integer keeps its decimal text. */
  {
    size_t order[COUNT(ints)], j, k;
    for (j = 0; j < COUNT(ints); j++) order[j] = j;
    for (j = 1; j < COUNT(ints); j++)
      for (k = j; k > 0 && by_integer(&ints[order[k - 1]], &ints[order[k]]) > 0;
           k--) {
        size_t t = order[k];
        order[k] = order[k - 1];
        order[k - 1] = t;
      }
    printf("integers (negatives first, then by magnitude):\n");
    for (j = 0; j < COUNT(ints); j++) {
      const zelk_integer *v = &ints[order[j]];
      printf("  %-5s %s", int_text[order[j]], v->negative ? "-" : "+");
      print_bytes(v->length, v->data);
      printf("\n");
    }
  }

  qsort(bits, COUNT(bits), sizeof bits[0], by_bits);
  printf("bit strings (bit count, bytes):\n");
  for (i = 0; i < COUNT(bits); i++) {
    printf("  %2u  ", (unsigned)bits[i].length);
    print_bytes((bits[i].length + 7) / 8, bits[i].data);
    printf("\n");
  }
  return 0;
}
