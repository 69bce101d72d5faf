/* SPDX-License-Identifier: MIT */
// codec_util.h: the codec's eight decoders and encoders behind one call
// each, for tests that range over every type; and the content inputs that
// the property tests and the OpenSSL differential test share.
//
// Header-only C++14 on top of test_util.h, with no test framework.
#ifndef DERCMP_TEST_CODEC_UTIL_H
#define DERCMP_TEST_CODEC_UTIL_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "der_codec.h"
#include "test_util.h"

namespace dercmp_test {

using Bytes = std::vector<uint8_t>;

// The bytes in hexadecimal, for traces.
inline std::string Hex(const Bytes &b) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t x : b) {
    if (!s.empty()) s += ' ';
    s += kDigits[x >> 4];
    s += kDigits[x & 15];
  }
  return s.empty() ? "(empty)" : s;
}

// `header` followed by `n` bytes of content, each `fill`.
inline Bytes WithContent(Bytes header, size_t n, uint8_t fill = 0x00) {
  header.insert(header.end(), n, fill);
  return header;
}

// The universal tag of kind `k`.
inline uint32_t Tag(Kind k) {
  switch (k) {
    case Kind::kOctet:
      return DER_ZELK_TAG_OCTET_STRING;
    case Kind::kPrintable:
      return DER_ZELK_TAG_PRINTABLE_STRING;
    case Kind::kIa5:
      return DER_ZELK_TAG_IA5_STRING;
    case Kind::kOid:
      return DER_ZELK_TAG_OID;
    case Kind::kBmp:
      return DER_ZELK_TAG_BMP_STRING;
    case Kind::kUniversal:
      return DER_ZELK_TAG_UNIVERSAL_STRING;
    case Kind::kBit:
      return DER_ZELK_TAG_BIT_STRING;
    case Kind::kInteger:
      return DER_ZELK_TAG_INTEGER;
  }
  return 0;
}

// Bytes of one element of a decoder's `buf`.
inline size_t ElementSize(Kind k) {
  switch (k) {
    case Kind::kOid:
    case Kind::kUniversal:
      return 4;
    case Kind::kBmp:
      return 2;
    case Kind::kOctet:
    case Kind::kPrintable:
    case Kind::kIa5:
    case Kind::kBit:
    case Kind::kInteger:
      break;
  }
  return 1;
}

// Calls `decode` with a record of type `Rec` made from `*out` (when not
// NULL) and copies the record back after the call, so that a field the
// decoder leaves alone keeps its value.
template <typename Rec, typename Elem, typename Fn>
ptrdiff_t DecodeAs(Fn decode, Value *out, void *buf, size_t cap,
                   const uint8_t *der, size_t len, der_zelk_error *err) {
  Rec r = {};
  if (out != nullptr) {
    r.length = out->length;
    r.data = static_cast<Elem *>(const_cast<void *>(out->data));
  }
  const ptrdiff_t n = decode(out != nullptr ? &r : nullptr,
                             static_cast<Elem *>(buf), cap, der, len, err);
  if (out != nullptr) {
    out->length = r.length;
    out->data = r.data;
  }
  return n;
}

// Calls the decoder of kind `k`; `buf` holds `cap` elements of the kind.
inline ptrdiff_t Decode(Kind k, Value *out, void *buf, size_t cap,
                        const uint8_t *der, size_t len, der_zelk_error *err) {
  switch (k) {
    case Kind::kOctet:
      return DecodeAs<zelk_octet_string, uint8_t>(der_zelk_octet_string_decode,
                                                  out, buf, cap, der, len, err);
    case Kind::kPrintable:
      return DecodeAs<zelk_printable_string, uint8_t>(
          der_zelk_printable_string_decode, out, buf, cap, der, len, err);
    case Kind::kIa5:
      return DecodeAs<zelk_ia5_string, uint8_t>(der_zelk_ia5_string_decode, out,
                                                buf, cap, der, len, err);
    case Kind::kOid:
      return DecodeAs<zelk_oid, uint32_t>(der_zelk_oid_decode, out, buf, cap,
                                          der, len, err);
    case Kind::kBmp:
      return DecodeAs<zelk_bmp_string, uint16_t>(der_zelk_bmp_string_decode,
                                                 out, buf, cap, der, len, err);
    case Kind::kUniversal:
      return DecodeAs<zelk_universal_string, uint32_t>(
          der_zelk_universal_string_decode, out, buf, cap, der, len, err);
    case Kind::kBit:
      return DecodeAs<zelk_bit_string, uint8_t>(der_zelk_bit_string_decode, out,
                                                buf, cap, der, len, err);
    case Kind::kInteger: {
      // The sign too.
      zelk_integer r = {};
      if (out != nullptr) {
        r = {out->length, static_cast<uint8_t *>(const_cast<void *>(out->data)),
             out->negative};
      }
      const ptrdiff_t n = der_zelk_integer_decode(out != nullptr ? &r : nullptr,
                                                  static_cast<uint8_t *>(buf),
                                                  cap, der, len, err);
      if (out != nullptr) *out = {r.length, r.data, r.negative};
      return n;
    }
  }
  return -1;
}

