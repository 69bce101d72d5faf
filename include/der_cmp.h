/* der_cmp.h: comparators for decoded ASN.1 DER values.
 *
 * Eight functions test two values of one ASN.1 type for equality and put
 * them in order: OBJECT IDENTIFIER, OCTET STRING, PrintableString, IA5String,
 * BIT STRING, INTEGER, BMPString and UniversalString. This header is valid
 * C99 and C++; the functions have C linkage.
 *
 * Conventions shared by every function below:
 *
 * - Each takes two read-only pointers to records of one type, the left value
 *   first, and returns an int: negative when the left value orders before the
 *   right one, 0 when they are equal, positive when it orders after, as
 *   `memcmp` does. So each can serve directly as the body of a `qsort` or
 *   `bsearch` comparator. Besides its sign the value is exact and documented
 *   per function; it is never reduced to -1, 0 or 1.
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
 *   call, whose value is returned unchanged. Wide elements (OID arcs, BMP and
 *   universal characters) are compared byte by byte as they lie in memory,
 *   so on a little-endian host their order at equal counts need not follow
 *   the element values. Equality never depends on the host.
 * - The caller owns the records and their arrays, and keeps both alive and
 *   unchanged during a call. Nothing is written, retained, allocated or
 *   freed. No function keeps state: any number of threads may compare the
 *   same records at once while no thread modifies them.
 */
#ifndef DER_CMP_H
#define DER_CMP_H

#include <stdint.h>

/* DERCMP_API marks the public functions. On ELF and Mach-O the library is
 * built with hidden visibility, and only these names are exported. On
 * Windows, define DERCMP_SHARED when building or using the DLL, and
 * DERCMP_BUILDING while building it. */
#if defined(_WIN32) && defined(DERCMP_SHARED)
#if defined(DERCMP_BUILDING)
#define DERCMP_API __declspec(dllexport)
#else
#define DERCMP_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define DERCMP_API __attribute__((visibility("default")))
#else
#define DERCMP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* An OCTET STRING: `length` bytes at `data`. */
typedef struct zelk_octet_string {
  uint32_t length;
  const uint8_t *data;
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
  const uint32_t *data;
} zelk_oid;

/* A BIT STRING: `length` counts bits, held eight to a byte in the
 * (`length` + 7) / 8 bytes at `data`, the first bit in the most significant
 * position of the first byte. When `length` is not a multiple of 8, the low
 * 8 - `length` % 8 bits of the final byte are unused and carry no meaning. */
typedef struct zelk_bit_string {
  uint32_t length;
  const uint8_t *data;
} zelk_bit_string;

/* An INTEGER held as sign and magnitude: `length` bytes of the absolute
 * value at `data`, most significant byte first, and `negative` 1 when the
 * value is below zero, 0 otherwise. */
typedef struct zelk_integer {
  uint32_t length;
  const uint8_t *data;
  int32_t negative;
} zelk_integer;

/* A BMPString: `length` 16-bit code units at `data`, in host byte order. */
typedef struct zelk_bmp_string {
  uint32_t length;
  const uint16_t *data;
} zelk_bmp_string;

/* A UniversalString: `length` 32-bit characters at `data`, in host byte
 * order. */
typedef struct zelk_universal_string {
  uint32_t length;
  const uint32_t *data;
} zelk_universal_string;

/* der_zelk_octet_string_cmp compares the octet strings `a` and `b`: by byte
 * count first, then, at equal counts, by `memcmp` over the `length` bytes,
 * whose value it returns unchanged. Bytes compare as unsigned: 0x80 orders
 * after 0x7F. */
DERCMP_API int der_zelk_octet_string_cmp(const zelk_octet_string *a,
                                         const zelk_octet_string *b);

/* der_printable_string_cmp compares two PrintableStrings exactly as
 * der_zelk_octet_string_cmp does and returns what it returns. The bytes are
 * not checked against the PrintableString alphabet. */
DERCMP_API int der_printable_string_cmp(const zelk_printable_string *a,
                                        const zelk_printable_string *b);

/* der_ia5_string_cmp compares two IA5Strings exactly as
 * der_zelk_octet_string_cmp does and returns what it returns. The bytes are
 * not checked against the IA5 alphabet. */
DERCMP_API int der_ia5_string_cmp(const zelk_ia5_string *a,
                                  const zelk_ia5_string *b);

/* der_zelk_oid_cmp compares the object identifiers `a` and `b`: by arc
 * count first (1.3 orders before 1.2.840), then by `memcmp` over the
 * `length` * 4 bytes of the arcs, whose value it returns unchanged. On a
 * little-endian host 1.256 orders before 1.1, since the low byte of each
 * arc is compared first; on a big-endian host the arcs order by value. */
DERCMP_API int der_zelk_oid_cmp(const zelk_oid *a, const zelk_oid *b);

/* der_zelk_bmp_string_cmp compares the BMP strings `a` and `b`: by count of
 * 16-bit units first, then by `memcmp` over their `length` * 2 bytes, whose
 * value it returns unchanged. The units compare in host byte order (see
 * der_zelk_oid_cmp). */
