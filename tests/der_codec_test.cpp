// SPDX-License-Identifier: MIT
// Unit tests of the codec: a table per rule (the X.690 examples, each
// refusal with its code and offset, and the inputs on which other
// libraries went wrong), the snprintf-like results, the guard page, counts
// beyond a record's reach, element headers, OIDs as text, and the codec's
// three guarantees as properties over generated inputs and records.

#include "der_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "codec_util.h"
#include "test_util.h"
#include "uninit_bits.h"

namespace {

using dercmp_test::ByteCount;
using dercmp_test::Bytes;
using dercmp_test::Compare;
using dercmp_test::ContentInputs;
using dercmp_test::Decode;
using dercmp_test::Decoded;
using dercmp_test::DecodeOwned;
using dercmp_test::ElementSize;
using dercmp_test::Encode;
using dercmp_test::EncodeOwned;
using dercmp_test::GuardedBuffer;
using dercmp_test::Hex;
using dercmp_test::kAllKinds;
using dercmp_test::Kind;
using dercmp_test::Name;
using dercmp_test::PropertyInputs;
using dercmp_test::RandomRecord;
using dercmp_test::Record;
using dercmp_test::UninitialisedBits;
using dercmp_test::Value;
using dercmp_test::WithContent;

// `b` placed to end where reading faults.
const uint8_t *AtEnd(GuardedBuffer &g, const Bytes &b) {
  return static_cast<const uint8_t *>(g.PlaceAtEnd(b.data(), b.size()));
}

// The first `n` bytes of `b` (all of it when shorter).
Bytes Prefix(const Bytes &b, size_t n) {
  return Bytes(b.data(), b.data() + std::min(n, b.size()));
}

std::string Trace(Kind k, const Bytes &b) {
  return std::string(Name(k)) + " " + Hex(b);
}

// A record of kind `k` from its elements: bytes for the byte kinds, units
// or characters or arcs for the wide ones. `length` is the element count,
// or for a bit string the bit count.
Record Make(Kind k, const std::vector<uint32_t> &elems, int32_t negative = 0,
            uint32_t bits = 0) {
  Record r;
  const uint32_t length =
      k == Kind::kBit ? bits : static_cast<uint32_t>(elems.size());
  r.storage.assign(elems.size() + 1, 0);
  uint8_t *bytes = reinterpret_cast<uint8_t *>(r.storage.data());
  for (size_t i = 0; i < elems.size(); ++i) {
    if (ElementSize(k) == 4) {
      r.storage[i] = elems[i];
    } else if (ElementSize(k) == 2) {
      const uint16_t u = static_cast<uint16_t>(elems[i]);
      std::memcpy(bytes + 2 * i, &u, 2);
    } else {
      bytes[i] = static_cast<uint8_t>(elems[i]);
    }
  }
  r.value = {length, r.storage.data(), negative};
  return r;
}

// The elements a decoder's `buf` gets for a record of `length`.
size_t BufElements(Kind k, uint32_t length) {
  return k == Kind::kBit ? ByteCount(k, length) : length;
}

// ---------------------------------------------------------------------------
// Error texts.

const int kAllCodes[] = {
    DER_ZELK_E_EMPTY,
    DER_ZELK_E_LENGTH_RANGE,
    DER_ZELK_E_SIZE_RANGE,
    DER_ZELK_E_INTEGER_NOT_MINIMAL,
    DER_ZELK_E_INTEGER_LEADING_ZERO,
    DER_ZELK_E_INTEGER_NEGATIVE_ZERO,
    DER_ZELK_E_INTEGER_SIGN,
    DER_ZELK_E_OID_NOT_MINIMAL,
    DER_ZELK_E_OID_UNFINISHED,
    DER_ZELK_E_OID_ARC_RANGE,
    DER_ZELK_E_OID_TOO_FEW_ARCS,
    DER_ZELK_E_OID_FIRST_ARC,
    DER_ZELK_E_OID_SECOND_ARC,
    DER_ZELK_E_OID_TEXT_CHARACTER,
    DER_ZELK_E_OID_TEXT_EMPTY_ARC,
    DER_ZELK_E_OID_TEXT_LEADING_ZERO,
    DER_ZELK_E_BIT_UNUSED_RANGE,
    DER_ZELK_E_BIT_UNUSED_EMPTY,
    DER_ZELK_E_BIT_UNUSED_NOT_ZERO,
    DER_ZELK_E_PRINTABLE_CHARACTER,
    DER_ZELK_E_IA5_CHARACTER,
    DER_ZELK_E_BMP_ODD_LENGTH,
    DER_ZELK_E_BMP_SURROGATE,
    DER_ZELK_E_UNIVERSAL_LENGTH,
    DER_ZELK_E_UNIVERSAL_RANGE,
    DER_ZELK_E_UNIVERSAL_SURROGATE,
    DER_ZELK_E_TLV_TRUNCATED,
    DER_ZELK_E_TLV_TAG_NOT_MINIMAL,
    DER_ZELK_E_TLV_TAG_LOW_FORM,
    DER_ZELK_E_TLV_TAG_RANGE,
    DER_ZELK_E_TLV_END_OF_CONTENTS,
    DER_ZELK_E_TLV_CONSTRUCTED,
    DER_ZELK_E_TLV_PRIMITIVE,
    DER_ZELK_E_TLV_INDEFINITE,
    DER_ZELK_E_TLV_LENGTH_LONG_FORM,
    DER_ZELK_E_TLV_LENGTH_LEADING_ZERO,
    DER_ZELK_E_CURSOR_EMPTY,
    DER_ZELK_E_UNEXPECTED_TAG,
    DER_ZELK_E_TRAILING_DATA,
    DER_ZELK_E_UTF8_OVERLONG,
    DER_ZELK_E_UTF8_SURROGATE,
    DER_ZELK_E_UTF8_RANGE,
    DER_ZELK_E_UTF8_CONTINUATION,
    DER_ZELK_E_UTF8_TRUNCATED,
};

// Every code, and 0, has a text of its own; any other value gets the one
// text for an unknown code, never NULL.
TEST(DerCodec, ErrorStringForEveryCode) {
  const std::string unknown = "unknown error code";
  std::set<std::string> seen;
  const char *none = der_zelk_error_string(DER_ZELK_E_NONE);
  ASSERT_NE(none, nullptr);
  seen.insert(none);
  for (int code : kAllCodes) {
    SCOPED_TRACE(code);
    const char *text = der_zelk_error_string(code);
    ASSERT_NE(text, nullptr);
    EXPECT_NE(std::string(text), "");
    EXPECT_NE(text, unknown);
    // A text copied from a neighbouring code would repeat.
    EXPECT_TRUE(seen.insert(text).second) << text;
  }
  EXPECT_NE(none, unknown);
  // Gaps between the groups, just past the last code, and the extremes.
  for (int code :
       {-1, 4, 9, 14, 29, 33, 39, 47, 49, 63, 69, 75, 100, INT_MAX, INT_MIN}) {
    SCOPED_TRACE(code);
    const char *text = der_zelk_error_string(code);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), unknown);
  }
}

// ---------------------------------------------------------------------------
// Values both ways: each row decodes to its record and the record encodes
// back to the row's bytes.

struct Pair {
  Kind kind;
  Bytes der;
  std::vector<uint32_t> elems;
  int32_t negative;
  uint32_t bits;  // bit strings only
};

Pair P(Kind k, Bytes der, std::vector<uint32_t> elems, int32_t negative = 0) {
  return {k, std::move(der), std::move(elems), negative, 0};
}
Pair Bits(Bytes der, uint32_t bits, std::vector<uint32_t> bytes) {
  return {Kind::kBit, std::move(der), std::move(bytes), 0, bits};
}

const Kind kInt = Kind::kInteger, kOid = Kind::kOid, kBmp = Kind::kBmp,
           kUni = Kind::kUniversal, kOct = Kind::kOctet,
           kPrn = Kind::kPrintable, kIa5 = Kind::kIa5, kBit = Kind::kBit;

