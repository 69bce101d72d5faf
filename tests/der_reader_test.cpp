// SPDX-License-Identifier: MIT
// dercmp::reader (der_reader.hpp) and the parts of der_value.hpp that it
// brings: to_der, from(record) and utf8_string.
#include "der_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "cert_der.h"  // kCertDer: tests/data/cert.der
#include "der_value.hpp"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint32_t kExplicit0 = DER_ZELK_ID_CONTEXT | DER_ZELK_ID_CONSTRUCTED;

Bytes Of(const dercmp::bytes_view &v) { return Bytes(v.begin(), v.end()); }

// The four fields of tests/data/cert.der read with the reader are those
// that the C cursor reads, and the issuer's bytes are the element at its
// document offset.
TEST(Reader, CertificateFieldsMatchTheCursor) {
  const Bytes der(kCertDer, kCertDer + sizeof kCertDer);

  dercmp::reader r(der);
  dercmp::reader tbs = r.sequence().sequence();
  EXPECT_TRUE(tbs.optional(kExplicit0));
  const dercmp::integer serial = tbs.integer();
  const dercmp::oid algorithm = tbs.sequence().oid();
  const dercmp::bytes_view issuer = tbs.element(DER_ZELK_ID_SEQUENCE);
  tbs.sequence();  // validity
  tbs.sequence();  // subject
  dercmp::reader spki = tbs.sequence();
  spki.sequence();
  const dercmp::bit_string key = spki.bit_string();
  EXPECT_TRUE(spki.finish());
  ASSERT_TRUE(r.ok()) << r.error().code << " at " << r.error().offset;

  // The same walk through the C cursor.
  der_zelk_cursor c, cert, t, alg, name, info;
  der_zelk_error err = {0, 0};
  der_zelk_cursor_init(&c, der.data(), der.size());
  ASSERT_EQ(der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, &cert, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get(&cert, DER_ZELK_ID_SEQUENCE, &t, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get_optional(&t, kExplicit0, nullptr, &err), 1);
  uint8_t serial_buf[32], key_buf[300];
  uint32_t arcs[16];
  zelk_integer serial_rec;
  zelk_oid alg_rec;
  zelk_bit_string key_rec;
  ASSERT_EQ(der_zelk_cursor_get_integer(&t, 0, &serial_rec, serial_buf,
                                        sizeof serial_buf, &err),
            20);
  ASSERT_EQ(der_zelk_cursor_get(&t, DER_ZELK_ID_SEQUENCE, &alg, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get_oid(&alg, 0, &alg_rec, arcs, 16, &err), 7);
  ASSERT_EQ(der_zelk_cursor_get_element(&t, DER_ZELK_ID_SEQUENCE, &name, &err),
            0);
  for (int i = 0; i < 2; i++)
    ASSERT_EQ(der_zelk_cursor_get(&t, DER_ZELK_ID_SEQUENCE, nullptr, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get(&t, DER_ZELK_ID_SEQUENCE, &info, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get(&info, DER_ZELK_ID_SEQUENCE, nullptr, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get_bit_string(&info, 0, &key_rec, key_buf,
                                           sizeof key_buf, &err),
            270);

  EXPECT_EQ(dercmp::cmp(serial, serial_rec), 0);
  EXPECT_EQ(dercmp::to_string(serial),
            "3F6A2C0B9E7D15C84A0F2E6B1D93C7A5F0842E11");
  EXPECT_EQ(dercmp::cmp(algorithm, alg_rec), 0);
  EXPECT_EQ(dercmp::to_string(algorithm), "1.2.840.113549.1.1.11");
  EXPECT_EQ(issuer.offset(), name.offset);
  EXPECT_EQ(issuer.data(), name.data);
  EXPECT_EQ(issuer.size(), name.length);
  EXPECT_EQ(issuer[0], 0x30);
  EXPECT_EQ(dercmp::cmp(key, key_rec), 0);
  EXPECT_EQ(key.size(), 2160u);
}

// One walk over a document, for the table below.
using Walk = std::function<void(dercmp::reader &)>;

// The first refusal is kept, with its document offset, whichever reader of
// the walk met it, and nothing after it changes it.
TEST(Reader, FirstRefusalIsKept) {
  const struct {
    const char *name;
    Bytes der;
    Walk walk;
    int code;
    size_t offset;
  } kRows[] = {
      // Offsets count from the document, three levels down.
      {"nested unexpected tag",
       {0x30, 0x06, 0x30, 0x04, 0x30, 0x02, 0x04, 0x00},
       [](dercmp::reader &r) { r.sequence().sequence().sequence().integer(); },
       DER_ZELK_E_UNEXPECTED_TAG,
       6},
      // A value refused by its decoder, at the byte at fault.
      {"value refused",
       {0x30, 0x04, 0x02, 0x02, 0x00, 0x05},
       [](dercmp::reader &r) { r.sequence().integer(); },
       DER_ZELK_E_INTEGER_NOT_MINIMAL,
       4},
      // A header refused before any identifier is compared.
      {"header refused",
       {0x30, 0x02, 0x02, 0x05},
       [](dercmp::reader &r) { r.sequence().oid(); },
       DER_ZELK_E_TLV_TRUNCATED,
       4},
      // Nothing left where an element is expected.
      {"empty",
       {0x30, 0x00},
       [](dercmp::reader &r) { r.sequence().get(DER_ZELK_ID_SET); },
       DER_ZELK_E_CURSOR_EMPTY,
       2},
      // finish() refuses what is left.
      {"trailing",
       {0x30, 0x00, 0x05, 0x00},
       [](dercmp::reader &r) {
         r.sequence();
         r.finish();
       },
       DER_ZELK_E_TRAILING_DATA,
       2},
      // A later refusal of another reader does not replace the first.
      {"second refusal ignored",
       {0x30, 0x03, 0x02, 0x01, 0x80, 0x01},
       [](dercmp::reader &r) {
         dercmp::reader s = r.sequence();
         s.oid();      // an INTEGER: the first refusal
         r.finish();   // trailing 01: not recorded
         s.integer();  // would succeed: a no-op
       },
       DER_ZELK_E_UNEXPECTED_TAG,
       2},
      // A typed read with the constructed bit is refused before reading.
      {"constructed IMPLICIT id",
       {0x02, 0x01, 0x05},
       [](dercmp::reader &r) { r.integer(kExplicit0); },
       DER_ZELK_E_UNEXPECTED_TAG,
       0},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.name);
    dercmp::reader r(row.der);
    dercmp::reader sibling = r;  // made before the failure
    row.walk(r);
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(sibling.ok());
    EXPECT_EQ(r.error().code, row.code);
    EXPECT_EQ(r.error().offset, row.offset);
    // Every later call is a no-op with an empty result.
    EXPECT_TRUE(sibling.empty());
    EXPECT_TRUE(sibling.integer().empty());
    EXPECT_TRUE(sibling.octet_string().empty());
    EXPECT_TRUE(sibling.utf8_string().empty());
    EXPECT_TRUE(sibling.get(DER_ZELK_ID_SEQUENCE).empty());
    EXPECT_FALSE(sibling.optional(DER_ZELK_ID_SEQUENCE));
    EXPECT_TRUE(sibling.element(DER_ZELK_ID_SEQUENCE).empty());
    EXPECT_TRUE(sibling.any().empty());
    EXPECT_FALSE(sibling.next_is(DER_ZELK_ID_SEQUENCE));
    EXPECT_FALSE(sibling.finish());
    EXPECT_EQ(sibling.offset(), 0u);  // nothing moved
    EXPECT_EQ(sibling.error().code, row.code);
    EXPECT_EQ(sibling.error().offset, row.offset);
  }
}

// A walk that reads everything it expects stays ok and its values are
// there; error() is {0, 0}.
TEST(Reader, CleanWalkKeepsValues) {
  const Bytes der = {0x30, 0x06, 0x02, 0x01, 0x05, 0x04, 0x01, 0x41};
  dercmp::reader r(der);
  dercmp::reader s = r.sequence();
  EXPECT_EQ(s.offset(), 2u);
  EXPECT_EQ(dercmp::to_string(s.integer()), "05");
  EXPECT_EQ(dercmp::to_string(s.octet_string()), "41");
  EXPECT_TRUE(s.empty());
  EXPECT_TRUE(s.finish());
  EXPECT_TRUE(r.finish());
  EXPECT_EQ(r.error().code, DER_ZELK_E_NONE);
  EXPECT_EQ(r.error().offset, 0u);
}

// optional(): present gives the content and moves on; absent and empty
// give std::nullopt and move nothing; a refused header fails the walk.
TEST(Reader, Optional) {
  // SEQUENCE { [0] { INTEGER 2 }, INTEGER 5 }
  const Bytes with = {0x30, 0x08, 0xA0, 0x03, 0x02,
                      0x01, 0x02, 0x02, 0x01, 0x05};
  dercmp::reader r(with);
  dercmp::reader s = r.sequence();
  EXPECT_TRUE(s.next_is(kExplicit0));
  std::optional<dercmp::reader> version = s.optional(kExplicit0);
  ASSERT_TRUE(version);
  EXPECT_EQ(dercmp::to_string(version->integer()), "02");
  EXPECT_FALSE(s.next_is(kExplicit0));
  // Absent: the INTEGER is still next.
  EXPECT_FALSE(s.optional(kExplicit0));
  EXPECT_EQ(dercmp::to_string(s.integer()), "05");
  // Empty: absent too.
  EXPECT_FALSE(s.optional(kExplicit0));
  EXPECT_TRUE(s.finish());
  EXPECT_TRUE(r.ok());

  // A truncated header is a refusal, not an absence.
  const Bytes refused = {0xA0, 0x05, 0x02};
  dercmp::reader bad(refused);
  EXPECT_FALSE(bad.next_is(kExplicit0));
  EXPECT_TRUE(bad.ok());
  EXPECT_FALSE(bad.optional(kExplicit0));
  EXPECT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().code, DER_ZELK_E_TLV_TRUNCATED);
}

// any() reads an element whatever its identifier: the whole element, its
// header, and its document offset; `while (!r.empty())` walks a SET OF
// and ends at a refusal.
TEST(Reader, AnyAndLoops) {
  // SET { [APPLICATION 1] 41, NULL, 02 05 (truncated) }
  const Bytes der = {0x31, 0x07, 0x41, 0x01, 0x41, 0x05, 0x00, 0x02, 0x05};
  dercmp::reader r(der);
  dercmp::reader set = r.set();
  der_zelk_tlv tlv;
  const dercmp::bytes_view first = set.any(&tlv);
  EXPECT_EQ(Of(first), (Bytes{0x41, 0x01, 0x41}));
  EXPECT_EQ(first.offset(), 2u);
  EXPECT_EQ(tlv.tag_class, 1u);
  EXPECT_EQ(tlv.tag, 1u);
  EXPECT_EQ(tlv.length, 1u);
  int reads = 0;
  while (!set.empty() && reads < 10) {
    set.any();
    reads++;
  }
  EXPECT_EQ(reads, 2);  // NULL, then the refused INTEGER
  EXPECT_EQ(r.error().code, DER_ZELK_E_TLV_TRUNCATED);
  EXPECT_EQ(r.error().offset, 9u);
}

// Typed reads: each type under its universal tag and under an IMPLICIT
// context tag gives the value that from_der gives of the content.
TEST(Reader, TypedReads) {
  const struct {
    const char *name;
    uint8_t tag;
    Bytes content;
    std::function<std::string(dercmp::reader &, uint32_t)> read;
    std::string printed;
  } kRows[] = {
      // A negative INTEGER.
      {"integer",
       0x02,
       {0xFF, 0x7F},
       [](dercmp::reader &r, uint32_t id) {
         return dercmp::to_string(r.integer(id));
       },
       "-81"},
      // An OID of three arcs.
      {"oid",
       0x06,
       {0x55, 0x04, 0x03},
       [](dercmp::reader &r, uint32_t id) {
         return dercmp::to_string(r.oid(id));
       },
       "2.5.4.3"},
      // A BIT STRING with unused bits.
      {"bit string",
       0x03,
       {0x05, 0xA0},
       [](dercmp::reader &r, uint32_t id) {
         return dercmp::to_string(r.bit_string(id));
       },
       "A0 (3 bits)"},
      // An empty OCTET STRING.
      {"octet string",
       0x04,
       {},
       [](dercmp::reader &r, uint32_t id) {
         return dercmp::to_string(r.octet_string(id));
       },
       ""},
      // PrintableString prints as text.
      {"printable",
       0x13,
       {'D', 'E'},
       [](dercmp::reader &r, uint32_t id) {
         return dercmp::to_string(r.printable_string(id));
       },
       "DE"},
      // IA5String prints as text.
      {"ia5",
       0x16,
       {'a', '@', 'b'},
       [](dercmp::reader &r, uint32_t id) {
         return dercmp::to_string(r.ia5_string(id));
       },
       "a@b"},
      // BMPString to UTF-8.
      {"bmp",
       0x1E,
       {0x00, 0xE9},
       [](dercmp::reader &r, uint32_t id) {
         return dercmp::to_string(r.bmp_string(id));
       },
       "\xC3\xA9"},
      // UniversalString to UTF-8.
      {"universal",
       0x1C,
       {0x00, 0x01, 0xF6, 0x00},
       [](dercmp::reader &r, uint32_t id) {
         return dercmp::to_string(r.universal_string(id));
       },
       "\xF0\x9F\x98\x80"},
      // UTF8String as its text.
      {"utf8",
       0x0C,
       {0x68, 0xC3, 0xA9},
       [](dercmp::reader &r, uint32_t id) {
         return dercmp::to_string(r.utf8_string(id));
       },
       "h\xC3\xA9"},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.name);
    for (uint32_t id : {0u, DER_ZELK_ID_CONTEXT | 1u}) {
      SCOPED_TRACE(id);
      const uint8_t tag = id == 0 ? row.tag : 0x81;
      Bytes der = {tag, static_cast<uint8_t>(row.content.size())};
      der.insert(der.end(), row.content.begin(), row.content.end());
      dercmp::reader r(der);
      EXPECT_EQ(row.read(r, id), row.printed);
      EXPECT_TRUE(r.finish());
      // The other identifier is refused, at the element's first byte.
      dercmp::reader wrong(der);
      row.read(wrong, id == 0 ? DER_ZELK_ID_CONTEXT | 1u : 0u);
      EXPECT_EQ(wrong.error().code, DER_ZELK_E_UNEXPECTED_TAG);
      EXPECT_EQ(wrong.error().offset, 0u);
    }
  }
}

// to_der gives back the content octets from_der read, for every owning
// value; a value made from elements that its encoder refuses gives
// std::nullopt and the encoder's code.
TEST(Value, ToDerRoundTrips) {
  const Bytes integer = {0xFF, 0x7F}, zero = {0x00}, oid = {0x2A, 0x86, 0x48},
              bits = {0x03, 0xF8}, bytes = {0x00, 0xFF}, text = {'A', ' ', '?'},
              ia5 = {0x00, 0x7F}, bmp = {0xD7, 0xFF, 0xE0, 0x00},
              universal = {0x00, 0x10, 0xFF, 0xFF},
              utf8 = {0xF4, 0x8F, 0xBF, 0xBF};
  auto check = [](const auto &value, const Bytes &want) {
    EXPECT_EQ(dercmp::to_der(value), want);
  };
  // The INTEGER -129, and zero.
  check(*dercmp::integer::from_der(integer.data(), integer.size()), integer);
  check(*dercmp::integer::from_der(zero.data(), zero.size()), zero);
  check(dercmp::integer(), zero);
  check(*dercmp::oid::from_der(oid.data(), oid.size()), oid);
  // Five bits: the count of unused bits comes back.
  check(*dercmp::bit_string::from_der(bits.data(), bits.size()), bits);
  check(*dercmp::octet_string::from_der(bytes.data(), bytes.size()), bytes);
  check(*dercmp::printable_string::from_der(text.data(), text.size()), text);
  check(*dercmp::ia5_string::from_der(ia5.data(), ia5.size()), ia5);
  // The units around the surrogates.
  check(*dercmp::bmp_string::from_der(bmp.data(), bmp.size()), bmp);
  check(*dercmp::universal_string::from_der(universal.data(), universal.size()),
        universal);
  // U+10FFFF, the last character.
  check(*dercmp::utf8_string::from_der(utf8.data(), utf8.size()), utf8);
  check(dercmp::utf8_string(), Bytes{});

  const struct {
    const char *name;
    std::function<std::optional<Bytes>(der_zelk_error *)> encode;
    int code;
    size_t offset;
  } kRefused[] = {
      // '*' is not printable.
      {"printable",
       [](der_zelk_error *e) {
         return dercmp::to_der(dercmp::printable_string{'A', '*'}, e);
       },
       DER_ZELK_E_PRINTABLE_CHARACTER, 1},
      // IA5 stops at 0x7F.
      {"ia5",
       [](der_zelk_error *e) {
         return dercmp::to_der(dercmp::ia5_string{0x80}, e);
       },
       DER_ZELK_E_IA5_CHARACTER, 0},
      // One arc is no OID.
      {"oid",
       [](der_zelk_error *e) { return dercmp::to_der(dercmp::oid{1}, e); },
       DER_ZELK_E_OID_TOO_FEW_ARCS, 1},
      // A surrogate unit.
      {"bmp",
       [](der_zelk_error *e) {
         return dercmp::to_der(dercmp::bmp_string{0x41, 0xDC00}, e);
       },
       DER_ZELK_E_BMP_SURROGATE, 1},
      // Above U+10FFFF.
      {"universal",
       [](der_zelk_error *e) {
         return dercmp::to_der(dercmp::universal_string{0x110000}, e);
       },
       DER_ZELK_E_UNIVERSAL_RANGE, 0},
  };
  for (const auto &row : kRefused) {
    SCOPED_TRACE(row.name);
    der_zelk_error err = {0, 0};
    EXPECT_FALSE(row.encode(&err));
    EXPECT_EQ(err.code, row.code);
    EXPECT_EQ(err.offset, row.offset);
    EXPECT_FALSE(row.encode(nullptr));
  }
}

// from(record) copies a record that its type's encoder accepts into
// storage of its own, and refuses the others with the encoder's code.
TEST(Value, FromRecord) {
  uint8_t five[] = {0x05}, lead[] = {0x00, 0x05}, star[] = {'A', '*'},
          high[] = {'a', 0x80}, bad_utf8[] = {0xC0, 0x80},
          good_utf8[] = {0xC3, 0xA9}, bits[] = {0xFF};
  uint16_t surrogate[] = {0xD800};
  uint32_t one_arc[] = {2}, arcs[] = {2, 5, 4, 3}, big[] = {0xDFFF};

  // Accepted: a copy equal to the record, in storage of its own.
  const zelk_integer minus5 = {1, five, 1};
  const auto i = dercmp::integer::from(minus5);
  ASSERT_TRUE(i);
  EXPECT_EQ(dercmp::cmp(*i, minus5), 0);
  EXPECT_NE(i->data(), five);
  const zelk_oid cn = {4, arcs};
  const auto o = dercmp::oid::from(cn);
  ASSERT_TRUE(o);
  EXPECT_EQ(dercmp::to_string(*o), "2.5.4.3");
  EXPECT_NE(o->data(), arcs);
  // A BIT STRING's unused bits are cleared in the copy.
  const zelk_bit_string three_bits = {3, bits};
  const auto b = dercmp::bit_string::from(three_bits);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->data()[0], 0xE0);
  EXPECT_EQ(dercmp::cmp(*b, three_bits), 0);
  const zelk_octet_string any_bytes = {2, high};
  EXPECT_TRUE(dercmp::octet_string::from(any_bytes));
  const zelk_octet_string e_acute = {2, good_utf8};
  const auto u = dercmp::utf8_string::from(e_acute);
  ASSERT_TRUE(u);
  EXPECT_EQ(dercmp::to_string(*u), "\xC3\xA9");

  const struct {
    const char *name;
    std::function<bool(der_zelk_error *)> from;
    int code;
    size_t offset;
  } kRefused[] = {
      // A negative zero is not the record of any INTEGER.
      {"negative zero",
       [](der_zelk_error *e) {
         return dercmp::integer::from(zelk_integer{0, nullptr, 1}, e)
             .has_value();
       },
       DER_ZELK_E_INTEGER_NEGATIVE_ZERO, 0},
      // A leading zero byte of the magnitude.
      {"leading zero",
       [&](der_zelk_error *e) {
         return dercmp::integer::from(zelk_integer{2, lead, 0}, e).has_value();
       },
       DER_ZELK_E_INTEGER_LEADING_ZERO, 0},
      // A sign other than 0 or 1.
      {"sign",
       [&](der_zelk_error *e) {
         return dercmp::integer::from(zelk_integer{1, five, 2}, e).has_value();
       },
       DER_ZELK_E_INTEGER_SIGN, 0},
      // A PrintableString record with a '*'.
      {"printable",
       [&](der_zelk_error *e) {
         return dercmp::printable_string::from(zelk_octet_string{2, star}, e)
             .has_value();
       },
       DER_ZELK_E_PRINTABLE_CHARACTER, 1},
      // An IA5String record with a byte above 0x7F.
      {"ia5",
       [&](der_zelk_error *e) {
         return dercmp::ia5_string::from(zelk_octet_string{2, high}, e)
             .has_value();
       },
       DER_ZELK_E_IA5_CHARACTER, 1},
      // One arc.
      {"oid",
       [&](der_zelk_error *e) {
         return dercmp::oid::from(zelk_oid{1, one_arc}, e).has_value();
       },
       DER_ZELK_E_OID_TOO_FEW_ARCS, 1},
      // A surrogate unit.
      {"bmp",
       [&](der_zelk_error *e) {
         return dercmp::bmp_string::from(zelk_bmp_string{1, surrogate}, e)
             .has_value();
       },
       DER_ZELK_E_BMP_SURROGATE, 0},
      // A surrogate character.
      {"universal",
       [&](der_zelk_error *e) {
         return dercmp::universal_string::from(zelk_universal_string{1, big}, e)
             .has_value();
       },
       DER_ZELK_E_UNIVERSAL_SURROGATE, 0},
      // The overlong form of U+0000.
      {"utf8",
       [&](der_zelk_error *e) {
         return dercmp::utf8_string::from(zelk_octet_string{2, bad_utf8}, e)
             .has_value();
       },
       DER_ZELK_E_UTF8_OVERLONG, 0},
  };
  for (const auto &row : kRefused) {
    SCOPED_TRACE(row.name);
    der_zelk_error err = {0, 0};
    EXPECT_FALSE(row.from(&err));
    EXPECT_EQ(err.code, row.code);
    EXPECT_EQ(err.offset, row.offset);
    EXPECT_FALSE(row.from(nullptr));
  }
}

// utf8_string holds only well-formed UTF-8, prints as its text, and
// compares as the octet string of its bytes.
TEST(Value, Utf8String) {
  const auto hello = dercmp::utf8_string::from("h\xC3\xA9llo");
  ASSERT_TRUE(hello);
  EXPECT_EQ(dercmp::to_string(*hello), "h\xC3\xA9llo");
  EXPECT_EQ(hello->size(), 6u);
  const auto same = dercmp::octet_string::from("h\xC3\xA9llo");
  EXPECT_EQ(dercmp::cmp(*hello, *same), 0);

  const struct {
    const char *name;
    std::string text;
    int code;
    size_t offset;
  } kRefused[] = {
      // A surrogate, U+D800.
      {"surrogate", "a\xED\xA0\x80", DER_ZELK_E_UTF8_SURROGATE, 1},
      // A continuation byte with no lead byte.
      {"lone continuation", "\x80", DER_ZELK_E_UTF8_CONTINUATION, 0},
      // A sequence cut short by the end.
      {"truncated", "ab\xE0\xA0", DER_ZELK_E_UTF8_TRUNCATED, 4},
      // Above U+10FFFF.
      {"range", "\xF4\x90\x80\x80", DER_ZELK_E_UTF8_RANGE, 0},
  };
  for (const auto &row : kRefused) {
    SCOPED_TRACE(row.name);
    der_zelk_error err = {0, 0};
    EXPECT_FALSE(dercmp::utf8_string::from(row.text, &err));
    EXPECT_EQ(err.code, row.code);
    EXPECT_EQ(err.offset, row.offset);
  }
}

}  // namespace
