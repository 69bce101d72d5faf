// SPDX-License-Identifier: MIT
// der_writer.hpp: nested scopes as functions, the refusals of the C writer
// through them, and every owning value as a whole element.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "codec_util.h"
#include "der_value.hpp"
#include "der_writer.hpp"

namespace {

using dercmp_test::Bytes;
using dercmp_test::Hex;

const uint32_t kSeq = DER_ZELK_ID_SEQUENCE;
const uint32_t kCtx = DER_ZELK_ID_CONTEXT;

// The header der_zelk_tlv_write_header makes, then `content`.
Bytes Element(uint32_t id, const Bytes &content) {
  Bytes b(16);
  ptrdiff_t h =
      der_zelk_tlv_write_header(b.data(), b.size(), id >> 30, id >> 29 & 1,
                                id & 0x1fffffff, content.size());
  b.resize(static_cast<size_t>(h));
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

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
            "30 1E 02 02 01 00 03 02 00 A5 81 04 00 41 00 E9 30 0D 06 09 2A "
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

}  // namespace
