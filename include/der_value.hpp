// SPDX-License-Identifier: MIT
// der_value.hpp: C++17 values that own their elements, records borrowed
// from const storage, and printing, over der_cmp.h and der_codec.h.
//
// Owning values, one type per record kind, in namespace dercmp:
//
//   dercmp::octet_string      zelk_octet_string   bytes
//   dercmp::printable_string  zelk_octet_string   bytes
//   dercmp::ia5_string        zelk_octet_string   bytes
//   dercmp::oid               zelk_oid            arcs (uint32_t)
//   dercmp::bmp_string        zelk_bmp_string     code units (uint16_t)
//   dercmp::universal_string  zelk_universal_string characters (uint32_t)
//   dercmp::bit_string        zelk_bit_string     bits, eight to a byte
//   dercmp::integer           zelk_integer        sign and magnitude
//   dercmp::utf8_string       zelk_octet_string   bytes, well-formed UTF-8
//
// Each holds its elements in storage of its own and gives its record by
// record(); the record points at that storage, in a copy at the copy's, so
// copies are independent and a moved-from value is empty. The four byte
// strings differ in what from_der and from(record) accept and in how
// to_string prints them: they compare, hash and look one another up as
// their one record type does. A utf8_string holds well-formed UTF-8 only:
// each way of making one checks it, and it has no constructor from
// elements. dercmp::cmp, less, equal_to, hash and compare (der_cmp.hpp) take
// owning values and records alike, in any mix of one record type.
//
//   std::map<dercmp::oid, int, dercmp::less> by_oid;
//   auto sha256 = dercmp::oid::from_text("1.2.840.113549.1.1.11");
//   if (sha256) by_oid[*sha256]++;
//
// Making one:
// - from elements (all but utf8_string, whose `from` of bytes or of a
//   std::string_view checks them): an initializer_list, (pointer, count)
//   or, under C++20, a std::span; `from` returns std::nullopt for a count
//   that a record's uint32_t length cannot hold, and allocates nothing
//   then. Elements are taken as they are, as a record would hold them,
//   except that a bit string's unused bits are cleared and an integer's
//   magnitude loses its leading zero bytes (so zero is never negative):
//   that gives the canonical record of der_cmp.h that from_der gives too.
// - from DER content octets, `from_der`, through the type's decoder of
//   der_codec.h: std::nullopt for content the decoder refuses, and then,
//   when `err` is not null, `*err` says why and where.
// - from a record, `from(record, err)`: a copy of a record that the type's
//   encoder accepts (the record of a DER value, as a decoder gives it), or
//   std::nullopt and `*err` as the encoder says. Always a value for an
//   OCTET STRING or a BIT STRING; an INTEGER's record must be canonical (no
//   leading zero byte, no negative zero).
// - from a document, through dercmp::reader (der_reader.hpp).
// - an OID from dotted text, `oid::from_text`, as der_zelk_oid_from_text
//   reads it.
//
// Encoding, dercmp::to_der(v): the DER content octets of an owning value,
// through the type's encoder, as a std::vector<uint8_t>. Values made from
// elements are taken as they are, so a PrintableString, IA5String, OID,
// BMPString or UniversalString may hold what its encoder refuses: for
// those to_der gives a std::optional, std::nullopt (and `*err`) then. Every
// OCTET STRING, BIT STRING, INTEGER and UTF8String value encodes, and
// to_der gives the bytes themselves.
//
// Nothing here throws for bad input; the only exception is std::bad_alloc,
// from the owning values' storage and from to_string's std::string.
//
// Borrowed records, dercmp::borrow...(): a plain record over storage the
// caller keeps, such as a std::string_view, a std::span<const T>, OpenSSL's
// const bytes or a static const table, with its count checked and no cast
// in the caller's code. The record's `data` is not const only because the
// C records' is not: a borrowed record may only be read (compared, hashed,
// looked up, encoded, printed), never written through, and lives no longer
// than the storage it borrows.
//
// Printing, dercmp::to_string(v), of records and owning values:
// - OBJECT IDENTIFIER: dotted decimal, "1.2.840.113549.1.1.11".
// - INTEGER: as `openssl x509 -serial` prints a serial: the magnitude's
//   bytes in uppercase hex, two digits each, "00" for zero, with a leading
//   '-' when negative: 256 is "0100", -129 is "-81".
// - OCTET STRING (and any zelk_octet_string record): its bytes in uppercase
//   hex, two digits each; the empty string gives "".
// - PrintableString, IA5String, UTF8String (owning values): the characters
//   as they are. A record of a PrintableString or an IA5String prints as an
//   OCTET STRING does, in hex: the three are one C type,
//   zelk_octet_string (der_cmp.h), so no overload can tell where a record
//   came from. To print one as text, make the owning value of its type,
//   `dercmp::printable_string::from(record)`, which also checks that the
//   record holds that type's characters.
// - BMPString, UniversalString: UTF-8; a unit or character that is a
//   surrogate or above 0x10FFFF, which no decoder accepts, becomes U+FFFD.
// - BIT STRING: its bytes in uppercase hex with the unused bits as zeros,
//   followed, when the count is not a multiple of 8, by the count:
//   "A0 (3 bits)" is the bits 101.
#ifndef DER_VALUE_HPP
#define DER_VALUE_HPP

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "der_cmp.hpp"
#include "der_codec.h"

