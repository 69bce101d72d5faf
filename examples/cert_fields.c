/* SPDX-License-Identifier: MIT */
/* cert_fields FILE: prints four fields of the DER X.509 certificate in
 * FILE, decoded with der_codec.h: the serial number (in hex, as
 * `openssl x509 -serial` does), the signature algorithm (the OID as dotted
 * text), the issuer's PrintableString attributes (each after its type's
 * OID; attributes of other string types are left out) and the public key
 * (its bit count, then its bytes in hex).
 *
 * The walk follows the outline of a certificate:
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
 * der_zelk_tlv_read takes one element at a time, and each value is decoded
 * in two calls: the first asks for the size of the array, the second fills
 * the array malloc gave. Every refusal names the offset in FILE of the byte
 * at fault. Exit status: 0, 1 for a file that cannot be read or is refused,
 * 2 for a wrong command line. */
#include <stdio.h>
#include <stdlib.h>

#include "der_codec.h"

#define SEQUENCE 16
#define SET 17
#define CONTEXT 2

/* The file being read: its name, for messages, and its bytes, from which
 * every offset is counted. */
struct cert {
  const char *name;
  const uint8_t *bytes;
};

/* The bytes from `p` up to `end` still to be walked. */
struct span {
  const uint8_t *p, *end;
};

static size_t offset_of(const struct cert *c, const uint8_t *p) {
  return (size_t)(p - c->bytes);
}

/* Prints the codec's refusal `err` of the bytes at `at`, met while reading
 * `what`, at its offset in the file; returns -1. */
static int refused(const struct cert *c, const uint8_t *at,
                   const der_zelk_error *err, const char *what) {
  fprintf(stderr, "cert_fields: %s: byte %lu (%s): %s\n", c->name,
          (unsigned long)(offset_of(c, at) + err->offset), what,
          der_zelk_error_string(err->code));
  return -1;
}

/* Reads the next element of `s` into `t` and moves `s` past it; 0, or -1
 * after a message when it is refused or not the expected universal or
 * context-specific `tag` (constructed or not, as `constructed` says). */
static int next(const struct cert *c, struct span *s, unsigned tag_class,
                int constructed, uint32_t tag, const char *what,
                der_zelk_tlv *t) {
  static const char *const classes[] = {"universal", "application",
                                        "context-specific", "private"};
  der_zelk_error err;
  ptrdiff_t n = der_zelk_tlv_read(t, s->p, (size_t)(s->end - s->p), &err);
  if (n < 0) return refused(c, s->p, &err, what);
  if (t->tag_class != tag_class || t->constructed != constructed ||
      t->tag != tag) {
    fprintf(
        stderr, "cert_fields: %s: byte %lu (%s): unexpected %s %s tag %lu%s\n",
        c->name, (unsigned long)offset_of(c, s->p), what,
        classes[t->tag_class & 3], t->constructed ? "constructed" : "primitive",
        (unsigned long)t->tag,
        *s->p == '-' ? " (PEM? `openssl x509 -outform DER` converts it)" : "");
    return -1;
  }
  s->p += n;
  return 0;
}

/* The content of `t` as a span of its own. */
static struct span inside(const der_zelk_tlv *t) {
  struct span s;
  s.p = t->content;
  s.end = t->content + t->length;
  return s;
}

/* malloc for `n` elements of `size` bytes; NULL (which the decoders take
 * with a capacity of 0) for none, and an exit when memory runs out. */
static void *array(ptrdiff_t n, size_t size) {
  void *p;
  if (n == 0) return NULL;
  p = malloc((size_t)n * size);
  if (p == NULL) {
    fputs("cert_fields: out of memory\n", stderr);
    exit(EXIT_FAILURE);
  }
  return p;
}

/* Prints the OID in the content of `t` as dotted text after `label`;
 * 0 or -1. */
