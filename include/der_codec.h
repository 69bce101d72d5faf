/* SPDX-License-Identifier: MIT */
/* der_codec.h: strict DER content to the records of der_cmp.h and back.
 *
 * One decoder and one encoder per record type, a reader of one element's
 * identifier and length, and OBJECT IDENTIFIERs as dotted text. Every
 * decoder accepts exactly the DER (X.690) content of its type and produces
 * the one record der_cmp.h compares; every encoder writes back exactly the
 * bytes it was decoded from. This header is plain C (C89 to C2x) and valid
 * C++, and may be included inside `extern "C"`.
 *
 * Conventions shared by every function below:
 *
 * - Sizes as `snprintf` gives them. Each function returns the number of
 *   elements of its output array that the result needs: for a decoder the
 *   elements of `buf` (a bit string's bytes; for the other types the
 *   record's `length`), for an encoder, a header or a text the bytes (a
 *   text without its NUL). When `out` is not NULL and that number is at
 *   most `cap`, the result is written (a decoder sets the whole record
 *   `*out`, with `data` pointing at `buf`); when it is more, nothing at all
 *   is written. So `f(NULL, NULL, 0, ...)` asks for the size, and a second
 *   call with an array of that size fills it.
 * - Refusals. Input that breaks a rule gives -1 whatever `cap` is, and, when
 *   `err` is not NULL, sets `err->code` to the DER_ZELK_E_ constant of that
 *   rule and `err->offset` to where it is broken (below). Nothing is written
 *   to `*out` then; a decoder may have written to `buf`, never beyond `cap`
 *   elements, and an encoder writes nothing. Input is judged in reading
 *   order, and the first fault met is reported. `*err` is not written on
 *   success.
 * - Offsets. For input bytes (a decoder, der_zelk_tlv_read and
 *   der_zelk_oid_from_text) the offset of the first byte that breaks the
 *   rule, below `len`; where the input ends before a rule can be met (empty
 *   content, an unfinished subidentifier or character, a truncated element)
 *   it is `len`. For an encoder, the index in `v->data` of the offending
 *   element.
 * - Counts. A record's `length` is a uint32_t, so content of more elements
 *   than it can count is refused (DER_ZELK_E_LENGTH_RANGE), never truncated;
 *   and a size that a ptrdiff_t cannot return (possible only where it has
 *   32 bits) is refused as DER_ZELK_E_SIZE_RANGE. Either is reported at the
 *   first byte (for an encoder, element) that the result cannot take.
 * - Memory. `der` holds at least `len` readable bytes and nothing beyond
 *   them is read; it may be NULL when `len` is 0. `buf` and `out` hold at
 *   least `cap` elements and may be NULL when `cap` is 0. A decoded empty
 *   value's `data` is `buf`, which may be NULL. The records returned point
 *   into `buf` (der_zelk_tlv_read: into `der`); the caller owns all of it.
 *   Nothing is allocated, no state is kept, and any number of threads may
 *   call at once. Time is linear in the input.
 * - Wide elements (OID arcs, BMP and universal characters) are big-endian
 *   in DER and in host byte order in the records.
 */
#ifndef DER_CODEC_H
#define DER_CODEC_H

#include <stddef.h>
#include <stdint.h>

#include "der_cmp.h"

/* The universal tag numbers of the eight types. */
#define DER_ZELK_TAG_INTEGER 2
#define DER_ZELK_TAG_BIT_STRING 3
#define DER_ZELK_TAG_OCTET_STRING 4
#define DER_ZELK_TAG_OID 6
#define DER_ZELK_TAG_PRINTABLE_STRING 19
#define DER_ZELK_TAG_IA5_STRING 22
#define DER_ZELK_TAG_UNIVERSAL_STRING 28
#define DER_ZELK_TAG_BMP_STRING 30
/* The other universal tag numbers that documents use most. */
#define DER_ZELK_TAG_BOOLEAN 1
#define DER_ZELK_TAG_NULL 5
#define DER_ZELK_TAG_UTF8_STRING 12
#define DER_ZELK_TAG_SEQUENCE 16
#define DER_ZELK_TAG_SET 17
#define DER_ZELK_TAG_T61_STRING 20
#define DER_ZELK_TAG_UTC_TIME 23
#define DER_ZELK_TAG_GENERALIZED_TIME 24