#if defined(_MSVC_LANG) && _MSVC_LANG > __cplusplus
#define DERCMP_VALUE_CPLUSPLUS _MSVC_LANG
#else
#define DERCMP_VALUE_CPLUSPLUS __cplusplus
#endif
#if DERCMP_VALUE_CPLUSPLUS < 201703L
#error "der_value.hpp needs C++17"
#endif
// The std::span overloads, where the library has <span>.
#if DERCMP_VALUE_CPLUSPLUS >= 202002L && defined(__has_include)
#if __has_include(<span>)
#include <span>
#define DERCMP_HAS_SPAN 1
#endif
#endif
#undef DERCMP_VALUE_CPLUSPLUS

namespace dercmp {

class reader;  // der_reader.hpp

namespace detail {

// The elements a record's array holds: a bit string's bytes, otherwise
// `length`.
template <class Record>
std::size_t elements(const Record &r) noexcept {
  return r.length;
}
inline std::size_t elements(const zelk_bit_string &r) noexcept {
  return r.length / 8 + (r.length % 8 != 0);
}

// True when `n` fits a record's uint32_t length.
inline bool fits(std::size_t n) noexcept {
  return n <= std::size_t{UINT32_MAX};
}

// The unused bits of a `bits`-bit string's final byte cleared: the final
// byte is `byte`, or there is none when `bits` is a multiple of 8.
inline uint8_t used_bits(uint8_t byte, std::size_t bits) noexcept {
  return static_cast<uint8_t>(byte & (0xFF00u >> (bits % 8)));
}

// Each record kind: its record, its element, its decoder and its encoder.
// (Functions, not the coders' addresses as template arguments: a DLL's
// imported function has no constant address.)
#define DERCMP_KIND(name, rec, elem)                                          \
  struct name##_kind {                                                        \
    using record_type = rec;                                                  \
    using element_type = elem;                                                \
    static std::ptrdiff_t decode(rec *out, elem *buf, std::size_t cap,        \
                                 const uint8_t *der, std::size_t len,         \
                                 der_zelk_error *err) {                       \
      return ::der_zelk_##name##_decode(out, buf, cap, der, len, err);        \
    }                                                                         \
    static std::ptrdiff_t encode(uint8_t *out, std::size_t cap, const rec *v, \
                                 der_zelk_error *err) {                       \
      return ::der_zelk_##name##_encode(out, cap, v, err);                    \
    }                                                                         \
  }
DERCMP_KIND(octet_string, zelk_octet_string, uint8_t);
DERCMP_KIND(printable_string, zelk_printable_string, uint8_t);
DERCMP_KIND(ia5_string, zelk_ia5_string, uint8_t);
DERCMP_KIND(oid, zelk_oid, uint32_t);
DERCMP_KIND(bmp_string, zelk_bmp_string, uint16_t);
DERCMP_KIND(universal_string, zelk_universal_string, uint32_t);
DERCMP_KIND(bit_string, zelk_bit_string, uint8_t);
DERCMP_KIND(integer, zelk_integer, uint8_t);
DERCMP_KIND(utf8_string, zelk_octet_string, uint8_t);
#undef DERCMP_KIND

// The storage of an owning value of type Value and kind Kind: its record,
// whose `data` is an array of elements(rec_) elements allocated by new[]
// (null when there are none) and owned by this object alone.
template <class Value, class Kind>
class owner {
 public:
  using record_type = typename Kind::record_type;
  using element_type = typename Kind::element_type;