const std::vector<Pair> &Pairs() {
  static const std::vector<Pair> kPairs = {
      // INTEGER: zero is the empty magnitude, not one 0x00 byte.
      P(kInt, {0x00}, {}),
      P(kInt, {0x01}, {0x01}),
      P(kInt, {0x7F}, {0x7F}),
      // A positive value with its top bit set needs the 0x00 in DER only.
      P(kInt, {0x00, 0x80}, {0x80}),
      P(kInt, {0x00, 0xFF}, {0xFF}),
      P(kInt, {0x01, 0x00}, {0x01, 0x00}),
      // The examples of the header: -128, -129, -256.
      P(kInt, {0x80}, {0x80}, 1),
      P(kInt, {0xFF, 0x7F}, {0x81}, 1),
      P(kInt, {0xFF, 0x00}, {0x01, 0x00}, 1),
      P(kInt, {0xFF}, {0x01}, 1),
      // -255: the magnitude is one byte although the content is two.
      P(kInt, {0xFF, 0x01}, {0xFF}, 1),
      // -32767 and -32768: a borrow through every byte, or none.
      P(kInt, {0x80, 0x01}, {0x7F, 0xFF}, 1),
      P(kInt, {0x80, 0x00}, {0x80, 0x00}, 1),
      // -2^32: the magnitude grows by a byte over the content.
      P(kInt, {0xFF, 0x00, 0x00, 0x00, 0x00}, {0x01, 0x00, 0x00, 0x00, 0x00},
        1),
      P(kInt, {0x80, 0x00, 0x00, 0x00, 0x00}, {0x80, 0x00, 0x00, 0x00, 0x00},
        1),
      // A 20-byte serial with its top bit set.
      P(kInt, {0x00, 0x9F, 1,  2,  3,  4,  5,  6,  7,  8, 9,
               10,   11,   12, 13, 14, 15, 16, 17, 18, 19},
        {0x9F, 1,  2,  3,  4,  5,  6,  7,  8,  9,
         10,   11, 12, 13, 14, 15, 16, 17, 18, 19}),
      // OBJECT IDENTIFIER: X.690's example {2 100 3}, and sha256WithRSA.
      P(kOid, {0x81, 0x34, 0x03}, {2, 100, 3}),
      P(kOid, {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B},
        {1, 2, 840, 113549, 1, 1, 11}),
      // The borders of the first subidentifier's three ranges.
      P(kOid, {0x00}, {0, 0}),
      P(kOid, {0x27}, {0, 39}),
      P(kOid, {0x28}, {1, 0}),
      P(kOid, {0x4F}, {1, 39}),
      P(kOid, {0x50}, {2, 0}),
      P(kOid, {0x7F}, {2, 47}),
      P(kOid, {0x81, 0x00}, {2, 48}),
      // Botan decoded 2.41.1 as 3.1.1 (dividing 121 by 40) and could not
      // read 2.999 (a first subidentifier of two bytes).
      P(kOid, {0x79, 0x01}, {2, 41, 1}),
      P(kOid, {0x88, 0x37}, {2, 999}),
      // The largest first subidentifier, 4294967375, exceeds 32 bits: the
      // arc 4294967295 must not wrap. One below 2^32 + 80 minus 79 too.
      P(kOid, {0x90, 0x80, 0x80, 0x80, 0x4F}, {2, 4294967295u}),
      P(kOid, {0x90, 0x80, 0x80, 0x80, 0x00}, {2, 4294967216u}),
      P(kOid, {0x90, 0x80, 0x80, 0x80, 0x4F, 0x01}, {2, 4294967295u, 1}),
      // A later arc at the 32-bit limit, and at 2^28 (five bytes).
      P(kOid, {0x2A, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F}, {1, 2, 4294967295u}),
      P(kOid, {0x2A, 0x81, 0x80, 0x80, 0x80, 0x00}, {1, 2, 0x10000000}),
      P(kOid, {0x2A, 0x00, 0x7F, 0x81, 0x00}, {1, 2, 0, 127, 128}),
      // BIT STRING: X.690's example '0A3B5F291CD'H, 44 bits.
      Bits({0x04, 0x0A, 0x3B, 0x5F, 0x29, 0x1C, 0xD0}, 44,
           {0x0A, 0x3B, 0x5F, 0x29, 0x1C, 0xD0}),
      // No bits; one bit; a whole byte; seven bits.
      Bits({0x00}, 0, {}),
      Bits({0x07, 0x80}, 1, {0x80}),
      Bits({0x00, 0xFF}, 8, {0xFF}),
      Bits({0x01, 0xFE}, 7, {0xFE}),
      Bits({0x00, 0x00, 0x00}, 16, {0x00, 0x00}),
      // Strings: their bytes, the borders of each repertoire.
      P(kOct, {}, {}),
      P(kOct, {0x00, 0xFF, 0x80}, {0x00, 0xFF, 0x80}),
      P(kPrn,
        {'A', 'z', '0', '9', ' ', '\'', '(', ')', '+', ',', '-', '.', '/', ':',
         '=', '?'},
        {'A', 'z', '0', '9', ' ', '\'', '(', ')', '+', ',', '-', '.', '/', ':',
         '=', '?'}),
      P(kPrn, {}, {}),
      P(kIa5, {0x00, 0x40, 0x7F}, {0x00, 0x40, 0x7F}),
      // BMPString: big-endian units; the last before and first after the
      // surrogates, and the largest unit.
      P(kBmp, {0x00, 0x41, 0xD7, 0xFF, 0xE0, 0x00, 0xFF, 0xFF},
        {0x0041, 0xD7FF, 0xE000, 0xFFFF}),
      P(kBmp, {}, {}),
      // UniversalString: big-endian characters up to 0x10FFFF.
      P(kUni,
        {0x00, 0x00, 0x00, 0x41, 0x00, 0x10, 0xFF, 0xFF, 0x00, 0x00, 0xD7, 0xFF,
         0x00, 0x00, 0xE0, 0x00},
        {0x41, 0x10FFFF, 0xD7FF, 0xE000}),
      P(kUni, {0x00, 0x01, 0x02, 0x03}, {0x010203}),
  };
  return kPairs;
}

TEST(DerCodec, DecodesAndEncodesTheTable) {
  for (const Pair &row : Pairs()) {
    SCOPED_TRACE(Trace(row.kind, row.der));
    const Record expected = Make(row.kind, row.elems, row.negative, row.bits);
    const Decoded d = DecodeOwned(row.kind, row.der);
    ASSERT_EQ(d.result, static_cast<ptrdiff_t>(
                            BufElements(row.kind, expected.value.length)))
        << der_zelk_error_string(d.err.code) << " at " << d.err.offset;
    EXPECT_EQ(d.value.length, expected.value.length);
    if (row.kind == kInt) {
      EXPECT_EQ(d.value.negative, expected.value.negative);
    }
    EXPECT_EQ(Compare(row.kind, d.value, expected.value), 0);
    // Exactly the elements, unused bits included (they must be zero).
    EXPECT_EQ(std::memcmp(d.value.data, expected.value.data,
                          ByteCount(row.kind, expected.value.length)),
              0);
    ptrdiff_t n;
    der_zelk_error err = {0, 0};
    EXPECT_EQ(Hex(EncodeOwned(row.kind, expected.value, &n, &err)),
              Hex(row.der));
  }
}

// ---------------------------------------------------------------------------
// Refusals: each with its code and offset.

struct DecodeRefusal {
  Kind kind;
  Bytes der;
  int code;
  size_t offset;
};

