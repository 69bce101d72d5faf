// SPDX-License-Identifier: MIT
// The codec against OpenSSL's d2i_ASN1_* decoders, on whole elements
// (header and content) of every type.
//
// Where OpenSSL is strict the two must agree: an element one accepts the
// other accepts too, with the same value, and a refusal of ours for a rule
// that OpenSSL also holds is OpenSSL's refusal as well. Where OpenSSL is
// lenient, the rule is listed below (kLenient, and the header rows of
// OpenSslIsLenientHere) and only our refusal is required there; those rows
// also check that OpenSSL still accepts, so that the list stays true.

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "codec_util.h"

namespace {

using dercmp_test::Bytes;
using dercmp_test::Decoded;
using dercmp_test::DecodeOwned;
using dercmp_test::Hex;
using dercmp_test::kAllKinds;
using dercmp_test::Kind;
using dercmp_test::Name;
using dercmp_test::PropertyInputs;
using dercmp_test::Tag;
using dercmp_test::WithContent;

// The rules that OpenSSL 3 does not hold, per type: it accepts content that
// breaks them.
struct Lenient {
  Kind kind;
  int code;
  const char *why;
};
const Lenient kLenient[] = {
    {Kind::kOid, DER_ZELK_E_OID_ARC_RANGE, "arcs of any size (a BIGNUM)"},
    {Kind::kBit, DER_ZELK_E_BIT_UNUSED_NOT_ZERO,
     "it clears set unused bits instead"},
    {Kind::kBit, DER_ZELK_E_BIT_UNUSED_EMPTY,
     "it takes an unused-bit count with no bits"},
    {Kind::kPrintable, DER_ZELK_E_PRINTABLE_CHARACTER, "no repertoire check"},
    {Kind::kIa5, DER_ZELK_E_IA5_CHARACTER, "no repertoire check"},
    {Kind::kBmp, DER_ZELK_E_BMP_SURROGATE, "no surrogate check"},
    {Kind::kUniversal, DER_ZELK_E_UNIVERSAL_RANGE, "no range check"},
    {Kind::kUniversal, DER_ZELK_E_UNIVERSAL_SURROGATE, "no surrogate check"},
};

bool IsLenient(Kind k, int code) {
  for (const Lenient &l : kLenient) {
    if (l.kind == k && l.code == code) return true;
  }
  return false;
}

// OpenSSL's decoder of kind `k` on the whole element; the value it gives,
// or NULL. It must take the whole element.
ASN1_STRING *OpenSslString(Kind k, const Bytes &element) {
  const unsigned char *p = element.data();
  const long n = static_cast<long>(element.size());
  ASN1_STRING *s = nullptr;
  switch (k) {
    case Kind::kOctet:
      s = d2i_ASN1_OCTET_STRING(nullptr, &p, n);
      break;
    case Kind::kPrintable:
      s = d2i_ASN1_PRINTABLESTRING(nullptr, &p, n);
      break;
    case Kind::kIa5:
      s = d2i_ASN1_IA5STRING(nullptr, &p, n);
      break;
    case Kind::kBmp:
      s = d2i_ASN1_BMPSTRING(nullptr, &p, n);
      break;
    case Kind::kUniversal:
      s = d2i_ASN1_UNIVERSALSTRING(nullptr, &p, n);
      break;
    case Kind::kBit:
      s = d2i_ASN1_BIT_STRING(nullptr, &p, n);
      break;
    case Kind::kInteger:
      s = d2i_ASN1_INTEGER(nullptr, &p, n);
      break;
    case Kind::kOid:
      break;
  }
  if (s != nullptr && p != element.data() + element.size()) {
    ASN1_STRING_free(s);
    ADD_FAILURE() << "OpenSSL left bytes of the element unread";
    return nullptr;
  }
  return s;
}

// OpenSSL's dotted text of the OID element into `*text`; false when it
// refuses the element.
bool OpenSslOid(const Bytes &element, std::string *text) {
  const unsigned char *p = element.data();
  ASN1_OBJECT *o =
      d2i_ASN1_OBJECT(nullptr, &p, static_cast<long>(element.size()));
  if (o == nullptr) return false;
  char buf[1024];
  const int n = OBJ_obj2txt(buf, sizeof buf, o, 1);
  ASN1_OBJECT_free(o);
  text->assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
  return true;
}

bool OpenSslAccepts(Kind k, const Bytes &element) {
  if (k == Kind::kOid) {
    std::string text;
    return OpenSslOid(element, &text);
  }
  ASN1_STRING *s = OpenSslString(k, element);
  ASN1_STRING_free(s);
  return s != nullptr;
}

// Whether OpenSSL's value is our record's.
::testing::AssertionResult SameValue(Kind k, const Decoded &ours,
                                     const Bytes &element) {
  if (k == Kind::kOid) {
    std::string theirs;
    if (!OpenSslOid(element, &theirs)) {
      return ::testing::AssertionFailure() << "OpenSSL refused";
    }
    const zelk_oid v = {
        ours.value.length,
        static_cast<uint32_t *>(const_cast<void *>(ours.value.data))};
    std::string text(
        static_cast<size_t>(der_zelk_oid_to_text(nullptr, 0, &v)) + 1, '\0');
    der_zelk_oid_to_text(&text[0], text.size(), &v);
    text.pop_back();  // the NUL
    if (text == theirs) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text << " against " << theirs;
  }
  ASN1_STRING *s = OpenSslString(k, element);
  if (s == nullptr) return ::testing::AssertionFailure() << "OpenSSL refused";
  const uint8_t *d = ASN1_STRING_get0_data(s);
  const size_t n = static_cast<size_t>(ASN1_STRING_length(s));
  Bytes theirs(d, d + n);
  Bytes mine;
  const uint8_t *b = static_cast<const uint8_t *>(ours.value.data);
  bool same_extra = true;
  switch (k) {
    case Kind::kBmp:
    case Kind::kUniversal: {
      // Our host-order elements, big-endian as OpenSSL holds them.
      const size_t size = k == Kind::kBmp ? 2 : 4;
      for (uint32_t i = 0; i < ours.value.length; ++i) {
        uint32_t c;
        if (size == 2) {
          uint16_t u;
          std::memcpy(&u, b + 2 * i, 2);
          c = u;
        } else {
          std::memcpy(&c, b + 4 * i, 4);
        }
        for (size_t j = size; j-- > 0;) {
          mine.push_back(static_cast<uint8_t>(c >> (8 * j)));
        }
      }
      break;
    }
    case Kind::kBit: {
      mine.assign(b, b + dercmp_test::ByteCount(k, ours.value.length));
      // OpenSSL keeps the unused-bit count in its flags.
      const long unused =
          (s->flags & ASN1_STRING_FLAG_BITS_LEFT) != 0 ? (s->flags & 0x07) : 0;
      same_extra = static_cast<long>(n) * 8 - unused ==
                   static_cast<long>(ours.value.length);
      break;
    }
    case Kind::kInteger: {
      // OpenSSL holds the magnitude too, but zero as one 0x00 byte.
      mine.assign(b, b + ours.value.length);
      theirs.erase(theirs.begin(),
                   std::find_if(theirs.begin(), theirs.end(),
                                [](uint8_t x) { return x != 0; }));
      same_extra = (ASN1_STRING_type(s) == V_ASN1_NEG_INTEGER) ==
                   (ours.value.negative == 1);
      break;
    }
    case Kind::kOctet:
    case Kind::kPrintable:
    case Kind::kIa5:
    case Kind::kOid:
      mine.assign(b, b + ours.value.length);
      break;
  }
  ASN1_STRING_free(s);
  if (mine == theirs && same_extra) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "values differ (" << mine.size() << " against " << theirs.size()
         << " bytes, sign or bit count " << (same_extra ? "equal" : "differ")
         << ")";
}

// The content behind a minimal header of the kind's universal tag.
Bytes Element(Kind k, const Bytes &content) {
  Bytes e(16 + content.size());
  const ptrdiff_t h =
      der_zelk_tlv_write_header(e.data(), 16, 0, 0, Tag(k), content.size());
  if (h < 0) std::abort();
  std::copy(content.begin(), content.end(), e.begin() + h);
  e.resize(static_cast<size_t>(h) + content.size());
  return e;
}

// Every content input of the properties, for every type.
TEST(DerCodecOpenSsl, AgreesWhereOpenSslIsStrict) {
  for (Kind k : kAllKinds) {
    SCOPED_TRACE(Name(k));
    size_t accepted = 0, refused_by_both = 0, lenient = 0;
    for (const Bytes &content : PropertyInputs(k)) {
      const Bytes element = Element(k, content);
      const Decoded ours = DecodeOwned(k, content);
      if (ours.result >= 0) {
        ++accepted;
        ASSERT_TRUE(SameValue(k, ours, element)) << Hex(content);
      } else if (IsLenient(k, ours.err.code)) {
        ++lenient;
      } else {
        ++refused_by_both;
        ASSERT_FALSE(OpenSslAccepts(k, element))
            << Hex(content) << ": we refuse it ("
            << der_zelk_error_string(ours.err.code) << "), OpenSSL takes it";
      }
    }
    // The comparison reached both sides of each type's rules.
    EXPECT_GT(accepted, 100u);
    if (k != Kind::kOctet) {
      EXPECT_GT(refused_by_both + lenient, 100u);
    }
  }
}

// Each listed leniency, shown on one element, and the headers OpenSSL
// takes that DER does not allow: we refuse each with its code, OpenSSL
// still accepts it (were it to refuse, the row should go).
TEST(DerCodecOpenSsl, OpenSslIsLenientHere) {
  const struct {
    Kind kind;
    Bytes element;
    int code;  // ours: the content's or the header's
  } kRows[] = {
      {Kind::kOid,
       {0x06, 0x06, 0x2A, 0x90, 0x80, 0x80, 0x80, 0x00},
       DER_ZELK_E_OID_ARC_RANGE},
      {Kind::kBit, {0x03, 0x02, 0x01, 0xFF}, DER_ZELK_E_BIT_UNUSED_NOT_ZERO},
      {Kind::kBit, {0x03, 0x01, 0x07}, DER_ZELK_E_BIT_UNUSED_EMPTY},
      {Kind::kPrintable, {0x13, 0x01, '*'}, DER_ZELK_E_PRINTABLE_CHARACTER},
      {Kind::kIa5, {0x16, 0x01, 0xE9}, DER_ZELK_E_IA5_CHARACTER},
      {Kind::kBmp, {0x1E, 0x02, 0xD8, 0x00}, DER_ZELK_E_BMP_SURROGATE},
      {Kind::kUniversal,
       {0x1C, 0x04, 0x00, 0x11, 0x00, 0x00},
       DER_ZELK_E_UNIVERSAL_RANGE},
      {Kind::kUniversal,
       {0x1C, 0x04, 0x00, 0x00, 0xDC, 0x00},
       DER_ZELK_E_UNIVERSAL_SURROGATE},
      // Headers: a long-form tag below 31, also with a leading 0x80; a
      // long-form length below 128, or with a leading zero byte.
      {Kind::kOctet, {0x1F, 0x04, 0x01, 0x41}, DER_ZELK_E_TLV_TAG_LOW_FORM},
      {Kind::kOctet,
       {0x1F, 0x80, 0x04, 0x01, 0x41},
       DER_ZELK_E_TLV_TAG_NOT_MINIMAL},
      {Kind::kOctet, {0x04, 0x81, 0x01, 0x41}, DER_ZELK_E_TLV_LENGTH_LONG_FORM},
      {Kind::kInteger,
       {0x02, 0x82, 0x00, 0x01, 0x05},
       DER_ZELK_E_TLV_LENGTH_LONG_FORM},
      {Kind::kOctet, WithContent({0x04, 0x82, 0x00, 0x80}, 128),
       DER_ZELK_E_TLV_LENGTH_LEADING_ZERO},
      // A constructed (BER) string, and one of indefinite length.
      {Kind::kOctet,
       {0x24, 0x03, 0x04, 0x01, 0x41},
       DER_ZELK_E_TLV_CONSTRUCTED},
      {Kind::kOctet,
       {0x24, 0x80, 0x04, 0x01, 0x41, 0x00, 0x00},
       DER_ZELK_E_TLV_CONSTRUCTED},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(Hex(row.element));
    der_zelk_tlv tlv;
    der_zelk_error err = {0, 0};
    const ptrdiff_t n =
        der_zelk_tlv_read(&tlv, row.element.data(), row.element.size(), &err);
    if (n >= 0) {
      ASSERT_EQ(static_cast<size_t>(n), row.element.size());
      const Decoded ours =
          DecodeOwned(row.kind, Bytes(tlv.content, tlv.content + tlv.length));
      EXPECT_EQ(ours.result, -1);
      err = ours.err;
    }
    EXPECT_EQ(err.code, row.code) << der_zelk_error_string(err.code);
    EXPECT_TRUE(OpenSslAccepts(row.kind, row.element));
  }
}

}  // namespace
