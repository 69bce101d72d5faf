// SPDX-License-Identifier: MIT
// Unit tests of the document layer: a table per rule of the cursor (the
// expected element, another one, optional ones, the empty cursor, trailing
// bytes, refusals at document offsets through three levels), the typed
// reads, UTF8String's table at every boundary of well-formed UTF-8 with a
// guard page, and two properties: a walk with _get_any gives back every
// document's bytes, and the UTF-8 decoder agrees with a second one.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "cert_der.h"
#include "codec_util.h"
#include "der_codec.h"
#include "test_util.h"

#ifdef DERCMP_TEST_ICONV
#include <iconv.h>

#include <cerrno>
#endif

namespace {

using dercmp_test::Bytes;
using dercmp_test::Draw;
using dercmp_test::GuardedBuffer;
using dercmp_test::Hex;

constexpr uint32_t kCtx = DER_ZELK_ID_CONTEXT;
constexpr uint32_t kCons = DER_ZELK_ID_CONSTRUCTED;
constexpr size_t kUnset = 777;

der_zelk_cursor Over(const Bytes &b) {
  der_zelk_cursor c;
  der_zelk_cursor_init(&c, b.data(), b.size());
  return c;
}

// Three NULLs, then `row`: a cursor past the NULLs, at offset 6, so that
// every offset it reports is checked as a document offset.
const Bytes kLead = {0x05, 0x00, 0x05, 0x00, 0x05, 0x00};
constexpr size_t kBase = 6;

Bytes AfterLead(const Bytes &row) {
  Bytes doc = kLead;
  doc.insert(doc.end(), row.begin(), row.end());
  return doc;
}

der_zelk_cursor PastLead(const Bytes &doc) {
  der_zelk_cursor c = Over(doc);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(der_zelk_cursor_get(&c, DER_ZELK_TAG_NULL, nullptr, nullptr), 0);
  }
  EXPECT_EQ(c.offset, kBase);
  return c;
}

bool Same(const der_zelk_cursor &a, const der_zelk_cursor &b) {
  return a.data == b.data && a.length == b.length && a.offset == b.offset;
}

// ---------------------------------------------------------------------------
// The cursor.

TEST(DerDoc, GetTakesTheExpectedElement) {
  const struct {
    Bytes element;  // followed by 05 00 in the document
    uint32_t id;
    size_t header;
  } kRows[] = {
      // Universal primitive and constructed; an empty SEQUENCE.
      {{0x02, 0x01, 0x05}, DER_ZELK_TAG_INTEGER, 2},
      {{0x30, 0x03, 0x02, 0x01, 0x05}, DER_ZELK_ID_SEQUENCE, 2},
      {{0x31, 0x00}, DER_ZELK_ID_SET, 2},
      // [0] EXPLICIT, [1] IMPLICIT, APPLICATION 1, PRIVATE 2 constructed.
      {{0xA0, 0x03, 0x02, 0x01, 0x02}, kCtx | kCons | 0, 2},
      {{0x81, 0x01, 0xFF}, kCtx | 1, 2},
      {{0x41, 0x00}, DER_ZELK_ID_APPLICATION | 1, 2},
      {{0xE2, 0x00}, DER_ZELK_ID_PRIVATE | kCons | 2, 2},
      // Tag 30, the last of the low form, and 31 and 2^29 - 1 in the high.
      {{0x9E, 0x00}, kCtx | 30, 2},
      {{0x9F, 0x1F, 0x00}, kCtx | 31, 3},
      {{0xBF, 0x81, 0xFF, 0xFF, 0xFF, 0x7F, 0x00},
       kCtx | kCons | 0x1FFFFFFF,
       7},
      // Lengths of one, two and three bytes, the common forms of
      // certificates.
      {dercmp_test::WithContent({0x04, 0x81, 0x80}, 128),
       DER_ZELK_TAG_OCTET_STRING, 3},
      {dercmp_test::WithContent({0x30, 0x82, 0x01, 0x00}, 256, 0x05),
       DER_ZELK_ID_SEQUENCE, 4},
      // A long form beyond the common header.
      {dercmp_test::WithContent({0x04, 0x83, 0x01, 0x00, 0x00}, 65536),
       DER_ZELK_TAG_OCTET_STRING, 5},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(Hex(
        Bytes(row.element.begin(),
              row.element.begin() + std::min<size_t>(row.element.size(), 8))));
    Bytes doc = AfterLead(row.element);
    doc.insert(doc.end(), {0x05, 0x00});
    const size_t size = row.element.size();
    const uint8_t *at = doc.data() + kBase;
    for (int call = 0; call < 3; ++call) {
      der_zelk_cursor c = PastLead(doc);
      der_zelk_cursor out = {nullptr, kUnset, kUnset};
      der_zelk_error err = {int(kUnset), kUnset};
      int r = call == 0 ? der_zelk_cursor_get(&c, row.id, &out, &err)
              : call == 1
                  ? der_zelk_cursor_get_element(&c, row.id, &out, &err)
                  : der_zelk_cursor_get_optional(&c, row.id, &out, &err);
      ASSERT_EQ(r, call == 2 ? 1 : 0) << der_zelk_error_string(err.code);
      EXPECT_EQ(err.code, int(kUnset));
      // The cursor is past the element, at the final NULL.
      EXPECT_EQ(c.data, at + size);
      EXPECT_EQ(c.length, 2u);
      EXPECT_EQ(c.offset, kBase + size);
      const size_t from = call == 1 ? 0 : row.header;
      EXPECT_EQ(out.data, at + from);
      EXPECT_EQ(out.length, size - from);
      EXPECT_EQ(out.offset, kBase + from);
    }
    // No result cursor: the element is skipped. The result cursor `c`
    // itself: the cursor steps in.
    der_zelk_cursor c = PastLead(doc);
    ASSERT_EQ(der_zelk_cursor_get(&c, row.id, nullptr, nullptr), 0);
    EXPECT_EQ(c.offset, kBase + size);
    c = PastLead(doc);
    ASSERT_EQ(der_zelk_cursor_get(&c, row.id, &c, nullptr), 0);
    EXPECT_EQ(c.data, at + row.header);
    EXPECT_EQ(c.length, size - row.header);
    EXPECT_EQ(c.offset, kBase + row.header);
    c = PastLead(doc);
    ASSERT_EQ(der_zelk_cursor_get_element(&c, row.id, &c, nullptr), 0);
    EXPECT_EQ(c.data, at);
    EXPECT_EQ(c.length, size);
  }
}