/* Identifiers, as the cursor and the writer take them: one uint32_t with
 * the class in bits 30-31, the constructed bit in bit 29 and the tag number
 * in bits 0-28. A universal primitive identifier is its tag number, so
 * DER_ZELK_TAG_INTEGER is also the identifier of an INTEGER;
 * DER_ZELK_ID_CONTEXT | 0 is [0] IMPLICIT of a primitive type, and
 * DER_ZELK_ID_CONTEXT | DER_ZELK_ID_CONSTRUCTED | 0 is [0] EXPLICIT. */
#define DER_ZELK_ID_CONSTRUCTED 0x20000000u
#define DER_ZELK_ID_APPLICATION 0x40000000u
#define DER_ZELK_ID_CONTEXT 0x80000000u
#define DER_ZELK_ID_PRIVATE 0xC0000000u
#define DER_ZELK_ID_SEQUENCE (16u | DER_ZELK_ID_CONSTRUCTED)
#define DER_ZELK_ID_SET (17u | DER_ZELK_ID_CONSTRUCTED)

/* Error codes, one per rule; their values are stable, and
 * der_zelk_error_string gives each one's text. */
#define DER_ZELK_E_NONE 0 /* no error */
/* Any type. */
#define DER_ZELK_E_EMPTY 1        /* INTEGER, OID, BIT STRING: no content */
#define DER_ZELK_E_LENGTH_RANGE 2 /* more elements than a uint32_t counts */
#define DER_ZELK_E_SIZE_RANGE 3   /* a size ptrdiff_t cannot return */
/* INTEGER: a redundant first byte (0x00 before a byte below 0x80, 0xFF
 * before one from 0x80); to encode, a magnitude with a leading zero byte, a
 * negative zero, a `negative` other than 0 or 1. */
#define DER_ZELK_E_INTEGER_NOT_MINIMAL 10
#define DER_ZELK_E_INTEGER_LEADING_ZERO 11
#define DER_ZELK_E_INTEGER_NEGATIVE_ZERO 12
#define DER_ZELK_E_INTEGER_SIGN 13
/* OBJECT IDENTIFIER: a subidentifier that begins with 0x80, a last byte
 * that does not end one, an arc above 4294967295; to encode or from text,
 * fewer than two arcs, a first arc above 2, a second arc from 40 under a
 * first of 0 or 1; in text, a byte neither digit nor dot, an arc with no
 * digit, an arc with a leading zero. */
#define DER_ZELK_E_OID_NOT_MINIMAL 20
#define DER_ZELK_E_OID_UNFINISHED 21
#define DER_ZELK_E_OID_ARC_RANGE 22
#define DER_ZELK_E_OID_TOO_FEW_ARCS 23
#define DER_ZELK_E_OID_FIRST_ARC 24
#define DER_ZELK_E_OID_SECOND_ARC 25
#define DER_ZELK_E_OID_TEXT_CHARACTER 26
#define DER_ZELK_E_OID_TEXT_EMPTY_ARC 27
#define DER_ZELK_E_OID_TEXT_LEADING_ZERO 28
/* BIT STRING: an unused-bit count above 7, unused bits but no bits, an
 * unused bit set. */
#define DER_ZELK_E_BIT_UNUSED_RANGE 30
#define DER_ZELK_E_BIT_UNUSED_EMPTY 31
#define DER_ZELK_E_BIT_UNUSED_NOT_ZERO 32
/* Character strings: a byte outside PrintableString's repertoire, an IA5
 * byte above 0x7F; a BMPString of an odd byte count, a surrogate unit; a
 * UniversalString whose byte count is not a multiple of four, a character
 * above 0x10FFFF, a surrogate. */
#define DER_ZELK_E_PRINTABLE_CHARACTER 40
#define DER_ZELK_E_IA5_CHARACTER 41
#define DER_ZELK_E_BMP_ODD_LENGTH 42
#define DER_ZELK_E_BMP_SURROGATE 43
#define DER_ZELK_E_UNIVERSAL_LENGTH 44
#define DER_ZELK_E_UNIVERSAL_RANGE 45
#define DER_ZELK_E_UNIVERSAL_SURROGATE 46
/* Identifier and length: an element that runs past the input; a high tag
 * number that begins with 0x80, that is below 31, that is above 4294967295;
 * in the universal class, tag 0, a type that DER has primitive constructed,
 * a type that DER has constructed primitive; the indefinite length; the
 * long form for a length below 128, a long form that begins with 0x00. */
