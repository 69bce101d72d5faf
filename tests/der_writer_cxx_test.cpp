// SPDX-License-Identifier: MIT
// der_writer.hpp: nested scopes as functions, the refusals of the C writer
// through them, and every owning value as a whole element.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "codec_util.h"
#include "der_pem.hpp"
#include "der_value.hpp"
#include "der_writer.hpp"
#include "writer_util.h"

namespace {

using dercmp_test::Bytes;
using dercmp_test::Element;
using dercmp_test::Hex;
using dercmp_test::Kind;

const uint32_t kSeq = DER_ZELK_ID_SEQUENCE;
const uint32_t kCtx = DER_ZELK_ID_CONTEXT;

std::string HexOf(const std::optional<Bytes> &b) {
  return b ? Hex(*b) : "(refused)";
}

// A SEQUENCE of an INTEGER, a BIT STRING and a BMPString beside an
// AlgorithmIdentifier, written with no length in sight; the values go out
// of scope before finish().
TEST(CxxWriter, NestedScopes) {
  dercmp::writer w;
  {
    dercmp::integer serial{0x01, 0x00};
    dercmp::bit_string bits{0xa5};
    dercmp::bmp_string name{u'A', u'\u00e9'};
    auto alg = dercmp::oid::from_text("1.2.840.113549.1.1.11");
    w.add(kSeq, [&](dercmp::writer &s) {
      s.put(serial).put(bits).put(name, kCtx | 1);
      s.add(kSeq, [&](dercmp::writer &a) {
        a.put(*alg).put(DER_ZELK_TAG_NULL, nullptr, 0);
      });
    });
  }
  EXPECT_EQ(HexOf(w.finish()),
            "30 1D 02 02 01 00 03 02 00 A5 81 04 00 41 00 E9 30 0D 06 09 2A "
            "86 48 86 F7 0D 01 01 0B 05 00");
}

// The C writer's refusals, first one first, with code and offset.
TEST(CxxWriter, Refusals) {
  auto bad = dercmp::printable_string::from("a@b");
  const struct {
    const char *what;
    std::function<void(dercmp::writer &)> calls;
    int code;
    size_t offset;
  } kCases[] = {
      // A record the encoder refuses, inside a scope.
      {"encoder",
       [&](dercmp::writer &w) {
         w.add(kSeq, [&](dercmp::writer &s) { s.put(*bad); });
       },
       DER_ZELK_E_PRINTABLE_CHARACTER, 1},
      // A scope of a primitive identifier, then a refused record: the
      // first stays.
      {"primitive scope",
       [&](dercmp::writer &w) {
         w.put(DER_ZELK_TAG_NULL, nullptr, 0);
         w.add(DER_ZELK_TAG_SEQUENCE, [](dercmp::writer &) {});
         w.put(*bad);
       },
       DER_ZELK_E_WRITER_PRIMITIVE, 2},
      // Bytes that are not one element.
      {"element",
       [](dercmp::writer &w) {
         w.put_element(Bytes{0x05, 0x01});
       },
       DER_ZELK_E_WRITER_ELEMENT, 0},
      // Scopes one deeper than the C writer allows.
      {"depth",
       [](dercmp::writer &w) {
         std::function<void(dercmp::writer &, int)> nest =
             [&](dercmp::writer &s, int left) {
               if (left > 0)
                 s.add(kSeq, [&](dercmp::writer &t) { nest(t, left - 1); });
             };
         nest(w, DER_ZELK_WRITER_DEPTH + 1);
       },
       DER_ZELK_E_WRITER_DEPTH, 0},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    dercmp::writer w;
    c.calls(w);
    der_zelk_error err = {-1, 0};
    EXPECT_EQ(w.finish(&err), std::nullopt);
    EXPECT_EQ(err.code, c.code);
    EXPECT_EQ(err.offset, c.offset);
    EXPECT_EQ(w.finish(), std::nullopt);
  }
}

// Every owning value as a whole element: its universal tag and the
// encoder's content, or an IMPLICIT tag; refused as its encoder refuses.
TEST(CxxWriter, ToDerElement) {
  auto content = [](auto encode, const auto &v) {
    Bytes b(static_cast<size_t>(encode(nullptr, 0, &v.record(), nullptr)));
    encode(b.data(), b.size(), &v.record(), nullptr);
    return b;
  };
  const struct {
    const char *what;
    std::optional<Bytes> got, implicit;
    Bytes want, want_implicit;
  } kCases[] = {
#define ROW(name, value, encoder, tag)                                       \
  {name, dercmp::to_der_element(value), dercmp::to_der_element(value, kCtx), \
   Element(DER_ZELK_TAG_##tag, content(encoder, value)),                     \
   Element(kCtx, content(encoder, value))}
      // Each owning type, with its own encoder.
      ROW("octet", dercmp::octet_string({0x00, 0xff}),
          der_zelk_octet_string_encode, OCTET_STRING),
      ROW("printable", *dercmp::printable_string::from("Ab 1"),
          der_zelk_printable_string_encode, PRINTABLE_STRING),
      ROW("ia5", *dercmp::ia5_string::from("a@b"), der_zelk_ia5_string_encode,
          IA5_STRING),
      ROW("oid", dercmp::oid({2, 999, 3}), der_zelk_oid_encode, OID),
      ROW("bmp", dercmp::bmp_string({0x41, 0xe9}), der_zelk_bmp_string_encode,
          BMP_STRING),
      ROW("universal", dercmp::universal_string({0x1f600}),
          der_zelk_universal_string_encode, UNIVERSAL_STRING),
      ROW("bit", *dercmp::bit_string::from(Bytes{0xe0}.data(), 3),
          der_zelk_bit_string_encode, BIT_STRING),
      ROW("integer", dercmp::integer({0x80}, true), der_zelk_integer_encode,
          INTEGER),
      ROW("zero", dercmp::integer(), der_zelk_integer_encode, INTEGER),
      ROW("utf8", *dercmp::utf8_string::from("h\xc3\xa9"),
          der_zelk_utf8_string_encode, UTF8_STRING),
#undef ROW
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(HexOf(c.got), Hex(c.want));
    EXPECT_EQ(HexOf(c.implicit), Hex(c.want_implicit));
  }
  der_zelk_error err = {-1, 0};
  EXPECT_EQ(
      dercmp::to_der_element(*dercmp::printable_string::from("a_b"), 0, &err),
      std::nullopt);
  EXPECT_EQ(err.code, DER_ZELK_E_PRINTABLE_CHARACTER);
  EXPECT_EQ(err.offset, 1u);
}

// Writes the document under `c` again with the C++ writer: a constructed
// element as a scope, a primitive universal one of the eight types as its
// owning value (a UTF8String too), any other as raw content.
bool Rewrite(dercmp::writer &w, der_zelk_cursor c) {
  bool ok = true;
  while (ok && c.length != 0) {
    der_zelk_tlv t;
    if (der_zelk_cursor_get_any(&c, &t, nullptr, nullptr) != 0) return false;
    auto put = [&](auto value) {
      if (value) w.put(*value);
      ok = value.has_value();
    };
    Kind k;
    if (t.constructed) {
      w.add(dercmp_test::IdOf(t), [&](dercmp::writer &inner) {
        ok = Rewrite(inner, dercmp_test::ContentOf(t));
      });
    } else if (dercmp_test::KindOf(t, &k)) {
      switch (k) {
#define KIND(kind, type)                              \
  case Kind::kind:                                    \
    put(dercmp::type::from_der(t.content, t.length)); \
    break;
        KIND(kOctet, octet_string)
        KIND(kPrintable, printable_string)
        KIND(kIa5, ia5_string)
        KIND(kOid, oid)
        KIND(kBmp, bmp_string)
        KIND(kUniversal, universal_string)
        KIND(kBit, bit_string)
        KIND(kInteger, integer)
#undef KIND
      }
    } else if (t.tag_class == 0 && t.tag == DER_ZELK_TAG_UTF8_STRING) {
      put(dercmp::utf8_string::from_der(t.content, t.length));
    } else {
      w.put(dercmp_test::IdOf(t), t.content, t.length);
    }
  }
  return ok;
}

// Every certificate at hand, walked with the cursor and written again
// with the C++ writer, gives back exactly its bytes; so does its PEM.
TEST(CxxWriter, RoundTripCertificates) {
  std::vector<Bytes> certs = dercmp_test::Certificates(DERCMP_TEST_DATA);
  ASSERT_FALSE(certs[0].empty());
  for (size_t i = 0; i < certs.size(); ++i) {
    SCOPED_TRACE("certificate " + std::to_string(i));
    der_zelk_cursor c;
    der_zelk_cursor_init(&c, certs[i].data(), certs[i].size());
    dercmp::writer w;
    ASSERT_TRUE(Rewrite(w, c));
    EXPECT_EQ(HexOf(w.finish()), Hex(certs[i]));
    EXPECT_EQ(w.finish_pem("CERTIFICATE"),
              dercmp::to_pem("CERTIFICATE", certs[i]));
  }
}

// PEM output: a refused document gives its error, a label outside RFC
// 7468's grammar nothing, and with no error written.
TEST(CxxWriter, Pem) {
  dercmp::writer w;
  w.add(kSeq, [](dercmp::writer &) {});
  EXPECT_EQ(w.finish_pem("EMPTY"),
            std::optional<std::string>("-----BEGIN EMPTY-----\nMAA=\n"
                                       "-----END EMPTY-----\n"));
  der_zelk_error err = {-1, 0};
  EXPECT_EQ(w.finish_pem("A--B", &err), std::nullopt);
  EXPECT_EQ(err.code, -1);
  w.put(kSeq, nullptr, 0);
  EXPECT_EQ(w.finish_pem("EMPTY", &err), std::nullopt);
  EXPECT_EQ(err.code, DER_ZELK_E_WRITER_CONSTRUCTED);
  EXPECT_EQ(err.offset, 2u);
}

// What examples/make_name prints (Example.make_name checks that it prints
// tests/data/make_name.pem) decodes back, with the cursor, to the values
// it was made of.
TEST(CxxWriter, MakeNameDecodesBack) {
  Bytes text = dercmp_test::ReadFile(DERCMP_TEST_DATA "/make_name.pem");
  dercmp::pem_reader pem(std::string_view(
      reinterpret_cast<const char *>(text.data()), text.size()));
  auto name = pem.next();
  auto alg = pem.next();
  ASSERT_TRUE(name && alg && !pem.next());
  EXPECT_EQ(pem.error().code, DER_ZELK_E_NONE);
  EXPECT_EQ(name->label, "NAME");
  EXPECT_EQ(alg->label, "ALGORITHM IDENTIFIER");
  uint32_t arcs[8];
  uint8_t bytes[32];
  zelk_oid oid;
  zelk_octet_string s;
  auto text_of = [](const zelk_octet_string &v) {
    return std::string(v.data, v.data + v.length);
  };
  der_zelk_cursor doc, seq, rdn, atv;
  der_zelk_cursor_init(&doc, name->der.data(), name->der.size());
  ASSERT_EQ(der_zelk_cursor_get(&doc, kSeq, &seq, nullptr), 0);
  const struct {
    const char *type, *value;
    bool utf8;
  } kAttributes[] = {{"2.5.4.6", "FR", false},
                     {"2.5.4.3", "Z\xc3\xa9lk Example CA", true}};
  for (const auto &a : kAttributes) {
    SCOPED_TRACE(a.type);
    ASSERT_EQ(der_zelk_cursor_get(&seq, DER_ZELK_ID_SET, &rdn, nullptr), 0);
    ASSERT_EQ(der_zelk_cursor_get(&rdn, kSeq, &atv, nullptr), 0);
    ASSERT_GT(der_zelk_cursor_get_oid(&atv, 0, &oid, arcs, 8, nullptr), 0);
    EXPECT_EQ(dercmp::to_string(oid), a.type);
    ptrdiff_t n = a.utf8 ? der_zelk_cursor_get_utf8_string(&atv, 0, &s, bytes,
                                                           32, nullptr)
                         : der_zelk_cursor_get_printable_string(
                               &atv, 0, &s, bytes, 32, nullptr);
    ASSERT_GT(n, 0);
    EXPECT_EQ(text_of(s), a.value);
    EXPECT_EQ(der_zelk_cursor_finish(&atv, nullptr), 0);
    EXPECT_EQ(der_zelk_cursor_finish(&rdn, nullptr), 0);
  }
  EXPECT_EQ(der_zelk_cursor_finish(&seq, nullptr), 0);
  EXPECT_EQ(der_zelk_cursor_finish(&doc, nullptr), 0);
  der_zelk_cursor params;
  der_zelk_cursor_init(&doc, alg->der.data(), alg->der.size());
  ASSERT_EQ(der_zelk_cursor_get(&doc, kSeq, &seq, nullptr), 0);
  ASSERT_GT(der_zelk_cursor_get_oid(&seq, 0, &oid, arcs, 8, nullptr), 0);
  EXPECT_EQ(dercmp::to_string(oid), "1.2.840.113549.1.1.11");
  ASSERT_EQ(der_zelk_cursor_get(&seq, DER_ZELK_TAG_NULL, &params, nullptr), 0);
  EXPECT_EQ(params.length, 0u);
  EXPECT_EQ(der_zelk_cursor_finish(&seq, nullptr), 0);
  EXPECT_EQ(der_zelk_cursor_finish(&doc, nullptr), 0);
}

}  // namespace