// Every refusal of an expected element: the cursor stays, and the code is
// at a document offset.
TEST(DerDoc, GetRefusesAtDocumentOffsets) {
  const struct {
    Bytes bytes;  // after the lead
    uint32_t id;
    int code;
    size_t offset;  // from the start of `bytes`
  } kRows[] = {
      // Nothing left: at the cursor's offset.
      {{}, DER_ZELK_ID_SEQUENCE, DER_ZELK_E_CURSOR_EMPTY, 0},
      // Another class, form, or number, in the low and the high form.
      {{0x02, 0x01, 0x05}, kCtx | 2, DER_ZELK_E_UNEXPECTED_TAG, 0},
      {{0x30, 0x00}, 16, DER_ZELK_E_UNEXPECTED_TAG, 0},
      {{0xA0, 0x00}, kCtx | 0, DER_ZELK_E_UNEXPECTED_TAG, 0},
      {{0x02, 0x01, 0x05},
       DER_ZELK_TAG_OCTET_STRING,
       DER_ZELK_E_UNEXPECTED_TAG,
       0},
      // An issuer retagged [0] IMPLICIT is not the SEQUENCE expected.
      {{0x80, 0x00}, DER_ZELK_ID_SEQUENCE, DER_ZELK_E_UNEXPECTED_TAG, 0},
      {{0x9F, 0x1F, 0x00}, kCtx | 32, DER_ZELK_E_UNEXPECTED_TAG, 0},
      {{0x9F, 0x1F, 0x00}, kCtx | kCons | 31, DER_ZELK_E_UNEXPECTED_TAG, 0},
      {{0x9F, 0x1F, 0x00}, kCtx | 30, DER_ZELK_E_UNEXPECTED_TAG, 0},
      {{0x9E, 0x00}, kCtx | 31, DER_ZELK_E_UNEXPECTED_TAG, 0},
      // A tag from 2^29 matches no identifier: it is read, but never
      // taken for its low 29 bits.
      {{0x9F, 0x82, 0x80, 0x80, 0x80, 0x01, 0x00},
       kCtx | 1,
       DER_ZELK_E_UNEXPECTED_TAG,
       0},
      // The header's own refusals come first, even where the identifier is
      // the one asked for: truncation, long form, a constructed NULL.
      {{0x30}, DER_ZELK_ID_SEQUENCE, DER_ZELK_E_TLV_TRUNCATED, 1},
      {{0x30, 0x05, 0x02}, DER_ZELK_ID_SEQUENCE, DER_ZELK_E_TLV_TRUNCATED, 3},
      {{0x30, 0x81, 0x05, 0, 0, 0, 0, 0},
       DER_ZELK_ID_SEQUENCE,
       DER_ZELK_E_TLV_LENGTH_LONG_FORM,
       1},
      {{0x30, 0x80, 0x00, 0x00},
       DER_ZELK_ID_SEQUENCE,
       DER_ZELK_E_TLV_INDEFINITE,
       1},
      {{0x25, 0x00}, kCons | DER_ZELK_TAG_NULL, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      {{0x10, 0x00}, 16, DER_ZELK_E_TLV_PRIMITIVE, 0},
      {{0x25, 0x00}, DER_ZELK_TAG_INTEGER, DER_ZELK_E_TLV_CONSTRUCTED, 0},
      {{0x9F, 0x80, 0x1F, 0x00}, kCtx | 31, DER_ZELK_E_TLV_TAG_NOT_MINIMAL, 1},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(Hex(row.bytes) + " id " + std::to_string(row.id));
    const Bytes doc = AfterLead(row.bytes);
    for (int call = 0; call < 3; ++call) {
      der_zelk_cursor c = PastLead(doc);
      const der_zelk_cursor before = c;
      der_zelk_cursor out = {nullptr, kUnset, kUnset};
      der_zelk_error err = {0, 0};
      int r = call == 0 ? der_zelk_cursor_get(&c, row.id, &out, &err)
              : call == 1
                  ? der_zelk_cursor_get_element(&c, row.id, &out, &err)
                  : der_zelk_cursor_get_optional(&c, row.id, &out, &err);
      EXPECT_TRUE(Same(c, before));
      EXPECT_EQ(out.length, kUnset);
      const bool absent = row.code == DER_ZELK_E_CURSOR_EMPTY ||
                          row.code == DER_ZELK_E_UNEXPECTED_TAG;
      if (call == 2 && absent) {
        // Optional: absent, not refused; `*err` untouched.
        EXPECT_EQ(r, 0);
        EXPECT_EQ(err.code, 0);
        continue;
      }
      EXPECT_EQ(r, -1);
      EXPECT_EQ(err.code, row.code) << der_zelk_error_string(err.code);
      EXPECT_EQ(err.offset, kBase + row.offset);
    }
  }
}

TEST(DerDoc, FinishAndGetAny) {
  const Bytes doc = AfterLead({0xA1, 0x03, 0x02, 0x01, 0x07});
  der_zelk_cursor c = PastLead(doc);
  der_zelk_error err = {0, 0};
  // Bytes left: trailing data at the first of them.
  EXPECT_EQ(der_zelk_cursor_finish(&c, &err), -1);
  EXPECT_EQ(err.code, DER_ZELK_E_TRAILING_DATA);
  EXPECT_EQ(err.offset, kBase);
  der_zelk_tlv tlv;
  der_zelk_cursor element;
  ASSERT_EQ(der_zelk_cursor_get_any(&c, &tlv, &element, &err), 0);
  EXPECT_EQ(tlv.tag_class, 2u);
  EXPECT_EQ(tlv.constructed, 1);
  EXPECT_EQ(tlv.tag, 1u);
  EXPECT_EQ(tlv.content, doc.data() + kBase + 2);
  EXPECT_EQ(tlv.length, 3u);
  EXPECT_EQ(element.data, doc.data() + kBase);
  EXPECT_EQ(element.length, 5u);
  EXPECT_EQ(element.offset, kBase);
  err = {0, 0};
  EXPECT_EQ(der_zelk_cursor_finish(&c, &err), 0);
  EXPECT_EQ(err.code, 0);
  // Empty: nothing to read, and NULL results skip the element.
  EXPECT_EQ(der_zelk_cursor_get_any(&c, nullptr, nullptr, &err), -1);
  EXPECT_EQ(err.code, DER_ZELK_E_CURSOR_EMPTY);
  EXPECT_EQ(err.offset, doc.size());
  c = PastLead(doc);
  ASSERT_EQ(der_zelk_cursor_get_any(&c, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(c.offset, doc.size());
  // The result cursor `c` itself: the element, header included.
  c = PastLead(doc);
  ASSERT_EQ(der_zelk_cursor_get_any(&c, nullptr, &c, nullptr), 0);
  EXPECT_EQ(c.offset, kBase);
  EXPECT_EQ(c.length, 5u);
  // A header refused at a document offset; nothing moves.
  const Bytes bad = AfterLead({0x04, 0x82, 0x00, 0x05});
  c = PastLead(bad);
  EXPECT_EQ(der_zelk_cursor_get_any(&c, &tlv, nullptr, &err), -1);
  EXPECT_EQ(err.code, DER_ZELK_E_TLV_LENGTH_LONG_FORM);
  EXPECT_EQ(err.offset, kBase + 1);
  EXPECT_EQ(c.offset, kBase);
  // An empty document: a NULL pointer with no bytes.
  der_zelk_cursor_init(&c, nullptr, 0);
  EXPECT_EQ(der_zelk_cursor_finish(&c, nullptr), 0);
  EXPECT_EQ(der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, nullptr, &err), -1);
  EXPECT_EQ(err.code, DER_ZELK_E_CURSOR_EMPTY);
  EXPECT_EQ(err.offset, 0u);
}

// Three levels of SEQUENCE, each after other bytes: whatever is refused
// inside is reported from the start of the document.
TEST(DerDoc, NestedOffsetsAreDocumentOffsets) {
  // 0: 30 10 | 2: 05 00 | 4: 30 0C | 6: 05 00 | 8: 30 08 | 10: 02 01 05
  // | 13: 02 02 00 05 (not minimal) | 17: 05 00 (trailing at level 2)
  const Bytes doc = {0x30, 0x11, 0x05, 0x00, 0x30, 0x0D, 0x05, 0x00, 0x30, 0x07,
                     0x02, 0x01, 0x05, 0x02, 0x02, 0x00, 0x05, 0x05, 0x00};
  const struct {
    const char *walk;
    int code;
    size_t offset;
  } kRows[] = {
      // The non-minimal INTEGER at level 3, its first content byte.
      {"integer", DER_ZELK_E_INTEGER_NOT_MINIMAL, 15},
      // Level 3 read as an OCTET STRING: unexpected at its first byte.
      {"octets", DER_ZELK_E_UNEXPECTED_TAG, 13},
      // Level 3 finished early: trailing at the second INTEGER.
      {"finish3", DER_ZELK_E_TRAILING_DATA, 13},
      // Level 2 finished after level 3: the NULL at 17 is left.
      {"finish2", DER_ZELK_E_TRAILING_DATA, 17},
      // Level 3 read past its end.
      {"past", DER_ZELK_E_CURSOR_EMPTY, 17},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.walk);
    const std::string walk = row.walk;
    der_zelk_cursor c = Over(doc);
    der_zelk_cursor l2, l3;
    der_zelk_error err = {0, 0};
    ASSERT_EQ(der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, &c, &err), 0);
    ASSERT_EQ(der_zelk_cursor_get(&c, DER_ZELK_TAG_NULL, nullptr, &err), 0);
    ASSERT_EQ(der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, &l2, &err), 0);
    ASSERT_EQ(der_zelk_cursor_finish(&c, &err), 0);
    ASSERT_EQ(der_zelk_cursor_get(&l2, DER_ZELK_TAG_NULL, nullptr, &err), 0);
    ASSERT_EQ(der_zelk_cursor_get(&l2, DER_ZELK_ID_SEQUENCE, &l3, &err), 0);
    ASSERT_EQ(l3.offset, 10u);
    uint8_t buf[8];
    zelk_integer v;
    ASSERT_EQ(der_zelk_cursor_get_integer(&l3, 0, &v, buf, 8, &err), 1);
    int r = 0;
    if (walk == "integer") {
      r = static_cast<int>(
          der_zelk_cursor_get_integer(&l3, 0, &v, buf, 8, &err));
    } else if (walk == "octets") {
      zelk_octet_string o;
      r = static_cast<int>(
          der_zelk_cursor_get_octet_string(&l3, 0, &o, buf, 8, &err));
    } else if (walk == "finish3") {
      r = der_zelk_cursor_finish(&l3, &err);
    } else if (walk == "finish2") {
      r = der_zelk_cursor_finish(&l2, &err);
    } else {
      ASSERT_EQ(der_zelk_cursor_get_any(&l3, nullptr, nullptr, &err), 0);
      r = der_zelk_cursor_get_any(&l3, nullptr, nullptr, &err);
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(err.code, row.code) << der_zelk_error_string(err.code);
    EXPECT_EQ(err.offset, row.offset);
  }
}

