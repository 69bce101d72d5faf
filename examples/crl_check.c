/* SPDX-License-Identifier: MIT */
/* crl_check CRL CERT...: says of each X.509 certificate CERT whether the
 * certificate revocation list CRL names its serial number, one line each:
 *
 *   CERT: serial 0080: revoked
 *   CERT: serial 7F: not revoked
 *
 * (serials in hex as `openssl x509 -serial` prints them). Each file is DER,
 * or PEM: its first block. The CRL's serials are read with the cursor of
 * der_codec.h, sorted with qsort and der_zelk_integer_cmp, and each
 * certificate's serial is looked up with bsearch. It checks neither
 * signatures nor issuers: it is the look-up step of a revocation check,
 * for a list and certificates already known to be of one CA.
 *
 *   CertificateList ::= SEQUENCE { tbsCertList SEQUENCE {
 *     version INTEGER OPTIONAL, signature AlgorithmIdentifier, issuer Name,
 *     thisUpdate Time, nextUpdate Time OPTIONAL,
 *     revokedCertificates SEQUENCE OF SEQUENCE {
 *       userCertificate INTEGER, revocationDate Time,
 *       crlEntryExtensions Extensions OPTIONAL } OPTIONAL,
 *     crlExtensions [0] EXPLICIT Extensions OPTIONAL }, ... }
 *
 * Files are read into static arrays, up to 1 MiB each. Exit status: 0 when
 * every file was read, 1 when one could not be read or was refused (a
 * message names the byte at fault), 2 for a wrong command line. */
#include <stdio.h>
#include <stdlib.h>

#include "der_codec.h"

#define MAX (1u << 20) /* the largest file taken, in bytes */
#define VERSION (DER_ZELK_ID_CONTEXT | DER_ZELK_ID_CONSTRUCTED | 0)

static const char *file;          /* the file being read, for messages */
static char text[MAX];            /* its bytes */
static uint8_t pem_der[MAX];      /* the DER of its PEM block */
static uint8_t magnitudes[MAX];   /* the revoked serials' bytes */
static uint8_t serial_bytes[MAX]; /* a certificate's serial's bytes */
/* The revoked serials: an entry takes at least 7 bytes of the CRL. */
static zelk_integer revoked[MAX / 7];
static der_zelk_error err; /* the last refusal */

/* True when `result`, of a der_codec.h call reading `field`, is not a
 * refusal; else says what was refused, and where. */
static int ok(ptrdiff_t result, const char *field) {
  if (result >= 0) return 1;
  fprintf(stderr, "crl_check: %s: byte %lu (%s): %s\n", file,
          (unsigned long)err.offset, field, der_zelk_error_string(err.code));
  return 0;
}

/* The next element of `c`, of identifier `id`: its content in `*content`. */
static int get(der_zelk_cursor *c, uint32_t id, der_zelk_cursor *content,
               const char *field) {
  return ok(der_zelk_cursor_get(c, id, content, &err), field);
}

/* Skips a Time, UTCTime or GeneralizedTime; an absent one too when
 * `optional`. */
static int skip_time(der_zelk_cursor *c, int optional, const char *field) {
  int n = der_zelk_cursor_get_optional(c, DER_ZELK_TAG_UTC_TIME, NULL, &err);
  if (n == 0 && optional)
    n = der_zelk_cursor_get_optional(c, DER_ZELK_TAG_GENERALIZED_TIME, NULL,
                                     &err);
  else if (n == 0)
    n = der_zelk_cursor_get(c, DER_ZELK_TAG_GENERALIZED_TIME, NULL, &err);
  return ok(n, field);
}

/* The DER of the file `name` (its first PEM block's, or the file itself)
 * in `*c`; 0 after a message. */
static int read_der(const char *name, der_zelk_cursor *c) {
  der_zelk_pem block;
  ptrdiff_t n;
  size_t len;
  FILE *f;
  file = name;
  if ((f = fopen(name, "rb")) == NULL ||
      (len = fread(text, 1, MAX, f)) == MAX || ferror(f)) {
    fprintf(stderr, "crl_check: %s: cannot read it (under 1 MiB)\n", name);
    if (f != NULL) fclose(f);
    return 0;
  }
  fclose(f);
  if ((n = der_zelk_pem_read(&block, text, len, &err)) == 0)
    der_zelk_cursor_init(c, (const uint8_t *)text, len);
  else if (ok(n, "PEM") &&
           ok(n = der_zelk_pem_decode(pem_der, MAX, &block, &err), "PEM"))
    der_zelk_cursor_init(c, pem_der, (size_t)n);
  else
    return 0;
  return 1;
}

