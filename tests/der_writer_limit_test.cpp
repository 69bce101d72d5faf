// SPDX-License-Identifier: MIT
// The writer compiled in with a document limit of 4 MiB instead of
// PTRDIFF_MAX, so that the refusal of a larger document is reached with a
// short one, and with a count of the bytes it moves.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "der_codec.h"

namespace {

size_t g_moved = 0;
const size_t kMax = size_t{1} << 22;  // DERCMP_TEST_MAX_SIZE
const uint32_t kSeq = DER_ZELK_ID_SEQUENCE;
const uint32_t kOctet = DER_ZELK_TAG_OCTET_STRING;

}  // namespace

extern "C" void dercmp_test_writer_moved(size_t n) { g_moved += n; }

namespace {

using Calls = std::function<void(der_zelk_writer *)>;

// A document of exactly the limit is written; a byte more is refused, at
// the offset of the call that passes it, whichever call that is.
TEST(WriterLimit, SizeRange) {
  // A four-byte length's OCTET STRING of `n` bytes: a header of 5.
  std::vector<uint8_t> content(kMax);
  const zelk_octet_string all = {static_cast<uint32_t>(kMax - 5),
                                 content.data()};
  const zelk_octet_string less = {static_cast<uint32_t>(kMax - 7),
                                  content.data()};
  const struct {
    const char *what;
    Calls calls;
    int code;  // 0: accepted at kMax bytes
    size_t offset;
  } kCases[] = {
      // An element of exactly the limit.
      {"at the limit",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put(w, kOctet, content.data(), kMax - 5);
       },
       0, 0},
      // One content byte more.
      {"put past",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put(w, kOctet, content.data(), kMax - 4);
       },
       DER_ZELK_E_SIZE_RANGE, 0},
      // The same through the typed put, after an element of 2 bytes.
      {"typed past",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put(w, DER_ZELK_TAG_NULL, nullptr, 0);
         der_zelk_writer_put_octet_string(w, 0, &all);
       },
       DER_ZELK_E_SIZE_RANGE, 2},
      // The typed put at the limit.
      {"typed at",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put_octet_string(w, 0, &all);
       },
       0, 0},
      // A header when the document is at the limit.
      {"begin past",
       [&](der_zelk_writer *w) {
         der_zelk_writer_put(w, kOctet, content.data(), kMax - 5);
         der_zelk_writer_begin(w, kSeq);
       },
       DER_ZELK_E_SIZE_RANGE, kMax},
      // The long length that _end adds, inside the open header.
      {"end past",
       [&](der_zelk_writer *w) {
         der_zelk_writer_begin(w, kSeq);
         der_zelk_writer_put_octet_string(w, 0, &less);
         der_zelk_writer_end(w);
       },
       DER_ZELK_E_SIZE_RANGE, kMax - 2},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    der_zelk_writer w;
    der_zelk_writer_init(&w, nullptr, 0);
    c.calls(&w);
    der_zelk_error err = {-1, 0};
    ptrdiff_t n = der_zelk_writer_finish(&w, &err);
    if (c.code == 0) {
      EXPECT_EQ(n, static_cast<ptrdiff_t>(kMax));
    } else {
      EXPECT_EQ(n, -1);
      EXPECT_EQ(err.code, c.code);
      EXPECT_EQ(err.offset, c.offset);
    }
  }
}

// 1 MiB of content nested 32 deep moves no more than 2 MiB: the 32 long
// lengths are written in one pass. Every run of closings moves once, so an
// element between two closings makes it twice.
TEST(WriterLimit, BytesMoved) {
  const size_t kMiB = size_t{1} << 20;
  std::vector<uint8_t> content(kMiB, 0x44);
  std::vector<uint8_t> out(kMiB + 1024);
  const struct {
    const char *what;
    int between;  // after which closing to put an element
    size_t most;
  } kCases[] = {
      // Closed one after another: moved once.
      {"one run", -1, kMiB + 256},
      // An element after the first closing: two runs.
      {"two runs", 0, 2 * kMiB + 256},
  };
  for (const auto &c : kCases) {
    SCOPED_TRACE(c.what);
    der_zelk_writer w;
    der_zelk_writer_init(&w, out.data(), out.size());
    for (int i = 0; i < DER_ZELK_WRITER_DEPTH; ++i)
      der_zelk_writer_begin(&w, kSeq);
    der_zelk_writer_put(&w, kOctet, content.data(), content.size());
    g_moved = 0;
    for (int i = 0; i < DER_ZELK_WRITER_DEPTH; ++i) {
      der_zelk_writer_end(&w);
      if (i == c.between)
        der_zelk_writer_put(&w, DER_ZELK_TAG_NULL, nullptr, 0);
    }
    ptrdiff_t n = der_zelk_writer_finish(&w, nullptr);
    ASSERT_GT(n, 0);
    EXPECT_LE(g_moved, c.most);
    EXPECT_GE(g_moved, kMiB);
    printf("%s: %zu bytes moved for %zu of content\n", c.what, g_moved, kMiB);
    // The document reads back: 32 SEQUENCEs around the OCTET STRING.
    der_zelk_tlv t = {0, 0, 0, out.data(), static_cast<size_t>(n)};
    for (int i = 0; i < DER_ZELK_WRITER_DEPTH; ++i) {
      ASSERT_GT(der_zelk_tlv_read(&t, t.content, t.length, nullptr), 0);
      EXPECT_EQ(t.tag, 16u);
    }
    ptrdiff_t inner = der_zelk_tlv_read(&t, t.content, t.length, nullptr);
    EXPECT_EQ(t.length, kMiB);
    EXPECT_GT(inner, 0);
  }
}

}  // namespace