// ---------------------------------------------------------------------------
// Typed reads.

// One typed read of any type, to compare its results in one table.
struct Typed {
  const char *name;
  uint32_t tag;
  std::function<ptrdiff_t(der_zelk_cursor *, uint32_t, bool, size_t,
                          der_zelk_error *, Bytes *)>
      read;  // with a record or not, a buffer of `cap` elements; the
             // record's elements as bytes in `*got`
};

template <typename Rec, typename T>
Typed MakeTyped(const char *name, uint32_t tag,
                ptrdiff_t (*f)(der_zelk_cursor *, uint32_t, Rec *, T *, size_t,
                               der_zelk_error *)) {
  return Typed{
      name, tag,
      [f](der_zelk_cursor *c, uint32_t id, bool record, size_t cap,
          der_zelk_error *err, Bytes *got) {
        std::vector<T> buf(cap + 1);
        Rec out;
        std::memset(&out, 0xEE, sizeof out);
        ptrdiff_t n = f(c, id, record ? &out : nullptr, buf.data(), cap, err);
        if (record && n >= 0 && static_cast<size_t>(n) <= cap) {
          const uint8_t *p = reinterpret_cast<const uint8_t *>(out.data);
          got->assign(p, p + static_cast<size_t>(n) * sizeof(T));
        }
        return n;
      }};
}