  // The record, pointing at this value's own storage: for reading only.
  const record_type &record() const noexcept { return rec_; }
  // The record's `length`: elements, or bits for a bit string.
  std::size_t size() const noexcept { return rec_.length; }
  bool empty() const noexcept { return rec_.length == 0; }
  const element_type *data() const noexcept { return rec_.data; }

  // The value of the `len` DER content octets at `der`, or std::nullopt
  // (and `*err` set, when `err` is not null) if the decoder refuses them.
  static std::optional<Value> from_der(const uint8_t *der, std::size_t len,
                                       der_zelk_error *err = nullptr) {
    return decoded(&Kind::decode, der, len, err);
  }
#ifdef DERCMP_HAS_SPAN
  static std::optional<Value> from_der(std::span<const uint8_t> der,
                                       der_zelk_error *err = nullptr) {
    return from_der(der.data(), der.size(), err);
  }
#endif

  owner(const owner &o) : rec_(o.rec_) {
    rec_.data = copy(o.rec_.data, elements(o.rec_));
  }
  owner(owner &&o) noexcept : rec_(std::exchange(o.rec_, record_type())) {}
  // Strong guarantee: the copy is made before anything is given up.
  owner &operator=(const owner &o) {
    if (this != &o) {
      element_type *d = copy(o.rec_.data, elements(o.rec_));
      delete[] rec_.data;
      rec_ = o.rec_;
      rec_.data = d;
    }
    return *this;
  }
  owner &operator=(owner &&o) noexcept {
    if (this != &o) {
      delete[] rec_.data;
      rec_ = std::exchange(o.rec_, record_type());
    }
    return *this;
  }
  ~owner() { delete[] rec_.data; }

 protected:
  // dercmp::reader fills values straight from its typed reads.
  friend class dercmp::reader;

  owner() noexcept : rec_() {}

  // A new array holding the `n` elements at `src`; null when `n` is 0.
  static element_type *copy(const element_type *src, std::size_t n) {
    if (n == 0) return nullptr;
    element_type *d = new element_type[n];
    std::memcpy(d, src, n * sizeof(element_type));
    return d;
  }

  // The value that `fill(out, buf, cap, err)`, sized as the decoders of
  // der_codec.h are, makes: the size query first, so that refused input
  // allocates nothing, then the fill.
  template <class Fill>
  static std::optional<Value> filled(Fill fill, der_zelk_error *err) {
    std::ptrdiff_t n = fill(nullptr, nullptr, 0, err);
    if (n < 0) return std::nullopt;
    std::size_t cap = static_cast<std::size_t>(n);
    std::unique_ptr<element_type[]> buf(cap == 0 ? nullptr
                                                 : new element_type[cap]);
    Value v;
    record_type r;
    if (fill(&r, buf.get(), cap, err) != n) return std::nullopt;
    r.data = buf.release();
    v.rec_ = r;
    return v;
  }

  // The value that `decode` (a decoder of der_codec.h, or
  // der_zelk_oid_from_text) makes of the `len` units at `in`.
  template <class Decode, class In>
  static std::optional<Value> decoded(Decode decode, const In *in,
                                      std::size_t len, der_zelk_error *err) {
    return filled(
        [&](record_type *out, element_type *buf, std::size_t cap,
            der_zelk_error *e) { return decode(out, buf, cap, in, len, e); },
        err);
  }

  // True when the type's encoder accepts `r`; else `*err` says why.
  static bool encodes(const record_type &r, der_zelk_error *err) {
    return Kind::encode(nullptr, 0, &r, err) >= 0;
  }

  record_type rec_;
};

}  // namespace detail

// An owning value of a record kind that holds `length` elements: the
// octet, printable, IA5, BMP and universal strings and the OID below.
template <class Kind>
class basic_value : public detail::owner<basic_value<Kind>, Kind> {
  using base = detail::owner<basic_value<Kind>, Kind>;

