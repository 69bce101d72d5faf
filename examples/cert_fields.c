/* SPDX-License-Identifier: MIT */
/* cert_fields FILE: prints four fields of the X.509 certificate in FILE
 * (DER, or PEM: the file's first CERTIFICATE block), read with the cursor
 * and the PEM reader of der_codec.h: the serial number (in hex, as
 * `openssl x509 -serial` does), the signature algorithm (the OID as dotted
 * text), the issuer's PrintableString attributes (each after its type's
 * OID; attributes of other string types are left out) and the public key
 * (its bit count, then its bytes in hex).
 *
 * The walk follows the outline of a certificate, one cursor call per
 * element, each checking the identifier it expects:
 *
 *   Certificate ::= SEQUENCE { tbsCertificate SEQUENCE {
 *     version [0] EXPLICIT INTEGER OPTIONAL, serialNumber INTEGER,
 *     signature SEQUENCE { algorithm OID, parameters ANY OPTIONAL },
 *     issuer SEQUENCE OF SET OF SEQUENCE { type OID, value ANY },
 *     validity SEQUENCE, subject SEQUENCE,
 *     subjectPublicKeyInfo SEQUENCE { algorithm SEQUENCE,
 *                                     subjectPublicKey BIT STRING }, ... },
 *     signatureAlgorithm SEQUENCE, signature BIT STRING }
 *
 * The file is read whole into a static array, up to 1 MiB, and every
 * value read from it lands in another, of as many uint32_t: no value holds
 * more elements than its content has bytes, so each value takes one call,
 * with that array's size as its capacity (a caller with smaller arrays
 * asks for the size first, as with snprintf). A refusal names the byte at
 * fault: its offset in FILE for the PEM text, in the DER for the
 * certificate. Exit status: 0, 1 for a file that cannot be read or is
 * refused, 2 for a wrong command line. */
#include <stdio.h>
#include <stdlib.h>

#include "der_codec.h"

#define VERSION (DER_ZELK_ID_CONTEXT | DER_ZELK_ID_CONSTRUCTED | 0)

#define MAX (1u << 20) /* the largest file taken, in bytes */

static const char *file;     /* the file's name, for messages */
static char text[MAX];       /* its bytes */
static uint8_t pem_der[MAX]; /* the DER of its PEM block */
static union {
  uint8_t bytes[4 * MAX];
  uint32_t arcs[MAX];
} scratch;                 /* where the values read are, one at a time */
static der_zelk_error err; /* the last refusal */

/* True when `result`, of a der_codec.h call reading `field`, is not a
 * refusal; else says what was refused, and where. */
static int ok(ptrdiff_t result, const char *field) {
  if (result >= 0) return 1;
  fprintf(stderr, "cert_fields: %s: byte %lu (%s): %s\n", file,
          (unsigned long)err.offset, field, der_zelk_error_string(err.code));
  return 0;
}

/* The next element of `c`, of identifier `id`: its content in `*content`. */
static int get(der_zelk_cursor *c, uint32_t id, der_zelk_cursor *content,
               const char *field) {
  return ok(der_zelk_cursor_get(c, id, content, &err), field);
}

/* Prints the `n` bytes at `p` in hex, `wrap` before every 32, and a line
 * end. */
static void hex(const uint8_t *p, uint32_t n, const char *wrap) {
  uint32_t i;
  for (i = 0; i < n; i++) printf("%s%02X", i % 32 ? "" : wrap, p[i]);
  printf("\n");
}

/* Reads an OID from `c` and prints it as dotted text between `before` and
 * `after`. */
static int print_oid(der_zelk_cursor *c, const char *before, const char *after,
                     const char *field) {
  zelk_oid oid;
  uint32_t i;
  if (!ok(der_zelk_cursor_get_oid(c, 0, &oid, scratch.arcs, MAX, &err), field))
    return 0;
  for (i = 0; i < oid.length; i++)
    printf("%s%lu", i == 0 ? before : ".", (unsigned long)oid.data[i]);
  return printf("%s", after) >= 0;
}

/* The issuer: every attribute of every relative name, printed when its
 * value is a PrintableString. */
