// SPDX-License-Identifier: MIT
// PEM: the boundary lines and labels that der_zelk_pem_read finds or
// refuses, the base64 that der_zelk_pem_decode takes or refuses (each
// refusal with its code and offset in the input), the sizes of both
// directions, the guard page, the round trip over random bytes, labels and
// layouts, bundles, the C++ reader and writer, and the system's bundle of
// certificates where it is installed.

#include "der_pem.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "codec_util.h"
#include "der_codec.h"
#include "pem_util.h"
#include "test_util.h"

namespace {

using dercmp_test::Bytes;
using dercmp_test::GuardedBuffer;
using dercmp_test::Hex;
using dercmp_test::RandomBytes;
using dercmp_test::RandomLabel;
using dercmp_test::Relaid;
using dercmp_test::Shown;
using dercmp_test::StrictPem;

const std::string kBegin = "-----BEGIN CERTIFICATE-----\n";
const std::string kEnd = "-----END CERTIFICATE-----\n";

ptrdiff_t Read(const std::string &text, der_zelk_pem *pem,
               der_zelk_error *err) {
  return der_zelk_pem_read(pem, text.data(), text.size(), err);
}

// ---- der_zelk_pem_read -----------------------------------------------------

TEST(PemRead, FindsTheBlock) {
  const struct {
    std::string text;
    size_t read;  // the bytes read; 0: all of `text`
    std::string label, base64;
    size_t offset;  // of the base64
  } kRows[] = {
      // The strict form.
      {kBegin + "AAAA\n" + kEnd, 0, "CERTIFICATE", "AAAA\n", 28},
      // Explanatory text before the block, a BEGIN-like line among it.
      {"Subject: CN=x\n -----BEGIN X-----\n" + kBegin + "AAAA\n" + kEnd, 0,
       "CERTIFICATE", "AAAA\n", 61},
      // CRLF line ends, the END line's CRLF read with it.
      {"-----BEGIN A-----\r\nAAAA\r\n-----END A-----\r\n", 0, "A", "AAAA\r\n",
       19},
      // CR line ends.
      {"-----BEGIN A-----\rAAAA\r-----END A-----\r", 0, "A", "AAAA\r", 18},
      // No line break after the END line.
      {"-----BEGIN A-----\nAAAA\n-----END A-----", 0, "A", "AAAA\n", 18},
      // Spaces and tabs after the closing dashes.
      {"-----BEGIN A----- \t\nAAAA\n-----END A-----\t \n", 0, "A", "AAAA\n",
       20},
      // The empty label.
      {"-----BEGIN -----\n-----END -----\n", 0, "", "", 17},
      // Single spaces and hyphens between characters, any printable ones.
      {"-----BEGIN X509 CRL-A!~,.-----\n-----END X509 CRL-A!~,.-----\n", 0,
       "X509 CRL-A!~,.", "", 31},
      // Nothing after the block is read: a bundle reads block after block.
      {kBegin + "AAAA\n" + kEnd + kBegin, kBegin.size() + 5 + kEnd.size(),
       "CERTIFICATE", "AAAA\n", 28},
      // Indented base64 lines are base64 lines, not the END line.
      {"-----BEGIN A-----\n  AAAA\n\t\n-----END A-----\n", 0, "A",
       "  AAAA\n\t\n", 18},
      // An END line of the same label before any BEGIN is explanatory text.
      {"-----END A-----\n-----BEGIN A-----\n-----END A-----\n", 0, "A", "", 34},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(Shown(row.text));
    der_zelk_pem pem;
    der_zelk_error err = {-7, 7};
    size_t want = row.read == 0 ? row.text.size() : row.read;
    ASSERT_EQ(Read(row.text, &pem, &err), static_cast<ptrdiff_t>(want));
    EXPECT_EQ(std::string(pem.label, pem.label_length), row.label);
    EXPECT_EQ(std::string(pem.text, pem.text_length), row.base64);
    EXPECT_EQ(pem.offset, row.offset);
    EXPECT_EQ(pem.text, row.text.data() + pem.offset);
    EXPECT_EQ(err.code, -7);  // untouched
    EXPECT_EQ(Read(row.text, nullptr, nullptr), static_cast<ptrdiff_t>(want));
  }
}

TEST(PemRead, NoBlock) {
  const std::string kRows[] = {
      "",                         // nothing at all
      "hello\nworld",             // explanatory text only
      "-----BEGI",                // cut before "BEGIN"
      "-----END A-----\n",        // an END line alone
      "x -----BEGIN A-----\n",    // BEGIN not at the start of its line
      std::string("\0\r\n\r", 4)  // line ends and a NUL
  };
  for (const auto &text : kRows) {
    SCOPED_TRACE(Shown(text));
    der_zelk_pem pem = {nullptr, 9, nullptr, 9, 9};
    der_zelk_error err = {-7, 7};
    EXPECT_EQ(Read(text, &pem, &err), 0);
    EXPECT_EQ(pem.label_length, 9u);
    EXPECT_EQ(err.code, -7);
  }
}

TEST(PemRead, Refusals) {
  const std::string kEndA = "-----END A-----\n";
  const struct {
    std::string text;
    int code;
    size_t offset;  // npos: the input's length
  } kRows[] = {
      // Never closed, with and without a body.
      {"-----BEGIN A-----\nAAAA\n", DER_ZELK_E_PEM_UNCLOSED, std::string::npos},
      {"-----BEGIN A-----", DER_ZELK_E_PEM_UNCLOSED, std::string::npos},
      // An END line of another label, or another case.
      {"-----BEGIN A-----\nAAAA\n-----END B-----\n",
       DER_ZELK_E_PEM_LABEL_MISMATCH, 23},
      {"-----BEGIN a-----\n-----END A-----\n", DER_ZELK_E_PEM_LABEL_MISMATCH,
       18},
      {"-----BEGIN AB-----\n-----END A-----\n", DER_ZELK_E_PEM_LABEL_MISMATCH,
       19},
      // BEGIN lines: four closing dashes, no space, something after them.
      {"x\n-----BEGIN A----\n" + kEndA, DER_ZELK_E_PEM_BOUNDARY, 2},
      {"-----BEGINA-----\n" + kEndA, DER_ZELK_E_PEM_BOUNDARY, 0},
      {"-----BEGIN-----\n-----END-----\n", DER_ZELK_E_PEM_BOUNDARY, 0},
      {"-----BEGIN A----- x\n" + kEndA, DER_ZELK_E_PEM_BOUNDARY, 0},
      {"-----BEGIN A-----x\n" + kEndA, DER_ZELK_E_PEM_BOUNDARY, 0},
      {"-----BEGIN ----\n", DER_ZELK_E_PEM_BOUNDARY, 0},
      // Spaces before the line break are allowed only after the dashes.
      {"-----BEGIN \n", DER_ZELK_E_PEM_BOUNDARY, 0},
      // Labels: a leading, trailing or doubled space or hyphen.
      {"-----BEGIN  A-----\n", DER_ZELK_E_PEM_LABEL, 0},
      {"-----BEGIN A -----\n", DER_ZELK_E_PEM_LABEL, 0},
      {"-----BEGIN A  B-----\n", DER_ZELK_E_PEM_LABEL, 0},
      {"-----BEGIN -A-----\n", DER_ZELK_E_PEM_LABEL, 0},
      {"-----BEGIN A------\n", DER_ZELK_E_PEM_LABEL, 0},
      {"-----BEGIN A--B-----\n", DER_ZELK_E_PEM_LABEL, 0},
      {"-----BEGIN A- B-----\n", DER_ZELK_E_PEM_LABEL, 0},
      {"-----BEGIN ------\n", DER_ZELK_E_PEM_LABEL, 0},
      // Labels: a tab, DEL, a byte from 0x80, a control character.
      {"-----BEGIN A\tB-----\n", DER_ZELK_E_PEM_LABEL, 0},
      {"-----BEGIN A\x7f-----\n", DER_ZELK_E_PEM_LABEL, 0},
      {"-----BEGIN \xc3\xa9-----\n", DER_ZELK_E_PEM_LABEL, 0},
      {"-----BEGIN A\x01-----\n", DER_ZELK_E_PEM_LABEL, 0},
      // END lines: malformed, indented, garbage after, a BEGIN line instead.
      {"-----BEGIN A-----\nAAAA\n-----END A----\n", DER_ZELK_E_PEM_BOUNDARY,
       23},
      {"-----BEGIN A-----\nAAAA\n -----END A-----\n", DER_ZELK_E_PEM_BOUNDARY,
       23},
      {"-----BEGIN A-----\r\n-----END A-----x\r\n", DER_ZELK_E_PEM_BOUNDARY,
       19},
      {"-----BEGIN A-----\nAAAA\n-----BEGIN A-----\n" + kEndA,
       DER_ZELK_E_PEM_BOUNDARY, 23},
      {"-----BEGIN A-----\nAAAA\n-AAA\n" + kEndA, DER_ZELK_E_PEM_BOUNDARY, 23},
      // END lines: a label outside the grammar is judged as such.
      {"-----BEGIN A-----\n-----END A -----\n", DER_ZELK_E_PEM_LABEL, 18},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(Shown(row.text));
    der_zelk_pem pem = {nullptr, 9, nullptr, 9, 9};
    der_zelk_error err = {-7, 7};
    EXPECT_EQ(Read(row.text, &pem, &err), -1);
    EXPECT_EQ(err.code, row.code);
    EXPECT_EQ(err.offset,
              row.offset == std::string::npos ? row.text.size() : row.offset);
    EXPECT_EQ(pem.label_length, 9u);  // untouched
    EXPECT_EQ(Read(row.text, nullptr, nullptr), -1);
  }
}

// ---- der_zelk_pem_decode ---------------------------------------------------

// The block of one line of base64 `b64`, and its text's offset.
std::string Block(const std::string &b64) { return kBegin + b64 + "\n" + kEnd; }

// Decodes the block that `text` holds: its bytes, or -1 and `*err`.
ptrdiff_t Decode(const std::string &text, Bytes *out, der_zelk_error *err) {
  der_zelk_pem pem;
  if (Read(text, &pem, err) <= 0) return -2;
  ptrdiff_t n = der_zelk_pem_decode(nullptr, 0, &pem, err);
  if (n < 0) return n;
  out->assign(static_cast<size_t>(n), 0xEE);
  EXPECT_EQ(der_zelk_pem_decode(out->data(), out->size(), &pem, nullptr), n);
  return n;
}

std::string Alphabet() {
  return "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
}

TEST(PemDecode, Accepts) {
  const struct {
    std::string b64;
    Bytes want;
  } kRows[] = {
      // No characters, no bytes.
      {"", {}},
      // One, two and three bytes: two '=', one, none.
      {"TQ==", {'M'}},
      {"TWE=", {'M', 'a'}},
      {"TWFu", {'M', 'a', 'n'}},
      // Zero bits at the end are not padding bits that are set.
      {"AQ==", {0x01}},
      {"AAE=", {0x00, 0x01}},
      // Every character of the alphabet at each place of a group.
      {Alphabet(), {0x00, 0x10, 0x83, 0x10, 0x51, 0x87, 0x20, 0x92, 0x8B, 0x30,
                    0xD3, 0x8F, 0x41, 0x14, 0x93, 0x51, 0x55, 0x97, 0x61, 0x96,
                    0x9B, 0x71, 0xD7, 0x9F, 0x82, 0x18, 0xA3, 0x92, 0x59, 0xA7,
                    0xA2, 0x9A, 0xAB, 0xB2, 0xDB, 0xAF, 0xC3, 0x1C, 0xB3, 0xD3,
                    0x5D, 0xB7, 0xE3, 0x9E, 0xBB, 0xF3, 0xDF, 0xBF}},
      {"A" + Alphabet() + "AAA",
       {0x00, 0x00, 0x42, 0x0C, 0x41, 0x46, 0x1C, 0x82, 0x4A, 0x2C, 0xC3,
        0x4E, 0x3D, 0x04, 0x52, 0x4D, 0x45, 0x56, 0x5D, 0x86, 0x5A, 0x6D,
        0xC7, 0x5E, 0x7E, 0x08, 0x62, 0x8E, 0x49, 0x66, 0x9E, 0x8A, 0x6A,
        0xAE, 0xCB, 0x6E, 0xBF, 0x0C, 0x72, 0xCF, 0x4D, 0x76, 0xDF, 0x8E,
        0x7A, 0xEF, 0xCF, 0x7E, 0xFC, 0x00, 0x00}},
      // Whitespace of every kind between characters and around the padding.
      {"T W\tF\r\nu", {'M', 'a', 'n'}},
      {"\x0b\x0cTW\nE\n=\n", {'M', 'a'}},
      {"TQ= =  \t", {'M'}},
      // Groups cut by line breaks, the fast path entered and left anywhere.
      {"TWF\nuTW\nFuT\nWFuTWFuTWFu",
       {'M', 'a', 'n', 'M', 'a', 'n', 'M', 'a', 'n', 'M', 'a', 'n', 'M', 'a',
        'n'}},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(Shown(row.b64));
    Bytes got;
    der_zelk_error err = {-7, 7};
    ASSERT_EQ(Decode(Block(row.b64), &got, &err),
              static_cast<ptrdiff_t>(row.want.size()));
    EXPECT_EQ(Hex(got), Hex(row.want));
    EXPECT_EQ(err.code, -7);
  }
}

TEST(PemDecode, Refusals) {
  const std::string k60(60, 'A');
  const struct {
    std::string b64;
    int code;
    size_t offset;  // in the base64; npos: its end (the END line's start)
  } kRows[] = {
      // Characters outside the alphabet: '-', '.', the URL-safe '_', NUL,
      // a byte from 0x80; in the fast path too, and after the padding.
      {"AA-A", DER_ZELK_E_PEM_BASE64_CHARACTER, 2},
      {"AAA.", DER_ZELK_E_PEM_BASE64_CHARACTER, 3},
      {"AA_A", DER_ZELK_E_PEM_BASE64_CHARACTER, 2},
      {std::string("AA\0A", 4), DER_ZELK_E_PEM_BASE64_CHARACTER, 2},
      {"\xc3"
       "AAA",
       DER_ZELK_E_PEM_BASE64_CHARACTER, 0},
      {k60 + "AAA*AAAA", DER_ZELK_E_PEM_BASE64_CHARACTER, 63},
      {"AA==!", DER_ZELK_E_PEM_BASE64_CHARACTER, 4},
      // A count of characters that is not a multiple of four, padding
      // missing or short.
      {"A", DER_ZELK_E_PEM_BASE64_LENGTH, std::string::npos},
      {"AA", DER_ZELK_E_PEM_BASE64_LENGTH, std::string::npos},
      {"AAA", DER_ZELK_E_PEM_BASE64_LENGTH, std::string::npos},
      {k60 + "AAAAA", DER_ZELK_E_PEM_BASE64_LENGTH, std::string::npos},
      {"AA=", DER_ZELK_E_PEM_BASE64_LENGTH, std::string::npos},
      {"AA= \n", DER_ZELK_E_PEM_BASE64_LENGTH, std::string::npos},
      // A misplaced '=': first, after one character, after a whole group,
      // one too many, before more characters.
      {"=AAA", DER_ZELK_E_PEM_BASE64_PADDING, 0},
      {"A===", DER_ZELK_E_PEM_BASE64_PADDING, 1},
      {"AAAA=", DER_ZELK_E_PEM_BASE64_PADDING, 4},
      {"AAA==", DER_ZELK_E_PEM_BASE64_PADDING, 4},
      {"AA===", DER_ZELK_E_PEM_BASE64_PADDING, 4},
      {"AA==AAAA", DER_ZELK_E_PEM_BASE64_PADDING, 2},
      {"AA=A", DER_ZELK_E_PEM_BASE64_PADDING, 2},
      {"AAA=\nAAAA", DER_ZELK_E_PEM_BASE64_PADDING, 3},
      // Padding bits that are not zero, at the last character before '='.
      {"AB==", DER_ZELK_E_PEM_BASE64_PADDING_BITS, 1},
      {"AP==", DER_ZELK_E_PEM_BASE64_PADDING_BITS, 1},
      {"AAB=", DER_ZELK_E_PEM_BASE64_PADDING_BITS, 2},
      {"AA\nF =", DER_ZELK_E_PEM_BASE64_PADDING_BITS, 3},
      // Judged when the '=' is met: the bits before a misplaced '='.
      {"AB==A", DER_ZELK_E_PEM_BASE64_PADDING_BITS, 1},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(Shown(row.b64));
    Bytes got;
    der_zelk_error err = {-7, 7};
    std::string text = "Explanatory text\n" + Block(row.b64);
    size_t base = text.find('\n', 17) + 1;
    EXPECT_EQ(Decode(text, &got, &err), -1);
    EXPECT_EQ(err.code, row.code);
    EXPECT_EQ(err.offset,
              base + (row.offset == std::string::npos ? row.b64.size() + 1
                                                      : row.offset));
    // The same with room for any result, decoded in one pass.
    der_zelk_pem pem;
    ASSERT_GT(Read(text, &pem, nullptr), 0);
    Bytes out(row.b64.size());
    der_zelk_error again = {-7, 7};
    EXPECT_EQ(der_zelk_pem_decode(out.data(), out.size(), &pem, &again), -1);
    EXPECT_EQ(again.code, err.code);
    EXPECT_EQ(again.offset, err.offset);
  }
}

// As snprintf: the size always; the bytes only when all fit, with nothing
// written otherwise or past them.
TEST(PemDecode, Sizes) {
  std::mt19937 rng(18);
  for (size_t len : {0u, 1u, 2u, 3u, 47u, 48u, 49u, 100u}) {
    Bytes data = RandomBytes(rng, len);
    std::string text = Relaid(StrictPem("A", data), rng, true);
    SCOPED_TRACE(Shown(text));
    der_zelk_pem pem;
    ASSERT_GT(Read(text, &pem, nullptr), 0);
    ASSERT_EQ(der_zelk_pem_decode(nullptr, 0, &pem, nullptr),
              static_cast<ptrdiff_t>(len));
    for (size_t cap : {len, len + 1, text.size()}) {
      Bytes out(cap + 4, 0xEE);
      EXPECT_EQ(der_zelk_pem_decode(out.data(), cap, &pem, nullptr),
                static_cast<ptrdiff_t>(len));
      EXPECT_EQ(Bytes(out.begin(), out.begin() + static_cast<long>(len)), data);
      EXPECT_EQ(Bytes(out.begin() + static_cast<long>(len), out.end()),
                Bytes(cap + 4 - len, 0xEE));
    }
    if (len > 0) {
      Bytes out(len, 0xEE);
      EXPECT_EQ(der_zelk_pem_decode(out.data(), len - 1, &pem, nullptr),
                static_cast<ptrdiff_t>(len));
      EXPECT_EQ(out, Bytes(len, 0xEE));
    }
  }
}

// Every prefix of a block ends where reading faults, and so does every
// output array; the decoder's whole-word stores stay inside it.
TEST(PemDecode, GuardPage) {
  std::mt19937 rng(7468);
  GuardedBuffer in(4096), out(4096);
  for (size_t len : {0u, 1u, 2u, 3u, 5u, 48u, 49u, 50u, 51u, 200u}) {
    Bytes data = RandomBytes(rng, len);
    for (bool spaces : {false, true}) {
      std::string text = spaces ? Relaid(StrictPem("A B", data), rng, true)
                                : StrictPem("A B", data);
      // Without whitespace, the one pass meets the exact end of the array.
      if (!spaces) {
        text = "-----BEGIN A B-----\n" +
               text.substr(20, text.rfind("-----END") - 20);
        text.erase(std::remove(text.begin() + 20, text.end(), '\n'),
                   text.end());
        text += "\n-----END A B-----";
      }
      SCOPED_TRACE(Shown(text));
      for (size_t n = 0; n <= text.size(); ++n) {
        const char *p =
            static_cast<const char *>(in.PlaceAtEnd(text.data(), n));
        der_zelk_pem pem;
        der_zelk_error err;
        ptrdiff_t r = der_zelk_pem_read(&pem, p, n, &err);
        // A prefix is a whole block once it holds the END line's dashes.
        if (r <= 0) {
          EXPECT_LT(n, text.size());
          continue;
        }
        ASSERT_EQ(r, static_cast<ptrdiff_t>(n));
        auto *dst = static_cast<uint8_t *>(out.WritableEnd(len));
        ASSERT_EQ(der_zelk_pem_decode(dst, len, &pem, &err),
                  static_cast<ptrdiff_t>(len));
        EXPECT_EQ(Bytes(dst, dst + len), data);
      }
    }
  }
}

// ---- der_zelk_pem_encode ---------------------------------------------------

TEST(PemEncode, StrictForm) {
  const struct {
    const char *label;
    Bytes der;
    std::string want;
  } kRows[] = {
      // No data: the two boundary lines alone.
      {"CERTIFICATE",
       {},
       "-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----\n"},
      // The empty label; one byte, two '='.
      {"", {'M'}, "-----BEGIN -----\nTQ==\n-----END -----\n"},
      // 48 bytes: one full line of 64 characters.
      {"A", Bytes(48, 0),
       "-----BEGIN A-----\n" + std::string(64, 'A') + "\n-----END A-----\n"},
      // 49 bytes: a second line.
      {"A", Bytes(49, 0xFF),
       "-----BEGIN A-----\n" + std::string(64, '/') +
           "\n/w==\n-----END A-----\n"},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.label);
    EXPECT_EQ(StrictPem(row.label, row.der), row.want);
  }
}