const Typed kTyped[] = {
    MakeTyped("octet", DER_ZELK_TAG_OCTET_STRING,
              der_zelk_cursor_get_octet_string),
    MakeTyped("printable", DER_ZELK_TAG_PRINTABLE_STRING,
              der_zelk_cursor_get_printable_string),
    MakeTyped("ia5", DER_ZELK_TAG_IA5_STRING, der_zelk_cursor_get_ia5_string),
    MakeTyped("oid", DER_ZELK_TAG_OID, der_zelk_cursor_get_oid),
    MakeTyped("bmp", DER_ZELK_TAG_BMP_STRING, der_zelk_cursor_get_bmp_string),
    MakeTyped("universal", DER_ZELK_TAG_UNIVERSAL_STRING,
              der_zelk_cursor_get_universal_string),
    MakeTyped("bit", DER_ZELK_TAG_BIT_STRING, der_zelk_cursor_get_bit_string),
    MakeTyped("integer", DER_ZELK_TAG_INTEGER, der_zelk_cursor_get_integer),
    MakeTyped("utf8", DER_ZELK_TAG_UTF8_STRING,
              der_zelk_cursor_get_utf8_string),
};

// Content that each type accepts, and one that each refuses, with the
// decoder's code at its offset in the content.
struct Sample {
  Bytes good;
  ptrdiff_t size;  // the decoder's result for `good`
  Bytes bad;
  int code;
  size_t offset;
};
const Sample kSamples[] = {
    {{0x41, 0x42}, 2, {}, 0, 0},
    {{0x41, 0x20}, 2, {0x41, 0x40}, DER_ZELK_E_PRINTABLE_CHARACTER, 1},
    {{0x41, 0x40}, 2, {0x41, 0x80}, DER_ZELK_E_IA5_CHARACTER, 1},
    {{0x2A, 0x03}, 3, {0x2A, 0x80, 0x03}, DER_ZELK_E_OID_NOT_MINIMAL, 1},
    {{0x00, 0x41}, 1, {0x00, 0x41, 0xD8, 0x00}, DER_ZELK_E_BMP_SURROGATE, 2},
    {{0x00, 0x00, 0x00, 0x41},
     1,
     {0x00, 0x11, 0x00, 0x00},
     DER_ZELK_E_UNIVERSAL_RANGE,
     0},
    {{0x00, 0xFF}, 1, {0x01, 0xFF}, DER_ZELK_E_BIT_UNUSED_NOT_ZERO, 1},
    {{0x00, 0xFF}, 1, {0x00, 0x05}, DER_ZELK_E_INTEGER_NOT_MINIMAL, 0},
    {{0xC3, 0xA9}, 2, {0x41, 0xC3}, DER_ZELK_E_UTF8_TRUNCATED, 2},
};

Bytes Element(uint8_t id, const Bytes &content) {
  Bytes e = {id, static_cast<uint8_t>(content.size())};
  e.insert(e.end(), content.begin(), content.end());
  return e;
}

