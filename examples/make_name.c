/* SPDX-License-Identifier: MIT */
/* make_name: writes two DER documents with the writer of der_codec.h and
 * prints each as a PEM block:
 *
 *   NAME: Name ::= SEQUENCE OF SET OF SEQUENCE { type OID, value ANY }
 *     countryName (2.5.4.6) as a PrintableString, "FR", and commonName
 *     (2.5.4.3) as a UTF8String, "Zélk Example CA";
 *   ALGORITHM IDENTIFIER: SEQUENCE { algorithm OID, parameters NULL }
 *     for sha256WithRSAEncryption (1.2.840.113549.1.1.11).
 *
 * Each document is written twice: a size query, then into an array of
 * that size from malloc; the nested lengths are the writer's. Exit status
 * 0, or 1 when something is refused or memory runs out. */
#include <stdio.h>
#include <stdlib.h>

#include "der_codec.h"

/* One attribute, SET OF SEQUENCE { type, value }: a relative
 * distinguished name of one attribute. `utf8` picks the value's type. */
static void attribute(der_zelk_writer *w, const zelk_oid *type,
                      const zelk_octet_string *value, int utf8) {
  der_zelk_writer_begin(w, DER_ZELK_ID_SET);
  der_zelk_writer_begin(w, DER_ZELK_ID_SEQUENCE);
  der_zelk_writer_put_oid(w, 0, type);
  if (utf8)
    der_zelk_writer_put_utf8_string(w, 0, value);
  else
    der_zelk_writer_put_printable_string(w, 0, value);
  der_zelk_writer_end(w);
  der_zelk_writer_end(w);
}

static uint32_t country_arcs[] = {2, 5, 4, 6};
static uint32_t common_name_arcs[] = {2, 5, 4, 3};
static uint32_t sha256_rsa_arcs[] = {1, 2, 840, 113549, 1, 1, 11};
static uint8_t country[] = "FR";
static uint8_t common_name[] = "Z\xc3\xa9lk Example CA";

static void name(der_zelk_writer *w) {
  const zelk_oid c = {4, country_arcs}, cn = {4, common_name_arcs};
  const zelk_octet_string fr = {sizeof country - 1, country};
  const zelk_octet_string ca = {sizeof common_name - 1, common_name};
  der_zelk_writer_begin(w, DER_ZELK_ID_SEQUENCE);
  attribute(w, &c, &fr, 0);
  attribute(w, &cn, &ca, 1);
  der_zelk_writer_end(w);
}

static void algorithm(der_zelk_writer *w) {
  const zelk_oid alg = {7, sha256_rsa_arcs};
  der_zelk_writer_begin(w, DER_ZELK_ID_SEQUENCE);
  der_zelk_writer_put_oid(w, 0, &alg);
  der_zelk_writer_put(w, DER_ZELK_TAG_NULL, NULL, 0);
  der_zelk_writer_end(w);
}

static void *allocate(size_t n) {
  void *p = malloc(n != 0 ? n : 1);
  if (p == NULL) {
    fputs("make_name: out of memory\n", stderr);
    exit(EXIT_FAILURE);
  }
  return p;
}

/* Writes the document that `write` makes and prints it as PEM under
 * `label`; 0, or -1 after a message. */
static int print(void (*write)(der_zelk_writer *), const char *label) {
  der_zelk_writer w;
  der_zelk_error err;
  ptrdiff_t size, text_size;
  uint8_t *der;
  char *text;
  der_zelk_writer_init(&w, NULL, 0);
  write(&w);
  size = der_zelk_writer_finish(&w, &err);
  if (size < 0) {
    fprintf(stderr, "make_name: %s: byte %lu: %s\n", label,
            (unsigned long)err.offset, der_zelk_error_string(err.code));
    return -1;
  }
  der = (uint8_t *)allocate((size_t)size);
  der_zelk_writer_init(&w, der, (size_t)size);
  write(&w);
  der_zelk_writer_finish(&w, &err);
  text_size = der_zelk_pem_encode(NULL, 0, label, der, (size_t)size);
  if (text_size < 0) {
    fprintf(stderr, "make_name: %s: not a PEM label\n", label);
    free(der);
    return -1;
  }
  text = (char *)allocate((size_t)text_size + 1);
  der_zelk_pem_encode(text, (size_t)text_size + 1, label, der, (size_t)size);
  fputs(text, stdout);
  free(text);
  free(der);
  return 0;
}

int main(void) {
  if (print(name, "NAME") != 0 || print(algorithm, "ALGORITHM IDENTIFIER") != 0)
    return EXIT_FAILURE;
  return EXIT_SUCCESS;
}