/* qsort's and bsearch's order of the serials. */
static int by_value(const void *a, const void *b) {
  return der_zelk_integer_cmp(a, b);
}

/* Reads the revoked serials of the CRL `name` into `revoked`, sorted; their
 * count, or -1 after a message. */
static ptrdiff_t read_crl(const char *name) {
  der_zelk_cursor c, tbs, list, entry;
  size_t count = 0, used = 0;
  ptrdiff_t n;
  if (!read_der(name, &c) || !get(&c, DER_ZELK_ID_SEQUENCE, &tbs, "CRL") ||
      !ok(der_zelk_cursor_finish(&c, &err), "CRL") ||
      !get(&tbs, DER_ZELK_ID_SEQUENCE, &tbs, "tbsCertList") ||
      !ok(der_zelk_cursor_get_optional(&tbs, DER_ZELK_TAG_INTEGER, NULL, &err),
          "version") ||
      !get(&tbs, DER_ZELK_ID_SEQUENCE, NULL, "signature") ||
      !get(&tbs, DER_ZELK_ID_SEQUENCE, NULL, "issuer") ||
      !skip_time(&tbs, 0, "thisUpdate") || !skip_time(&tbs, 1, "nextUpdate") ||
      !ok(n = der_zelk_cursor_get_optional(&tbs, DER_ZELK_ID_SEQUENCE, &list,
                                           &err),
          "revokedCertificates"))
    return -1;
  while (n == 1 && list.length > 0) {
    if (!get(&list, DER_ZELK_ID_SEQUENCE, &entry, "revoked certificate") ||
        !ok(n = der_zelk_cursor_get_integer(&entry, 0, &revoked[count],
                                            magnitudes + used, MAX - used,
                                            &err),
            "userCertificate") ||
        !skip_time(&entry, 0, "revocationDate") ||
        !ok(der_zelk_cursor_get_optional(&entry, DER_ZELK_ID_SEQUENCE, NULL,
                                         &err),
            "crlEntryExtensions") ||
        !ok(der_zelk_cursor_finish(&entry, &err), "revoked certificate"))
      return -1;
    used += (size_t)n;
    count++;
    n = 1;
  }
  qsort(revoked, count, sizeof *revoked, by_value);
  return (ptrdiff_t)count;
}

/* Prints whether the certificate `name` is among the `count` revoked
 * serials; 0 after a message. */
static int check(const char *name, size_t count) {
  der_zelk_cursor c, tbs;
  zelk_integer serial;
  uint32_t i;
  if (!read_der(name, &c) ||
      !get(&c, DER_ZELK_ID_SEQUENCE, &tbs, "certificate") ||
      !get(&tbs, DER_ZELK_ID_SEQUENCE, &tbs, "tbsCertificate") ||
      !ok(der_zelk_cursor_get_optional(&tbs, VERSION, NULL, &err), "version") ||
      !ok(der_zelk_cursor_get_integer(&tbs, 0, &serial, serial_bytes, MAX,
                                      &err),
          "serial number"))
    return 0;
  /* Zero is the empty magnitude; OpenSSL prints it as 00. */
  printf("%s: serial %s%s", name, serial.negative ? "-" : "",
         serial.length == 0 ? "00" : "");
  for (i = 0; i < serial.length; i++) printf("%02X", serial.data[i]);
  printf(": %s\n", bsearch(&serial, revoked, count, sizeof *revoked, by_value)
                       ? "revoked"
                       : "not revoked");
  return 1;
}

int main(int argc, char **argv) {
  ptrdiff_t count;
  int i, status = EXIT_SUCCESS;
  if (argc < 3) {
    fputs("usage: crl_check CRL CERTIFICATE...\n", stderr);
    return 2;
  }
  if ((count = read_crl(argv[1])) < 0) return EXIT_FAILURE;
  for (i = 2; i < argc; i++)
    if (!check(argv[i], (size_t)count)) status = EXIT_FAILURE;
  return status;
}
