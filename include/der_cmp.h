/* SPDX-License-Identifier: MIT */
/* der_cmp.h: comparators for decoded ASN.1 DER values.
 *
 * Eight functions test two values of one ASN.1 type for equality and put
 * them in order: OBJECT IDENTIFIER, OCTET STRING, PrintableString, IA5String,
 * BIT STRING, INTEGER, BMPString and UniversalString; six more, at the end,
 * hash them under a key, consistently with that equality. This header is
 * plain C (C89 to C2x) and valid C++, and may be included inside
 * `extern "C"`. The C++ helpers are in der_cmp.hpp.
 *
 * Conventions shared by every comparator below (and by the hashes where
 * they read a value):
 *
 * - Each takes two read-only pointers to records of one type, the left value
 *   first, and returns an int: negative when the left value orders before the
 *   right one, 0 when they are equal, positive when it orders after, as
 *   `memcmp` does. So each can serve directly as the body of a `qsort` or
 *   `bsearch` comparator.
 * - Both record pointers must be valid. When `length` is nonzero, `data`
 *   must point to at least the elements that `length` counts; nothing beyond
 *   them is read. When `length` is 0, `data` is never read and may be NULL:
 *   an empty value equals every other empty value of its type (for integers,
 *   when the sign flags match too).
 * - Count first. The element counts are compared before any element is read.
 *   When they differ, the result is the left count minus the right count and
 *   no element is read, so a shorter value orders before a longer one
 *   whatever either holds. When the counts are 2^31 or more apart, the
 *   difference does not fit an int: the result is then INT_MAX if the left
 *   count is the larger and -INT_MAX if the right one is. Swapping the
 *   arguments therefore always negates a count difference exactly.
 * - At equal counts the elements are compared as raw memory by one `memcmp`
 *   call, and its result is returned unchanged, never reduced to -1 or 1.
 *   Only its sign is portable: the magnitude is whatever the `memcmp` that
 *   the compiler uses gives, and it differs between C libraries, between
 *   addresses, and where the compiler expands a `memcmp` of known length
 *   itself (under LTO or in a unity build). Differences of counts, sign
 *   flags and final bits are exact everywhere.
 * - Wide elements (OID arcs, BMP and universal characters) are compared byte
 *   by byte as they lie in memory, so on a little-endian host their order at
 *   equal counts need not follow the element values: a table written in
 *   numeric order must be sorted with the comparator before it is searched
 *   with it. Equality never depends on the host.
 * - The caller owns the records and their arrays, and keeps both alive and
 *   unchanged during a call. Nothing is written, retained, allocated or
 *   freed. No function keeps state, but for the hashes' process key (see
 *   der_zelk_octet_string_hash): any number of threads may compare and
 *   hash the same records at once while no thread modifies them.
 */
#ifndef DER_CMP_H
#define DER_CMP_H

#include <stdint.h>

/* The version of the library this header belongs to: major, minor and
 * patch, the version of its CMake package and of its pkg-config module.
 * While the major version is 0, a new minor version may change the
 * interface; a new patch version does not. */
#define DERCMP_VERSION_MAJOR 0
#define DERCMP_VERSION_MINOR 1
#define DERCMP_VERSION_PATCH 0

/* DERCMP_API marks the public functions, here and in der_codec.h. It is
 * empty for the static library, which is built with hidden visibility, so
 * that a program or a shared object linking it exports none of them.
 * DERCMP_SHARED, which the installed CMake package and the .pc file of the
 * shared library define, marks them for export from the shared library
 * (visibility on ELF and Mach-O; on Windows dllexport while DERCMP_BUILDING,
 * dllimport otherwise). A program may define DERCMP_API itself before
 * including this header. */
#ifndef DERCMP_API
#if defined(DERCMP_SHARED) && (defined(_WIN32) || defined(__CYGWIN__))
#if defined(DERCMP_BUILDING)
#define DERCMP_API __declspec(dllexport)
#else
#define DERCMP_API __declspec(dllimport)
#endif
#elif defined(DERCMP_SHARED) && defined(__GNUC__)
#define DERCMP_API __attribute__((visibility("default")))
#else
#define DERCMP_API
#endif
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The records are their owner's storage: `data` points to the owner's
 * array, which the owner fills, keeps and frees. The comparators only read
 * through it. */

/* An OCTET STRING: `length` bytes at `data`. */
typedef struct zelk_octet_string {
  uint32_t length;
  uint8_t *data;
} zelk_octet_string;

/* A PrintableString or an IA5String: one byte per character. These are
 * other names for zelk_octet_string, so a value held in any of the three
 * may be passed where another is taken. */
typedef zelk_octet_string zelk_printable_string;
typedef zelk_octet_string zelk_ia5_string;

/* An OBJECT IDENTIFIER: `length` arcs at `data`, first arc first, each a
 * 32-bit integer in host byte order. */