 public:
  using typename base::element_type;
  using typename base::record_type;

  // The empty value.
  basic_value() noexcept = default;
  // The elements listed. (No braced list comes near UINT32_MAX elements.)
  basic_value(std::initializer_list<element_type> e) {
    this->rec_.data = base::copy(e.begin(), e.size());
    this->rec_.length = static_cast<uint32_t>(e.size());
  }

  const element_type *begin() const noexcept { return this->rec_.data; }
  const element_type *end() const noexcept {
    return this->rec_.data + this->rec_.length;
  }

  // The `n` elements at `p`, or std::nullopt when `n` exceeds UINT32_MAX.
  static std::optional<basic_value> from(const element_type *p, std::size_t n) {
    if (!detail::fits(n)) return std::nullopt;
    basic_value v;
    v.rec_.data = base::copy(p, n);
    v.rec_.length = static_cast<uint32_t>(n);
    return v;
  }
  // The bytes of `s`: for the byte strings.
  template <class E = element_type,
            std::enable_if_t<std::is_same_v<E, uint8_t>, int> = 0>
  static std::optional<basic_value> from(std::string_view s) {
    return from(reinterpret_cast<const uint8_t *>(s.data()), s.size());
  }
#ifdef DERCMP_HAS_SPAN
  static std::optional<basic_value> from(std::span<const element_type> e) {
    return from(e.data(), e.size());
  }
#endif
  // A copy of `r`, or std::nullopt (and `*err` set, when `err` is not null)
  // where the type's encoder refuses it: a PrintableString record with a
  // '*', an OID of one arc. Every OCTET STRING record is copied.
  static std::optional<basic_value> from(const record_type &r,
                                         der_zelk_error *err = nullptr) {
    if (!base::encodes(r, err)) return std::nullopt;
    return from(r.data, r.length);
  }

  // An OID from dotted text such as "2.5.4.3", or std::nullopt (and `*err`
  // set, when `err` is not null) where der_zelk_oid_from_text refuses it.
  template <class K = Kind,
            std::enable_if_t<std::is_same_v<K, detail::oid_kind>, int> = 0>
  static std::optional<basic_value> from_text(std::string_view text,
                                              der_zelk_error *err = nullptr) {
    return base::decoded(&::der_zelk_oid_from_text, text.data(), text.size(),
                         err);
  }
};

using octet_string = basic_value<detail::octet_string_kind>;
using printable_string = basic_value<detail::printable_string_kind>;
using ia5_string = basic_value<detail::ia5_string_kind>;
using oid = basic_value<detail::oid_kind>;
using bmp_string = basic_value<detail::bmp_string_kind>;
using universal_string = basic_value<detail::universal_string_kind>;

// An owning BIT STRING. size() counts bits; the bytes, size() / 8 rounded
// up, are at data(), their unused bits zero.
class bit_string : public detail::owner<bit_string, detail::bit_string_kind> {
 public:
  bit_string() noexcept = default;
  // The bytes listed, all their bits used.
  bit_string(std::initializer_list<uint8_t> bytes) {
    rec_.data = copy(bytes.begin(), bytes.size());
    rec_.length = static_cast<uint32_t>(bytes.size() * 8);
  }
  // The first `bits` bits of the bytes at `p` (bits / 8 rounded up of them
  // are read), or std::nullopt when `bits` exceeds UINT32_MAX.
  static std::optional<bit_string> from(const uint8_t *p, std::size_t bits) {
    if (!detail::fits(bits)) return std::nullopt;
    bit_string v;
    v.rec_.length = static_cast<uint32_t>(bits);
    v.rec_.data = copy(p, detail::elements(v.rec_));
    if (bits % 8 != 0) {
      uint8_t &last = v.rec_.data[bits / 8];
      last = detail::used_bits(last, bits);
    }
    return v;
  }
  // A copy of `r`, its unused bits cleared. (std::nullopt only where
  // ptrdiff_t has 32 bits, for a record no size could count.)
  static std::optional<bit_string> from(const zelk_bit_string &r,
                                        der_zelk_error *err = nullptr) {
    if (!encodes(r, err)) return std::nullopt;
    return from(r.data, r.length);
  }
};