DERCMP_API int der_zelk_bmp_string_cmp(const zelk_bmp_string *a,
                                       const zelk_bmp_string *b);

/* der_zelk_universal_string_cmp compares the universal strings `a` and `b`:
 * by count of 32-bit characters first, then by `memcmp` over their
 * `length` * 4 bytes, whose value it returns unchanged. The characters
 * compare in host byte order (see der_zelk_oid_cmp). */
DERCMP_API int der_zelk_universal_string_cmp(const zelk_universal_string *a,
                                             const zelk_universal_string *b);

/* der_zelk_bit_string_cmp compares the bit strings `a` and `b`, ignoring
 * unused bits. By bit count first; at equal counts L, by `memcmp` over the
 * L / 8 whole bytes, whose value it returns if nonzero; then, when L % 8 is
 * k > 0, by the top k bits of the final byte taken as a k-bit unsigned
 * number, returning the left number minus the right one (-127 to 127). It
 * reads at most (L + 7) / 8 bytes of each array, and the final byte only
 * when the whole bytes are equal. */
DERCMP_API int der_zelk_bit_string_cmp(const zelk_bit_string *a,
                                       const zelk_bit_string *b);

/* der_zelk_integer_cmp compares the integers `a` and `b` by sign, then by
 * magnitude. When the `negative` flags differ it returns the right flag
 * minus the left one (-1 when only `a` is negative, 1 when only `b` is) and
 * reads no magnitude. Otherwise the magnitudes compare as octet strings:
 * byte count first, then `memcmp`, whose value it returns unchanged.
 * Magnitudes are taken as stored: a leading zero byte makes a longer,
 * different value, and a zero with `negative` set differs from zero.
 * Negative values order by magnitude too, so -5 orders before -300. */
DERCMP_API int der_zelk_integer_cmp(const zelk_integer *a,
                                    const zelk_integer *b);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* C++ helpers (C++11 and later), in namespace dercmp. Each one calls the
 * comparator of its record type and adds no rule of its own; none
 * allocates, throws or reads beyond a value. zelk_printable_string and
 * zelk_ia5_string are zelk_octet_string, so they share its overloads.
 *
 * - dercmp::cmp(a, b): the comparator's int result, picked by overload.
 * - dercmp::compare(a, b) (C++20): the comparator's sign as a
 *   std::strong_ordering.
 * - dercmp::less, dercmp::equal_to: function objects for std::sort,
 *   std::set, std::map and the unordered containers.
 * - std::hash<T> (and dercmp::hash): a hash consistent with the
 *   comparator's equality. It reads only the value's own bytes; a bit
 *   string's unused bits do not change it, an integer's sign flag does.
 *
 *   std::set<zelk_oid, dercmp::less> oids;
 *   std::unordered_set<zelk_bit_string, std::hash<zelk_bit_string>,
 *                      dercmp::equal_to> bits;
 *
 * No operators are defined on the records: they live in the global
 * namespace, where an operator== or operator< would apply in every
 * translation unit that includes this header, clash with one a program
 * already has, and pass the count-first, as-stored rule off as the natural
 * order. Naming dercmp::less or dercmp::equal_to shows the rule where it is
 * used. */
#if defined(__cplusplus) && \
    (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))

#if defined(__has_include)
#if __has_include(<compare>) && \
    (__cplusplus > 201703L || (defined(_MSVC_LANG) && _MSVC_LANG > 201703L))
#include <compare>
#endif
#endif

#include <cstddef>
#include <functional>

