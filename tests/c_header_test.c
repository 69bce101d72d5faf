/* SPDX-License-Identifier: MIT */
/* The C headers as a C89 to C2x program sees them, compiled (not linked) by
 * gcc and clang at each -std with -pedantic-errors -Werror: both headers
 * parse at every level; every public function has exactly the signature
 * users are promised (a function pointer of that type is initialised with
 * it, and a mismatch is a constraint violation, so an error); and the
 * version macros are the build's project version, passed as
 * DERCMP_EXPECT_VERSION_MAJOR, _MINOR and _PATCH. */
#include <der_codec.h>
/* Included a second time, and after der_codec.h: the guards hold. */
#include <der_cmp.h>
#include <stddef.h>

#if !defined(DERCMP_EXPECT_VERSION_MAJOR) || \
    !defined(DERCMP_EXPECT_VERSION_MINOR) || \
    !defined(DERCMP_EXPECT_VERSION_PATCH)
#error "build with -DDERCMP_EXPECT_VERSION_MAJOR=... _MINOR=... _PATCH=..."
#endif
#if DERCMP_VERSION_MAJOR != DERCMP_EXPECT_VERSION_MAJOR || \
    DERCMP_VERSION_MINOR != DERCMP_EXPECT_VERSION_MINOR || \
    DERCMP_VERSION_PATCH != DERCMP_EXPECT_VERSION_PATCH
#error \
    "DERCMP_VERSION_* in der_cmp.h differ from project(VERSION) in CMakeLists.txt"
#endif

/* The comparators. */
int (*const octet_string_cmp)(const zelk_octet_string *,
                              const zelk_octet_string *) =
    der_zelk_octet_string_cmp;
/* The object is const and has no static, which in C gives it external linkage, so a compiler has
   no unused static to warn about under -Werror. Since tests/c_api_test.c assigns octet, printable
   and IA5 records to one another, the string records are one type, and this line would also accept
   a comparator declared with another of those aliases. */
int (*const printable_string_cmp)(const zelk_printable_string *,
                                  const zelk_printable_string *) =
    der_printable_string_cmp;
int (*const ia5_string_cmp)(const zelk_ia5_string *,
                            const zelk_ia5_string *) = der_ia5_string_cmp;
/* The const on both parameters matters to callers: by_oid in tests/c_api_test.c hands over
   pointers to const records without a cast, which a comparator taking plain zelk_oid * would
   reject. */
int (*const oid_cmp)(const zelk_oid *, const zelk_oid *) = der_zelk_oid_cmp;
int (*const bmp_string_cmp)(const zelk_bmp_string *,
                            const zelk_bmp_string *) = der_zelk_bmp_string_cmp;
int (*const universal_string_cmp)(const zelk_universal_string *,
                                  const zelk_universal_string *) =
    der_zelk_universal_string_cmp;
/* The type fixes only an int result, not its range: tests/c_api_test.c expects 2 from this
   comparator for 1011 against 1001, so callers cannot assume -1, 0 or 1. */
int (*const bit_string_cmp)(const zelk_bit_string *,
                            const zelk_bit_string *) = der_zelk_bit_string_cmp;
int (*const integer_cmp)(const zelk_integer *,
                         const zelk_integer *) = der_zelk_integer_cmp;

/* The decoders. */
ptrdiff_t (*const octet_string_decode)(
    zelk_octet_string *, uint8_t *, size_t, const uint8_t *, size_t,
    der_zelk_error *) = der_zelk_octet_string_decode;
/* The storage is uint8_t * and the input const uint8_t *, so a header that exchanged the two
   pointers would fail here. The two size_t parameters look alike to the compiler, and exchanging
   only those would pass. */
ptrdiff_t (*const printable_string_decode)(
    zelk_printable_string *, uint8_t *, size_t, const uint8_t *, size_t,
    der_zelk_error *) = der_zelk_printable_string_decode;
ptrdiff_t (*const ia5_string_decode)(
    zelk_ia5_string *, uint8_t *, size_t, const uint8_t *, size_t,
    der_zelk_error *) = der_zelk_ia5_string_decode;
ptrdiff_t (*const oid_decode)(zelk_oid *, uint32_t *, size_t, const uint8_t *,
                              size_t, der_zelk_error *) = der_zelk_oid_decode;
ptrdiff_t (*const bmp_string_decode)(
    zelk_bmp_string *, uint16_t *, size_t, const uint8_t *, size_t,
    der_zelk_error *) = der_zelk_bmp_string_decode;
ptrdiff_t (*const universal_string_decode)(
    zelk_universal_string *, uint32_t *, size_t, const uint8_t *, size_t,
    der_zelk_error *) = der_zelk_universal_string_decode;
/* Storage is in bytes although the record's length counts bits: a 12-bit value occupies 2 bytes,
   as in tests/c_api_test.c. */
ptrdiff_t (*const bit_string_decode)(
    zelk_bit_string *, uint8_t *, size_t, const uint8_t *, size_t,
    der_zelk_error *) = der_zelk_bit_string_decode;