#define DER_ZELK_E_TLV_TRUNCATED 50
#define DER_ZELK_E_TLV_TAG_NOT_MINIMAL 51
#define DER_ZELK_E_TLV_TAG_LOW_FORM 52
#define DER_ZELK_E_TLV_TAG_RANGE 53
#define DER_ZELK_E_TLV_END_OF_CONTENTS 54
#define DER_ZELK_E_TLV_CONSTRUCTED 55
#define DER_ZELK_E_TLV_PRIMITIVE 56
#define DER_ZELK_E_TLV_INDEFINITE 57
#define DER_ZELK_E_TLV_LENGTH_LONG_FORM 58
#define DER_ZELK_E_TLV_LENGTH_LEADING_ZERO 59
/* Cursor: nothing left to read; an element of another identifier than the
 * one expected (or a typed read asked for a constructed one); bytes left
 * after the last element expected. */
#define DER_ZELK_E_CURSOR_EMPTY 60
#define DER_ZELK_E_UNEXPECTED_TAG 61
#define DER_ZELK_E_TRAILING_DATA 62
/* UTF8String: an overlong form (C0, C1, E0 80-9F, F0 80-8F), a surrogate
 * (ED A0-BF), a character above U+10FFFF (F4 90-BF, F5-FF), a continuation
 * byte that no lead byte opened, a sequence cut short (by the end or by a
 * byte that does not continue it). */
#define DER_ZELK_E_UTF8_OVERLONG 70
#define DER_ZELK_E_UTF8_SURROGATE 71
#define DER_ZELK_E_UTF8_RANGE 72
#define DER_ZELK_E_UTF8_CONTINUATION 73
#define DER_ZELK_E_UTF8_TRUNCATED 74
/* PEM: a block never closed; an END label other than the BEGIN label; a
 * malformed boundary line; a label outside RFC 7468's grammar; in the
 * base64, a character outside the alphabet, a misplaced '=', a count of
 * characters that is not a multiple of four, padding bits that are not
 * zero. */
#define DER_ZELK_E_PEM_UNCLOSED 80
#define DER_ZELK_E_PEM_LABEL_MISMATCH 81
#define DER_ZELK_E_PEM_BOUNDARY 82
#define DER_ZELK_E_PEM_LABEL 83
#define DER_ZELK_E_PEM_BASE64_CHARACTER 84
#define DER_ZELK_E_PEM_BASE64_PADDING 85
#define DER_ZELK_E_PEM_BASE64_LENGTH 86
#define DER_ZELK_E_PEM_BASE64_PADDING_BITS 87
/* 90-99: the writer's structural faults. */

