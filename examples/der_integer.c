/* SPDX-License-Identifier: MIT */
/* Fills zelk_integer records from the content octets of DER INTEGERs in
 * the one canonical form that the comparators expect of every decoder:
 * `negative` from the top bit of the first content byte, the magnitude as
 * the absolute value with no leading zero byte, and zero as the empty
 * magnitude. Two decoders that both do this agree on every comparison; the
 * program checks a few values that decoders often disagree on and exits
 * nonzero if any comes out otherwise. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "der_cmp.h"

/* Decodes the `n` content bytes at `der` (two's complement, most
 * significant first) into `out`, whose magnitude lives in `buf`, which has
 * room for `n` bytes. Returns 0, or -1 for an empty content, which DER does
 * not allow. */
static int integer_from_der(const uint8_t *der, size_t n, uint8_t *buf,
                            zelk_integer *out) {
  size_t i, skip = 0;
  if (n == 0) return -1;
  out->negative = (der[0] & 0x80) != 0;
  if (out->negative) {
    /* The magnitude is the two's complement negation: invert, add one. */
    unsigned carry = 1;
    for (i = n; i-- > 0;) {
      unsigned v = (uint8_t)~der[i] + carry;
      buf[i] = (uint8_t)v;
      carry = v >> 8;
    }
  } else {
    memcpy(buf, der, n);
  }
  while (skip < n && buf[skip] == 0) skip++;
  out->length = (uint32_t)(n - skip);
  out->data = out->length ? buf + skip : NULL;
  return 0;
}

int main(void) {
  static struct {
    const char *text;
    uint8_t der[4];
    size_t n;
    int negative;
    uint8_t magnitude[4];
    uint32_t length;
  } rows[] = {
      {"0", {0x00}, 1, 0, {0}, 0},
      {"127", {0x7F}, 1, 0, {0x7F}, 1},
      {"128", {0x00, 0x80}, 2, 0, {0x80}, 1},
      {"256", {0x01, 0x00}, 2, 0, {0x01, 0x00}, 2},
      {"-1", {0xFF}, 1, 1, {0x01}, 1},
      {"-128", {0x80}, 1, 1, {0x80}, 1},
      {"-129", {0xFF, 0x7F}, 2, 1, {0x81}, 1},
      {"-256", {0xFF, 0x00}, 2, 1, {0x01, 0x00}, 2},
  };
  size_t i;
  int failures = 0;
  for (i = 0; i < sizeof rows / sizeof rows[0]; i++) {
    uint8_t buf[4];
    zelk_integer got, want;
    want.length = rows[i].length;
    want.data = rows[i].magnitude;
    want.negative = rows[i].negative;
    if (integer_from_der(rows[i].der, rows[i].n, buf, &got) != 0 ||
        der_zelk_integer_cmp(&got, &want) != 0) {
      printf("%-5s decoded wrongly\n", rows[i].text);
      failures++;
      continue;
    }
    printf("%-5s %s%u magnitude bytes\n", rows[i].text,
           got.negative ? "-" : "+", (unsigned)got.length);
  }
  return failures == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
}