TEST(PemEncode, RefusesLabels) {
  const char *const kRows[] = {
      " A",        // a leading space
      "A ",        // a trailing space
      "A  B",      // a doubled space
      "-A",        // a leading hyphen
      "A-",        // a trailing hyphen
      "A--B",      // a doubled hyphen
      "A\tB",      // a tab
      "A\x7f",     // DEL
      "\xc3\xa9",  // not ASCII
      "-",         // a hyphen alone
  };
  for (const char *label : kRows) {
    SCOPED_TRACE(Shown(label));
    const uint8_t der[] = {1, 2, 3};
    char out[128];
    memset(out, 'x', sizeof out);
    EXPECT_EQ(der_zelk_pem_encode(out, sizeof out, label, der, 3), -1);
    EXPECT_EQ(der_zelk_pem_encode(nullptr, 0, label, der, 3), -1);
    EXPECT_EQ(out[0], 'x');
  }
}

// As snprintf: the length without the NUL; nothing written at a `cap` of
// that length, the text and its NUL at one more.
TEST(PemEncode, Sizes) {
  std::mt19937 rng(19);
  for (size_t len : {0u, 1u, 2u, 3u, 47u, 48u, 49u, 96u, 1000u}) {
    SCOPED_TRACE(len);
    Bytes der = RandomBytes(rng, len);
    std::string want = StrictPem("X509 CRL", der);
    ptrdiff_t n =
        der_zelk_pem_encode(nullptr, 0, "X509 CRL", der.data(), der.size());
    ASSERT_EQ(n, static_cast<ptrdiff_t>(want.size()));
    for (size_t cap : {size_t{0}, want.size() - 1, want.size()}) {
      std::string out(want.size() + 2, 'x');
      EXPECT_EQ(
          der_zelk_pem_encode(&out[0], cap, "X509 CRL", der.data(), der.size()),
          n);
      EXPECT_EQ(out, std::string(want.size() + 2, 'x'));
    }
    std::string out(want.size() + 2, 'x');
    EXPECT_EQ(der_zelk_pem_encode(&out[0], want.size() + 1, "X509 CRL",
                                  der.data(), der.size()),
              n);
    EXPECT_EQ(out, want + '\0' + 'x');
  }
}

