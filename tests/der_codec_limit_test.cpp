// SPDX-License-Identifier: MIT
// The codec's count limit, with the codec compiled in (not linked from the
// library) under DERCMP_TEST_MAX_LENGTH=8: a record then counts at most 8
// elements (8 bits for a bit string), so every decoder's refusal of a
// count beyond its record's `length` (a uint32_t in the library) is met
// with a short input. The offset is that of the first byte the record
// cannot take; a fault before it is still reported first.

#include <gtest/gtest.h>

#include <string>

#include "codec_util.h"

#if DERCMP_TEST_MAX_LENGTH != 8
#error "build this test with DERCMP_TEST_MAX_LENGTH=8"
#endif

namespace {

using dercmp_test::Bytes;
using dercmp_test::Decode;
using dercmp_test::Kind;
using dercmp_test::Name;

Bytes Repeat(size_t n, uint8_t byte) { return Bytes(n, byte); }

Bytes Cat(Bytes a, const Bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(DerCodecLimit, CountsBeyondTheRecordAreRefused) {
  const struct {
    Kind kind;
    Bytes der;
    ptrdiff_t result;  // the count, or -1
    int code;
    size_t offset;
  } kRows[] = {
      // Eight bytes fit; the ninth is the first a record cannot take.
      {Kind::kOctet, Repeat(8, 0xFF), 8, 0, 0},
      {Kind::kOctet, Repeat(9, 0xFF), -1, DER_ZELK_E_LENGTH_RANGE, 8},
      {Kind::kPrintable, Repeat(9, 'A'), -1, DER_ZELK_E_LENGTH_RANGE, 8},
      {Kind::kIa5, Repeat(12, 'a'), -1, DER_ZELK_E_LENGTH_RANGE, 8},
      // A fault below the limit comes first.
      {Kind::kPrintable, Cat(Repeat(7, 'A'), {'*', 'A', 'A'}), -1,
       DER_ZELK_E_PRINTABLE_CHARACTER, 7},
      {Kind::kIa5, Cat(Repeat(3, 'a'), Repeat(7, 0x80)), -1,
       DER_ZELK_E_IA5_CHARACTER, 3},
      // Wide strings: at the first byte of the ninth element.
      {Kind::kBmp, Repeat(16, 0x41), 8, 0, 0},
      {Kind::kBmp, Repeat(18, 0x41), -1, DER_ZELK_E_LENGTH_RANGE, 16},
      {Kind::kBmp, Cat(Repeat(6, 0x41), Cat({0xD8, 0x00}, Repeat(12, 0x41))),
       -1, DER_ZELK_E_BMP_SURROGATE, 6},
      // Eight units and an odd byte: the count fits, the odd byte does not.
      {Kind::kBmp, Repeat(17, 0x41), -1, DER_ZELK_E_BMP_ODD_LENGTH, 17},
      {Kind::kUniversal, Repeat(36, 0x00), -1, DER_ZELK_E_LENGTH_RANGE, 32},
      {Kind::kUniversal, Cat(Repeat(4, 0x00), Repeat(40, 0x7F)), -1,
       DER_ZELK_E_UNIVERSAL_RANGE, 4},
      // OID: the first byte gives two arcs, so seven bytes give eight and
      // the eighth byte starts the ninth arc.
      {Kind::kOid, Repeat(7, 0x01), 8, 0, 0},
      {Kind::kOid, Repeat(8, 0x01), -1, DER_ZELK_E_LENGTH_RANGE, 7},
      {Kind::kOid,
       Cat({0x2A, 0x81, 0x01, 0x02, 0x03, 0x04, 0x05}, {0x06, 0x07}), -1,
       DER_ZELK_E_LENGTH_RANGE, 8},
      // BIT STRING: eight bits fit; bit 8 lies in content byte 2.
      {Kind::kBit, {0x00, 0xFF}, 1, 0, 0},
      {Kind::kBit, {0x07, 0xFF, 0x80}, -1, DER_ZELK_E_LENGTH_RANGE, 2},
      {Kind::kBit, {0x00, 0xFF, 0xFF}, -1, DER_ZELK_E_LENGTH_RANGE, 2},
      // INTEGER: the magnitude's bytes count, not the content's.
      {Kind::kInteger, Cat({0x00}, Repeat(8, 0xFF)), 8, 0, 0},
      {Kind::kInteger, Repeat(9, 0x7F), -1, DER_ZELK_E_LENGTH_RANGE, 8},
      {Kind::kInteger, Cat({0x00, 0x80}, Repeat(8, 0x00)), -1,
       DER_ZELK_E_LENGTH_RANGE, 9},
      // -2^64: nine content bytes but a magnitude of nine as well.
      {Kind::kInteger, Cat({0xFF}, Repeat(8, 0x00)), -1,
       DER_ZELK_E_LENGTH_RANGE, 8},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(std::string(Name(row.kind)) + " of " +
                 std::to_string(row.der.size()) + " bytes");
    der_zelk_error err = {0, 0};
    EXPECT_EQ(Decode(row.kind, nullptr, nullptr, 0, row.der.data(),
                     row.der.size(), &err),
              row.result);
    if (row.result < 0) {
      EXPECT_EQ(err.code, row.code) << der_zelk_error_string(err.code);
      EXPECT_EQ(err.offset, row.offset);
    }
  }
}

// Text: the ninth arc, at its first digit.
TEST(DerCodecLimit, OidTextBeyondTheRecordIsRefused) {
  const std::string eight = "1.2.3.4.5.6.7.8", nine = eight + ".9";
  der_zelk_error err = {0, 0};
  EXPECT_EQ(der_zelk_oid_from_text(nullptr, nullptr, 0, eight.data(),
                                   eight.size(), &err),
            8);
  EXPECT_EQ(der_zelk_oid_from_text(nullptr, nullptr, 0, nine.data(),
                                   nine.size(), &err),
            -1);
  EXPECT_EQ(err.code, DER_ZELK_E_LENGTH_RANGE);
  EXPECT_EQ(err.offset, eight.size() + 1);
}

// UTF8String: the limit counts bytes; a sequence whose judgement needs a
// byte from the ninth on is the count's refusal, not the sequence's.
TEST(DerCodecLimit, Utf8BeyondTheRecordIsRefused) {
  const struct {
    Bytes der;
    ptrdiff_t result;
    int code;
    size_t offset;
  } kRows[] = {
      // Eight bytes of two-byte characters fit; nine ASCII do not.
      {Cat(Repeat(6, 'a'), {0xC3, 0xA9}), 8, 0, 0},
      {Repeat(9, 'a'), -1, DER_ZELK_E_LENGTH_RANGE, 8},
      // A character across the limit: the count, at the limit.
      {Cat(Repeat(7, 'a'), {0xC3, 0xA9}), -1, DER_ZELK_E_LENGTH_RANGE, 8},
      {Cat(Repeat(6, 'a'), {0xE2, 0x82, 0xAC}), -1, DER_ZELK_E_LENGTH_RANGE, 8},
      // A fault the first eight bytes show comes first, even in a
      // sequence that crosses the limit (ED A0 is a surrogate already).
      {Cat(Repeat(6, 'a'), {0xED, 0xA0, 0x80}), -1, DER_ZELK_E_UTF8_SURROGATE,
       6},
      {Cat(Repeat(3, 'a'), Cat({0x80}, Repeat(9, 'a'))), -1,
       DER_ZELK_E_UTF8_CONTINUATION, 3},
      // A fault past the limit is not reached.
      {Cat(Repeat(9, 'a'), {0xFF}), -1, DER_ZELK_E_LENGTH_RANGE, 8},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(dercmp_test::Hex(row.der));
    der_zelk_error err = {0, 0};
    EXPECT_EQ(der_zelk_utf8_string_decode(nullptr, nullptr, 0, row.der.data(),
                                          row.der.size(), &err),
              row.result);
    if (row.result < 0) {
      EXPECT_EQ(err.code, row.code) << der_zelk_error_string(err.code);
      EXPECT_EQ(err.offset, row.offset);
    }
  }
}

}  // namespace