// Calls `encode` on `v` as a record of type `Rec`.
template <typename Rec, typename Elem, typename Fn>
ptrdiff_t EncodeAs(Fn encode, uint8_t *out, size_t cap, const Value &v,
                   der_zelk_error *err) {
  Rec r = {};
  r.length = v.length;
  r.data = static_cast<Elem *>(const_cast<void *>(v.data));
  return encode(out, cap, &r, err);
}

// Calls the encoder of kind `k` on the record `v`.
inline ptrdiff_t Encode(Kind k, uint8_t *out, size_t cap, const Value &v,
                        der_zelk_error *err) {
  switch (k) {
    case Kind::kOctet:
      return EncodeAs<zelk_octet_string, uint8_t>(der_zelk_octet_string_encode,
                                                  out, cap, v, err);
    case Kind::kPrintable:
      return EncodeAs<zelk_printable_string, uint8_t>(
          der_zelk_printable_string_encode, out, cap, v, err);
    case Kind::kIa5:
      return EncodeAs<zelk_ia5_string, uint8_t>(der_zelk_ia5_string_encode, out,
                                                cap, v, err);
    case Kind::kOid:
      return EncodeAs<zelk_oid, uint32_t>(der_zelk_oid_encode, out, cap, v,
                                          err);
    case Kind::kBmp:
      return EncodeAs<zelk_bmp_string, uint16_t>(der_zelk_bmp_string_encode,
                                                 out, cap, v, err);
    case Kind::kUniversal:
      return EncodeAs<zelk_universal_string, uint32_t>(
          der_zelk_universal_string_encode, out, cap, v, err);
    case Kind::kBit:
      return EncodeAs<zelk_bit_string, uint8_t>(der_zelk_bit_string_encode, out,
                                                cap, v, err);
    case Kind::kInteger: {
      const zelk_integer r = {
          v.length, static_cast<uint8_t *>(const_cast<void *>(v.data)),
          v.negative};
      return der_zelk_integer_encode(out, cap, &r, err);
    }
  }
  return -1;
}

// A decoded value that owns its array: `value.data` points into `storage`.
struct Decoded {
  ptrdiff_t result;
  der_zelk_error err;
  Value value;
  std::vector<uint32_t> storage;
};

// Decodes `der` by the size query and a second call with an array of that
// size, as a user would.
inline Decoded DecodeOwned(Kind k, const Bytes &der) {
  Decoded d;
  d.err = {0, 0};
  // A sign no decoder gives: an INTEGER decoder must set it.
  d.value = {0, nullptr, -7};
  d.result = Decode(k, nullptr, nullptr, 0, der.data(), der.size(), &d.err);
  if (d.result < 0) return d;
  const size_t n = static_cast<size_t>(d.result);
  d.storage.resize((n * ElementSize(k) + 3) / 4 + 1);
  d.result =
      Decode(k, &d.value, d.storage.data(), n, der.data(), der.size(), &d.err);
  return d;
}

// Encodes `v` by the size query and a second call, or returns the refusal.
inline Bytes EncodeOwned(Kind k, const Value &v, ptrdiff_t *result,
                         der_zelk_error *err) {
  *result = Encode(k, nullptr, 0, v, err);
  if (*result < 0) return Bytes();
  Bytes out(static_cast<size_t>(*result) + 1);
  *result = Encode(k, out.data(), static_cast<size_t>(*result), v, err);
  out.resize(static_cast<size_t>(*result < 0 ? 0 : *result));
  return out;
}

// The next 32 bits of `rng` (mt19937's result_type may be wider).
inline uint32_t Draw(std::mt19937 &rng) { return static_cast<uint32_t>(rng()); }

// Content inputs for the properties: every input of up to two bytes, then
// `random_count` longer ones of up to 24 bytes, drawn from mt19937 (whose
// sequence is the same on every host) from bytes that sit on the rules'
// edges: the INTEGER and OID first bytes, the unused-bit counts, the
// surrogates and the UniversalString limit, the repertoires' borders.
inline std::vector<Bytes> ContentInputs(size_t random_count) {
  std::vector<Bytes> inputs;
  inputs.push_back(Bytes());
  for (unsigned a = 0; a < 256; ++a) {
    inputs.push_back(Bytes{static_cast<uint8_t>(a)});
  }
  for (unsigned a = 0; a < 256; ++a) {
    for (unsigned b = 0; b < 256; ++b) {
      inputs.push_back(Bytes{static_cast<uint8_t>(a), static_cast<uint8_t>(b)});
    }
  }
  static const uint8_t kEdges[] = {0x00, 0x01, 0x07, 0x08, 0x10, 0x11, 0x20,
                                   0x27, 0x28, 0x2A, 0x30, 0x41, 0x4F, 0x50,
                                   0x61, 0x7F, 0x80, 0x81, 0x8F, 0x90, 0xD7,
                                   0xD8, 0xDF, 0xE0, 0xFE, 0xFF};
  std::mt19937 rng(20261224u);
  for (size_t i = 0; i < random_count; ++i) {
    Bytes in(3 + Draw(rng) % 22);
    for (uint8_t &byte : in) {
      const uint32_t r = Draw(rng);
      byte = (r & 1) != 0 ? kEdges[(r >> 1) % sizeof kEdges]
                          : static_cast<uint8_t>(r >> 8);
    }
    inputs.push_back(in);
  }
  return inputs;
}