// ---- Properties and bundles ------------------------------------------------

// Any bytes under any label, written strictly and laid out again as other
// writers do, read and decode back to the label and the bytes; the reader
// reads the whole block.
TEST(PemProperty, RoundTrip) {
  std::mt19937 rng(2026);
  for (int i = 0; i < 3000; ++i) {
    Bytes der = RandomBytes(rng, rng() % 160);
    std::string label = RandomLabel(rng);
    std::string strict = StrictPem(label, der);
    ASSERT_FALSE(strict.empty()) << Shown(label);
    std::string text = i % 3 == 0 ? strict : Relaid(strict, rng, i % 3 == 2);
    SCOPED_TRACE(Shown(text));
    der_zelk_pem pem;
    der_zelk_error err = {0, 0};
    ASSERT_EQ(Read(text, &pem, &err), static_cast<ptrdiff_t>(text.size()))
        << err.code << " at " << err.offset;
    EXPECT_EQ(std::string(pem.label, pem.label_length), label);
    Bytes got;
    ASSERT_EQ(Decode(text, &got, &err), static_cast<ptrdiff_t>(der.size()))
        << err.code << " at " << err.offset;
    EXPECT_EQ(got, der);
  }
}

// Blocks with explanatory text around them, read one after another with
// the C calls and with the C++ reader.
TEST(PemBundle, BlockAfterBlock) {
  std::mt19937 rng(5);
  std::string text = "Bundle of three\n";
  std::vector<std::pair<std::string, Bytes>> blocks;
  for (int i = 0; i < 3; ++i) {
    blocks.emplace_back(RandomLabel(rng),
                        RandomBytes(rng, 30 + 40 * static_cast<size_t>(i)));
    text +=
        Relaid(StrictPem(blocks.back().first, blocks.back().second), rng, true);
    // A block without its last line end ends the line of what follows.
    text += "\nissuer: x\n\n";
  }
  size_t pos = 0;
  for (const auto &b : blocks) {
    der_zelk_pem pem;
    ptrdiff_t n =
        der_zelk_pem_read(&pem, text.data() + pos, text.size() - pos, nullptr);
    ASSERT_GT(n, 0);
    EXPECT_EQ(std::string(pem.label, pem.label_length), b.first);
    Bytes got(pem.text_length);
    ptrdiff_t size = der_zelk_pem_decode(got.data(), got.size(), &pem, nullptr);
    ASSERT_GE(size, 0);
    got.resize(static_cast<size_t>(size));
    EXPECT_EQ(got, b.second);
    pos += static_cast<size_t>(n);
  }
  EXPECT_EQ(
      der_zelk_pem_read(nullptr, text.data() + pos, text.size() - pos, nullptr),
      0);

  dercmp::pem_reader reader(text);
  for (const auto &b : blocks) {
    auto got = reader.next();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->label, b.first);
    EXPECT_EQ(got->der, b.second);
  }
  EXPECT_FALSE(reader.next());
  EXPECT_EQ(reader.error().code, DER_ZELK_E_NONE);
}