TEST(DerDoc, TypedReadsTakeTheirTagAndDecode) {
  static_assert(
      sizeof kTyped / sizeof kTyped[0] == sizeof kSamples / sizeof kSamples[0],
      "a sample per type");
  for (size_t t = 0; t < sizeof kTyped / sizeof kTyped[0]; ++t) {
    const Typed &ty = kTyped[t];
    const Sample &s = kSamples[t];
    const struct {
      uint8_t first;  // the element's identifier byte
      uint32_t id;
    } kIds[] = {
        // 0: the universal tag; the same identifier spelled out.
        {static_cast<uint8_t>(ty.tag), 0},
        {static_cast<uint8_t>(ty.tag), ty.tag},
        // [1] IMPLICIT, and [APPLICATION 30] IMPLICIT.
        {0x81, kCtx | 1},
        {0x5E, DER_ZELK_ID_APPLICATION | 30},
    };
    for (const auto &idr : kIds) {
      SCOPED_TRACE(std::string(ty.name) + " id " + std::to_string(idr.id));
      const Bytes doc = AfterLead(Element(idr.first, s.good));
      const size_t end = doc.size();
      const size_t n = static_cast<size_t>(s.size);
      der_zelk_error err = {int(kUnset), kUnset};
      Bytes got;
      // The size query and a buffer one short leave the cursor.
      der_zelk_cursor c = PastLead(doc);
      const der_zelk_cursor before = c;
      EXPECT_EQ(ty.read(&c, idr.id, false, 64, &err, &got), s.size);
      EXPECT_TRUE(Same(c, before));
      if (n > 0) {
        EXPECT_EQ(ty.read(&c, idr.id, true, n - 1, &err, &got), s.size);
        EXPECT_TRUE(Same(c, before));
        EXPECT_TRUE(got.empty());
      }
      // Then with room: the record, and the cursor past the element.
      ASSERT_EQ(ty.read(&c, idr.id, true, n, &err, &got), s.size);
      EXPECT_EQ(c.offset, end);
      EXPECT_EQ(err.code, int(kUnset));
      EXPECT_FALSE(n > 0 && got.empty());
    }
    SCOPED_TRACE(ty.name);
    der_zelk_error err = {0, 0};
    Bytes got;
    // Another tag than the one expected: unexpected, at the element.
    const Bytes other = AfterLead(Element(0x05, {}));
    der_zelk_cursor c = PastLead(other);
    EXPECT_EQ(ty.read(&c, 0, true, 64, &err, &got), -1);
    EXPECT_EQ(err.code, DER_ZELK_E_UNEXPECTED_TAG);
    EXPECT_EQ(err.offset, kBase);
    // A constructed identifier is refused before anything is read: even
    // at an empty cursor, and even where the element has it.
    const Bytes cons = AfterLead(Element(0xA1, s.good));
    for (const Bytes *doc : {&cons, &kLead}) {
      c = PastLead(*doc);
      err = {0, 0};
      EXPECT_EQ(ty.read(&c, kCtx | kCons | 1, true, 64, &err, &got), -1);
      EXPECT_EQ(err.code, DER_ZELK_E_UNEXPECTED_TAG);
      EXPECT_EQ(err.offset, kBase);
      EXPECT_EQ(c.offset, kBase);
    }
    // The empty cursor, for a primitive identifier.
    c = PastLead(kLead);
    EXPECT_EQ(ty.read(&c, 0, true, 64, &err, &got), -1);
    EXPECT_EQ(err.code, DER_ZELK_E_CURSOR_EMPTY);
    // The decoder's refusal, at a document offset; the cursor stays.
    if (s.code != 0) {
      const Bytes bad = AfterLead(Element(static_cast<uint8_t>(ty.tag), s.bad));
      c = PastLead(bad);
      err = {0, 0};
      EXPECT_EQ(ty.read(&c, 0, true, 64, &err, &got), -1);
      EXPECT_EQ(err.code, s.code) << der_zelk_error_string(err.code);
      EXPECT_EQ(err.offset, kBase + 2 + s.offset);
      EXPECT_EQ(c.offset, kBase);
    }
  }
}

// ---------------------------------------------------------------------------
// UTF8String.

struct Utf8Row {
  Bytes bytes;
  int code;  // 0: well-formed
  size_t offset;
};