ptrdiff_t (*const integer_decode)(zelk_integer *, uint8_t *, size_t,
                                  const uint8_t *, size_t,
                                  der_zelk_error *) = der_zelk_integer_decode;

/* The encoders. */
ptrdiff_t (*const octet_string_encode)(
    uint8_t *, size_t, const zelk_octet_string *,
    der_zelk_error *) = der_zelk_octet_string_encode;
/* The encoders share the shape of the Encoder template in lib/der_writer.cpp, so put_encoded can
   call each through one pointer type. A parameter changed here has to change there too. */
ptrdiff_t (*const printable_string_encode)(
    uint8_t *, size_t, const zelk_printable_string *,
    der_zelk_error *) = der_zelk_printable_string_encode;
ptrdiff_t (*const ia5_string_encode)(uint8_t *, size_t, const zelk_ia5_string *,
                                     der_zelk_error *) =
    der_zelk_ia5_string_encode;
/* The result must stay signed: put_encoded takes a negative one as a refusal and only then reads
   the error record, and an unsigned type would turn that into a huge length. */
ptrdiff_t (*const oid_encode)(uint8_t *, size_t, const zelk_oid *,
                              der_zelk_error *) = der_zelk_oid_encode;
ptrdiff_t (*const bmp_string_encode)(uint8_t *, size_t, const zelk_bmp_string *,
                                     der_zelk_error *) =
    der_zelk_bmp_string_encode;
ptrdiff_t (*const universal_string_encode)(
    uint8_t *, size_t, const zelk_universal_string *,
    der_zelk_error *) = der_zelk_universal_string_encode;
ptrdiff_t (*const bit_string_encode)(uint8_t *, size_t, const zelk_bit_string *,
                                     der_zelk_error *) =
    der_zelk_bit_string_encode;
ptrdiff_t (*const integer_encode)(uint8_t *, size_t, const zelk_integer *,
                                  der_zelk_error *) = der_zelk_integer_encode;

/* Elements, OID text and error texts. */
ptrdiff_t (*const tlv_read)(der_zelk_tlv *, const uint8_t *, size_t,
                            der_zelk_error *) = der_zelk_tlv_read;
/* Class, constructed flag and tag are separate arguments, which header() in lib/der_writer.cpp
   splits out of a packed identifier: 0x20000010 gives class 0, constructed 1, tag 16. Where
   uint32_t is unsigned int, exchanging class and tag would still compile here. */
ptrdiff_t (*const tlv_write_header)(uint8_t *, size_t, unsigned, int, uint32_t,
                                    size_t) = der_zelk_tlv_write_header;
ptrdiff_t (*const oid_from_text)(zelk_oid *, uint32_t *, size_t, const char *,
                                 size_t,
                                 der_zelk_error *) = der_zelk_oid_from_text;
/* There is no error record here, unlike in oid_from_text, so the ptrdiff_t is the only value
   returned to the caller besides the text. */
ptrdiff_t (*const oid_to_text)(char *, size_t,
                               const zelk_oid *) = der_zelk_oid_to_text;
/* The first const covers the characters, the second the pointer object itself; callers may read
   the text but not write to it without a cast. */
const char *(*const error_string)(int) = der_zelk_error_string;

/* UTF8String, and the cursor with its typed reads. */
ptrdiff_t (*const utf8_string_decode)(
    zelk_octet_string *, uint8_t *, size_t, const uint8_t *, size_t,
    der_zelk_error *) = der_zelk_utf8_string_decode;
/* UTF8String has no record type of its own and uses zelk_octet_string, so the compiler cannot tell
   a UTF-8 value from plain octets; the choice of function decides. */
ptrdiff_t (*const utf8_string_encode)(
    uint8_t *, size_t, const zelk_octet_string *,
    der_zelk_error *) = der_zelk_utf8_string_encode;
void (*const cursor_init)(der_zelk_cursor *, const uint8_t *,
                          size_t) = der_zelk_cursor_init;
/* Both cursors have the same type, so this check cannot notice the first and third parameters
   being exchanged. */
int (*const cursor_get)(der_zelk_cursor *, uint32_t, der_zelk_cursor *,
                        der_zelk_error *) = der_zelk_cursor_get;
int (*const cursor_get_element)(der_zelk_cursor *, uint32_t, der_zelk_cursor *,
                                der_zelk_error *) = der_zelk_cursor_get_element;
int (*const cursor_get_optional)(der_zelk_cursor *, uint32_t, der_zelk_cursor *,
                                 der_zelk_error *) =
    der_zelk_cursor_get_optional;
/* A der_zelk_tlv * stands where the other reads take the uint32_t identifier. */
int (*const cursor_get_any)(der_zelk_cursor *, der_zelk_tlv *,
                            der_zelk_cursor *,
                            der_zelk_error *) = der_zelk_cursor_get_any;
/* The cursor is const here, so a caller holding only a pointer to a const cursor can still make
   this call. */
int (*const cursor_finish)(const der_zelk_cursor *,
                           der_zelk_error *) = der_zelk_cursor_finish;
/* The typed reads follow one pattern: cursor and identifier first, then the matching decoder's
   parameters without its input pointer and size. The storage element type therefore has to agree
   with that decoder's, such as uint32_t for OIDs and uint16_t for BMP strings. */