// The reader's first refusal is final and counted in the whole text, for
// the boundary lines and for the base64.
TEST(PemReader, Refusals) {
  const std::string kGood = "x\n" + Block("TWFu");
  const struct {
    std::string text;
    int code;
    size_t offset;
  } kRows[] = {
      // A second block never closed.
      {kGood + kBegin, DER_ZELK_E_PEM_UNCLOSED, kGood.size() + kBegin.size()},
      // A second block with a character outside the alphabet.
      {kGood + Block("TW*u"), DER_ZELK_E_PEM_BASE64_CHARACTER,
       kGood.size() + kBegin.size() + 2},
      // A malformed END line in the second block.
      {kGood + kBegin + "-----END CERTIFICATE----\n" + kGood,
       DER_ZELK_E_PEM_BOUNDARY, kGood.size() + kBegin.size()},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(Shown(row.text));
    dercmp::pem_reader reader(row.text);
    auto first = reader.next();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->label, "CERTIFICATE");
    EXPECT_EQ(first->der, Bytes({'M', 'a', 'n'}));
    EXPECT_FALSE(reader.next());
    EXPECT_EQ(reader.error().code, row.code);
    EXPECT_EQ(reader.error().offset, row.offset);
    EXPECT_FALSE(reader.next());  // final
    EXPECT_EQ(reader.error().code, row.code);
  }
  dercmp::pem_reader empty("");
  EXPECT_FALSE(empty.next());
  EXPECT_EQ(empty.error().code, DER_ZELK_E_NONE);
}