typedef struct zelk_oid {
  uint32_t length;
  uint32_t *data;
} zelk_oid;

/* DER_ZELK_OID(arc, ...) (C99 and later C; not C++, which has no compound
 * literals: der_value.hpp's dercmp::oid serves there) is the zelk_oid of
 * the arcs listed, counted by the compiler, over an unnamed array that the
 * macro makes (a compound literal):
 *
 *   static const zelk_oid sha256_rsa =
 *       DER_ZELK_OID(1, 2, 840, 113549, 1, 1, 11);
 *   static const zelk_oid known[] = {DER_ZELK_OID(2, 5, 4, 3),
 *                                    DER_ZELK_OID(2, 5, 4, 6)};
 *
 * It expands to a braced initializer, so it initialises an object with
 * static storage as well as one with automatic storage; the arcs have the
 * storage duration of the object it initialises: at file scope they last
 * as long as the program, in a function until the end of the block.
 * DER_ZELK_OID_VALUE(arc, ...) is the same zelk_oid as an expression, for
 * an argument: der_zelk_oid_cmp(&v, &DER_ZELK_OID_VALUE(2, 5, 4, 3)). */
#if defined(__STDC_VERSION__) && __STDC_VERSION__ >= 199901L && \
    !defined(__cplusplus)
/* clang-format off */
#define DER_ZELK_OID(...)                                              \
  {(uint32_t)(sizeof((uint32_t[]){__VA_ARGS__}) / sizeof(uint32_t)), \
   (uint32_t[]){__VA_ARGS__}}
/* clang-format on */
#define DER_ZELK_OID_VALUE(...) ((zelk_oid)DER_ZELK_OID(__VA_ARGS__))
#endif

/* A BIT STRING: `length` counts bits, held eight to a byte in the
 * `length` / 8 + (`length` % 8 != 0) bytes at `data`, the first bit in the
 * most significant position of the first byte. When `length` is not a
 * multiple of 8, the low 8 - `length` % 8 bits of the final byte are unused:
 * they carry no meaning, are never compared, and may even be left
 * uninitialised. */
typedef struct zelk_bit_string {
  uint32_t length;
  uint8_t *data;
} zelk_bit_string;

/* An INTEGER held as sign and magnitude: `length` bytes of the absolute
 * value at `data`, most significant byte first, and `negative` 1 when the
 * value is below zero, 0 otherwise. Other values of `negative` still give a
 * consistent order, which is not specified further.
 *
 * Magnitudes are compared as stored, so decoders must agree on one form.
 * The canonical form of a DER INTEGER: `negative` is the top bit of its
 * first content byte; the magnitude is the absolute value of the two's
 * complement content with every leading zero byte removed; so zero is the
 * empty magnitude with `negative` 0 (not one 0x00 byte, which orders after
 * it). der_zelk_integer_decode (der_codec.h) converts DER content this
 * way; examples/der_integer.c shows it on the values decoders disagree on. */
typedef struct zelk_integer {
  uint32_t length;
  uint8_t *data;
  int32_t negative;
} zelk_integer;

/* A BMPString: `length` 16-bit code units at `data`, in host byte order. */
typedef struct zelk_bmp_string {
  uint32_t length;
  uint16_t *data;
} zelk_bmp_string;

/* A UniversalString: `length` 32-bit characters at `data`, in host byte
 * order. */
typedef struct zelk_universal_string {
  uint32_t length;
  uint32_t *data;
} zelk_universal_string;

/* der_zelk_octet_string_cmp compares the octet strings `a` and `b`: by byte
 * count, then by `memcmp` over the `length` bytes. Bytes compare as
 * unsigned: 0x80 orders after 0x7F. */
DERCMP_API int der_zelk_octet_string_cmp(const zelk_octet_string *a,
                                         const zelk_octet_string *b);

/* der_printable_string_cmp returns exactly what der_zelk_octet_string_cmp
 * returns for `a` and `b`. The bytes are not checked against the
 * PrintableString alphabet. */
DERCMP_API int der_printable_string_cmp(const zelk_printable_string *a,
                                        const zelk_printable_string *b);

/* der_ia5_string_cmp returns exactly what der_zelk_octet_string_cmp returns
 * for `a` and `b`. The bytes are not checked against the IA5 alphabet. */
DERCMP_API int der_ia5_string_cmp(const zelk_ia5_string *a,
                                  const zelk_ia5_string *b);

/* der_zelk_oid_cmp compares the object identifiers `a` and `b`: by arc
 * count (1.3 orders before 1.2.840), then by `memcmp` over the `length` * 4
 * bytes of the arcs. On a little-endian host 1.256 orders before 1.1, since
 * the low byte of each arc is compared first; on a big-endian host the arcs
 * order by value. */