// Every boundary of RFC 3629's table of well-formed sequences, on both
// sides, and the ways a sequence is cut short.
const Utf8Row kUtf8Rows[] = {
    // Empty, ASCII up to 7F; 80 to BF alone are continuations.
    {{}, 0, 0},
    {{0x00, 0x41, 0x7F}, 0, 0},
    {{0x80}, DER_ZELK_E_UTF8_CONTINUATION, 0},
    {{0x41, 0xBF}, DER_ZELK_E_UTF8_CONTINUATION, 1},
    // A continuation after a whole character.
    {{0xC3, 0xA9, 0xA9}, DER_ZELK_E_UTF8_CONTINUATION, 2},
    // C0 and C1 only ever spell ASCII: overlong; C2 80 is U+0080.
    {{0xC0, 0x80}, DER_ZELK_E_UTF8_OVERLONG, 0},
    {{0xC1, 0xBF}, DER_ZELK_E_UTF8_OVERLONG, 0},
    {{0xC0}, DER_ZELK_E_UTF8_OVERLONG, 0},
    {{0xC2, 0x80}, 0, 0},
    // DF BF (U+07FF), then E0 A0 80 (U+0800); E0 9F BF is overlong.
    {{0xDF, 0xBF}, 0, 0},
    {{0xE0, 0xA0, 0x80}, 0, 0},
    {{0xE0, 0x9F, 0xBF}, DER_ZELK_E_UTF8_OVERLONG, 0},
    {{0xE0, 0x80, 0x80}, DER_ZELK_E_UTF8_OVERLONG, 0},
    // EC BF BF, ED 80 80 to ED 9F BF (U+D7FF); ED A0 80 to ED BF BF are
    // surrogates; EE 80 80 (U+E000) after them.
    {{0xEC, 0xBF, 0xBF}, 0, 0},
    {{0xED, 0x80, 0x80}, 0, 0},
    {{0xED, 0x9F, 0xBF}, 0, 0},
    {{0xED, 0xA0, 0x80}, DER_ZELK_E_UTF8_SURROGATE, 0},
    {{0xED, 0xBF, 0xBF}, DER_ZELK_E_UTF8_SURROGATE, 0},
    {{0xEE, 0x80, 0x80}, 0, 0},
    // EF BF BF (U+FFFF), then F0 90 80 80 (U+10000); F0 8F BF BF overlong.
    {{0xEF, 0xBF, 0xBF}, 0, 0},
    {{0xF0, 0x90, 0x80, 0x80}, 0, 0},
    {{0xF0, 0x8F, 0xBF, 0xBF}, DER_ZELK_E_UTF8_OVERLONG, 0},
    // F3 BF BF BF, F4 8F BF BF (U+10FFFF); F4 90 80 80 and F5 on are above.
    {{0xF3, 0xBF, 0xBF, 0xBF}, 0, 0},
    {{0xF4, 0x8F, 0xBF, 0xBF}, 0, 0},
    {{0xF4, 0x90, 0x80, 0x80}, DER_ZELK_E_UTF8_RANGE, 0},
    {{0xF5, 0x80, 0x80, 0x80}, DER_ZELK_E_UTF8_RANGE, 0},
    {{0xFF}, DER_ZELK_E_UTF8_RANGE, 0},
    // Cut short by the end: at `len`, once what is there is judged: E0 80
    // is overlong already, E0 A0 is only short.
    {{0xE0, 0x80}, DER_ZELK_E_UTF8_OVERLONG, 0},
    {{0xE0, 0xA0}, DER_ZELK_E_UTF8_TRUNCATED, 2},
    {{0x41, 0xC3}, DER_ZELK_E_UTF8_TRUNCATED, 2},
    {{0xF0, 0x90, 0x80}, DER_ZELK_E_UTF8_TRUNCATED, 3},
    {{0xED, 0xA0}, DER_ZELK_E_UTF8_SURROGATE, 0},
    {{0xF4, 0x90}, DER_ZELK_E_UTF8_RANGE, 0},
    // Cut short by a byte that does not continue: at the lead byte, even
    // where that byte would also have been out of range.
    {{0xC3, 0x41}, DER_ZELK_E_UTF8_TRUNCATED, 0},
    {{0xE0, 0x41, 0x80}, DER_ZELK_E_UTF8_TRUNCATED, 0},
    {{0xE1, 0x80, 0xC3, 0xA9}, DER_ZELK_E_UTF8_TRUNCATED, 0},
    {{0x41, 0xF1, 0x80, 0x80, 0x41}, DER_ZELK_E_UTF8_TRUNCATED, 1},
    {{0xED, 0xC0}, DER_ZELK_E_UTF8_TRUNCATED, 0},
    // The first fault in reading order, not the worst.
    {{0x41, 0xC0, 0xFF}, DER_ZELK_E_UTF8_OVERLONG, 1},
    // Past the 16 bytes taken at once: a fault in the second block, and
    // one that straddles the blocks.
    {dercmp_test::WithContent({}, 20, 0x41), 0, 0},
    {[] {
       Bytes b(20, 0x41);
       b[17] = 0x80;
       return b;
     }(),
     DER_ZELK_E_UTF8_CONTINUATION, 17},
    {[] {
       Bytes b(20, 0x41);
       b[15] = 0xE2;
       b[16] = 0x82;
       b[17] = 0xAC;
       return b;
     }(),
     0, 0},
    {[] {
       Bytes b(16, 0x41);
       b[15] = 0xE2;
       return b;
     }(),
     DER_ZELK_E_UTF8_TRUNCATED, 16},
};

TEST(DerDoc, Utf8Table) {
  GuardedBuffer g(64);
  for (const auto &row : kUtf8Rows) {
    SCOPED_TRACE(Hex(row.bytes));
    const uint8_t *p = static_cast<const uint8_t *>(
        g.PlaceAtEnd(row.bytes.data(), row.bytes.size()));
    const size_t n = row.bytes.size();
    uint8_t buf[64];
    zelk_octet_string out = {kUnset, nullptr};
    der_zelk_error err = {int(kUnset), kUnset};
    ptrdiff_t r =
        der_zelk_utf8_string_decode(&out, buf, sizeof buf, p, n, &err);
    zelk_octet_string v = {static_cast<uint32_t>(n), const_cast<uint8_t *>(p)};
    der_zelk_error eerr = {int(kUnset), kUnset};
    uint8_t enc[64];
    ptrdiff_t e = der_zelk_utf8_string_encode(enc, sizeof enc, &v, &eerr);
    if (row.code == 0) {
      ASSERT_EQ(r, static_cast<ptrdiff_t>(n));
      EXPECT_EQ(out.length, n);
      EXPECT_EQ(out.data, buf);
      EXPECT_EQ(Bytes(buf, buf + n), row.bytes);
      EXPECT_EQ(err.code, int(kUnset));
      ASSERT_EQ(e, static_cast<ptrdiff_t>(n));
      EXPECT_EQ(Bytes(enc, enc + n), row.bytes);
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(err.code, row.code) << der_zelk_error_string(err.code);
      EXPECT_EQ(err.offset, row.offset);
      EXPECT_EQ(out.length, kUnset);
      // The encoder applies the same rules to the record.
      EXPECT_EQ(e, -1);
      EXPECT_EQ(eerr.code, row.code);
      EXPECT_EQ(eerr.offset, row.offset);
    }
  }
}

