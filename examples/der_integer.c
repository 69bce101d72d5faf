/* SPDX-License-Identifier: MIT */
/* The one canonical form of a DER INTEGER that the comparators expect of
 * every decoder, as der_zelk_integer_decode gives it: `negative` from the
 * top bit of the first content byte, the magnitude as the absolute value
 * with no leading zero byte, and zero as the empty magnitude. The program
 * decodes values that decoders often disagree on, and two padded ones that
 * DER refuses, and exits nonzero if any comes out otherwise. */
#include <stdio.h>
#include <stdlib.h>

#include "der_codec.h"

int main(void) {
  static struct {
    const char *text;
    uint8_t der[4];
    size_t n;
    int code; /* the refusal, or DER_ZELK_E_NONE */
    int negative;
    uint8_t magnitude[4];
    uint32_t length;
  } rows[] = {
      {"0", {0x00}, 1, DER_ZELK_E_NONE, 0, {0}, 0},
      {"127", {0x7F}, 1, DER_ZELK_E_NONE, 0, {0x7F}, 1},
      {"128", {0x00, 0x80}, 2, DER_ZELK_E_NONE, 0, {0x80}, 1},
      {"256", {0x01, 0x00}, 2, DER_ZELK_E_NONE, 0, {0x01, 0x00}, 2},
      {"-1", {0xFF}, 1, DER_ZELK_E_NONE, 1, {0x01}, 1},
      {"-128", {0x80}, 1, DER_ZELK_E_NONE, 1, {0x80}, 1},
      {"-129", {0xFF, 0x7F}, 2, DER_ZELK_E_NONE, 1, {0x81}, 1},
      {"-256", {0xFF, 0x00}, 2, DER_ZELK_E_NONE, 1, {0x01, 0x00}, 2},
      {"00 7F", {0x00, 0x7F}, 2, DER_ZELK_E_INTEGER_NOT_MINIMAL, 0, {0}, 0},
      {"FF 80", {0xFF, 0x80}, 2, DER_ZELK_E_INTEGER_NOT_MINIMAL, 0, {0}, 0},
  };
  size_t i;
  int failures = 0;
  for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    uint8_t buf[4];
    zelk_integer got, want;
    der_zelk_error err;
    /* Four bytes of content never need more than four of magnitude. */
    ptrdiff_t n = der_zelk_integer_decode(&got, buf, sizeof buf, rows[i].der,
                                          rows[i].n, &err);
    if (rows[i].code != DER_ZELK_E_NONE) {
      if (n != -1 || err.code != rows[i].code) {
        printf("%-5s not refused as it should be\n", rows[i].text);
        failures++;
      } else {
        printf("%-5s refused: %s at byte %lu\n", rows[i].text,
               der_zelk_error_string(err.code), (unsigned long)err.offset);
      }
      continue;
    }
    want.length = rows[i].length;
    want.data = rows[i].magnitude;
    want.negative = rows[i].negative;
    if (n < 0 || der_zelk_integer_cmp(&got, &want) != 0) {
      printf("%-5s decoded wrongly\n", rows[i].text);
      failures++;
      continue;
    }
    printf("%-5s %s%u magnitude bytes\n", rows[i].text,
           got.negative ? "-" : "+", (unsigned)got.length);
  }
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