DERCMP_API int der_zelk_oid_cmp(const zelk_oid *a, const zelk_oid *b);

/* der_zelk_bmp_string_cmp compares the BMP strings `a` and `b`: by count of
 * 16-bit units, then by `memcmp` over their `length` * 2 bytes, so the units
 * compare in host byte order. */
DERCMP_API int der_zelk_bmp_string_cmp(const zelk_bmp_string *a,
                                       const zelk_bmp_string *b);

/* der_zelk_universal_string_cmp compares the universal strings `a` and `b`:
 * by count of 32-bit characters, then by `memcmp` over their `length` * 4
 * bytes, so the characters compare in host byte order. */
DERCMP_API int der_zelk_universal_string_cmp(const zelk_universal_string *a,
                                             const zelk_universal_string *b);

/* der_zelk_bit_string_cmp compares the bit strings `a` and `b`, ignoring
 * unused bits. By bit count; at equal counts L, by `memcmp` over the L / 8
 * whole bytes, whose result it returns if nonzero; then, when L % 8 is
 * k > 0, by the top k bits of the final byte taken as a k-bit unsigned
 * number, returning the left number minus the right one (-127 to 127). The
 * final byte is read only when the whole bytes are equal, and its unused
 * bits never take part. */
DERCMP_API int der_zelk_bit_string_cmp(const zelk_bit_string *a,
                                       const zelk_bit_string *b);

/* der_zelk_integer_cmp compares the integers `a` and `b` by sign, then by
 * magnitude. When the `negative` flags differ it returns the right flag
 * minus the left one (-1 when only `a` is negative, 1 when only `b` is) and
 * reads no magnitude. Otherwise the magnitudes compare as octet strings:
 * byte count, then `memcmp`. Magnitudes are taken as stored: a leading zero
 * byte makes a longer, different value, and a zero with `negative` set
 * differs from zero. Negative values order by magnitude too, so -5 orders
 * before -300. */
DERCMP_API int der_zelk_integer_cmp(const zelk_integer *a,
                                    const zelk_integer *b);

/* The hashes. der_zelk_T_hash(v, key) is SipHash-1-3, a pseudorandom
 * function, under the 128-bit `key` of the value `v`: equal values (by
 * der_zelk_T_cmp) hash equally, and without the key nobody can choose
 * values that collide more often than chance, so a hash table of values
 * that an adversary picks keeps its speed. `key` is two words, k0 then k1
 * (k0 holds the first eight bytes of a SipHash key, read little-endian);
 * when `key` is NULL the process key is used: sixteen bytes drawn from the
 * system's random source (getrandom, arc4random_buf or BCryptGenRandom) at
 * the first such call, once per process and without a lock, then only
 * read. Hashes under it therefore differ from run to run; where the system
 * cannot give the bytes, the program aborts. The process key belongs to
 * the library: a program that links the static library into two shared
 * objects has two process keys, one in each. Wide elements are hashed as
 * their bytes in memory, as the comparators compare them, so the hash of
 * an OID or a BMP or universal string differs between hosts of opposite
 * byte order; that of any other value does not.
 *
 * der_zelk_octet_string_hash hashes the `length` bytes, as SipHash of that
 * message; it serves PrintableStrings and IA5Strings too. */
DERCMP_API uint64_t der_zelk_octet_string_hash(const zelk_octet_string *v,
                                               const uint64_t *key);

/* der_zelk_oid_hash hashes the `length` * 4 bytes of the arcs. */
DERCMP_API uint64_t der_zelk_oid_hash(const zelk_oid *v, const uint64_t *key);

/* der_zelk_bmp_string_hash hashes the `length` * 2 bytes of the units. */
DERCMP_API uint64_t der_zelk_bmp_string_hash(const zelk_bmp_string *v,
                                             const uint64_t *key);

/* der_zelk_universal_string_hash hashes the `length` * 4 bytes of the
 * characters. */
DERCMP_API uint64_t der_zelk_universal_string_hash(
    const zelk_universal_string *v, const uint64_t *key);

/* der_zelk_bit_string_hash hashes the `length` / 8 whole bytes, then, when
 * `length` % 8 is k > 0, the final byte with its unused bits cleared, then
 * the byte 0xff >> k (those bits set), else a byte 0: the final byte's
 * unused bits never take part. */
DERCMP_API uint64_t der_zelk_bit_string_hash(const zelk_bit_string *v,
                                             const uint64_t *key);

/* der_zelk_integer_hash hashes the `length` bytes of the magnitude, then
 * the sign flag: one byte when `negative` is 0 or 1, else its four bytes,
 * low first, and a byte 2. So +0 and -0 hash apart. */
DERCMP_API uint64_t der_zelk_integer_hash(const zelk_integer *v,
                                          const uint64_t *key);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* DER_CMP_H */