// The same rules, read as UTF8String elements through the cursor.
TEST(DerDoc, Utf8ThroughTheCursor) {
  for (const auto &row : kUtf8Rows) {
    SCOPED_TRACE(Hex(row.bytes));
    const Bytes doc = AfterLead(Element(DER_ZELK_TAG_UTF8_STRING, row.bytes));
    der_zelk_cursor c = PastLead(doc);
    uint8_t buf[64];
    zelk_octet_string out;
    der_zelk_error err = {0, 0};
    ptrdiff_t r =
        der_zelk_cursor_get_utf8_string(&c, 0, &out, buf, sizeof buf, &err);
    if (row.code == 0) {
      EXPECT_EQ(r, static_cast<ptrdiff_t>(row.bytes.size()));
      EXPECT_EQ(c.offset, doc.size());
    } else {
      EXPECT_EQ(r, -1);
      EXPECT_EQ(err.code, row.code);
      EXPECT_EQ(err.offset, kBase + 2 + row.offset);
    }
  }
}

// ---------------------------------------------------------------------------
// Properties.

// Walks every element of `c` with _get_any, into the constructed ones, and
// appends the bytes it sees, header then content, to `*out`. Each
// element's cursor is checked against where the walk stands.
void Rejoin(der_zelk_cursor c, Bytes *out, int depth) {
  while (c.length != 0) {
    der_zelk_tlv tlv;
    der_zelk_cursor element;
    der_zelk_error err = {0, 0};
    const der_zelk_cursor before = c;
    ASSERT_EQ(der_zelk_cursor_get_any(&c, &tlv, &element, &err), 0)
        << der_zelk_error_string(err.code) << " at " << err.offset;
    ASSERT_EQ(element.data, before.data);
    ASSERT_EQ(element.offset, before.offset);
    ASSERT_EQ(c.offset, before.offset + element.length);
    const size_t header = static_cast<size_t>(tlv.content - element.data);
    out->insert(out->end(), element.data, element.data + header);
    der_zelk_cursor content = {tlv.content, tlv.length,
                               element.offset + header};
    if (tlv.constructed && depth < 64) {
      Rejoin(content, out, depth + 1);
    } else {
      out->insert(out->end(), tlv.content, tlv.content + tlv.length);
    }
  }
  EXPECT_EQ(der_zelk_cursor_finish(&c, nullptr), 0);
}

// A random DER tree of at most `depth` levels, headers by the writer.
Bytes RandomTree(std::mt19937 &rng, int depth) {
  Bytes out;
  const int count = static_cast<int>(Draw(rng) % 4);
  for (int i = 0; i < count; ++i) {
    const unsigned cls = Draw(rng) % 4;
    uint32_t tag = Draw(rng) % 3 == 0
                       ? static_cast<uint32_t>(Draw(rng)) >> (Draw(rng) % 32)
                       : Draw(rng) % 31;
    int cons = depth > 0 && Draw(rng) % 2;
    if (cls == 0 && dercmp_test::UniversalFormFault(tag, cons) != 0) {
      tag = cons ? 16 : 4;
    }
    Bytes content =
        cons ? RandomTree(rng, depth - 1)
             : Bytes(Draw(rng) % 8 == 0 ? 200 + Draw(rng) % 300 : Draw(rng) % 5,
                     0x5A);
    uint8_t header[16];
    const ptrdiff_t h = der_zelk_tlv_write_header(header, sizeof header, cls,
                                                  cons, tag, content.size());
    EXPECT_GT(h, 0);
    out.insert(out.end(), header, header + h);
    out.insert(out.end(), content.begin(), content.end());
  }
  return out;
}

TEST(DerDoc, WalkRejoinsEveryDocument) {
  std::vector<Bytes> docs = {Bytes(kCertDer, kCertDer + sizeof kCertDer)};
  std::mt19937 rng(18);
  for (int i = 0; i < 300; ++i) docs.push_back(RandomTree(rng, 3));
  for (const Bytes &doc : docs) {
    SCOPED_TRACE(
        Hex(Bytes(doc.begin(), doc.begin() + std::min<size_t>(doc.size(), 8))));
    Bytes joined;
    Rejoin(Over(doc), &joined, 0);
    EXPECT_EQ(joined, doc);
  }
}

// The certificate's four fields in a walk as users write it.
TEST(DerDoc, CertificateWalk) {
  der_zelk_cursor c;
  der_zelk_cursor_init(&c, kCertDer, sizeof kCertDer);
  der_zelk_cursor issuer, spki, alg;
  uint8_t serial[32];
  zelk_integer sn;
  uint32_t arcs[16];
  zelk_oid oid;
  der_zelk_error err = {0, 0};
  ASSERT_EQ(der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, &c, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, &c, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get_optional(&c, kCtx | kCons | 0, nullptr, &err),
            1);
  ASSERT_EQ(der_zelk_cursor_get_integer(&c, 0, &sn, serial, 32, &err), 20);
  EXPECT_EQ(serial[0], 0x3F);
  EXPECT_EQ(serial[19], 0x11);
  ASSERT_EQ(der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, &alg, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get_oid(&alg, 0, &oid, arcs, 16, &err), 7);
  EXPECT_EQ(arcs[6], 11u);
  ASSERT_EQ(der_zelk_cursor_get(&alg, DER_ZELK_TAG_NULL, nullptr, &err), 0);
  ASSERT_EQ(der_zelk_cursor_finish(&alg, &err), 0);
  ASSERT_EQ(
      der_zelk_cursor_get_element(&c, DER_ZELK_ID_SEQUENCE, &issuer, &err), 0);
  EXPECT_EQ(issuer.offset, 50u);
  EXPECT_EQ(issuer.length, 126u);
  ASSERT_EQ(der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, nullptr, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get(&c, DER_ZELK_ID_SEQUENCE, nullptr, &err), 0);
  ASSERT_EQ(der_zelk_cursor_get_element(&c, DER_ZELK_ID_SEQUENCE, &spki, &err),
            0);
  EXPECT_EQ(spki.length, 294u);  // 30 82 01 22 and 290 bytes
  // The extensions, [3] EXPLICIT, and nothing after them.
  ASSERT_EQ(der_zelk_cursor_get_optional(&c, kCtx | kCons | 3, nullptr, &err),
            1);
  EXPECT_EQ(der_zelk_cursor_finish(&c, &err), 0);
}