static int print_oid(const struct cert *c, const der_zelk_tlv *t,
                     const char *label, const char *what) {
  der_zelk_error err;
  zelk_oid oid;
  uint32_t *arcs;
  char *text;
  ptrdiff_t n = der_zelk_oid_decode(NULL, NULL, 0, t->content, t->length, &err);
  if (n < 0) return refused(c, t->content, &err, what);
  arcs = (uint32_t *)array(n, sizeof *arcs);
  der_zelk_oid_decode(&oid, arcs, (size_t)n, t->content, t->length, &err);
  n = der_zelk_oid_to_text(NULL, 0, &oid);
  text = (char *)array(n + 1, 1);
  der_zelk_oid_to_text(text, (size_t)n + 1, &oid);
  printf("%s%s", label, text);
  free(text);
  free(arcs);
  return 0;
}

static int print_serial(const struct cert *c, const der_zelk_tlv *t) {
  der_zelk_error err;
  zelk_integer serial;
  uint8_t *magnitude;
  uint32_t i;
  ptrdiff_t n =
      der_zelk_integer_decode(NULL, NULL, 0, t->content, t->length, &err);
  if (n < 0) return refused(c, t->content, &err, "serial number");
  magnitude = (uint8_t *)array(n, 1);
  der_zelk_integer_decode(&serial, magnitude, (size_t)n, t->content, t->length,
                          &err);
  /* Zero is the empty magnitude; OpenSSL prints it as 00. */
  printf("serial: %s%s", serial.negative ? "-" : "",
         serial.length == 0 ? "00" : "");
  for (i = 0; i < serial.length; i++) printf("%02X", serial.data[i]);
  printf("\n");
  free(magnitude);
  return 0;
}

/* The issuer: every attribute of every relative name, printed when its
 * value is a PrintableString. */
static int print_issuer(const struct cert *c, const der_zelk_tlv *name) {
  struct span names = inside(name);
  while (names.p < names.end) {
    der_zelk_tlv rdn;
    struct span attributes;
    if (next(c, &names, 0, 1, SET, "issuer", &rdn) != 0) return -1;
    attributes = inside(&rdn);
    while (attributes.p < attributes.end) {
      der_zelk_tlv attribute, type, value;
      struct span parts;
      der_zelk_error err;
      zelk_printable_string text;
      uint8_t *chars;
      ptrdiff_t n;
      if (next(c, &attributes, 0, 1, SEQUENCE, "issuer", &attribute) != 0)
        return -1;
      parts = inside(&attribute);
      if (next(c, &parts, 0, 0, DER_ZELK_TAG_OID, "issuer attribute type",
               &type) != 0)
        return -1;
      if (der_zelk_tlv_read(&value, parts.p, (size_t)(parts.end - parts.p),
                            &err) < 0)
        return refused(c, parts.p, &err, "issuer attribute");
      if (value.tag_class != 0 || value.tag != DER_ZELK_TAG_PRINTABLE_STRING)
        continue;
      n = der_zelk_printable_string_decode(NULL, NULL, 0, value.content,
                                           value.length, &err);
      if (n < 0) return refused(c, value.content, &err, "issuer attribute");
      if (print_oid(c, &type, "issuer ", "issuer attribute type") != 0)
        return -1;
      chars = (uint8_t *)array(n, 1);
      der_zelk_printable_string_decode(&text, chars, (size_t)n, value.content,
                                       value.length, &err);
      printf(": ");
      fwrite(text.data, 1, text.length, stdout);
      printf("\n");
      free(chars);
    }
  }
  return 0;
}

static int print_public_key(const struct cert *c, const der_zelk_tlv *t) {
  der_zelk_error err;
  zelk_bit_string key;
  uint8_t *bytes;
  ptrdiff_t n, i;
  n = der_zelk_bit_string_decode(NULL, NULL, 0, t->content, t->length, &err);
  if (n < 0) return refused(c, t->content, &err, "public key");
  bytes = (uint8_t *)array(n, 1);
  der_zelk_bit_string_decode(&key, bytes, (size_t)n, t->content, t->length,
                             &err);
  printf("public key: %lu bits", (unsigned long)key.length);
  for (i = 0; i < n; i++)
    printf("%s%02X", i % 32 == 0 ? "\n  " : "", key.data[i]);
  printf("\n");
  free(bytes);
  return 0;
}