// A record that owns its array: `value.data` points into `storage`.
struct Record {
  Value value;
  std::vector<uint32_t> storage;
};

// A record of kind `k` of up to 12 elements (100 bits for a bit string),
// its elements mostly valid and now and then from the edges of the rules,
// so that some records are refused and most are not. A bit string's unused
// bits are random.
inline Record RandomRecord(Kind k, std::mt19937 &rng) {
  static const uint32_t kArcs[] = {
      0,     39,    40,         47,         48,          127,        128,
      16383, 16384, 0x0FFFFFFF, 0x10000000, 4294967215u, 4294967295u};
  static const uint32_t kUnits[] = {0x0000, 0x007F, 0x0080, 0xD7FF, 0xD800,
                                    0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFF};
  static const uint32_t kChars[] = {0x0,      0xD7FF,      0xD800,     0xDFFF,
                                    0xE000,   0xFFFF,      0x10000,    0x10FFFF,
                                    0x110000, 0x80000000u, 0xFFFFFFFFu};
  static const char kPrintable[] = "ABCXYZabcxyz0189 '()+,-./:=?";
  Record r;
  const uint32_t length = k == Kind::kBit ? Draw(rng) % 101 : Draw(rng) % 13;
  const size_t size = ByteCount(k, length);
  r.storage.assign(size / 4 + 1, 0);
  uint8_t *bytes = reinterpret_cast<uint8_t *>(r.storage.data());
  const bool edge_now_and_then = Draw(rng) % 4 == 0;
  for (uint32_t i = 0; i < length && k != Kind::kBit; ++i) {
    const uint32_t x = Draw(rng);
    const bool edge = edge_now_and_then && Draw(rng) % 6 == 0;
    switch (k) {
      case Kind::kOctet:
        bytes[i] = static_cast<uint8_t>(x);
        break;
      case Kind::kPrintable:
        bytes[i] =
            edge
                ? static_cast<uint8_t>(x)
                : static_cast<uint8_t>(kPrintable[x % (sizeof kPrintable - 1)]);
        break;
      case Kind::kIa5:
        bytes[i] = static_cast<uint8_t>(edge ? x : x & 0x7F);
        break;
      case Kind::kOid:
        r.storage[i] = (x & 0x100) != 0 ? kArcs[x % 13] : x >> (x % 32);
        if (i == 0) r.storage[i] = edge ? x % 4 : x % 3;
        if (i == 1 && r.storage[0] < 2 && !edge) r.storage[i] %= 40;
        break;
      case Kind::kBmp: {
        uint16_t u = static_cast<uint16_t>(edge ? kUnits[x % 10] : x % 0xD800);
        std::memcpy(bytes + 2 * i, &u, 2);
        break;
      }
      case Kind::kUniversal:
        r.storage[i] = edge ? kChars[x % 11] : x % 0xD800;
        break;
      case Kind::kInteger:
        bytes[i] = static_cast<uint8_t>(x);
        if (i == 0 && bytes[0] == 0 && !edge) bytes[0] = 1;
        break;
      case Kind::kBit:
        break;
    }
  }
  if (k == Kind::kBit) {
    for (size_t i = 0; i < size; ++i)
      bytes[i] = static_cast<uint8_t>(Draw(rng));
  }
  int32_t negative = 0;
  if (k == Kind::kInteger) {
    negative = static_cast<int32_t>(Draw(rng) % 2);
    if (edge_now_and_then) negative = static_cast<int32_t>(Draw(rng) % 4) - 1;
    if (length == 0 && !edge_now_and_then) negative = 0;
  }
  r.value = {length, r.storage.data(), negative};
  return r;
}

// The inputs of kind `k` for the properties, sorted and without repeats:
// ContentInputs and the encodings of random records of the kind, so that
// long accepted inputs are many for every kind.
inline std::vector<Bytes> PropertyInputs(Kind k) {
  std::vector<Bytes> inputs = ContentInputs(3000);
  std::mt19937 rng(static_cast<uint32_t>(k) + 11);
  for (int i = 0; i < 3000; ++i) {
    const Record r = RandomRecord(k, rng);
    ptrdiff_t n;
    der_zelk_error err;
    Bytes der = EncodeOwned(k, r.value, &n, &err);
    if (n >= 0) inputs.push_back(der);
  }
  std::sort(inputs.begin(), inputs.end());
  inputs.erase(std::unique(inputs.begin(), inputs.end()), inputs.end());
  return inputs;
}

// The code that der_zelk_tlv_read gives a one-byte universal identifier
// of tag number `tag` (below 31) in the form `constructed`, or 0: the form
// of each type as X.690 lists it, written out apart from the library's bit
// masks.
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

}  // namespace dercmp_test

#endif  // DERCMP_TEST_CODEC_UTIL_H