namespace detail {
// The canonical form of a magnitude: without its leading zero bytes.
inline std::size_t skip_zeros(const uint8_t *&p, std::size_t n) noexcept {
  while (n != 0 && *p == 0) {
    ++p;
    --n;
  }
  return n;
}
}  // namespace detail

// An owning INTEGER, always in the canonical form of der_cmp.h: a
// magnitude with no leading zero byte, zero never negative.
class integer : public detail::owner<integer, detail::integer_kind> {
 public:
  integer() noexcept = default;  // zero
  // The magnitude listed, most significant byte first, and the sign.
  explicit integer(std::initializer_list<uint8_t> magnitude,
                   bool negative = false) {
    *this = *from(magnitude.begin(), magnitude.size(), negative);
  }
  bool negative() const noexcept { return rec_.negative != 0; }

  // The `n` magnitude bytes at `p`, most significant first, and the sign;
  // std::nullopt when `n` exceeds UINT32_MAX.
  static std::optional<integer> from(const uint8_t *p, std::size_t n,
                                     bool negative = false) {
    if (!detail::fits(n)) return std::nullopt;
    n = detail::skip_zeros(p, n);
    integer v;
    v.rec_.data = copy(p, n);
    v.rec_.length = static_cast<uint32_t>(n);
    v.rec_.negative = n != 0 && negative;
    return v;
  }
#ifdef DERCMP_HAS_SPAN
  static std::optional<integer> from(std::span<const uint8_t> magnitude,
                                     bool negative = false) {
    return from(magnitude.data(), magnitude.size(), negative);
  }
#endif
  // A copy of `r`, or std::nullopt (and `*err` set, when `err` is not null)
  // where the record is not the canonical one of a DER INTEGER, as
  // der_zelk_integer_encode says: a `negative` other than 0 or 1, a
  // negative zero, a magnitude with a leading zero byte.
  static std::optional<integer> from(const zelk_integer &r,
                                     der_zelk_error *err = nullptr) {
    if (!encodes(r, err)) return std::nullopt;
    return from(r.data, r.length, r.negative != 0);
  }
};

// An owning UTF8String: bytes that are well-formed UTF-8 (RFC 3629), as
// der_zelk_utf8_string_decode accepts them; its record is the
// zelk_octet_string of the bytes. There is no constructor from elements:
// every way to make one checks the bytes, so that to_string and to_der
// never meet anything else.
class utf8_string
    : public detail::owner<utf8_string, detail::utf8_string_kind> {
 public:
  utf8_string() noexcept = default;  // the empty text

  const uint8_t *begin() const noexcept { return rec_.data; }
  const uint8_t *end() const noexcept { return rec_.data + rec_.length; }

  // The `n` bytes at `p`, or std::nullopt (and `*err` set, when `err` is
  // not null) where they are not well-formed UTF-8 or more than UINT32_MAX.
  static std::optional<utf8_string> from(const uint8_t *p, std::size_t n,
                                         der_zelk_error *err = nullptr) {
    return from_der(p, n, err);
  }
  // The text `s`, checked the same way.
  static std::optional<utf8_string> from(std::string_view s,
                                         der_zelk_error *err = nullptr) {
    return from_der(reinterpret_cast<const uint8_t *>(s.data()), s.size(), err);
  }
  // A copy of the record `r`, checked the same way.
  static std::optional<utf8_string> from(const zelk_octet_string &r,
                                         der_zelk_error *err = nullptr) {
    return from_der(r.data, r.length, err);
  }
};

// Borrowed records over the caller's const storage; std::nullopt when the
// count exceeds UINT32_MAX, and nothing is read then. See the top of this
// file: read only, and alive no longer than the storage.
namespace detail {
template <class Record, class Element>
std::optional<Record> borrowed(const Element *p, std::size_t n) noexcept {
  if (!fits(n)) return std::nullopt;
  Record r = Record();
  r.length = static_cast<uint32_t>(n);
  // The C records point at non-const data; this one is only read.
  r.data = const_cast<Element *>(p);
  return r;
}
}  // namespace detail