/* Walks the certificate in the `len` bytes of `c`; 0 or -1. */
static int walk(const struct cert *c, size_t len) {
  struct span file, certificate, tbs, part;
  der_zelk_tlv t, tbs_tlv;
  file.p = c->bytes;
  file.end = c->bytes + len;
  if (next(c, &file, 0, 1, SEQUENCE, "certificate", &t) != 0) return -1;
  if (file.p != file.end) {
    fprintf(stderr,
            "cert_fields: %s: byte %lu: more bytes after the "
            "certificate\n",
            c->name, (unsigned long)offset_of(c, file.p));
    return -1;
  }
  certificate = inside(&t);
  if (next(c, &certificate, 0, 1, SEQUENCE, "tbsCertificate", &tbs_tlv) != 0)
    return -1;
  tbs = inside(&tbs_tlv);
  /* The version, [0], is there in every certificate but the oldest. */
  if (tbs.p < tbs.end && *tbs.p == 0xA0 &&
      next(c, &tbs, CONTEXT, 1, 0, "version", &t) != 0)
    return -1;
  if (next(c, &tbs, 0, 0, DER_ZELK_TAG_INTEGER, "serial number", &t) != 0 ||
      print_serial(c, &t) != 0)
    return -1;
  if (next(c, &tbs, 0, 1, SEQUENCE, "signature algorithm", &t) != 0) return -1;
  part = inside(&t);
  if (next(c, &part, 0, 0, DER_ZELK_TAG_OID, "signature algorithm", &t) != 0 ||
      print_oid(c, &t, "signature algorithm: ", "signature algorithm") != 0)
    return -1;
  printf("\n");
  if (next(c, &tbs, 0, 1, SEQUENCE, "issuer", &t) != 0 ||
      print_issuer(c, &t) != 0)
    return -1;
  if (next(c, &tbs, 0, 1, SEQUENCE, "validity", &t) != 0 ||
      next(c, &tbs, 0, 1, SEQUENCE, "subject", &t) != 0 ||
      next(c, &tbs, 0, 1, SEQUENCE, "subject public key info", &t) != 0)
    return -1;
  part = inside(&t);
  if (next(c, &part, 0, 1, SEQUENCE, "public key algorithm", &t) != 0 ||
      next(c, &part, 0, 0, DER_ZELK_TAG_BIT_STRING, "public key", &t) != 0)
    return -1;
  return print_public_key(c, &t);
}

/* Reads the whole of `f` into a malloc'd array; NULL on a read error. */
static uint8_t *read_all(FILE *f, size_t *len) {
  size_t cap = 4096, n = 0;
  uint8_t *bytes = (uint8_t *)malloc(cap);
  while (bytes != NULL) {
    n += fread(bytes + n, 1, cap - n, f);
    if (n < cap) break;
    {
      uint8_t *more = (uint8_t *)realloc(bytes, cap * 2);
      if (more == NULL) free(bytes);
      bytes = more;
      cap *= 2;
    }
  }
  if (bytes != NULL && ferror(f)) {
    free(bytes);
    bytes = NULL;
  }
  *len = n;
  return bytes;
}

int main(int argc, char **argv) {
  struct cert c;
  uint8_t *bytes;
  size_t len;
  FILE *f;
  int status;
  if (argc != 2) {
    fputs("usage: cert_fields CERTIFICATE.der\n", stderr);
    return 2;
  }
  c.name = argv[1];
  f = fopen(c.name, "rb");
  if (f == NULL) {
    perror(c.name);
    return EXIT_FAILURE;
  }
  bytes = read_all(f, &len);
  fclose(f);
  if (bytes == NULL) {
    fprintf(stderr, "cert_fields: %s: cannot read it\n", c.name);
    return EXIT_FAILURE;
  }
  c.bytes = bytes;
  status = walk(&c, len) == 0 ? EXIT_SUCCESS : EXIT_FAILURE;
  free(bytes);
  return status;
}