TEST(DerCodec, DecodersRefuseAtTheOffendingByte) {
  const DecodeRefusal kRows[] = {
      // INTEGER: no content at all.
      {kInt, {}, DER_ZELK_E_EMPTY, 0},
      // Go accepted INTEGERs with leading zeros: 00 before a byte below
      // 0x80, and FF before one from 0x80, are redundant.
      {kInt, {0x00, 0x00}, DER_ZELK_E_INTEGER_NOT_MINIMAL, 0},
      {kInt, {0x00, 0x7F}, DER_ZELK_E_INTEGER_NOT_MINIMAL, 0},
      {kInt, {0x00, 0x00, 0x80}, DER_ZELK_E_INTEGER_NOT_MINIMAL, 0},
      {kInt, {0xFF, 0x80}, DER_ZELK_E_INTEGER_NOT_MINIMAL, 0},
      {kInt, {0xFF, 0xFF}, DER_ZELK_E_INTEGER_NOT_MINIMAL, 0},
      // OID: no content.
      {kOid, {}, DER_ZELK_E_EMPTY, 0},
      // A subidentifier that begins with 0x80, first or later.
      {kOid, {0x80, 0x01}, DER_ZELK_E_OID_NOT_MINIMAL, 0},
      {kOid, {0x2A, 0x80, 0x01}, DER_ZELK_E_OID_NOT_MINIMAL, 1},
      {kOid, {0x2A, 0x03, 0x80, 0x80, 0x01}, DER_ZELK_E_OID_NOT_MINIMAL, 2},
      // A last byte that does not end its subidentifier, at `len`.
      {kOid, {0x86}, DER_ZELK_E_OID_UNFINISHED, 1},
      {kOid, {0x2A, 0x86, 0x48, 0x86}, DER_ZELK_E_OID_UNFINISHED, 4},
      // const-oid truncated arcs past 32 bits: 2^32 is refused at the byte
      // that takes it past, never kept as 0.
      {kOid, {0x2A, 0x90, 0x80, 0x80, 0x80, 0x00}, DER_ZELK_E_OID_ARC_RANGE, 5},
      {kOid, {0x2A, 0x9F, 0xFF, 0xFF, 0xFF, 0x7F}, DER_ZELK_E_OID_ARC_RANGE, 5},
      // Six bytes: the shift overflows a uint32_t a byte later.
      {kOid,
       {0x2A, 0x8F, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
       DER_ZELK_E_OID_ARC_RANGE,
       6},
      // A first subidentifier of 2^32 + 80 gives the arc 2.2^32.
      {kOid, {0x90, 0x80, 0x80, 0x80, 0x50}, DER_ZELK_E_OID_ARC_RANGE, 4},
      {kOid, {0xA0, 0x80, 0x80, 0x80, 0x00}, DER_ZELK_E_OID_ARC_RANGE, 4},
      // BIT STRING: no content; more than 7 unused bits; unused bits in no
      // bits.
      {kBit, {}, DER_ZELK_E_EMPTY, 0},
      {kBit, {0x08, 0x00}, DER_ZELK_E_BIT_UNUSED_RANGE, 0},
      {kBit, {0xFF, 0x00}, DER_ZELK_E_BIT_UNUSED_RANGE, 0},
      {kBit, {0x01}, DER_ZELK_E_BIT_UNUSED_EMPTY, 0},
      {kBit, {0x07}, DER_ZELK_E_BIT_UNUSED_EMPTY, 0},
      // Both at 0: a count above 7 is the fault, with bits or without.
      {kBit, {0x08}, DER_ZELK_E_BIT_UNUSED_RANGE, 0},
      // A set unused bit, at the final byte (OpenSSL clears it instead).
      {kBit, {0x01, 0xFF}, DER_ZELK_E_BIT_UNUSED_NOT_ZERO, 1},
      {kBit, {0x07, 0xC0}, DER_ZELK_E_BIT_UNUSED_NOT_ZERO, 1},
      {kBit,
       {0x04, 0x0A, 0x3B, 0x5F, 0x29, 0x1C, 0xD8},
       DER_ZELK_E_BIT_UNUSED_NOT_ZERO,
       6},
      // Repertoires, at the first byte outside them.
      {kPrn, {'a', '*'}, DER_ZELK_E_PRINTABLE_CHARACTER, 1},
      {kPrn, {'@'}, DER_ZELK_E_PRINTABLE_CHARACTER, 0},
      {kPrn, {'a', 'b', 0x00, '&'}, DER_ZELK_E_PRINTABLE_CHARACTER, 2},
      {kIa5, {'a', 0x80}, DER_ZELK_E_IA5_CHARACTER, 1},
      {kIa5, {0xFF, 0x80}, DER_ZELK_E_IA5_CHARACTER, 0},
      // BMPString: an odd count at `len`; a surrogate at its first byte.
      {kBmp, {0x00}, DER_ZELK_E_BMP_ODD_LENGTH, 1},
      {kBmp, {0x00, 0x41, 0x00}, DER_ZELK_E_BMP_ODD_LENGTH, 3},
      {kBmp, {0xD8, 0x00}, DER_ZELK_E_BMP_SURROGATE, 0},
      {kBmp, {0x00, 0x41, 0xDF, 0xFF}, DER_ZELK_E_BMP_SURROGATE, 2},
      // Of two faults the one at the lower offset: the surrogate, not the
      // odd count at the end.
      {kBmp, {0x00, 0x41, 0xDC, 0x00, 0x00}, DER_ZELK_E_BMP_SURROGATE, 2},
      // UniversalString: a count that is not a multiple of four; beyond
      // 0x10FFFF (also as a signed value); a surrogate.
      {kUni, {0x00, 0x00, 0x00}, DER_ZELK_E_UNIVERSAL_LENGTH, 3},
      {kUni, {0x00, 0x00, 0x00, 0x41, 0x00}, DER_ZELK_E_UNIVERSAL_LENGTH, 5},
      {kUni, {0x00, 0x11, 0x00, 0x00}, DER_ZELK_E_UNIVERSAL_RANGE, 0},
      {kUni,
       {0x00, 0x00, 0x00, 0x41, 0xFF, 0xFF, 0xFF, 0xFF},
       DER_ZELK_E_UNIVERSAL_RANGE,
       4},
      {kUni, {0x80, 0x00, 0x00, 0x00}, DER_ZELK_E_UNIVERSAL_RANGE, 0},
      {kUni, {0x00, 0x00, 0xD8, 0x00}, DER_ZELK_E_UNIVERSAL_SURROGATE, 0},
      {kUni,
       {0x00, 0x00, 0x00, 0x41, 0x00, 0x00, 0xDF, 0xFF},
       DER_ZELK_E_UNIVERSAL_SURROGATE,
       4},
      // The lower offset again: the range fault before the odd count.
      {kUni, {0x01, 0x00, 0x00, 0x00, 0x00}, DER_ZELK_E_UNIVERSAL_RANGE, 0},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(Trace(row.kind, row.der));
    der_zelk_error err = {0, 0};
    EXPECT_EQ(Decode(row.kind, nullptr, nullptr, 0, row.der.data(),
                     row.der.size(), &err),
              -1);
    EXPECT_EQ(err.code, row.code) << der_zelk_error_string(err.code);
    EXPECT_EQ(err.offset, row.offset);
  }
}

struct EncodeRefusal {
  Kind kind;
  std::vector<uint32_t> elems;
  int32_t negative;
  int code;
  size_t offset;
};

TEST(DerCodec, EncodersRefuseAtTheOffendingElement) {
  const EncodeRefusal kRows[] = {
      // INTEGER: a leading zero byte (OpenSSL's one-byte zero among them),
      // a negative zero, a sign flag other than 0 or 1.
      {kInt, {0x00, 0x01}, 0, DER_ZELK_E_INTEGER_LEADING_ZERO, 0},
      {kInt, {0x00}, 0, DER_ZELK_E_INTEGER_LEADING_ZERO, 0},
      {kInt, {0x00, 0x80}, 1, DER_ZELK_E_INTEGER_LEADING_ZERO, 0},
      {kInt, {}, 1, DER_ZELK_E_INTEGER_NEGATIVE_ZERO, 0},
      {kInt, {0x05}, 2, DER_ZELK_E_INTEGER_SIGN, 0},
      {kInt, {0x05}, -1, DER_ZELK_E_INTEGER_SIGN, 0},
      // OID: fewer than two arcs, at `length`.
      {kOid, {}, 0, DER_ZELK_E_OID_TOO_FEW_ARCS, 0},
      {kOid, {1}, 0, DER_ZELK_E_OID_TOO_FEW_ARCS, 1},
      // One arc, and above 2: the first arc at 0 comes before `length`.
      {kOid, {3}, 0, DER_ZELK_E_OID_FIRST_ARC, 0},
      // A first arc above 2, a second from 40 under 0 or 1.
      {kOid, {3, 1}, 0, DER_ZELK_E_OID_FIRST_ARC, 0},
      {kOid, {4294967295u, 0, 1}, 0, DER_ZELK_E_OID_FIRST_ARC, 0},
      {kOid, {0, 40}, 0, DER_ZELK_E_OID_SECOND_ARC, 1},
      {kOid, {1, 40, 5}, 0, DER_ZELK_E_OID_SECOND_ARC, 1},
      {kOid, {1, 4294967295u}, 0, DER_ZELK_E_OID_SECOND_ARC, 1},
      // Repertoires and the wide types at the element's index.
      {kPrn, {'A', '*'}, 0, DER_ZELK_E_PRINTABLE_CHARACTER, 1},
      {kPrn, {0x80}, 0, DER_ZELK_E_PRINTABLE_CHARACTER, 0},
      {kIa5, {'a', 'b', 0x80}, 0, DER_ZELK_E_IA5_CHARACTER, 2},
      {kBmp, {0x41, 0xD800}, 0, DER_ZELK_E_BMP_SURROGATE, 1},
      {kBmp, {0xDFFF}, 0, DER_ZELK_E_BMP_SURROGATE, 0},
      {kUni, {0x41, 0x110000}, 0, DER_ZELK_E_UNIVERSAL_RANGE, 1},
      {kUni, {0xFFFFFFFFu}, 0, DER_ZELK_E_UNIVERSAL_RANGE, 0},
      {kUni, {0x41, 0x42, 0xDC00}, 0, DER_ZELK_E_UNIVERSAL_SURROGATE, 2},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(std::string(Name(row.kind)) + " row with code " +
                 std::to_string(row.code));
    const Record r = Make(row.kind, row.elems, row.negative);
    der_zelk_error err = {0, 0};
    EXPECT_EQ(Encode(row.kind, nullptr, 0, r.value, &err), -1);
    EXPECT_EQ(err.code, row.code) << der_zelk_error_string(err.code);
    EXPECT_EQ(err.offset, row.offset);
  }
}

// The repertoires over every byte, both ways: PrintableString takes
// exactly A-Z a-z 0-9 and space ' ( ) + , - . / : = ?, IA5String exactly
// 0x00 to 0x7F, OCTET STRING everything. Each byte is tried among 19
// accepted ones, at the start, at either end of an eight-byte block and
// last, so that a scan of several bytes at a time must also give the
// offset.
TEST(DerCodec, RepertoiresOverEveryByte) {
  const std::string printable_punctuation = " '()+,-./:=?";
  const size_t kPositions[] = {0, 7, 8, 15, 19};
  for (unsigned b = 0; b < 256; ++b) {
    SCOPED_TRACE(b);
    const bool printable =
        (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
        (b >= '0' && b <= '9') ||
        printable_punctuation.find(static_cast<char>(b)) != std::string::npos;
    const struct {
      Kind kind;
      bool accepted;
      int code;
    } kKinds[] = {{kOct, true, 0},
                  {kPrn, printable, DER_ZELK_E_PRINTABLE_CHARACTER},
                  {kIa5, b <= 0x7F, DER_ZELK_E_IA5_CHARACTER}};
    for (size_t pos : kPositions) {
      SCOPED_TRACE("at " + std::to_string(pos));
      std::vector<uint32_t> elems(20, 'A');
      elems[pos] = b;
      const Record r = Make(kOct, elems);
      const uint8_t *der = static_cast<const uint8_t *>(r.value.data);
      for (const auto &k : kKinds) {
        SCOPED_TRACE(Name(k.kind));
        der_zelk_error err = {0, 0};
        EXPECT_EQ(Decode(k.kind, nullptr, nullptr, 0, der, 20, &err),
                  k.accepted ? 20 : -1);
        der_zelk_error enc_err = {0, 0};
        EXPECT_EQ(Encode(k.kind, nullptr, 0, r.value, &enc_err),
                  k.accepted ? 20 : -1);
        if (!k.accepted) {
          EXPECT_EQ(err.code, k.code);
          EXPECT_EQ(err.offset, pos);
          EXPECT_EQ(enc_err.code, k.code);
          EXPECT_EQ(enc_err.offset, pos);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// snprintf-like results, for every type: the size query, a capacity that
// fits exactly, one element short (nothing written), `out` NULL (nothing
// written), refusals (-1 whatever the capacity, `*err` set, `*out`
// untouched, `buf` not written beyond `cap`), `err` NULL, and `*err`
// untouched on success.

struct Sample {
  Kind kind;
  Bytes good;
  Bytes bad;  // empty when the type refuses nothing
};

const Sample kSamples[] = {
    {kOct, {0x01, 0x02, 0x03}, {}},
    {kPrn, {'H', 'i', '.'}, {'H', '*'}},
    {kIa5, {'a', '@', 0x7F}, {'a', 0x80}},
    {kOid, {0x2A, 0x86, 0x48}, {0x2A, 0x86}},
    {kBmp, {0x00, 0x41, 0x00, 0x42}, {0x00, 0x41, 0x00}},
    {kUni, {0x00, 0x00, 0x00, 0x41, 0x00, 0x01, 0x00, 0x00}, {0x00, 0x00}},
    {kBit, {0x03, 0xA8, 0xF8}, {0x03, 0xA8, 0xFF}},
    {kInt, {0xFF, 0x7F}, {0xFF, 0x80}},
};

constexpr uint8_t kCanary = 0xEE;
constexpr size_t kSlack = 8;  // canary elements kept past the capacity

bool Untouched(const std::vector<uint8_t> &mem, size_t from) {
  for (size_t i = from; i < mem.size(); ++i) {
    if (mem[i] != kCanary) return false;
  }
  return true;
}

TEST(DerCodec, DecodersFollowTheSizeContract) {
  for (const Sample &s : kSamples) {
    SCOPED_TRACE(Trace(s.kind, s.good));
    const size_t es = ElementSize(s.kind);
    der_zelk_error err = {777, 777};
    const ptrdiff_t n =
        Decode(s.kind, nullptr, nullptr, 0, s.good.data(), s.good.size(), &err);
    ASSERT_GT(n, 0);
    const size_t need = static_cast<size_t>(n);
    EXPECT_EQ(err.code, 777);
    EXPECT_EQ(err.offset, 777u);
    // Aligned for the wide kinds.
    std::vector<uint32_t> aligned((need + kSlack) * es / 4 + 2);
    uint8_t *buf = reinterpret_cast<uint8_t *>(aligned.data());
    std::vector<uint8_t> mem((need + kSlack) * es, kCanary);
    auto reset = [&] { std::memcpy(buf, mem.data(), mem.size()); };
    auto snapshot = [&] { return std::vector<uint8_t>(buf, buf + mem.size()); };
    uint32_t dummy = 0;
    const Value sentinel = {0xDEAD, &dummy, 55};

    // One element short: the same count, nothing written.
    Value out = sentinel;
    reset();
    EXPECT_EQ(
        Decode(s.kind, &out, buf, need - 1, s.good.data(), s.good.size(), &err),
        n);
    EXPECT_TRUE(Untouched(snapshot(), 0));
    EXPECT_EQ(out.length, sentinel.length);
    EXPECT_EQ(out.data, sentinel.data);
    EXPECT_EQ(out.negative, sentinel.negative);

    // `out` NULL with room: still nothing written.
    EXPECT_EQ(Decode(s.kind, nullptr, buf, need + kSlack, s.good.data(),
                     s.good.size(), &err),
              n);
    EXPECT_TRUE(Untouched(snapshot(), 0));

    // Exactly the room needed: the whole record, into `buf`, and not a
    // byte beyond it.
    EXPECT_EQ(
        Decode(s.kind, &out, buf, need, s.good.data(), s.good.size(), &err), n);
    EXPECT_EQ(out.data, static_cast<const void *>(buf));
    EXPECT_EQ(BufElements(s.kind, out.length), need);
    EXPECT_TRUE(Untouched(snapshot(), need * es));
    EXPECT_EQ(err.code, 777);

    if (s.bad.empty()) continue;
    SCOPED_TRACE("refused " + Hex(s.bad));
    for (size_t cap : {size_t{0}, size_t{1}, s.bad.size(), s.bad.size() + 4}) {
      SCOPED_TRACE("cap " + std::to_string(cap));
      reset();
      out = sentinel;
      der_zelk_error bad_err = {0, 777};
      EXPECT_EQ(
          Decode(s.kind, &out, buf, cap, s.bad.data(), s.bad.size(), &bad_err),
          -1);
      EXPECT_NE(bad_err.code, 0);
      EXPECT_LE(bad_err.offset, s.bad.size());
      EXPECT_EQ(out.length, sentinel.length);
      EXPECT_EQ(out.data, sentinel.data);
      EXPECT_EQ(out.negative, sentinel.negative);
      EXPECT_TRUE(Untouched(snapshot(), cap * es));
      EXPECT_EQ(
          Decode(s.kind, &out, buf, cap, s.bad.data(), s.bad.size(), nullptr),
          -1);
    }
  }
}

TEST(DerCodec, EncodersFollowTheSizeContract) {
  for (const Sample &s : kSamples) {
    SCOPED_TRACE(Trace(s.kind, s.good));
    const Decoded d = DecodeOwned(s.kind, s.good);
    ASSERT_GE(d.result, 0);
    der_zelk_error err = {777, 777};
    const ptrdiff_t n = Encode(s.kind, nullptr, 0, d.value, &err);
    ASSERT_EQ(n, static_cast<ptrdiff_t>(s.good.size()));
    const size_t need = s.good.size();
    std::vector<uint8_t> out(need + kSlack, kCanary);
    // One byte short, and `out` NULL with a capacity: nothing written.
    EXPECT_EQ(Encode(s.kind, out.data(), need - 1, d.value, &err), n);
    EXPECT_TRUE(Untouched(out, 0));
    EXPECT_EQ(Encode(s.kind, nullptr, need + kSlack, d.value, &err), n);
    // Exactly the room: the bytes and nothing after them.
    EXPECT_EQ(Encode(s.kind, out.data(), need, d.value, &err), n);
    EXPECT_EQ(Hex(Prefix(out, need)), Hex(s.good));
    EXPECT_TRUE(Untouched(out, need));
    EXPECT_EQ(err.code, 777);
    EXPECT_EQ(err.offset, 777u);
  }
  // A refused record writes nothing at all, whatever the capacity.
  for (Kind k : {kPrn, kIa5, kOid, kBmp, kUni, kInt}) {
    SCOPED_TRACE(Name(k));
    const Record bad = k == kOid   ? Make(k, {3, 1})
                       : k == kUni ? Make(k, {0x110000})
                       : k == kBmp ? Make(k, {0x41, 0xD800})
                                   : Make(k, {0x00, 0x80});
    for (size_t cap : {size_t{0}, size_t{1}, size_t{64}}) {
      std::vector<uint8_t> out(64 + kSlack, kCanary);
      der_zelk_error err = {0, 777};
      EXPECT_EQ(Encode(k, out.data(), cap, bad.value, &err), -1);
      EXPECT_NE(err.code, 0);
      EXPECT_TRUE(Untouched(out, 0));
      EXPECT_EQ(Encode(k, out.data(), cap, bad.value, nullptr), -1);
    }
  }
}

// A decoded empty value's `data` is `buf`, NULL included.
TEST(DerCodec, EmptyValuesPointAtBuf) {
  const struct {
    Kind kind;
    Bytes der;
  } kRows[] = {{kOct, {}}, {kPrn, {}},     {kIa5, {}},    {kBmp, {}},
               {kUni, {}}, {kBit, {0x00}}, {kInt, {0x00}}};
  for (const auto &row : kRows) {
    SCOPED_TRACE(Trace(row.kind, row.der));
    uint32_t dummy[2] = {0, 0};
    for (void *buf :
         {static_cast<void *>(nullptr), static_cast<void *>(dummy)}) {
      Value out = {99, dummy + 1, 7};
      // `der` may be NULL when `len` is 0.
      const uint8_t *der = row.der.empty() ? nullptr : row.der.data();
      ASSERT_EQ(Decode(row.kind, &out, buf, 0, der, row.der.size(), nullptr),
                0);
      EXPECT_EQ(out.length, 0u);
      EXPECT_EQ(out.data, buf);
      if (row.kind == kInt) {
        EXPECT_EQ(out.negative, 0);
      }
    }
  }
}

// ---------------------------------------------------------------------------
// The guard page: every input lies at the end of readable memory and every
// output array ends where writing faults, so one byte read past the input
// or written past `cap` crashes the test.

TEST(DerCodec, DecodersStayInsideInputAndCapacity) {
  const std::vector<Bytes> inputs = ContentInputs(2000);
  GuardedBuffer in(64), outbuf(64 * 4);
  for (Kind k : kAllKinds) {
    SCOPED_TRACE(Name(k));
    const size_t es = ElementSize(k);
    // Every input but most of the 65536 of two bytes: one in 61 of those
    // keeps the test short and still meets every kind of end.
    for (size_t i = 0; i < inputs.size(); ++i) {
      const Bytes &der = inputs[i];
      if (der.size() == 2 && i % 61 != 0) continue;
      const uint8_t *p = AtEnd(in, der);
      der_zelk_error err = {0, 0};
      const ptrdiff_t n = Decode(k, nullptr, nullptr, 0, p, der.size(), &err);
      if (n >= 0) {
        const size_t need = static_cast<size_t>(n);
        Value out = {0, nullptr, 0};
        void *buf = outbuf.WritableEnd(need * es);
        ASSERT_EQ(Decode(k, &out, buf, need, p, der.size(), &err), n)
            << Trace(k, der);
        // One short: the array ends a whole element earlier.
        if (need > 0) {
          void *short_buf = outbuf.WritableEnd((need - 1) * es);
          ASSERT_EQ(Decode(k, &out, short_buf, need - 1, p, der.size(), &err),
                    n);
        }
      } else {
        for (size_t cap : {size_t{0}, der.size() / 2}) {
          Value out = {0, nullptr, 0};
          void *buf = outbuf.WritableEnd(cap * es);
          ASSERT_EQ(Decode(k, &out, cap == 0 ? nullptr : buf, cap, p,
                           der.size(), &err),
                    -1)
              << Trace(k, der);
          ASSERT_LE(err.offset, der.size());
        }
      }
    }
  }
}

TEST(DerCodec, EncodersStayInsideRecordAndCapacity) {
  std::mt19937 rng(7);
  GuardedBuffer in(64 * 4), out(64 * 4 + 16);
  for (Kind k : kAllKinds) {
    SCOPED_TRACE(Name(k));
    for (int i = 0; i < 400; ++i) {
      const Record r = RandomRecord(k, rng);
      const size_t size = ByteCount(k, r.value.length);
      Value v = r.value;
      v.data = in.PlaceAtEnd(r.value.data, size);
      der_zelk_error err = {0, 0};
      const ptrdiff_t n = Encode(k, nullptr, 0, v, &err);
      if (n < 0) continue;
      const size_t need = static_cast<size_t>(n);
      uint8_t *o = static_cast<uint8_t *>(out.WritableEnd(need));
      ASSERT_EQ(Encode(k, o, need, v, &err), n);
      if (need == 0) continue;
      uint8_t *short_o = static_cast<uint8_t *>(out.WritableEnd(need - 1));
      ASSERT_EQ(Encode(k, short_o, need - 1, v, &err), n);
    }
  }
}

// The unused bits of a bit string's final byte may be uninitialised: the
// encoder writes them as zero. Each record lies in malloc'd memory of which
// only the used bits are written, so under valgrind an encoder that copies
// the final byte whole lets uninitialised bits reach the comparison below.
TEST(DerCodec, BitStringEncoderZeroesUninitialisedUnusedBits) {
  const struct {
    uint32_t bits;
    Bytes bytes;
    Bytes der;
  } kRows[] = {
      // Three used bits: five unused ones to clear.
      {3, {0xA0}, {0x05, 0xA0}},
      // One used bit, seven unused.
      {1, {0x80}, {0x07, 0x80}},
      // Seven used bits: the single unused bit.
      {7, {0xFE}, {0x01, 0xFE}},
      // Whole bytes before the partial one are copied as they are.
      {13, {0x12, 0x38}, {0x03, 0x12, 0x38}},
      {44,
       {0x0A, 0x3B, 0x5F, 0x29, 0x1C, 0xD0},
       {0x04, 0x0A, 0x3B, 0x5F, 0x29, 0x1C, 0xD0}},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(std::to_string(row.bits) + " bits");
    UninitialisedBits value(row.bits, row.bytes);
    der_zelk_error err = {0, 0};
    Bytes out(row.der.size(), 0x55);
    ASSERT_EQ(der_zelk_bit_string_encode(out.data(), out.size(),
                                         &value.record(), &err),
              static_cast<ptrdiff_t>(row.der.size()));
    EXPECT_EQ(Hex(out), Hex(row.der));
  }
  // Set unused bits are cleared as well.
  uint8_t set[] = {0xBF};
  const zelk_bit_string v = {3, set};
  uint8_t out[2];
  ASSERT_EQ(der_zelk_bit_string_encode(out, 2, &v, nullptr), 2);
  EXPECT_EQ(out[0], 0x05);
  EXPECT_EQ(out[1], 0xA0);
}

// Content of more elements than a record's uint32_t counts is refused, not
// truncated, and where ptrdiff_t has 32 bits so is a size it cannot
// return. Only the OCTET STRING codec can be tried with a fake huge `len`:
// every byte is valid there, so its answer needs no read (the input is an
// inaccessible page); every other decoder must look at the bytes before the
// limit, as a fault among them comes first, and would need gigabytes.
TEST(DerCodec, CountsBeyondTheRecordAreRefusedUnread) {
  GuardedBuffer guard(1);
  const uint8_t *nowhere = static_cast<const uint8_t *>(guard.Inaccessible());
  uint8_t *nowhere_rw = const_cast<uint8_t *>(nowhere);
  // The longest content: 2^32 - 1 bytes, what a record counts, where size_t
  // is wider than 32 bits; else 2^31 - 1, what a ptrdiff_t returns. The
  // byte after it is the first that the result cannot take.
  const bool wide = sizeof(size_t) > 4;
  const size_t longest = wide ? size_t{UINT32_MAX} : size_t{PTRDIFF_MAX};
  const int code = wide ? DER_ZELK_E_LENGTH_RANGE : DER_ZELK_E_SIZE_RANGE;
  der_zelk_error err = {0, 0};
  EXPECT_EQ(
      der_zelk_octet_string_decode(nullptr, nullptr, 0, nowhere, longest, &err),
      static_cast<ptrdiff_t>(longest));
  for (size_t len : {longest + 1, size_t{SIZE_MAX}}) {
    SCOPED_TRACE(len);
    err = {0, 0};
    zelk_octet_string out = {5, nullptr};
    EXPECT_EQ(
        der_zelk_octet_string_decode(&out, nullptr, 0, nowhere, len, &err), -1);
    EXPECT_EQ(err.code, code);
    EXPECT_EQ(err.offset, longest);
    EXPECT_EQ(out.length, 5u);
  }
  // A record's count always fits a wide ptrdiff_t; a narrow one refuses a
  // record one byte longer than it returns.
  const zelk_octet_string largest = {static_cast<uint32_t>(longest),
                                     nowhere_rw};
  EXPECT_EQ(der_zelk_octet_string_encode(nullptr, 0, &largest, &err),
            static_cast<ptrdiff_t>(longest));
  if (!wide) {
    const zelk_octet_string over = {static_cast<uint32_t>(longest + 1),
                                    nowhere_rw};
    EXPECT_EQ(der_zelk_octet_string_encode(nullptr, 0, &over, &err), -1);
    EXPECT_EQ(err.code, DER_ZELK_E_SIZE_RANGE);
    EXPECT_EQ(err.offset, longest);
  }
}

// ---------------------------------------------------------------------------
// The three guarantees, for every type, over every content of up to two
// bytes, random longer ones, and the encodings of random records.

// Whether the encoder of kind `k` must take `v`: the rules, stated apart
// from the codec.
bool Encodable(Kind k, const Value &v) {
  const uint8_t *b = static_cast<const uint8_t *>(v.data);
  const uint32_t *w = static_cast<const uint32_t *>(v.data);
  const std::string punctuation = " '()+,-./:=?";
  for (uint32_t i = 0; i < v.length; ++i) {
    switch (k) {
      case Kind::kPrintable:
        if (!(b[i] >= 'A' && b[i] <= 'Z') && !(b[i] >= 'a' && b[i] <= 'z') &&
            !(b[i] >= '0' && b[i] <= '9') &&
            (b[i] == 0 ||
             punctuation.find(static_cast<char>(b[i])) == std::string::npos)) {
          return false;
        }
        break;
      case Kind::kIa5:
        if (b[i] > 0x7F) return false;
        break;
      case Kind::kBmp: {
        uint16_t u;
        std::memcpy(&u, b + 2 * i, 2);
        if (u >= 0xD800 && u <= 0xDFFF) return false;
        break;
      }
      case Kind::kUniversal:
        if (w[i] > 0x10FFFF || (w[i] >= 0xD800 && w[i] <= 0xDFFF)) return false;
        break;
      case Kind::kOctet:
      case Kind::kOid:
      case Kind::kBit:
      case Kind::kInteger:
        break;
    }
  }
  if (k == Kind::kOid) {
    return v.length >= 2 && w[0] <= 2 && (w[0] == 2 || w[1] < 40);
  }
  if (k == Kind::kInteger) {
    return (v.negative == 0 || v.negative == 1) &&
           !(v.negative == 1 && v.length == 0) && !(v.length > 0 && b[0] == 0);
  }
  return true;
}

// 1. Every accepted input re-encodes to exactly its bytes; decoding it
//    again gives an equal record. A refused one has a code and an offset
//    within it.
// 3. Two accepted inputs of one type decode to records that compare 0
//    exactly when they are the same bytes: all distinct inputs, sorted by
//    the comparator, never compare 0 with their neighbour.
TEST(DerCodec, AcceptedInputsReencodeAndStayDistinct) {
  for (Kind k : kAllKinds) {
    SCOPED_TRACE(Name(k));
    std::vector<Decoded> accepted;
    std::vector<const Bytes *> source;
    const std::vector<Bytes> inputs = PropertyInputs(k);
    for (const Bytes &der : inputs) {
      Decoded d = DecodeOwned(k, der);
      if (d.result < 0) {
        ASSERT_NE(d.err.code, 0) << Trace(k, der);
        ASSERT_LE(d.err.offset, der.size()) << Trace(k, der);
        continue;
      }
      ptrdiff_t n;
      der_zelk_error err = {0, 0};
      const Bytes again = EncodeOwned(k, d.value, &n, &err);
      ASSERT_EQ(Hex(again), Hex(der))
          << "re-encode refused: " << der_zelk_error_string(err.code);
      const Decoded twice = DecodeOwned(k, der);
      ASSERT_EQ(Compare(k, d.value, twice.value), 0) << Trace(k, der);
      accepted.push_back(std::move(d));
      source.push_back(&der);
    }
    // Records point into their own storage, which a move keeps.
    std::vector<size_t> order(accepted.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
      return Compare(k, accepted[a].value, accepted[b].value) < 0;
    });
    for (size_t i = 1; i < order.size(); ++i) {
      ASSERT_NE(
          Compare(k, accepted[order[i - 1]].value, accepted[order[i]].value), 0)
          << Hex(*source[order[i - 1]]) << " and " << Hex(*source[order[i]]);
    }
    // Enough of each type reached the checks to mean something.
    EXPECT_GT(accepted.size(), 200u);
  }
}

// 2. Every encodable record (by the rules above) is encoded, and decodes
//    back to a record the comparator finds equal; every other one is
//    refused at an element inside it (or at `length` for too few arcs).
TEST(DerCodec, EncodableRecordsDecodeBackEqual) {
  std::mt19937 rng(2026);
  for (Kind k : kAllKinds) {
    SCOPED_TRACE(Name(k));
    int encoded = 0, refused = 0;
    for (int i = 0; i < 4000; ++i) {
      const Record r = RandomRecord(k, rng);
      ptrdiff_t n;
      der_zelk_error err = {0, 0};
      const Bytes der = EncodeOwned(k, r.value, &n, &err);
      const bool encodable = Encodable(k, r.value);
      ASSERT_EQ(n >= 0, encodable)
          << "record " << i << ": " << der_zelk_error_string(err.code);
      if (!encodable) {
        ++refused;
        ASSERT_NE(err.code, 0);
        ASSERT_LE(err.offset, r.value.length);
        continue;
      }
      ++encoded;
      const Decoded d = DecodeOwned(k, der);
      ASSERT_GE(d.result, 0) << Trace(k, der);
      ASSERT_EQ(Compare(k, d.value, r.value), 0) << Trace(k, der);
      if (k == kInt) {
        ASSERT_EQ(d.value.negative, r.value.negative);
      }
    }
    EXPECT_GT(encoded, 1000);
    if (k != kOct && k != kBit) {
      EXPECT_GT(refused, 20);
    }
  }
}

// ---------------------------------------------------------------------------
// Identifier and length.

TEST(DerCodec, TlvReadAcceptsDerHeaders) {
  const struct {
    Bytes der;
    ptrdiff_t result;
    unsigned tag_class;
    int constructed;
    uint32_t tag;
    size_t header;  // where the content starts
    size_t length;
  } kRows[] = {
      // INTEGER 5, and only the first of two elements.
      {{0x02, 0x01, 0x05}, 3, 0, 0, 2, 2, 1},
      {{0x02, 0x01, 0x05, 0x02, 0x01, 0x06}, 3, 0, 0, 2, 2, 1},
      // SEQUENCE and SET, constructed; an empty one.
      {{0x30, 0x03, 0x02, 0x01, 0x05}, 5, 0, 1, 16, 2, 3},
      {{0x31, 0x00}, 2, 0, 1, 17, 2, 0},
      // The other classes may use tag 0 and be constructed or not.
      {{0xA0, 0x00}, 2, 2, 1, 0, 2, 0},
      {{0x80, 0x00}, 2, 2, 0, 0, 2, 0},
      {{0x44, 0x00}, 2, 1, 0, 4, 2, 0},
      {{0xE4, 0x00}, 2, 3, 1, 4, 2, 0},
      // The universal types that DER has constructed: EXTERNAL, EMBEDDED
      // PDV, CHARACTER STRING.
      {{0x28, 0x00}, 2, 0, 1, 8, 2, 0},
      {{0x2B, 0x00}, 2, 0, 1, 11, 2, 0},
      {{0x3D, 0x00}, 2, 0, 1, 29, 2, 0},
      // BOOLEAN, NULL, UTF8String, UTCTime, TIME: primitive.
      {{0x01, 0x01, 0xFF}, 3, 0, 0, 1, 2, 1},
      {{0x05, 0x00}, 2, 0, 0, 5, 2, 0},
      {{0x0C, 0x01, 0x41}, 3, 0, 0, 12, 2, 1},
      {{0x17, 0x00}, 2, 0, 0, 23, 2, 0},
      {{0x0E, 0x00}, 2, 0, 0, 14, 2, 0},
      // Reserved tag 15 names no type: either form is read.
      {{0x0F, 0x00}, 2, 0, 0, 15, 2, 0},
      {{0x2F, 0x00}, 2, 0, 1, 15, 2, 0},
      // The high-tag-number form from 31 on, up to 2^32 - 1; a universal
      // one in either form.
      {{0x9F, 0x1F, 0x00}, 3, 2, 0, 31, 3, 0},
      {{0x3F, 0x1F, 0x00}, 3, 0, 1, 31, 3, 0},
      {{0x1F, 0x1F, 0x00}, 3, 0, 0, 31, 3, 0},
      {{0x5F, 0x81, 0x00, 0x00}, 4, 1, 0, 128, 4, 0},
      {{0xBF, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}, 7, 2, 1, 4294967295u, 7, 0},
      // Lengths: the long form from 128, one and two bytes.
      {WithContent({0x04, 0x7F}, 127), 129, 0, 0, 4, 2, 127},
      {WithContent({0x04, 0x81, 0x80}, 128), 131, 0, 0, 4, 3, 128},
      {WithContent({0x04, 0x82, 0x01, 0x00}, 256), 260, 0, 0, 4, 4, 256},
  };
  GuardedBuffer g(512);
  for (const auto &row : kRows) {
    SCOPED_TRACE(Hex(Prefix(row.der, 8)));
    const uint8_t *p = AtEnd(g, row.der);
    der_zelk_tlv tlv = {9, 9, 9, nullptr, 9};
    der_zelk_error err = {777, 777};
    ASSERT_EQ(der_zelk_tlv_read(&tlv, p, row.der.size(), &err), row.result)
        << der_zelk_error_string(err.code) << " at " << err.offset;
    EXPECT_EQ(tlv.tag_class, row.tag_class);
    EXPECT_EQ(tlv.constructed, row.constructed);
    EXPECT_EQ(tlv.tag, row.tag);
    EXPECT_EQ(tlv.content, p + row.header);
    EXPECT_EQ(tlv.length, row.length);
    EXPECT_EQ(err.code, 777);
    EXPECT_EQ(der_zelk_tlv_read(nullptr, p, row.der.size(), nullptr),
              row.result);
  }
}

TEST(DerCodec, TlvReadRefusesAtTheOffendingByte) {
  const struct {
    Bytes der;
    int code;
    size_t offset;
  } kRows[] = {
      // Nothing, no length, an unfinished tag or length: at `len`.
      {{}, DER_ZELK_E_TLV_TRUNCATED, 0},
      {{0x04}, DER_ZELK_E_TLV_TRUNCATED, 1},
      {{0x1F}, DER_ZELK_E_TLV_TRUNCATED, 1},
      {{0x1F, 0x81}, DER_ZELK_E_TLV_TRUNCATED, 2},
      {{0x04, 0x82, 0x01}, DER_ZELK_E_TLV_TRUNCATED, 3},
      // Content that runs past the input.
      {{0x04, 0x02, 0x00}, DER_ZELK_E_TLV_TRUNCATED, 3},
      {WithContent({0x04, 0x82, 0x01, 0x00}, 255), DER_ZELK_E_TLV_TRUNCATED,
       259},
      // Lengths near SIZE_MAX: header plus length must not wrap around.
      {{0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}, DER_ZELK_E_TLV_TRUNCATED, 6},
      {{0x04, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
       DER_ZELK_E_TLV_TRUNCATED,
       10},
      {{0x04, 0x88, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xF6, 0x00},
       DER_ZELK_E_TLV_TRUNCATED,
       11},
      // OpenSSL took a long-form tag below 31.
      {{0x1F, 0x1E, 0x00}, DER_ZELK_E_TLV_TAG_LOW_FORM, 0},
      {{0x9F, 0x02, 0x00}, DER_ZELK_E_TLV_TAG_LOW_FORM, 0},
      // A high tag number that begins with 0x80.
      {{0x9F, 0x80, 0x1F, 0x00}, DER_ZELK_E_TLV_TAG_NOT_MINIMAL, 1},
      // A tag of 2^32: refused, not truncated to 0.
      {{0x9F, 0x90, 0x80, 0x80, 0x80, 0x00, 0x00}, DER_ZELK_E_TLV_TAG_RANGE, 5},
      // Universal: end-of-contents, constructed strings, primitive
      // SEQUENCE and SET.
      {{0x00, 0x00}, DER_ZELK_E_TLV_END_OF_CONTENTS, 0},
      {{0x20, 0x00}, DER_ZELK_E_TLV_END_OF_CONTENTS, 0},
      {{0x24, 0x00}, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      {{0x23, 0x00}, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      {{0x10, 0x00}, DER_ZELK_E_TLV_PRIMITIVE, 0},
      {{0x11, 0x00}, DER_ZELK_E_TLV_PRIMITIVE, 0},
      // A constructed UTF8String, BOOLEAN, NULL: BER, not DER.
      {{0x2C, 0x03, 0x0C, 0x01, 0x41}, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      {{0x21, 0x03, 0x01, 0x01, 0xFF}, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      {{0x25, 0x00}, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      // Constructed TIME, T61String, GeneralizedTime, the last below 31.
      {{0x2E, 0x00}, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      {{0x34, 0x00}, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      {{0x38, 0x00}, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      {{0x3E, 0x00}, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      // Primitive EXTERNAL, EMBEDDED PDV, CHARACTER STRING.
      {{0x08, 0x00}, DER_ZELK_E_TLV_PRIMITIVE, 0},
      {{0x0B, 0x00}, DER_ZELK_E_TLV_PRIMITIVE, 0},
      {{0x1D, 0x00}, DER_ZELK_E_TLV_PRIMITIVE, 0},
      // The form is judged before a length that would be refused too.
      {{0x25, 0x80}, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      {{0x08, 0x81, 0x01, 0x00}, DER_ZELK_E_TLV_PRIMITIVE, 0},
      // The indefinite length.
      {{0x30, 0x80, 0x00, 0x00}, DER_ZELK_E_TLV_INDEFINITE, 1},
      // The long form for a length below 128, at its first byte.
      {{0x04, 0x81, 0x05, 0, 0, 0, 0, 0}, DER_ZELK_E_TLV_LENGTH_LONG_FORM, 1},
      {{0x04, 0x81, 0x7F}, DER_ZELK_E_TLV_LENGTH_LONG_FORM, 1},
      // Both faults: the long form itself, at its first byte, comes first.
      {{0x04, 0x82, 0x00, 0x05, 0, 0, 0, 0, 0},
       DER_ZELK_E_TLV_LENGTH_LONG_FORM,
       1},
      // A long form that begins with 0x00.
      {WithContent({0x04, 0x82, 0x00, 0x80}, 128),
       DER_ZELK_E_TLV_LENGTH_LEADING_ZERO, 2},
  };
  GuardedBuffer g(512);
  for (const auto &row : kRows) {
    SCOPED_TRACE(Hex(Prefix(row.der, 8)));
    const uint8_t *p = AtEnd(g, row.der);
    der_zelk_tlv tlv = {9, 9, 9, nullptr, 9};
    der_zelk_error err = {0, 0};
    EXPECT_EQ(der_zelk_tlv_read(&tlv, p, row.der.size(), &err), -1);
    EXPECT_EQ(err.code, row.code) << der_zelk_error_string(err.code);
    EXPECT_EQ(err.offset, row.offset);
    EXPECT_EQ(tlv.tag, 9u);
    EXPECT_EQ(tlv.content, nullptr);
  }
  der_zelk_error err = {0, 0};
  EXPECT_EQ(der_zelk_tlv_read(nullptr, nullptr, 0, &err), -1);
  EXPECT_EQ(err.code, DER_ZELK_E_TLV_TRUNCATED);
}

TEST(DerCodec, TlvWriteHeaderTable) {
  const struct {
    unsigned tag_class;
    int constructed;
    uint32_t tag;
    size_t length;
    ptrdiff_t result;
    Bytes header;
  } kRows[] = {
      {0, 0, 2, 1, 2, {0x02, 0x01}},
      {0, 1, 16, 0, 2, {0x30, 0x00}},
      {2, 1, 0, 0, 2, {0xA0, 0x00}},
      {1, 0, 30, 127, 2, {0x5E, 0x7F}},
      // From 31 the high-tag-number form; from 128 the long length.
      {2, 0, 31, 128, 4, {0x9F, 0x1F, 0x81, 0x80}},
      {3, 1, 128, 256, 6, {0xFF, 0x81, 0x00, 0x82, 0x01, 0x00}},
      {2, 0, 4294967295u, 0, 7, {0x9F, 0x8F, 0xFF, 0xFF, 0xFF, 0x7F, 0x00}},
      {0, 0, 4, 65536, 5, {0x04, 0x83, 0x01, 0x00, 0x00}},
      {0, 0, 4, UINT32_MAX, 6, {0x04, 0x84, 0xFF, 0xFF, 0xFF, 0xFF}},
      // Refused: a class above 3, `constructed` other than 0 or 1, and
      // the universal headers that the reader refuses.
      {4, 0, 2, 1, -1, {}},
      {0, 2, 16, 0, -1, {}},
      {2, -1, 1, 0, -1, {}},
      {0, 0, 0, 0, -1, {}},
      {0, 1, 0, 0, -1, {}},
      {0, 1, 4, 0, -1, {}},
      {0, 1, 30, 0, -1, {}},
      {0, 0, 16, 0, -1, {}},
      {0, 0, 17, 0, -1, {}},
      {0, 1, 12, 3, -1, {}},
      {0, 1, 1, 3, -1, {}},
      {0, 0, 29, 0, -1, {}},
      // Written: EXTERNAL constructed, reserved 15 in both forms, a
      // universal high tag constructed.
      {0, 1, 8, 0, 2, {0x28, 0x00}},
      {0, 0, 15, 0, 2, {0x0F, 0x00}},
      {0, 1, 15, 0, 2, {0x2F, 0x00}},
      {0, 1, 31, 0, 3, {0x3F, 0x1F, 0x00}},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(std::to_string(row.tag_class) + "/" +
                 std::to_string(row.constructed) + "/" +
                 std::to_string(row.tag) + " length " +
                 std::to_string(row.length));
    EXPECT_EQ(der_zelk_tlv_write_header(nullptr, 0, row.tag_class,
                                        row.constructed, row.tag, row.length),
              row.result);
    Bytes out(16, kCanary);
    EXPECT_EQ(der_zelk_tlv_write_header(out.data(), out.size(), row.tag_class,
                                        row.constructed, row.tag, row.length),
              row.result);
    if (row.result < 0) {
      EXPECT_TRUE(Untouched(out, 0));
      continue;
    }
    const size_t n = static_cast<size_t>(row.result);
    EXPECT_EQ(Hex(Prefix(out, n)), Hex(row.header));
    EXPECT_TRUE(Untouched(out, n));
    // One byte short: nothing written.
    Bytes short_out(16, kCanary);
    EXPECT_EQ(der_zelk_tlv_write_header(short_out.data(), n - 1, row.tag_class,
                                        row.constructed, row.tag, row.length),
              row.result);
    EXPECT_TRUE(Untouched(short_out, 0));
  }
  if (sizeof(size_t) > 4) {
    uint8_t out[10];
    ASSERT_EQ(der_zelk_tlv_write_header(out, 10, 0, 0, 4, SIZE_MAX), 10);
    EXPECT_EQ(out[1], 0x88);
  }
}

// Every header written reads back with its fields, and exactly the
// universal headers that the reader refuses are not written.
TEST(DerCodec, TlvHeadersReadBack) {
  std::vector<uint32_t> kTags = {31,         127,        128,      16383,
                                 16384,      0x1FFFFF,   0x200000, 0x0FFFFFFF,
                                 0x10000000, 4294967295u};
  for (uint32_t t = 0; t < 31; ++t) kTags.push_back(t);  // every low tag
  const size_t kLengths[] = {0, 1, 127, 128, 255, 256, 65535, 65536};
  for (unsigned cls = 0; cls < 4; ++cls) {
    for (int cons = 0; cons < 2; ++cons) {
      for (uint32_t tag : kTags) {
        const bool refused =
            cls == 0 && dercmp_test::UniversalFormFault(tag, cons) != 0;
        for (size_t length : kLengths) {
          SCOPED_TRACE(std::to_string(cls) + "/" + std::to_string(cons) + "/" +
                       std::to_string(tag) + " length " +
                       std::to_string(length));
          Bytes der(16 + length);
          const ptrdiff_t n = der_zelk_tlv_write_header(der.data(), der.size(),
                                                        cls, cons, tag, length);
          if (refused) {
            EXPECT_EQ(n, -1);
            continue;
          }
          ASSERT_GT(n, 0);
          const size_t h = static_cast<size_t>(n);
          der.resize(h + length);  // the content: zero bytes
          der_zelk_tlv tlv;
          der_zelk_error err = {0, 0};
          ASSERT_EQ(der_zelk_tlv_read(&tlv, der.data(), der.size(), &err),
                    static_cast<ptrdiff_t>(h + length))
              << der_zelk_error_string(err.code);
          EXPECT_EQ(tlv.tag_class, cls);
          EXPECT_EQ(tlv.constructed, cons);
          EXPECT_EQ(tlv.tag, tag);
          EXPECT_EQ(tlv.content, der.data() + h);
          EXPECT_EQ(tlv.length, length);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------
// OIDs as text.

TEST(DerCodec, OidFromTextTable) {
  const struct {
    std::string text;
    std::vector<uint32_t> arcs;
  } kRows[] = {
      {"1.2.840.113549.1.1.11", {1, 2, 840, 113549, 1, 1, 11}},
      // "0" is an arc; so are the borders of the first two.
      {"0.0", {0, 0}},
      {"0.39", {0, 39}},
      {"1.39.0", {1, 39, 0}},
      {"2.999", {2, 999}},
      {"2.41.1", {2, 41, 1}},
      // The largest arc, first as the second arc, then later.
      {"2.4294967295", {2, 4294967295u}},
      {"1.2.4294967295.0", {1, 2, 4294967295u, 0}},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.text);
    der_zelk_error err = {777, 777};
    const ptrdiff_t n = der_zelk_oid_from_text(
        nullptr, nullptr, 0, row.text.data(), row.text.size(), &err);
    ASSERT_EQ(n, static_cast<ptrdiff_t>(row.arcs.size()))
        << der_zelk_error_string(err.code) << " at " << err.offset;
    // The text lies at the end of readable memory: no NUL is read.
    GuardedBuffer g(row.text.size());
    const char *p = static_cast<const char *>(
        g.PlaceAtEnd(row.text.data(), row.text.size()));
    std::vector<uint32_t> buf(row.arcs.size() + 1, 0xEEEEEEEE);
    zelk_oid out = {0, nullptr};
    ASSERT_EQ(der_zelk_oid_from_text(&out, buf.data(), row.arcs.size(), p,
                                     row.text.size(), &err),
              n);
    EXPECT_EQ(out.data, buf.data());
    EXPECT_EQ(std::vector<uint32_t>(out.data, out.data + out.length), row.arcs);
    EXPECT_EQ(buf.back(), 0xEEEEEEEE);
    EXPECT_EQ(err.code, 777);
    // One arc short: nothing written.
    zelk_oid untouched = {5, nullptr};
    std::vector<uint32_t> small(row.arcs.size(), 0xEEEEEEEE);
    EXPECT_EQ(
        der_zelk_oid_from_text(&untouched, small.data(), row.arcs.size() - 1, p,
                               row.text.size(), &err),
        n);
    EXPECT_EQ(untouched.length, 5u);
    EXPECT_EQ(small, std::vector<uint32_t>(row.arcs.size(), 0xEEEEEEEE));
  }
  // Only `len` bytes are text: what follows is not read as more arcs.
  const char longer[] = "1.2.3xyz";
  EXPECT_EQ(der_zelk_oid_from_text(nullptr, nullptr, 0, longer, 5, nullptr), 3);
}

TEST(DerCodec, OidFromTextRefusals) {
  const struct {
    std::string text;
    int code;
    size_t offset;
  } kRows[] = {
      {"", DER_ZELK_E_EMPTY, 0},
      // One arc: at the end.
      {"1", DER_ZELK_E_OID_TOO_FEW_ARCS, 1},
      {"2", DER_ZELK_E_OID_TOO_FEW_ARCS, 1},
      // A first arc above 2, a second from 40 under 0 or 1: at the arc's
      // first digit, however long the arc.
      {"3.1", DER_ZELK_E_OID_FIRST_ARC, 0},
      {"4294967296.1", DER_ZELK_E_OID_FIRST_ARC, 0},
      {"1.40", DER_ZELK_E_OID_SECOND_ARC, 2},
      {"0.4294967296", DER_ZELK_E_OID_SECOND_ARC, 2},
      // Beyond 32 bits: at the digit that takes the arc past.
      {"2.4294967296", DER_ZELK_E_OID_ARC_RANGE, 11},
      {"1.2.4294967296", DER_ZELK_E_OID_ARC_RANGE, 13},
      {"1.2.42949672950", DER_ZELK_E_OID_ARC_RANGE, 14},
      {"1.2.99999999999", DER_ZELK_E_OID_ARC_RANGE, 13},
      // Only digits and dots: no sign, no space, no NUL.
      {"-1.2", DER_ZELK_E_OID_TEXT_CHARACTER, 0},
      {"1.+2", DER_ZELK_E_OID_TEXT_CHARACTER, 2},
      {"1. 2", DER_ZELK_E_OID_TEXT_CHARACTER, 2},
      {"1.2 ", DER_ZELK_E_OID_TEXT_CHARACTER, 3},
      {std::string("1.2\0", 4), DER_ZELK_E_OID_TEXT_CHARACTER, 3},
      // An empty arc, at the dot or the end that closes it.
      {".1.2", DER_ZELK_E_OID_TEXT_EMPTY_ARC, 0},
      {"1..2", DER_ZELK_E_OID_TEXT_EMPTY_ARC, 2},
      {"1.2.", DER_ZELK_E_OID_TEXT_EMPTY_ARC, 4},
      // One arc and an empty one: the empty arc, met before the count.
      {"1.", DER_ZELK_E_OID_TEXT_EMPTY_ARC, 2},
      // A leading zero.
      {"1.2.03", DER_ZELK_E_OID_TEXT_LEADING_ZERO, 4},
      {"1.02", DER_ZELK_E_OID_TEXT_LEADING_ZERO, 2},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.text);
    GuardedBuffer g(row.text.size() + 1);
    const char *p = static_cast<const char *>(
        g.PlaceAtEnd(row.text.data(), row.text.size()));
    std::vector<uint32_t> buf(8, 0xEEEEEEEE);
    zelk_oid out = {5, nullptr};
    der_zelk_error err = {0, 0};
    EXPECT_EQ(
        der_zelk_oid_from_text(&out, buf.data(), 2, p, row.text.size(), &err),
        -1);
    EXPECT_EQ(err.code, row.code) << der_zelk_error_string(err.code);
    EXPECT_EQ(err.offset, row.offset);
    EXPECT_EQ(out.length, 5u);
    EXPECT_EQ(buf[2], 0xEEEEEEEE);
  }
}

TEST(DerCodec, OidToText) {
  const struct {
    std::vector<uint32_t> arcs;
    std::string text;
  } kRows[] = {
      {{1, 2, 840, 113549, 1, 1, 11}, "1.2.840.113549.1.1.11"},
      {{2, 4294967295u}, "2.4294967295"},
      // Any record, even one no encoder takes: the empty one, one arc, a
      // first arc beyond 2.
      {{}, ""},
      {{0}, "0"},
      {{4294967295u, 10, 0}, "4294967295.10.0"},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.text);
    const Record r = Make(kOid, row.arcs);
    zelk_oid v = {r.value.length, const_cast<uint32_t *>(r.storage.data())};
    const ptrdiff_t n = der_zelk_oid_to_text(nullptr, 0, &v);
    ASSERT_EQ(n, static_cast<ptrdiff_t>(row.text.size()));
    const size_t len = row.text.size();
    // Room for the NUL; exactly the text (no NUL); one short (nothing).
    std::string out(len + 4, '#');
    EXPECT_EQ(der_zelk_oid_to_text(&out[0], len + 1, &v), n);
    EXPECT_EQ(out, row.text + std::string(1, '\0') + "###");
    out.assign(len + 4, '#');
    EXPECT_EQ(der_zelk_oid_to_text(&out[0], len, &v), n);
    EXPECT_EQ(out, row.text + "####");
    if (len > 0) {
      out.assign(len + 4, '#');
      EXPECT_EQ(der_zelk_oid_to_text(&out[0], len - 1, &v), n);
      EXPECT_EQ(out, std::string(len + 4, '#'));
    }
  }
}

// Text takes the encoder's rules: a random record's text is read back
// exactly when the record encodes, and then to the same arcs.
TEST(DerCodec, OidTextRoundTrip) {
  std::mt19937 rng(99);
  for (int i = 0; i < 3000; ++i) {
    const Record r = RandomRecord(kOid, rng);
    zelk_oid v = {r.value.length, const_cast<uint32_t *>(r.storage.data())};
    std::string text(static_cast<size_t>(der_zelk_oid_to_text(nullptr, 0, &v)),
                     '\0');
    der_zelk_oid_to_text(&text[0], text.size(), &v);
    SCOPED_TRACE(text);
    const bool encodes = der_zelk_oid_encode(nullptr, 0, &v, nullptr) >= 0;
    std::vector<uint32_t> buf(v.length + 1);
    zelk_oid back = {0, nullptr};
    const ptrdiff_t n = der_zelk_oid_from_text(
        &back, buf.data(), buf.size(), text.data(), text.size(), nullptr);
    ASSERT_EQ(n >= 0, encodes);
    if (encodes) {
      ASSERT_EQ(der_zelk_oid_cmp(&back, &v), 0);
    }
  }
}

}  // namespace
