/* SPDX-License-Identifier: MIT */
/* DER_ZELK_OID from strict C99: a static table of well-known OIDs with no
 * cast and no hand-counted length, and DER_ZELK_OID_VALUE as an argument.
 * Exits nonzero, naming the check, when a count or an arc is wrong. */
#include <stdio.h>

#include "der_cmp.h"

#ifndef DER_ZELK_OID
#error "der_cmp.h gives no DER_ZELK_OID under C99"
#endif

static const zelk_oid sha256_with_rsa =
    DER_ZELK_OID(1, 2, 840, 113549, 1, 1, 11);
static const struct {
  const char *name;
  zelk_oid oid;
  uint32_t arcs;
  uint32_t last;
} known[] = {
    {"commonName", DER_ZELK_OID(2, 5, 4, 3), 4, 3},
    {"ecdsa-with-SHA256", DER_ZELK_OID(1, 2, 840, 10045, 4, 3, 2), 7, 2},
    {"largest arc", DER_ZELK_OID(2, 4294967295u), 2, 4294967295u},
};

static int failures = 0;

static void check(int ok, const char *what) {
  if (ok) return;
  printf("FAILED: %s\n", what);
  failures++;
}

int main(void) {
  size_t i;
  /* In a function the arcs live as long as the block. */
  zelk_oid local = DER_ZELK_OID(2, 5, 4, 3);
  check(sha256_with_rsa.length == 7 && sha256_with_rsa.data[3] == 113549,
        "sha256WithRSAEncryption: 7 arcs, the fourth 113549");
  for (i = 0; i < sizeof known / sizeof known[0]; i++) {
    const zelk_oid *o = &known[i].oid;
    check(o->length == known[i].arcs, known[i].name);
    check(o->data[o->length - 1] == known[i].last, known[i].name);
  }
  check(der_zelk_oid_cmp(&local, &known[0].oid) == 0, "local commonName");
  check(der_zelk_oid_cmp(&known[1].oid,
                         &DER_ZELK_OID_VALUE(1, 2, 840, 10045, 4, 3, 2)) == 0,
        "DER_ZELK_OID_VALUE as an argument");
  check(der_zelk_oid_cmp(&local, &DER_ZELK_OID_VALUE(2, 5, 4, 4)) != 0,
        "2.5.4.3 is not 2.5.4.4");
  printf("DER_ZELK_OID: %d failures\n", failures);
  return failures != 0;
}