inline std::optional<zelk_octet_string> borrow(const uint8_t *p,
                                               std::size_t n) noexcept {
  return detail::borrowed<zelk_octet_string>(p, n);
}
inline std::optional<zelk_octet_string> borrow(std::string_view s) noexcept {
  return borrow(reinterpret_cast<const uint8_t *>(s.data()), s.size());
}
inline std::optional<zelk_bmp_string> borrow(const uint16_t *p,
                                             std::size_t n) noexcept {
  return detail::borrowed<zelk_bmp_string>(p, n);
}
// OIDs and universal strings both hold uint32_t: they are named.
inline std::optional<zelk_oid> borrow_oid(const uint32_t *arcs,
                                          std::size_t n) noexcept {
  return detail::borrowed<zelk_oid>(arcs, n);
}
inline std::optional<zelk_universal_string> borrow_universal(
    const uint32_t *p, std::size_t n) noexcept {
  return detail::borrowed<zelk_universal_string>(p, n);
}
// The first `bits` bits at `p`; its unused bits are not read.
inline std::optional<zelk_bit_string> borrow_bits(const uint8_t *p,
                                                  std::size_t bits) noexcept {
  return detail::borrowed<zelk_bit_string>(p, bits);
}
// The `n` magnitude bytes at `p` and the sign, in canonical form as
// integer::from makes it: the record starts after any leading zero bytes.
inline std::optional<zelk_integer> borrow_integer(const uint8_t *p,
                                                  std::size_t n,
                                                  bool negative) noexcept {
  if (!detail::fits(n)) return std::nullopt;
  n = detail::skip_zeros(p, n);
  std::optional<zelk_integer> r = detail::borrowed<zelk_integer>(p, n);
  r->negative = n != 0 && negative;
  return r;
}
#ifdef DERCMP_HAS_SPAN
inline std::optional<zelk_octet_string> borrow(
    std::span<const uint8_t> s) noexcept {
  return borrow(s.data(), s.size());
}
inline std::optional<zelk_bmp_string> borrow(
    std::span<const uint16_t> s) noexcept {
  return borrow(s.data(), s.size());
}
inline std::optional<zelk_oid> borrow_oid(
    std::span<const uint32_t> arcs) noexcept {
  return borrow_oid(arcs.data(), arcs.size());
}
inline std::optional<zelk_universal_string> borrow_universal(
    std::span<const uint32_t> s) noexcept {
  return borrow_universal(s.data(), s.size());
}
inline std::optional<zelk_integer> borrow_integer(
    std::span<const uint8_t> magnitude, bool negative) noexcept {
  return borrow_integer(magnitude.data(), magnitude.size(), negative);
}
#endif

namespace detail {

inline void append_hex(std::string &s, const uint8_t *p, std::size_t n) {
  static const char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < n; i++) {
    s += kDigits[p[i] >> 4];
    s += kDigits[p[i] & 15];
  }
}

// UTF-8 of `c`; U+FFFD for a surrogate or anything above 0x10FFFF.
inline void append_utf8(std::string &s, uint32_t c) {
  if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = 0xFFFD;
  if (c < 0x80) {
    s += static_cast<char>(c);
    return;
  }
  int extra = c < 0x800 ? 1 : c < 0x10000 ? 2 : 3;
  s +=
      static_cast<char>(((0xFF00u >> (extra + 1)) & 0xFF) | (c >> (6 * extra)));
  while (extra-- > 0) s += static_cast<char>(0x80 | ((c >> (6 * extra)) & 63));
}

}  // namespace detail

