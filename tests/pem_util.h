/* SPDX-License-Identifier: MIT */
// pem_util.h: PEM texts for the tests: labels and bytes at random, the
// strict block that der_zelk_pem_encode writes, and the same block laid
// out as other writers lay it out (other line lengths and line ends,
// whitespace between characters and after the boundary lines), which must
// decode to the same bytes.
//
// Header-only C++14 with no test framework.
#ifndef DERCMP_TEST_PEM_UTIL_H
#define DERCMP_TEST_PEM_UTIL_H

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "der_codec.h"

namespace dercmp_test {

// The text with its control characters shown, for traces.
inline std::string Shown(const std::string &s) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : s) {
    auto c = static_cast<unsigned char>(ch);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c >= 0x7f) {
      out += "\\x";
      out += kDigits[c >> 4];
      out += kDigits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A label of RFC 7468's grammar: up to three words of printable characters
// other than '-', joined by one space or hyphen; empty at times.
inline std::string RandomLabel(std::mt19937 &rng) {
  std::string label;
  int words = static_cast<int>(rng() % 4);
  for (int w = 0; w < words; ++w) {
    if (w > 0) label += rng() % 2 ? ' ' : '-';
    for (int n = 1 + static_cast<int>(rng() % 8); n > 0; --n) {
      char c;
      do {
        c = static_cast<char>(0x21 + rng() % 0x5e);
      } while (c == '-');
      label += c;
    }
  }
  return label;
}

inline std::vector<uint8_t> RandomBytes(std::mt19937 &rng, size_t n) {
  std::vector<uint8_t> b(n);
  for (auto &x : b) x = static_cast<uint8_t>(rng());
  return b;
}

// The strict block of `der` under `label`, as der_zelk_pem_encode writes it.
inline std::string StrictPem(const std::string &label,
                             const std::vector<uint8_t> &der) {
  ptrdiff_t n =
      der_zelk_pem_encode(nullptr, 0, label.c_str(), der.data(), der.size());
  if (n < 0) return std::string();
  std::string out(static_cast<size_t>(n) + 1, '\0');
  der_zelk_pem_encode(&out[0], out.size(), label.c_str(), der.data(),
                      der.size());
  out.pop_back();
  return out;
}

// The strict block `pem` laid out again: the base64 in lines of another
// length (the same for all, as a writer makes them, or at random), each
// line end LF, CRLF or CR; with `spaces`, also spaces and tabs between
// characters, at the ends of lines and after the boundary lines. The last
// line end is left out at times.
inline std::string Relaid(const std::string &pem, std::mt19937 &rng,
                          bool spaces) {
  size_t body = pem.find('\n') + 1;
  size_t end = pem.rfind("-----END");
  std::string b64;
  for (size_t i = body; i < end; ++i) {
    if (pem[i] != '\n') b64 += pem[i];
  }
  static const char *const kEnds[] = {"\n", "\r\n", "\r"};
  const std::string eol = kEnds[rng() % 3];
  auto blanks = [&] {
    std::string s;
    while (spaces && rng() % 3 == 0) s += rng() % 2 ? ' ' : '\t';
    return s;
  };
  size_t width = 1 + rng() % 80;
  bool ragged = rng() % 4 == 0;
  std::string out = pem.substr(0, body - 1) + blanks() + eol;
  for (size_t i = 0; i < b64.size();) {
    size_t n = ragged ? 1 + rng() % 80 : width;
    for (size_t k = 0; k < n && i < b64.size(); ++k, ++i) {
      out += b64[i];
      if (rng() % 16 == 0) out += blanks();
    }
    out += blanks() + eol;
  }
  std::string tail = pem.substr(end, pem.size() - 1 - end) + blanks();
  return out + tail + (rng() % 4 == 0 ? std::string() : eol);
}

}  // namespace dercmp_test

#endif  // DERCMP_TEST_PEM_UTIL_H