ptrdiff_t (*const cursor_get_octet_string)(
    der_zelk_cursor *, uint32_t, zelk_octet_string *, uint8_t *, size_t,
    der_zelk_error *) = der_zelk_cursor_get_octet_string;
ptrdiff_t (*const cursor_get_printable_string)(
    der_zelk_cursor *, uint32_t, zelk_printable_string *, uint8_t *, size_t,
    der_zelk_error *) = der_zelk_cursor_get_printable_string;
ptrdiff_t (*const cursor_get_ia5_string)(
    der_zelk_cursor *, uint32_t, zelk_ia5_string *, uint8_t *, size_t,
    der_zelk_error *) = der_zelk_cursor_get_ia5_string;
ptrdiff_t (*const cursor_get_oid)(der_zelk_cursor *, uint32_t, zelk_oid *,
                                  uint32_t *, size_t,
                                  der_zelk_error *) = der_zelk_cursor_get_oid;
ptrdiff_t (*const cursor_get_bmp_string)(
    der_zelk_cursor *, uint32_t, zelk_bmp_string *, uint16_t *, size_t,
    der_zelk_error *) = der_zelk_cursor_get_bmp_string;
ptrdiff_t (*const cursor_get_universal_string)(
    der_zelk_cursor *, uint32_t, zelk_universal_string *, uint32_t *, size_t,
    der_zelk_error *) = der_zelk_cursor_get_universal_string;
ptrdiff_t (*const cursor_get_bit_string)(
    der_zelk_cursor *, uint32_t, zelk_bit_string *, uint8_t *, size_t,
    der_zelk_error *) = der_zelk_cursor_get_bit_string;
ptrdiff_t (*const cursor_get_integer)(
    der_zelk_cursor *, uint32_t, zelk_integer *, uint8_t *, size_t,
    der_zelk_error *) = der_zelk_cursor_get_integer;
ptrdiff_t (*const cursor_get_utf8_string)(
    der_zelk_cursor *, uint32_t, zelk_octet_string *, uint8_t *, size_t,
    der_zelk_error *) = der_zelk_cursor_get_utf8_string;

/* The tag numbers, each a constant expression of its universal tag. */
typedef char tags_are_right
    [(DER_ZELK_TAG_INTEGER == 2 && DER_ZELK_TAG_BIT_STRING == 3 &&
      DER_ZELK_TAG_OCTET_STRING == 4 && DER_ZELK_TAG_OID == 6 &&
      DER_ZELK_TAG_PRINTABLE_STRING == 19 && DER_ZELK_TAG_IA5_STRING == 22 &&
      DER_ZELK_TAG_UNIVERSAL_STRING == 28 && DER_ZELK_TAG_BMP_STRING == 30)
         ? 1
         : -1];
/* A false condition gives an array size of -1, which is an error at every language level,
   including those without _Static_assert. The typedef creates no object. The writer depends on
   such values: for id 0, put_encoded uses the tag itself as the identifier, so 12 yields a
   universal, primitive UTF8String. */
typedef char more_tags_are_right
    [(DER_ZELK_TAG_BOOLEAN == 1 && DER_ZELK_TAG_NULL == 5 &&
      DER_ZELK_TAG_UTF8_STRING == 12 && DER_ZELK_TAG_SEQUENCE == 16 &&
      DER_ZELK_TAG_SET == 17 && DER_ZELK_TAG_T61_STRING == 20 &&
      DER_ZELK_TAG_UTC_TIME == 23 && DER_ZELK_TAG_GENERALIZED_TIME == 24)
         ? 1
         : -1];

/* Identifiers pack as BoringSSL's do: class in bits 30-31, the constructed
 * bit 29; a SEQUENCE is 0x30 in the top byte's form. */
typedef char identifiers_are_right[(DER_ZELK_ID_CONSTRUCTED == 0x20000000u &&
                                    DER_ZELK_ID_APPLICATION == 0x40000000u &&
                                    DER_ZELK_ID_CONTEXT == 0x80000000u &&
                                    DER_ZELK_ID_PRIVATE == 0xC0000000u &&
                                    DER_ZELK_ID_SEQUENCE == 0x20000010u &&
                                    DER_ZELK_ID_SET == 0x20000011u)
                                       ? 1
                                       : -1];

/* The error and element records have the members users set and read. */
size_t error_offset(const der_zelk_error *e) {
  /* The offset is read only when the code reports an error; with DER_ZELK_E_NONE the result is 0
     whatever the offset holds. */
  return e->code == DER_ZELK_E_NONE ? 0 : e->offset;
}
/* Names five members in one expression, so removing or renaming one stops the compilation. The
   result is a content length, not a position. */
size_t tlv_end(const der_zelk_tlv *t) {
  /* Only a universal, primitive INTEGER (tag 2) with non-null content yields its length: 3 content
     bytes give 3, while a SEQUENCE, being constructed, gives 0. */
  return t->tag_class == 0 && t->constructed == 0 && t->tag == 2 && t->content
             ? t->length
             : 0;
}
