// SPDX-License-Identifier: MIT
// der_zelk_pem_read and _decode against OpenSSL's PEM_read_bio on
// generated blocks: random bytes under the labels OpenSSL writes, laid out
// as writers lay them out, and strict blocks with one character changed.
//
// Both must accept every block as laid out (where OpenSSL reads the layout
// at all), with the same label and bytes. A changed block that we accept,
// OpenSSL accepts with the same bytes; one that we refuse, OpenSSL refuses,
// except where OpenSSL is lenient: it does not check padding bits (its
// decoder drops them), so a block refused for them alone must still be
// accepted by OpenSSL, which keeps that note true.

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/crypto.h>
#include <openssl/pem.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "pem_util.h"

namespace {

using dercmp_test::RandomBytes;
using dercmp_test::Relaid;
using dercmp_test::Shown;
using dercmp_test::StrictPem;

struct Read {
  bool ok;
  std::string label;
  std::vector<uint8_t> der;
  int code;
};

Read Ours(const std::string &text) {
  der_zelk_pem pem;
  der_zelk_error err = {0, 0};
  if (der_zelk_pem_read(&pem, text.data(), text.size(), &err) <= 0)
    return {false, "", {}, err.code};
  std::vector<uint8_t> der(pem.text_length);
  ptrdiff_t n = der_zelk_pem_decode(der.data(), der.size(), &pem, &err);
  if (n < 0) return {false, "", {}, err.code};
  der.resize(static_cast<size_t>(n));
  return {true, std::string(pem.label, pem.label_length), der, 0};
}

Read Peer(const std::string &text) {
  BIO *bio = BIO_new_mem_buf(text.data(), static_cast<int>(text.size()));
  char *name = nullptr, *header = nullptr;
  unsigned char *data = nullptr;
  long len = 0;
  Read r = {PEM_read_bio(bio, &name, &header, &data, &len) == 1, "", {}, 0};
  if (r.ok) {
    r.label = name;
    r.der.assign(data, data + len);
  }
  OPENSSL_free(name);
  OPENSSL_free(header);
  OPENSSL_free(data);
  BIO_free(bio);
  return r;
}

// Labels of letters, digits and single spaces, as OpenSSL writes them.
std::string Label(std::mt19937 &rng) {
  static const char *const kLabels[] = {"CERTIFICATE", "X509 CRL",
                                        "PRIVATE KEY", "A", "PKCS7"};
  return kLabels[rng() % 5];
}

// The longest base64 line of `text`.
size_t LongestLine(const std::string &text) {
  size_t longest = 0, n = 0;
  for (char c : text) {
    n = c == '\n' || c == '\r' ? 0 : n + 1;
    longest = std::max(longest, n);
  }
  return longest;
}

TEST(PemOpenSsl, LaidOutBlocksAgree) {
  std::mt19937 rng(7468);
  int compared = 0;
  for (int i = 0; i < 2000; ++i) {
    std::vector<uint8_t> der = RandomBytes(rng, 1 + rng() % 300);
    std::string strict = StrictPem(Label(rng), der);
    std::string text = i % 2 ? strict : Relaid(strict, rng, false);
    SCOPED_TRACE(Shown(text));
    Read ours = Ours(text);
    ASSERT_TRUE(ours.ok) << ours.code;
    // OpenSSL ends lines at LF (a CR before it is dropped) and reads
    // base64 lines of up to 64 characters.
    if (text.find('\r') != std::string::npos &&
        text.find("\r\n") == std::string::npos)
      continue;
    if (LongestLine(text.substr(text.find('\n'))) > 64) continue;
    Read peer = Peer(text);
    ASSERT_TRUE(peer.ok);
    EXPECT_EQ(ours.label, peer.label);
    EXPECT_EQ(ours.der, peer.der);
    ++compared;
  }
  EXPECT_GT(compared, 1000);
}

// One character of a strict block changed: to another of the alphabet, to
// '=', or to one outside it (not '-', which OpenSSL takes as the end of
// the base64, and no whitespace, which OpenSSL refuses inside a line).
TEST(PemOpenSsl, ChangedBlocks) {
  std::mt19937 rng(19);
  static const char kChanges[] = "=A/+*.\x80";
  int refused_by_both = 0;
  for (int i = 0; i < 4000; ++i) {
    std::vector<uint8_t> der = RandomBytes(rng, 1 + rng() % 100);
    std::string text = StrictPem("CERTIFICATE", der);
    size_t body = text.find('\n') + 1, end = text.rfind("-----END");
    size_t at = body + rng() % (end - body);
    if (text[at] == '\n') continue;
    char was = text[at];
    text[at] = kChanges[rng() % (sizeof kChanges - 1)];
    SCOPED_TRACE(Shown(text));
    Read ours = Ours(text), peer = Peer(text);
    if (ours.ok) {
      ASSERT_TRUE(peer.ok);
      EXPECT_EQ(ours.der, peer.der);
    } else if (ours.code == DER_ZELK_E_PEM_BASE64_PADDING_BITS && was != '=' &&
               text[at] != '=') {
      EXPECT_TRUE(peer.ok);  // OpenSSL drops the bits
    } else if (ours.code != DER_ZELK_E_PEM_BASE64_PADDING_BITS) {
      EXPECT_FALSE(peer.ok) << ours.code;
      refused_by_both += !peer.ok;
    }
  }
  EXPECT_GT(refused_by_both, 1000);
}

}  // namespace