namespace dercmp {

inline int cmp(const zelk_octet_string &a,
               const zelk_octet_string &b) noexcept {
  return der_zelk_octet_string_cmp(&a, &b);
}
inline int cmp(const zelk_oid &a, const zelk_oid &b) noexcept {
  return der_zelk_oid_cmp(&a, &b);
}
inline int cmp(const zelk_bmp_string &a, const zelk_bmp_string &b) noexcept {
  return der_zelk_bmp_string_cmp(&a, &b);
}
inline int cmp(const zelk_universal_string &a,
               const zelk_universal_string &b) noexcept {
  return der_zelk_universal_string_cmp(&a, &b);
}
inline int cmp(const zelk_bit_string &a, const zelk_bit_string &b) noexcept {
  return der_zelk_bit_string_cmp(&a, &b);
}
inline int cmp(const zelk_integer &a, const zelk_integer &b) noexcept {
  return der_zelk_integer_cmp(&a, &b);
}

#if defined(__cpp_impl_three_way_comparison) &&   \
    __cpp_impl_three_way_comparison >= 201907L && \
    defined(__cpp_lib_three_way_comparison) &&    \
    __cpp_lib_three_way_comparison >= 201907L
#define DERCMP_HAS_THREE_WAY 1
/* compare(a, b) is less, equal or greater as the comparator's result is
 * negative, zero or positive. */
inline std::strong_ordering compare(const zelk_octet_string &a,
                                    const zelk_octet_string &b) noexcept {
  return cmp(a, b) <=> 0;
}
inline std::strong_ordering compare(const zelk_oid &a,
                                    const zelk_oid &b) noexcept {
  return cmp(a, b) <=> 0;
}
inline std::strong_ordering compare(const zelk_bmp_string &a,
                                    const zelk_bmp_string &b) noexcept {
  return cmp(a, b) <=> 0;
}
inline std::strong_ordering compare(const zelk_universal_string &a,
                                    const zelk_universal_string &b) noexcept {
  return cmp(a, b) <=> 0;
}
inline std::strong_ordering compare(const zelk_bit_string &a,
                                    const zelk_bit_string &b) noexcept {
  return cmp(a, b) <=> 0;
}
inline std::strong_ordering compare(const zelk_integer &a,
                                    const zelk_integer &b) noexcept {
  return cmp(a, b) <=> 0;
}
#endif

/* less()(a, b) is true when `a` orders before `b`: a strict weak order for
 * std::sort, std::set and std::map. */
struct less {
  template <class T>
  bool operator()(const T &a, const T &b) const noexcept {
    return dercmp::cmp(a, b) < 0;
  }
};

/* equal_to()(a, b) is true when the comparator finds `a` and `b` equal. */
struct equal_to {
  template <class T>
  bool operator()(const T &a, const T &b) const noexcept {
    return dercmp::cmp(a, b) == 0;
  }
};

namespace detail {

/* FNV-1a over bytes, then a final mix so that the low bits, which hash
 * tables use for bucket selection, depend on every input byte. */
class hasher {
 public:
  void bytes(const void *p, std::size_t n) noexcept {
    const unsigned char *c = static_cast<const unsigned char *>(p);
    for (std::size_t i = 0; i < n; i++) byte(c[i]);
  }
  void word(uint32_t v) noexcept {
    for (int i = 0; i < 4; i++) byte(static_cast<unsigned char>(v >> (8 * i)));
  }
  void byte(unsigned char c) noexcept { h_ = (h_ ^ c) * 0x100000001b3ULL; }
  std::size_t done() const noexcept {
    unsigned long long h = h_;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return static_cast<std::size_t>(h);
  }

 private:
  unsigned long long h_ = 0xcbf29ce484222325ULL;
};

/* The count and then the `length` elements of `elem_size` bytes: equal
 * records hash alike. When the count is 0, `data` is not read. */
inline std::size_t counted_hash(uint32_t length, const void *data,
                                std::size_t elem_size) noexcept {
  hasher h;
  h.word(length);
  if (length != 0) h.bytes(data, static_cast<std::size_t>(length) * elem_size);
  return h.done();
}

}  // namespace detail

/* hash()(v) for every record type; std::hash<T> calls it. */
struct hash {
  std::size_t operator()(const zelk_octet_string &v) const noexcept {
    return detail::counted_hash(v.length, v.data, 1);
  }
  std::size_t operator()(const zelk_oid &v) const noexcept {
    return detail::counted_hash(v.length, v.data, 4);
  }
  std::size_t operator()(const zelk_bmp_string &v) const noexcept {
    return detail::counted_hash(v.length, v.data, 2);
  }
  std::size_t operator()(const zelk_universal_string &v) const noexcept {
    return detail::counted_hash(v.length, v.data, 4);
  }
  /* The whole bytes, then only the used top bits of a final partial byte,
   * which is read only when there is one. */
  std::size_t operator()(const zelk_bit_string &v) const noexcept {
    detail::hasher h;
    h.word(v.length);
    std::size_t whole = v.length >> 3;
    unsigned k = v.length & 7;
    if (whole != 0) h.bytes(v.data, whole);
    if (k != 0) h.byte(static_cast<unsigned char>(v.data[whole] >> (8 - k)));
    return h.done();
  }
  /* The sign flag takes part, as it does in the comparison: +0 and -0 are
   * two values. */
  std::size_t operator()(const zelk_integer &v) const noexcept {
    detail::hasher h;
    h.word(static_cast<uint32_t>(v.negative));
    h.word(v.length);
    if (v.length != 0) h.bytes(v.data, v.length);
    return h.done();
  }
};

}  // namespace dercmp

namespace std {
/* Hashes for the unordered containers; see dercmp::hash. */
template <>
struct hash<zelk_octet_string> {
  size_t operator()(const zelk_octet_string &v) const noexcept {
    return dercmp::hash()(v);
  }
};
template <>
struct hash<zelk_oid> {
  size_t operator()(const zelk_oid &v) const noexcept {
    return dercmp::hash()(v);
  }
};
template <>
struct hash<zelk_bmp_string> {
  size_t operator()(const zelk_bmp_string &v) const noexcept {
    return dercmp::hash()(v);
  }
};
template <>
struct hash<zelk_universal_string> {
  size_t operator()(const zelk_universal_string &v) const noexcept {
    return dercmp::hash()(v);
  }
};
template <>
struct hash<zelk_bit_string> {
  size_t operator()(const zelk_bit_string &v) const noexcept {
    return dercmp::hash()(v);
  }
};
template <>
struct hash<zelk_integer> {
  size_t operator()(const zelk_integer &v) const noexcept {
    return dercmp::hash()(v);
  }
};
}  // namespace std

#endif /* C++11 */

#endif /* DER_CMP_H */