#ifdef __cplusplus
extern "C" {
#endif

/* Why a call refused its input: `code` is a DER_ZELK_E_ constant, never
 * DER_ZELK_E_NONE after a failure; `offset` is where (see the conventions
 * at the top). */
typedef struct der_zelk_error {
  int code;
  size_t offset;
} der_zelk_error;

/* der_zelk_error_string returns a fixed English text for `code`: for every
 * DER_ZELK_E_ constant, DER_ZELK_E_NONE included, its own, and for any
 * other value "unknown error code". Never NULL; the text is static. */
DERCMP_API const char *der_zelk_error_string(int code);

/* Decoders. Each reads the `len` content octets at `der` (the value part of
 * one element, as der_zelk_tlv_read gives it) and, when it fits, fills
 * `buf` and `*out`. The return value is the number of `buf` elements the
 * value needs, or -1. */

/* der_zelk_octet_string_decode: any bytes; `length` is `len`. */
DERCMP_API ptrdiff_t der_zelk_octet_string_decode(zelk_octet_string *out,
                                                  uint8_t *buf, size_t cap,
                                                  const uint8_t *der,
                                                  size_t len,
                                                  der_zelk_error *err);

/* der_zelk_printable_string_decode: only A-Z a-z 0-9, space and
 * ' ( ) + , - . / : = ? (DER_ZELK_E_PRINTABLE_CHARACTER). */
DERCMP_API ptrdiff_t der_zelk_printable_string_decode(
    zelk_printable_string *out, uint8_t *buf, size_t cap, const uint8_t *der,
    size_t len, der_zelk_error *err);

/* der_zelk_ia5_string_decode: only bytes up to 0x7F
 * (DER_ZELK_E_IA5_CHARACTER). */
DERCMP_API ptrdiff_t der_zelk_ia5_string_decode(zelk_ia5_string *out,
                                                uint8_t *buf, size_t cap,
                                                const uint8_t *der, size_t len,
                                                der_zelk_error *err);

/* der_zelk_oid_decode: subidentifiers in base 128, the first one v giving
 * the arcs 0.v (v < 40), 1.(v - 40) (v < 80) or 2.(v - 80), so 2.999 and
 * 2.4294967295 decode. Refused: no content (DER_ZELK_E_EMPTY), a
 * subidentifier that begins with 0x80 (_OID_NOT_MINIMAL), a final byte that
 * does not end a subidentifier (_OID_UNFINISHED, at `len`), and an arc
 * above 4294967295 (_OID_ARC_RANGE, at the byte that takes it past). */
DERCMP_API ptrdiff_t der_zelk_oid_decode(zelk_oid *out, uint32_t *buf,
                                         size_t cap, const uint8_t *der,
                                         size_t len, der_zelk_error *err);

/* der_zelk_bmp_string_decode: big-endian 16-bit units, none of them a
 * surrogate (DER_ZELK_E_BMP_SURROGATE, at its first byte); an odd byte
 * count is refused at `len` (_BMP_ODD_LENGTH). */
DERCMP_API ptrdiff_t der_zelk_bmp_string_decode(zelk_bmp_string *out,
                                                uint16_t *buf, size_t cap,
                                                const uint8_t *der, size_t len,
                                                der_zelk_error *err);

/* der_zelk_universal_string_decode: big-endian 32-bit characters, none
 * above 0x10FFFF (DER_ZELK_E_UNIVERSAL_RANGE) or a surrogate
 * (_UNIVERSAL_SURROGATE), each at the character's first byte; a byte count
 * that is not a multiple of four is refused at `len` (_UNIVERSAL_LENGTH). */
DERCMP_API ptrdiff_t der_zelk_universal_string_decode(
    zelk_universal_string *out, uint32_t *buf, size_t cap, const uint8_t *der,
    size_t len, der_zelk_error *err);

/* der_zelk_bit_string_decode: the unused-bit count, then the bits; the
 * record's `length` counts the bits and `buf` takes the `len` - 1 bytes.
 * Refused: no content (DER_ZELK_E_EMPTY), a count above 7
 * (_BIT_UNUSED_RANGE) or other than 0 with no bits (_BIT_UNUSED_EMPTY), both
 * at 0, and a set unused bit (_BIT_UNUSED_NOT_ZERO, at the final byte). */
DERCMP_API ptrdiff_t der_zelk_bit_string_decode(zelk_bit_string *out,
                                                uint8_t *buf, size_t cap,
                                                const uint8_t *der, size_t len,
                                                der_zelk_error *err);

/* der_zelk_integer_decode: minimal two's complement to the canonical record
 * of der_cmp.h: `negative` from the top bit, the magnitude with no leading
 * zero byte, zero as the empty magnitude. 00 gives 0, 80 gives -128,
 * FF 7F gives -129, FF 00 gives -256. Refused: no content
 * (DER_ZELK_E_EMPTY) and a redundant first byte, 0x00 before a byte below
 * 0x80 or 0xFF before one from 0x80 (_INTEGER_NOT_MINIMAL, at 0). */
DERCMP_API ptrdiff_t der_zelk_integer_decode(zelk_integer *out, uint8_t *buf,
                                             size_t cap, const uint8_t *der,
                                             size_t len, der_zelk_error *err);

/* Encoders. Each writes the DER content octets of `*v`, when they fit, to
 * the `cap` bytes at `out`, and returns their number, or -1. They refuse
 * what the decoder of their type refuses, at the index of the element. */

/* der_zelk_octet_string_encode: the `length` bytes; never refused but for
 * DER_ZELK_E_SIZE_RANGE. */
DERCMP_API ptrdiff_t der_zelk_octet_string_encode(uint8_t *out, size_t cap,
                                                  const zelk_octet_string *v,
                                                  der_zelk_error *err);

/* der_zelk_printable_string_encode: the bytes, if all are printable. */
DERCMP_API ptrdiff_t der_zelk_printable_string_encode(
    uint8_t *out, size_t cap, const zelk_printable_string *v,
    der_zelk_error *err);

/* der_zelk_ia5_string_encode: the bytes, if none is above 0x7F. */
DERCMP_API ptrdiff_t der_zelk_ia5_string_encode(uint8_t *out, size_t cap,
                                                const zelk_ia5_string *v,
                                                der_zelk_error *err);

/* der_zelk_oid_encode: the arcs in base 128, the first two joined. Refused:
 * fewer than two arcs (DER_ZELK_E_OID_TOO_FEW_ARCS, at `length`), a first
 * arc above 2 (_OID_FIRST_ARC, at 0), a second arc from 40 under a first
 * arc of 0 or 1 (_OID_SECOND_ARC, at 1). */
DERCMP_API ptrdiff_t der_zelk_oid_encode(uint8_t *out, size_t cap,
                                         const zelk_oid *v,
                                         der_zelk_error *err);

/* der_zelk_bmp_string_encode: the units big-endian, if none is a
 * surrogate. */
DERCMP_API ptrdiff_t der_zelk_bmp_string_encode(uint8_t *out, size_t cap,
                                                const zelk_bmp_string *v,
                                                der_zelk_error *err);

/* der_zelk_universal_string_encode: the characters big-endian, if none is
 * above 0x10FFFF or a surrogate. */
DERCMP_API ptrdiff_t der_zelk_universal_string_encode(
    uint8_t *out, size_t cap, const zelk_universal_string *v,
    der_zelk_error *err);

/* der_zelk_bit_string_encode: the unused-bit count, then the bytes, with
 * the unused bits of the final byte written as zero whatever the record
 * holds there (they may be uninitialised). Never refused but for
 * DER_ZELK_E_SIZE_RANGE. */
DERCMP_API ptrdiff_t der_zelk_bit_string_encode(uint8_t *out, size_t cap,
                                                const zelk_bit_string *v,
                                                der_zelk_error *err);

/* der_zelk_integer_encode: the minimal two's complement of the value.
 * Refused, all at 0: a `negative` other than 0 or 1
 * (DER_ZELK_E_INTEGER_SIGN), a negative zero (_INTEGER_NEGATIVE_ZERO) and a
 * magnitude with a leading zero byte (_INTEGER_LEADING_ZERO), which is not
 * the canonical record of any DER INTEGER. */
DERCMP_API ptrdiff_t der_zelk_integer_encode(uint8_t *out, size_t cap,
                                             const zelk_integer *v,
                                             der_zelk_error *err);

/* One element's identifier and length. */
typedef struct der_zelk_tlv {
  unsigned tag_class; /* 0 universal, 1 application, 2 context-specific,
                         3 private */
  int constructed;    /* 0 or 1 */
  uint32_t tag;
  const uint8_t *content; /* into the input */
  size_t length;          /* of the content */
} der_zelk_tlv;

/* der_zelk_tlv_read reads the first element of the `len` bytes at `der`
 * and returns the bytes that it takes, header and content; what follows is
 * the next element, the caller's. `*out`, when `out` is not NULL, gets the
 * identifier, the content's place and its length. Refused: tag numbers
 * below 31 in the high-tag-number form (DER_ZELK_E_TLV_TAG_LOW_FORM, at 0),
 * a high tag number that begins with 0x80 (_TLV_TAG_NOT_MINIMAL, at that
 * byte) or exceeds 4294967295 (_TLV_TAG_RANGE, at the byte that takes it
 * past); in the universal class, tag 0 (_TLV_END_OF_CONTENTS) and every
 * type below 31 that X.690 defines in the form DER does not give it, each
 * at 0: EXTERNAL (8), EMBEDDED PDV (11), SEQUENCE (16), SET (17) and
 * CHARACTER STRING (29) primitive (_TLV_PRIMITIVE), any other constructed
 * (_TLV_CONSTRUCTED: BOOLEAN, NULL, TIME, the time types and every string
 * type among them). Tag 15, which X.690 reserves, and the universal high
 * tag numbers name no type whose form is known, and are read in either
 * form. Also refused: the indefinite length
 * (_TLV_INDEFINITE); a long-form length, judged once its bytes are all
 * read, for a value below 128 (_TLV_LENGTH_LONG_FORM, at its first byte,
 * so 82 00 05 is this) or with a leading zero byte
 * (_TLV_LENGTH_LEADING_ZERO, at that byte); and an element that runs past
 * the input (_TLV_TRUNCATED, at `len`), a long-form length of more bytes
 * than a size_t holds included. */
DERCMP_API ptrdiff_t der_zelk_tlv_read(der_zelk_tlv *out, const uint8_t *der,
                                       size_t len, der_zelk_error *err);

/* der_zelk_tlv_write_header writes the identifier and length octets of an
 * element of `length` content bytes to the `cap` bytes at `out`, in the
 * minimal form, and returns their number. It returns -1, writing nothing,
 * for a `tag_class` above 3, a `constructed` other than 0 or 1, and a
 * universal header that der_zelk_tlv_read refuses: every header it writes
 * reads back. */
DERCMP_API ptrdiff_t der_zelk_tlv_write_header(uint8_t *out, size_t cap,
                                               unsigned tag_class,
                                               int constructed, uint32_t tag,
                                               size_t length);

/* der_zelk_oid_from_text reads the `len` bytes at `text` (no NUL needed),
 * dotted decimal such as "1.2.840.113549.1.1.11", to a record, as a decoder
 * does. The rules are the encoder's: at least two arcs
 * (DER_ZELK_E_OID_TOO_FEW_ARCS, at `len`), the first 0 to 2
 * (_OID_FIRST_ARC), the second below 40 under 0 or 1 (_OID_SECOND_ARC),
 * each at the arc's first digit, however long the arc; every other arc at
 * most 4294967295 (_OID_ARC_RANGE, at the digit that takes it past); only
 * digits and dots
 * (_OID_TEXT_CHARACTER: no sign, no space), no empty arc
 * (_OID_TEXT_EMPTY_ARC, at the dot or end that closes it), no leading zero
 * (_OID_TEXT_LEADING_ZERO, at the zero: "01"; "0" itself is an arc). An empty
 * text is DER_ZELK_E_EMPTY. */
DERCMP_API ptrdiff_t der_zelk_oid_from_text(zelk_oid *out, uint32_t *buf,
                                            size_t cap, const char *text,
                                            size_t len, der_zelk_error *err);

/* der_zelk_oid_to_text writes the arcs of any record in decimal joined by
 * dots, and a NUL after them when there is room, to the `cap` bytes at
 * `out`; an empty record gives the empty text. It returns the text's length
 * without the NUL (so `cap` must exceed it for the NUL), or -1 where that
 * does not fit a ptrdiff_t. */
DERCMP_API ptrdiff_t der_zelk_oid_to_text(char *out, size_t cap,
                                          const zelk_oid *v);

/* UTF8String. The record is a zelk_octet_string of the bytes, compared by
 * der_zelk_octet_string_cmp. */

/* der_zelk_utf8_string_decode: well-formed UTF-8 (RFC 3629) only, each
 * fault at the first byte of the offending sequence, in reading order (so
 * E0 80 at the end is DER_ZELK_E_UTF8_OVERLONG at 0, and E0 A0 at the end
 * is _UTF8_TRUNCATED at `len`). */
DERCMP_API ptrdiff_t der_zelk_utf8_string_decode(zelk_octet_string *out,
                                                 uint8_t *buf, size_t cap,
                                                 const uint8_t *der, size_t len,
                                                 der_zelk_error *err);

/* der_zelk_utf8_string_encode: the bytes, if they are well-formed UTF-8,
 * with the decoder's codes at the index of the sequence's first byte. */
DERCMP_API ptrdiff_t der_zelk_utf8_string_encode(uint8_t *out, size_t cap,
                                                 const zelk_octet_string *v,
                                                 der_zelk_error *err);

/* A cursor over a DER document: the bytes still to read and their offset
 * from the start of the document, so that every refusal found through it
 * is reported at a document offset. Reading moves `data` and `offset`
 * forward and shrinks `length`. */
typedef struct der_zelk_cursor {
  const uint8_t *data; /* the next byte to read */
  size_t length;       /* the bytes left */
  size_t offset;       /* data's offset from the start of the document */
} der_zelk_cursor;

/* Cursor conventions: every reading call judges the next element with
 * der_zelk_tlv_read's rules; on success it moves `*c` past the element; on
 * refusal or absence `*c` does not move, and on refusal `*err` (when not
 * NULL) gets the code and the document offset. Every result pointer may be
 * NULL (the element is skipped), and a result cursor may be `c` itself (to
 * step into the element). A header that der_zelk_tlv_read refuses gives its
 * own code before any identifier is compared. */

/* der_zelk_cursor_init makes `*c` a cursor over the `len` bytes at `der`, a
 * whole document, at offset 0. */
DERCMP_API void der_zelk_cursor_init(der_zelk_cursor *c, const uint8_t *der,
                                     size_t len);

/* der_zelk_cursor_get reads the next element, which must have identifier
 * `id` (class, constructed bit and number all equal), and makes `*content`
 * a cursor over its content. Returns 0, or -1: DER_ZELK_E_CURSOR_EMPTY at an
 * empty cursor (at its offset), DER_ZELK_E_UNEXPECTED_TAG for another
 * identifier (at the element's first byte), or the header's own code. */
DERCMP_API int der_zelk_cursor_get(der_zelk_cursor *c, uint32_t id,
                                   der_zelk_cursor *content,
                                   der_zelk_error *err);

/* der_zelk_cursor_get_element: as der_zelk_cursor_get, but `*element`
 * covers the whole element, header included. */
DERCMP_API int der_zelk_cursor_get_element(der_zelk_cursor *c, uint32_t id,
                                           der_zelk_cursor *element,
                                           der_zelk_error *err);

/* der_zelk_cursor_get_optional returns 1 when the next element has
 * identifier `id` (read as der_zelk_cursor_get), 0 when the cursor is empty
 * or the next element has another identifier (nothing moves, `*err` is not
 * written), and -1 when the next header is refused. */
DERCMP_API int der_zelk_cursor_get_optional(der_zelk_cursor *c, uint32_t id,
                                            der_zelk_cursor *content,
                                            der_zelk_error *err);

/* der_zelk_cursor_get_any reads the next element whatever its identifier:
 * `*tlv` as der_zelk_tlv_read gives it, `*element` the whole element.
 * Returns 0, or -1 (DER_ZELK_E_CURSOR_EMPTY, or the header's code). */
DERCMP_API int der_zelk_cursor_get_any(der_zelk_cursor *c, der_zelk_tlv *tlv,
                                       der_zelk_cursor *element,
                                       der_zelk_error *err);

/* der_zelk_cursor_finish returns 0 when nothing is left in `*c`, else -1
 * with DER_ZELK_E_TRAILING_DATA at the first byte left. */
DERCMP_API int der_zelk_cursor_finish(const der_zelk_cursor *c,
                                      der_zelk_error *err);

/* Typed reads: der_zelk_cursor_get_<type>(c, id, out, buf, cap, err) reads
 * the next element, of identifier `id` (0: the type's universal tag; any
 * other: an IMPLICIT tag of a primitive element, such as
 * DER_ZELK_ID_CONTEXT | 1; one with the constructed bit is refused as
 * DER_ZELK_E_UNEXPECTED_TAG, nothing read, even at an empty cursor), and
 * decodes its content with the type's decoder, its rules, codes and sizes,
 * at document offsets. The cursor moves only when the record was filled:
 * with `out` NULL or `cap` too small nothing is written and the cursor
 * stays, so the caller sizes its array and calls again. */
DERCMP_API ptrdiff_t der_zelk_cursor_get_octet_string(der_zelk_cursor *c,
                                                      uint32_t id,
                                                      zelk_octet_string *out,
                                                      uint8_t *buf, size_t cap,
                                                      der_zelk_error *err);
DERCMP_API ptrdiff_t der_zelk_cursor_get_printable_string(
    der_zelk_cursor *c, uint32_t id, zelk_printable_string *out, uint8_t *buf,
    size_t cap, der_zelk_error *err);
DERCMP_API ptrdiff_t der_zelk_cursor_get_ia5_string(der_zelk_cursor *c,
                                                    uint32_t id,
                                                    zelk_ia5_string *out,
                                                    uint8_t *buf, size_t cap,
                                                    der_zelk_error *err);
DERCMP_API ptrdiff_t der_zelk_cursor_get_oid(der_zelk_cursor *c, uint32_t id,
                                             zelk_oid *out, uint32_t *buf,
                                             size_t cap, der_zelk_error *err);
DERCMP_API ptrdiff_t der_zelk_cursor_get_bmp_string(der_zelk_cursor *c,
                                                    uint32_t id,
                                                    zelk_bmp_string *out,
                                                    uint16_t *buf, size_t cap,
                                                    der_zelk_error *err);
DERCMP_API ptrdiff_t der_zelk_cursor_get_universal_string(
    der_zelk_cursor *c, uint32_t id, zelk_universal_string *out, uint32_t *buf,
    size_t cap, der_zelk_error *err);
DERCMP_API ptrdiff_t der_zelk_cursor_get_bit_string(der_zelk_cursor *c,
                                                    uint32_t id,
                                                    zelk_bit_string *out,
                                                    uint8_t *buf, size_t cap,
                                                    der_zelk_error *err);
DERCMP_API ptrdiff_t der_zelk_cursor_get_integer(der_zelk_cursor *c,
                                                 uint32_t id, zelk_integer *out,
                                                 uint8_t *buf, size_t cap,
                                                 der_zelk_error *err);
DERCMP_API ptrdiff_t der_zelk_cursor_get_utf8_string(der_zelk_cursor *c,
                                                     uint32_t id,
                                                     zelk_octet_string *out,
                                                     uint8_t *buf, size_t cap,
                                                     der_zelk_error *err);

/* PEM (RFC 7468). A block found in a text: its label and its base64 text,
 * both pointing into the input. */
typedef struct der_zelk_pem {
  const char *label; /* e.g. "CERTIFICATE", not NUL-terminated */
  size_t label_length;
  const char *text; /* the base64 lines between the two boundary lines */
  size_t text_length;
  size_t offset; /* text's offset in the input */
} der_zelk_pem;

/* der_zelk_pem_read finds the first block in the `len` bytes at `text`:
 * explanatory text before it is skipped; "-----BEGIN label-----" opens it
 * and "-----END label-----" with the same label closes it. It returns the
 * bytes up to and including the END line's line break (or the input's
 * end), so that a bundle is read block after block; 0 when no BEGIN line
 * follows; -1 for a block never closed (DER_ZELK_E_PEM_UNCLOSED, at `len`),
 * an END label other than the BEGIN label (_PEM_LABEL_MISMATCH), a
 * malformed boundary line (_PEM_BOUNDARY) or label (_PEM_LABEL), each at
 * that line's first byte. Spaces and tabs may follow a boundary line's
 * closing dashes; lines end in LF, CRLF or CR. */
DERCMP_API ptrdiff_t der_zelk_pem_read(der_zelk_pem *out, const char *text,
                                       size_t len, der_zelk_error *err);

/* der_zelk_pem_decode turns the block's base64 (RFC 4648's alphabet, '='
 * padding only at the end, whitespace between characters ignored, padding
 * bits zero) into bytes, as a decoder does; offsets count in the input that
 * der_zelk_pem_read read. */
DERCMP_API ptrdiff_t der_zelk_pem_decode(uint8_t *out, size_t cap,
                                         const der_zelk_pem *block,
                                         der_zelk_error *err);

/* der_zelk_pem_encode writes the `len` bytes at `der` as one PEM block with
 * the NUL-terminated `label`, in the strict form (64 characters a line, LF
 * line ends, the END line's LF included), and returns the text's length
 * without the NUL. As snprintf, it writes only when the text and its NUL
 * fit in `cap`, and then always the NUL. It returns -1 for a label that
 * RFC 7468's grammar does not allow; no data gives the two boundary lines
 * alone. */
DERCMP_API ptrdiff_t der_zelk_pem_encode(char *out, size_t cap,
                                         const char *label, const uint8_t *der,
                                         size_t len);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* DER_CODEC_H */
