// SPDX-License-Identifier: MIT
// der_model.h: the rules of DER as the codec of der_codec.h must apply
// them, written plainly, one element at a time, apart from the library's
// tables and word-at-a-time scans: what each decoder makes of its content
// (the record, or the code and offset of the first fault), why an encoder
// refuses a record, the dotted text of an OID, the size of a header and
// which headers the reader and the writer refuse. The unit tests and the
// fuzz target check the codec against this one model.
//
// Header-only C++14 on top of test_util.h, with no test framework.
#ifndef DERCMP_TEST_DER_MODEL_H
#define DERCMP_TEST_DER_MODEL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "der_codec.h"
#include "test_util.h"

namespace dercmp_test {

// The most elements a record counts. The fuzz builds and the limit test
// build the codec with a small DERCMP_TEST_MAX_LENGTH, so that short
// inputs reach every refusal of a long one; the model follows.
#ifdef DERCMP_TEST_MAX_LENGTH
const size_t kMaxLength = DERCMP_TEST_MAX_LENGTH;
#else
const size_t kMaxLength = UINT32_MAX;
#endif

// Element `i` of a value's array, whose elements are as wide as its kind's.
inline uint32_t Element(Kind k, const Value &v, size_t i) {
  switch (k) {
    case Kind::kBmp:
      return static_cast<const uint16_t *>(v.data)[i];
    case Kind::kOid:
    case Kind::kUniversal:
      return static_cast<const uint32_t *>(v.data)[i];
    default:
      return static_cast<const uint8_t *>(v.data)[i];
  }
}

// The elements of a value's array: a bit string's bytes, else `length`.
inline size_t Elements(Kind k, uint32_t length) {
  return k == Kind::kBit ? ByteCount(k, length) : length;
}

// PrintableString's repertoire: A-Z a-z 0-9 space ' ( ) + , - . / : = ?
inline bool Printable(uint32_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') ||
         (c != 0 && strchr(" '()+,-./:=?", static_cast<int>(c)) != nullptr);
}

inline bool Surrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// The code that refuses character `c` of a string of kind `k`, or 0.
inline int CharacterFault(Kind k, uint32_t c) {
  switch (k) {
    case Kind::kPrintable:
      return Printable(c) ? 0 : DER_ZELK_E_PRINTABLE_CHARACTER;
    case Kind::kIa5:
      return c <= 0x7F ? 0 : DER_ZELK_E_IA5_CHARACTER;
    case Kind::kBmp:
      return Surrogate(c) ? DER_ZELK_E_BMP_SURROGATE : 0;
    case Kind::kUniversal:
      if (c > 0x10FFFF) return DER_ZELK_E_UNIVERSAL_RANGE;
      return Surrogate(c) ? DER_ZELK_E_UNIVERSAL_SURROGATE : 0;
    default:
      return 0;
  }
}

// A refusal (code and offset), or a record as its elements and sign.
struct Model {
  int code;
  size_t offset;
  uint32_t length;
  std::vector<uint32_t> elements;
  int32_t negative;
};

inline Model Refuse(int code, size_t offset) {
  return {code, offset, 0, {}, 0};
}

// What a decoder of kind `k` makes of the `len` bytes at `d`.
inline Model ModelDecode(Kind k, const uint8_t *d, size_t len) {
  Model m = {0, 0, 0, {}, 0};
  switch (k) {
    case Kind::kOctet:
    case Kind::kPrintable:
    case Kind::kIa5:
    case Kind::kBmp:
    case Kind::kUniversal: {
      size_t w = k == Kind::kBmp ? 2 : k == Kind::kUniversal ? 4 : 1;
      for (size_t i = 0; i + w <= len; i += w) {
        if (i / w == kMaxLength) return Refuse(DER_ZELK_E_LENGTH_RANGE, i);
        uint32_t c = 0;
        for (size_t j = 0; j < w; ++j) c = c << 8 | d[i + j];
        if (int fault = CharacterFault(k, c)) return Refuse(fault, i);
        m.elements.push_back(c);
      }
      if (len % w != 0) {
        return Refuse(k == Kind::kBmp ? DER_ZELK_E_BMP_ODD_LENGTH
                                      : DER_ZELK_E_UNIVERSAL_LENGTH,
                      len);
      }
      break;
    }
    case Kind::kOid: {
      if (len == 0) return Refuse(DER_ZELK_E_EMPTY, 0);
      uint64_t v = 0;
      size_t start = 0;
      for (size_t i = 0; i < len; ++i) {
        if (i == start && m.elements.size() == kMaxLength) {
          return Refuse(DER_ZELK_E_LENGTH_RANGE, i);
        }
        if (i == start && d[i] == 0x80) {
          return Refuse(DER_ZELK_E_OID_NOT_MINIMAL, i);
        }
        v = v << 7 | (d[i] & 0x7Fu);
        // The first subidentifier holds the first two arcs: 2.4294967295
        // at most.
        uint64_t max =
            m.elements.empty() ? 0xFFFFFFFFu + uint64_t{80} : 0xFFFFFFFFu;
        if (v > max) return Refuse(DER_ZELK_E_OID_ARC_RANGE, i);
        if (d[i] & 0x80) continue;
        if (m.elements.empty()) {
          uint32_t first = v < 40 ? 0 : v < 80 ? 1 : 2;
          m.elements.push_back(first);
          v -= 40 * first;
        }
        m.elements.push_back(static_cast<uint32_t>(v));
        v = 0;
        start = i + 1;
      }
      if (start != len) return Refuse(DER_ZELK_E_OID_UNFINISHED, len);
      break;
    }
    case Kind::kBit: {
      if (len == 0) return Refuse(DER_ZELK_E_EMPTY, 0);
      if (d[0] > 7) return Refuse(DER_ZELK_E_BIT_UNUSED_RANGE, 0);
      if (len == 1 && d[0] != 0) return Refuse(DER_ZELK_E_BIT_UNUSED_EMPTY, 0);
      // Bit b is in byte 1 + b / 8.
      if ((len - 1) * 8 - d[0] > kMaxLength) {
        return Refuse(DER_ZELK_E_LENGTH_RANGE, 1 + kMaxLength / 8);
      }
      if ((d[len - 1] & ((1u << d[0]) - 1)) != 0) {
        return Refuse(DER_ZELK_E_BIT_UNUSED_NOT_ZERO, len - 1);
      }
      m.elements.assign(d + 1, d + len);
      m.length = static_cast<uint32_t>((len - 1) * 8 - d[0]);
      return m;
    }
    case Kind::kInteger: {
      if (len == 0) return Refuse(DER_ZELK_E_EMPTY, 0);
      if (len > 1 &&
          ((d[0] == 0x00 && d[1] < 0x80) || (d[0] == 0xFF && d[1] >= 0x80))) {
        return Refuse(DER_ZELK_E_INTEGER_NOT_MINIMAL, 0);
      }
      m.negative = d[0] >> 7;
      std::vector<uint32_t> magnitude(d, d + len);
      // A negative value's magnitude is its two's complement negation.
      for (uint32_t i = static_cast<uint32_t>(len), carry = 1;
           m.negative && i-- > 0;) {
        uint32_t x = (~magnitude[i] & 0xFFu) + carry;
        magnitude[i] = x & 0xFFu;
        carry = x >> 8;
      }
      auto first = std::find_if(magnitude.begin(), magnitude.end(),
                                [](uint32_t b) { return b != 0; });
      m.elements.assign(first, magnitude.end());
      if (m.elements.size() > kMaxLength) {
        return Refuse(DER_ZELK_E_LENGTH_RANGE,
                      len - m.elements.size() + kMaxLength);
      }
      break;
    }
  }
  m.length = static_cast<uint32_t>(m.elements.size());
  return m;
}

// Whether the value `v` of kind `k` is the record that `m` describes (its
// sign taken only for an INTEGER).
inline bool Matches(Kind k, const Value &v, const Model &m) {
  if (v.length != m.length) return false;
  if (k == Kind::kInteger && v.negative != m.negative) return false;
  for (size_t i = 0; i < m.elements.size(); ++i) {
    if (Element(k, v, i) != m.elements[i]) return false;
  }
  return true;
}

// Why the encoder of kind `k` refuses `v` (code and element), or code 0.
inline Model ModelEncode(Kind k, const Value &v) {
  switch (k) {
    case Kind::kPrintable:
    case Kind::kIa5:
    case Kind::kBmp:
    case Kind::kUniversal:
      for (uint32_t i = 0; i < v.length; ++i) {
        if (int fault = CharacterFault(k, Element(k, v, i))) {
          return Refuse(fault, i);
        }
      }
      break;
    case Kind::kOid:
      if (v.length == 0) return Refuse(DER_ZELK_E_OID_TOO_FEW_ARCS, 0);
      if (Element(k, v, 0) > 2) return Refuse(DER_ZELK_E_OID_FIRST_ARC, 0);
      if (v.length == 1) return Refuse(DER_ZELK_E_OID_TOO_FEW_ARCS, 1);
      if (Element(k, v, 0) < 2 && Element(k, v, 1) >= 40) {
        return Refuse(DER_ZELK_E_OID_SECOND_ARC, 1);
      }
      break;
    case Kind::kInteger:
      if (v.negative != 0 && v.negative != 1) {
        return Refuse(DER_ZELK_E_INTEGER_SIGN, 0);
      }
      if (v.negative == 1 && v.length == 0) {
        return Refuse(DER_ZELK_E_INTEGER_NEGATIVE_ZERO, 0);
      }
      if (v.length > 0 && Element(k, v, 0) == 0) {
        return Refuse(DER_ZELK_E_INTEGER_LEADING_ZERO, 0);
      }
      break;
    case Kind::kOctet:
    case Kind::kBit:
      break;
  }
  return Refuse(0, 0);
}

inline std::string DottedText(const zelk_oid &v) {
  std::string text;
  for (uint32_t i = 0; i < v.length; ++i) {
    if (i != 0) text += '.';
    text += std::to_string(v.data[i]);
  }
  return text;
}

// The header's size: the identifier, with the tag in base 128 from 31 on,
// then the length, in bytes after a count from 128 on.
inline size_t HeaderSize(uint32_t tag, size_t length) {
  size_t n = 2;
  for (uint32_t t = tag; tag >= 31 && t != 0; t >>= 7) ++n;
  for (size_t l = length; length >= 128 && l != 0; l >>= 8) ++n;
  return n;
}

// The code that der_zelk_tlv_read gives a one-byte universal identifier
// of tag number `tag` (below 31) in the form `constructed`, or 0: the form
// of each type as X.690 lists it.
inline int UniversalFormFault(uint32_t tag, int constructed) {
  static const uint32_t kConstructed[] = {8, 11, 16, 17, 29};
  static const uint32_t kEither[] = {15};  // reserved: no type, no form
  if (tag == 0) return DER_ZELK_E_TLV_END_OF_CONTENTS;
  if (tag >= 31 || std::count(std::begin(kEither), std::end(kEither), tag))
    return 0;
  bool wants =
      std::count(std::begin(kConstructed), std::end(kConstructed), tag) != 0;
  if (wants == (constructed != 0)) return 0;
  return wants ? DER_ZELK_E_TLV_PRIMITIVE : DER_ZELK_E_TLV_CONSTRUCTED;
}

// Whether der_zelk_tlv_write_header refuses these fields: a class above 3,
// a form other than 0 or 1, a universal identifier that the reader
// refuses, and an element, header and content, of more than PTRDIFF_MAX
// bytes, whose size the reader cannot return.
inline bool HeaderRefused(unsigned tag_class, int constructed, uint32_t tag,
                          size_t length) {
  return tag_class > 3 || (constructed != 0 && constructed != 1) ||
         (tag_class == 0 && UniversalFormFault(tag, constructed) != 0) ||
         length > size_t{PTRDIFF_MAX} - HeaderSize(tag, length);
}

}  // namespace dercmp_test

#endif  // DERCMP_TEST_DER_MODEL_H