TEST(PemWriter, ToPem) {
  Bytes der = {0x30, 0x03, 0x02, 0x01, 0x05};
  auto text = dercmp::to_pem("CERTIFICATE", der);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, StrictPem("CERTIFICATE", der));
  EXPECT_EQ(dercmp::to_pem("A", der.data(), 0), StrictPem("A", {}));
  dercmp::pem_reader reader(*text);
  auto block = reader.next();
  ASSERT_TRUE(block);
  EXPECT_EQ(block->der, der);
  // Labels outside the grammar, one with a NUL that C would cut short.
  EXPECT_FALSE(dercmp::to_pem("A ", der));
  EXPECT_FALSE(dercmp::to_pem(std::string_view("A\0B", 3), der));
}

// The system's bundle of trusted certificates (Debian's ca-certificates):
// a block for every BEGIN line, each a certificate that reads as one whole
// DER element.
TEST(PemBundle, SystemCertificates) {
  std::ifstream in("/etc/ssl/certs/ca-certificates.crt", std::ios::binary);
  if (!in) GTEST_SKIP() << "no /etc/ssl/certs/ca-certificates.crt";
  std::string text((std::istreambuf_iterator<char>(in)),
                   std::istreambuf_iterator<char>());
  size_t begins = 0;
  for (size_t at = 0; (at = text.find("-----BEGIN ", at)) != std::string::npos;
       ++at) {
    begins += at == 0 || text[at - 1] == '\n';
  }
  ASSERT_GT(begins, 0u);
  dercmp::pem_reader reader(text);
  size_t blocks = 0;
  while (auto block = reader.next()) {
    SCOPED_TRACE(blocks);
    ++blocks;
    EXPECT_EQ(block->label, "CERTIFICATE");
    der_zelk_tlv tlv;
    der_zelk_error err = {0, 0};
    EXPECT_EQ(
        der_zelk_tlv_read(&tlv, block->der.data(), block->der.size(), &err),
        static_cast<ptrdiff_t>(block->der.size()))
        << err.code;
  }
  EXPECT_EQ(reader.error().code, DER_ZELK_E_NONE)
      << "at " << reader.error().offset;
  EXPECT_EQ(blocks, begins);
}

}  // namespace