#ifdef DERCMP_TEST_ICONV
// glibc's iconv as the second decoder: whether it takes all of the `n`
// bytes, and else where it stopped and whether the input ended inside a
// character (EINVAL) rather than at a bad one.
struct IconvResult {
  bool ok;
  size_t stop;
  bool incomplete;
};

IconvResult Iconv(const Bytes &in) {
  iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) std::abort();
  std::vector<char> src(in.begin(), in.end());
  std::vector<char> dst(4 * in.size() + 8);
  char *ip = src.data();
  char *op = dst.data();
  size_t il = src.size(), ol = dst.size();
  size_t r = iconv(cd, &ip, &il, &op, &ol);
  IconvResult out = {r != static_cast<size_t>(-1), in.size() - il,
                     r == static_cast<size_t>(-1) && errno == EINVAL};
  iconv_close(cd);
  return out;
}

// The second decoder is strict where it must be, or the comparison would
// prove nothing.
TEST(DerDoc, Utf8AgreesWithIconv) {
  for (const Bytes &b :
       {Bytes{0xED, 0xA0, 0x80}, Bytes{0xC0, 0x80}, Bytes{0xE0, 0x9F, 0xBF},
        Bytes{0xF0, 0x8F, 0xBF, 0xBF}, Bytes{0xF4, 0x90, 0x80, 0x80},
        Bytes{0xF8, 0x88, 0x80, 0x80, 0x80}}) {
    SCOPED_TRACE(Hex(b));
    ASSERT_FALSE(Iconv(b).ok) << "iconv is not strict enough to compare with";
  }
  // Inputs: characters at and near every boundary, spelled right, then
  // with a byte changed, cut, or inserted.
  const uint32_t kPoints[] = {0,       0x41,    0x7F,     0x80,   0x7FF,
                              0x800,   0xD7FF,  0xE000,   0xFFFD, 0xFFFF,
                              0x10000, 0xFFFFF, 0x10FFFF, 0x3042, 0xE9};
  const uint8_t kBytes[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0,
                            0xBF, 0xC0, 0xC1, 0xC2, 0xDF, 0xE0, 0xE1, 0xEC,
                            0xED, 0xEE, 0xEF, 0xF0, 0xF3, 0xF4, 0xF5, 0xFF};
  std::mt19937 rng(3629);
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    Bytes b;
    for (int k = static_cast<int>(Draw(rng) % 24); k > 0; --k) {
      uint32_t cp =
          Draw(rng) % 2 ? kPoints[Draw(rng) % 15] : Draw(rng) % 0x110000;
      if (cp >= 0xD800 && cp < 0xE000) cp = 0x41;
      if (cp < 0x80) {
        b.push_back(static_cast<uint8_t>(cp));
      } else if (cp < 0x800) {
        b.insert(b.end(), {static_cast<uint8_t>(0xC0 | cp >> 6),
                           static_cast<uint8_t>(0x80 | (cp & 0x3F))});
      } else if (cp < 0x10000) {
        b.insert(b.end(), {static_cast<uint8_t>(0xE0 | cp >> 12),
                           static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F)),
                           static_cast<uint8_t>(0x80 | (cp & 0x3F))});
      } else {
        b.insert(b.end(), {static_cast<uint8_t>(0xF0 | cp >> 18),
                           static_cast<uint8_t>(0x80 | (cp >> 12 & 0x3F)),
                           static_cast<uint8_t>(0x80 | (cp >> 6 & 0x3F)),
                           static_cast<uint8_t>(0x80 | (cp & 0x3F))});
      }
    }
    switch (Draw(rng) % 4) {
      case 0:
        if (!b.empty()) b[Draw(rng) % b.size()] = kBytes[Draw(rng) % 24];
        break;
      case 1:
        if (!b.empty()) b.resize(Draw(rng) % b.size());
        break;
      case 2:
        b.insert(b.begin() + static_cast<ptrdiff_t>(Draw(rng) % (b.size() + 1)),
                 kBytes[Draw(rng) % 24]);
        break;
      default:
        break;
    }
    SCOPED_TRACE(Hex(b));
    der_zelk_error err = {0, 0};
    const ptrdiff_t r = der_zelk_utf8_string_decode(nullptr, nullptr, 0,
                                                    b.data(), b.size(), &err);
    const IconvResult want = Iconv(b);
    ASSERT_EQ(r >= 0, want.ok) << der_zelk_error_string(err.code);
    if (want.ok) continue;
    ++refused;
    // iconv stops at the first byte of the bad sequence, as we do. Where
    // the input ends inside what it takes for a sequence, it says only
    // that: ours is then cut short at `len`, or a fault of the bytes there
    // (E0 80, F5 80), at the same first byte.
    if (err.offset == b.size()) {
      ASSERT_TRUE(want.incomplete);
      ASSERT_EQ(err.code, DER_ZELK_E_UTF8_TRUNCATED);
    } else {
      ASSERT_EQ(err.offset, want.stop);
    }
  }
  EXPECT_GT(refused, 5000);
}
#endif

}  // namespace