static int print_issuer(der_zelk_cursor *tbs) {
  der_zelk_cursor name, rdn, attribute, peek;
  zelk_printable_string value;
  int printable;
  if (!get(tbs, DER_ZELK_ID_SEQUENCE, &name, "issuer")) return 0;
  while (name.length > 0) {
    if (!get(&name, DER_ZELK_ID_SET, &rdn, "issuer")) return 0;
    while (rdn.length > 0) {
      /* A look past the type: is the value a PrintableString? */
      if (!get(&rdn, DER_ZELK_ID_SEQUENCE, &attribute, "issuer attribute"))
        return 0;
      peek = attribute;
      if (!get(&peek, DER_ZELK_TAG_OID, NULL, "issuer attribute type") ||
          !ok(printable = der_zelk_cursor_get_optional(
                  &peek, DER_ZELK_TAG_PRINTABLE_STRING, NULL, &err),
              "issuer attribute"))
        return 0;
      if (!printable) continue;
      if (!print_oid(&attribute, "issuer ", ": ", "issuer attribute type") ||
          !ok(der_zelk_cursor_get_printable_string(&attribute, 0, &value,
                                                   scratch.bytes, MAX, &err),
              "issuer attribute"))
        return 0;
      printf("%.*s\n", (int)value.length, (char *)value.data);
    }
  }
  return 1;
}

/* Walks the certificate in the `len` bytes at `der`; 1, or 0 after a
 * message. The version, [0], is in every certificate but the oldest. */
static int walk(const uint8_t *der, size_t len) {
  der_zelk_cursor c, tbs, part;
  zelk_integer serial;
  zelk_bit_string key;
  der_zelk_cursor_init(&c, der, len);
  if (!get(&c, DER_ZELK_ID_SEQUENCE, &part, "certificate") ||
      !ok(der_zelk_cursor_finish(&c, &err), "certificate") ||
      !get(&part, DER_ZELK_ID_SEQUENCE, &tbs, "tbsCertificate") ||
      !ok(der_zelk_cursor_get_optional(&tbs, VERSION, NULL, &err), "version") ||
      !ok(der_zelk_cursor_get_integer(&tbs, 0, &serial, scratch.bytes, MAX,
                                      &err),
          "serial number"))
    return 0;
  /* Zero is the empty magnitude; OpenSSL prints it as 00. */
  printf("serial: %s%s", serial.negative ? "-" : "",
         serial.length == 0 ? "00" : "");
  hex(serial.data, serial.length, "");
  if (!get(&tbs, DER_ZELK_ID_SEQUENCE, &part, "signature algorithm") ||
      !print_oid(&part, "signature algorithm: ", "\n", "signature algorithm") ||
      !print_issuer(&tbs) ||
      !get(&tbs, DER_ZELK_ID_SEQUENCE, NULL, "validity") ||
      !get(&tbs, DER_ZELK_ID_SEQUENCE, NULL, "subject") ||
      !get(&tbs, DER_ZELK_ID_SEQUENCE, &part, "subject public key info") ||
      !get(&part, DER_ZELK_ID_SEQUENCE, NULL, "public key algorithm") ||
      !ok(der_zelk_cursor_get_bit_string(&part, 0, &key, scratch.bytes, MAX,
                                         &err),
          "public key"))
    return 0;
  printf("public key: %lu bits", (unsigned long)key.length);
  hex(key.data, (key.length + 7) / 8, "\n  ");
  return 1;
}

int main(int argc, char **argv) {
  der_zelk_pem block;
  ptrdiff_t n;
  size_t len;
  FILE *f;
  if (argc != 2) {
    fputs("usage: cert_fields CERTIFICATE.der|CERTIFICATE.pem\n", stderr);
    return 2;
  }
  file = argv[1];
  if ((f = fopen(file, "rb")) == NULL ||
      (len = fread(text, 1, MAX, f)) == MAX || ferror(f)) {
    fprintf(stderr, "cert_fields: %s: cannot read it (1 MiB at most)\n", file);
    if (f != NULL) fclose(f);
    return EXIT_FAILURE;
  }
  fclose(f);
  /* The file's first PEM block, or, when it has none, DER. */
  if ((n = der_zelk_pem_read(&block, text, len, &err)) == 0)
    return !walk((const uint8_t *)text, len);
  if (!ok(n, "PEM") ||
      !ok(n = der_zelk_pem_decode(pem_der, MAX, &block, &err), "PEM"))
    return EXIT_FAILURE;
  return !walk(pem_der, (size_t)n);
}