inline std::string to_string(const zelk_oid &v) {
  std::ptrdiff_t n = der_zelk_oid_to_text(nullptr, 0, &v);
  // Only where ptrdiff_t has 32 bits: a text no string could hold.
  if (n < 0) throw std::bad_alloc();
  // Room for the text and its NUL, which is then dropped: the string's own
  // terminator may not be written before C++20.
  std::string s(static_cast<std::size_t>(n) + 1, '\0');
  der_zelk_oid_to_text(&s[0], s.size(), &v);
  s.pop_back();
  return s;
}
inline std::string to_string(const zelk_integer &v) {
  std::string s(v.negative ? "-" : "");
  if (v.length == 0) return s + "00";
  detail::append_hex(s, v.data, v.length);
  return s;
}
inline std::string to_string(const zelk_octet_string &v) {
  std::string s;
  detail::append_hex(s, v.data, v.length);
  return s;
}
inline std::string to_string(const zelk_bit_string &v) {
  std::string s;
  std::size_t n = detail::elements(v);
  detail::append_hex(s, v.data, v.length / 8);
  if (v.length % 8 != 0) {
    uint8_t last = detail::used_bits(v.data[n - 1], v.length);
    detail::append_hex(s, &last, 1);
    s += " (" + std::to_string(v.length) + " bits)";
  }
  return s;
}
inline std::string to_string(const zelk_bmp_string &v) {
  std::string s;
  for (uint32_t i = 0; i < v.length; i++) detail::append_utf8(s, v.data[i]);
  return s;
}
inline std::string to_string(const zelk_universal_string &v) {
  std::string s;
  for (uint32_t i = 0; i < v.length; i++) detail::append_utf8(s, v.data[i]);
  return s;
}
inline std::string to_string(const printable_string &v) {
  return std::string(v.begin(), v.end());
}
inline std::string to_string(const ia5_string &v) {
  return std::string(v.begin(), v.end());
}
inline std::string to_string(const utf8_string &v) {
  return std::string(v.begin(), v.end());
}
// Any other owning value: as its record prints.
template <class T>
auto to_string(const T &v) -> decltype(dercmp::to_string(v.record())) {
  return dercmp::to_string(v.record());
}

namespace detail {
// The DER content octets of the record `r` of kind Kind, or std::nullopt
// (and `*err`) where its encoder refuses it.
template <class Kind>
std::optional<std::vector<uint8_t>> encoded(const typename Kind::record_type &r,
                                            der_zelk_error *err) {
  std::ptrdiff_t n = Kind::encode(nullptr, 0, &r, err);
  if (n < 0) return std::nullopt;
  std::vector<uint8_t> out(static_cast<std::size_t>(n));
  Kind::encode(out.data(), out.size(), &r, err);
  return out;
}
// The same for the kinds of which every value encodes: their encoders
// refuse only a size that ptrdiff_t cannot count (where it has 32 bits),
// which no vector could hold either.
template <class Kind>
std::vector<uint8_t> encoded(const typename Kind::record_type &r) {
  std::optional<std::vector<uint8_t>> out = encoded<Kind>(r, nullptr);
  if (!out) throw std::bad_alloc();
  return std::move(*out);
}
}  // namespace detail

// to_der(v): the DER content octets of `v` (see the top of this file).
inline std::vector<uint8_t> to_der(const octet_string &v) {
  return detail::encoded<detail::octet_string_kind>(v.record());
}
inline std::vector<uint8_t> to_der(const bit_string &v) {
  return detail::encoded<detail::bit_string_kind>(v.record());
}
inline std::vector<uint8_t> to_der(const integer &v) {
  return detail::encoded<detail::integer_kind>(v.record());
}
inline std::vector<uint8_t> to_der(const utf8_string &v) {
  return detail::encoded<detail::utf8_string_kind>(v.record());
}
inline std::optional<std::vector<uint8_t>> to_der(
    const printable_string &v, der_zelk_error *err = nullptr) {
  return detail::encoded<detail::printable_string_kind>(v.record(), err);
}
inline std::optional<std::vector<uint8_t>> to_der(
    const ia5_string &v, der_zelk_error *err = nullptr) {
  return detail::encoded<detail::ia5_string_kind>(v.record(), err);
}
inline std::optional<std::vector<uint8_t>> to_der(
    const oid &v, der_zelk_error *err = nullptr) {
  return detail::encoded<detail::oid_kind>(v.record(), err);
}
inline std::optional<std::vector<uint8_t>> to_der(
    const bmp_string &v, der_zelk_error *err = nullptr) {
  return detail::encoded<detail::bmp_string_kind>(v.record(), err);
}
inline std::optional<std::vector<uint8_t>> to_der(
    const universal_string &v, der_zelk_error *err = nullptr) {
  return detail::encoded<detail::universal_string_kind>(v.record(), err);
}

}  // namespace dercmp

#endif  // DER_VALUE_HPP
