// SPDX-License-Identifier: MIT
// der_pem_fuzz.cpp: checks the PEM functions of der_codec.h against a plain
// model, on texts built from the fuzzer's bytes.
//
// The input, read through FuzzedDataProvider, is first a text: the rest of
// the input as it is, or pieces put together (boundary lines with labels
// of any bytes, base64 of the alphabet, '=', whitespace, each kind of line
// end, other bytes), so that the fuzzer reaches the rules of the lines and
// of the base64 quickly. The text is read block after block, as a bundle
// is: each der_zelk_pem_read (its result, code, offset, label and base64)
// must be the model's, and each block found is decoded as the model
// decodes it (the bytes, or the code and offset). Every decode goes
// through the contract of snprintf: the size query, a capacity one short
// (nothing written), the exact capacity and the capacity for the most a
// text can give (nothing past the bytes written). The text and the output
// end where an inaccessible page begins, so that a read or write past them
// faults. Then a label and bytes from the input go through
// der_zelk_pem_encode: refused exactly when the model refuses the label,
// else of the strict form's size, written only with room for its NUL, and
// read and decoded back to the label and the bytes.
//
// fuzz/corpus-pem/ is a fuzz run merged down to the inputs that reach new
// edges; CI checks that it covers all of lib/der_pem.cpp. To make it again,
// with dercmp_pem_fuzz built (DERCMP_FUZZ=ON) in $b:
//   f=$b/fuzz/dercmp_pem_fuzz; mkdir /tmp/grown
//   $f -max_len=512 -max_total_time=300 -jobs=4 -workers=4 /tmp/grown
//   git rm -q 'fuzz/corpus-pem/*'; mkdir fuzz/corpus-pem
//   $f -merge=1 -use_counters=0 fuzz/corpus-pem /tmp/grown
//   git add fuzz/corpus-pem

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "der_codec.h"
#include "fuzz_check.h"
#include "test_util.h"

namespace {

using Bytes = std::vector<uint8_t>;

// ---- The model
// ---------------------------------------------------------------

struct Result {
  ptrdiff_t ret;  // as the library returns it
  int code;
  size_t offset;
};

bool Separator(char c) { return c == ' ' || c == '-'; }

bool ModelLabel(const std::string &l) {
  for (char c : l) {
    if (static_cast<unsigned char>(c) < 0x20 ||
        static_cast<unsigned char>(c) > 0x7e)
      return false;
  }
  if (l.empty()) return true;
  if (Separator(l.front()) || Separator(l.back())) return false;
  for (size_t i = 0; i + 1 < l.size(); ++i) {
    if (Separator(l[i]) && Separator(l[i + 1])) return false;
  }
  return true;
}

// The lines of `t`: where each begins, where its line break is, and where
// the next begins.
struct Line {
  size_t begin, end, next;
};

std::vector<Line> Lines(const std::string &t) {
  std::vector<Line> lines;
  for (size_t b = 0; b < t.size();) {
    size_t e = t.find_first_of("\r\n", b);
    if (e == std::string::npos) e = t.size();
    size_t next = e == t.size()                  ? e
                  : t.compare(e, 2, "\r\n") == 0 ? e + 2
                                                 : e + 1;
    lines.push_back({b, e, next});
    b = next;
  }
  return lines;
}

// The boundary line's label, or the code of its fault.
int ModelBoundary(const std::string &t, const Line &l, const std::string &kind,
                  std::string *label) {
  std::string s = t.substr(l.begin, l.end - l.begin);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::string head = "-----" + kind + " ";
  if (s.size() < head.size() + 5 || s.compare(0, head.size(), head) != 0 ||
      s.compare(s.size() - 5, 5, "-----") != 0)
    return DER_ZELK_E_PEM_BOUNDARY;
  *label = s.substr(head.size(), s.size() - 5 - head.size());
  return ModelLabel(*label) ? 0 : DER_ZELK_E_PEM_LABEL;
}

struct ModelBlock {
  Result r;
  std::string label;
  size_t text, text_length;
};

ModelBlock ModelRead(const std::string &t) {
  std::vector<Line> lines = Lines(t);
  size_t k = 0;
  while (k < lines.size() && t.compare(lines[k].begin, 10, "-----BEGIN") != 0)
    ++k;
  if (k == lines.size()) return {{0, 0, 0}, "", 0, 0};
  ModelBlock m = {{-1, 0, lines[k].begin}, "", 0, 0};
  m.r.code = ModelBoundary(t, lines[k], "BEGIN", &m.label);
  if (m.r.code != 0) return m;
  size_t body = lines[k].next;
  for (++k; k < lines.size(); ++k) {
    const Line &l = lines[k];
    size_t first = t.find_first_not_of(" \t", l.begin);
    if (first >= l.end || t[first] != '-') continue;
    std::string end_label;
    m.r.offset = l.begin;
    m.r.code = ModelBoundary(t, l, "END", &end_label);
    if (m.r.code != 0) return m;
    if (end_label != m.label) {
      m.r.code = DER_ZELK_E_PEM_LABEL_MISMATCH;
      return m;
    }
    m.r = {static_cast<ptrdiff_t>(l.next), 0, 0};
    m.text = body;
    m.text_length = l.begin - body;
    return m;
  }
  m.r = {-1, DER_ZELK_E_PEM_UNCLOSED, t.size()};
  return m;
}

int Sextet(char c) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const char *p = c == '\0' ? nullptr : strchr(kAlphabet, c);
  return p == nullptr ? -1 : static_cast<int>(p - kAlphabet);
}

// Decodes the base64 `b64`, whose first character is at `base`.
Result ModelDecode(const std::string &b64, size_t base, Bytes *out) {
  std::vector<int> values;
  size_t last = 0, first_pad = 0;
  size_t pads = 0;
  for (size_t i = 0; i < b64.size(); ++i) {
    char c = b64[i];
    if (c != '\0' && strchr(" \t\n\v\f\r", c) != nullptr) continue;
    int v = Sextet(c);
    if (v >= 0) {
      if (pads > 0)
        return {-1, DER_ZELK_E_PEM_BASE64_PADDING, base + first_pad};
      values.push_back(v);
      last = i;
    } else if (c == '=') {
      size_t r = values.size() % 4;
      if (pads == 0) {
        if (r < 2) return {-1, DER_ZELK_E_PEM_BASE64_PADDING, base + i};
        if (values.back() & (r == 2 ? 15 : 3))
          return {-1, DER_ZELK_E_PEM_BASE64_PADDING_BITS, base + last};
        first_pad = i;
      } else if (r + pads == 4) {
        return {-1, DER_ZELK_E_PEM_BASE64_PADDING, base + i};
      }
      ++pads;
    } else {
      return {-1, DER_ZELK_E_PEM_BASE64_CHARACTER, base + i};
    }
  }
  if ((values.size() + pads) % 4 != 0)
    return {-1, DER_ZELK_E_PEM_BASE64_LENGTH, base + b64.size()};
  out->clear();
  uint32_t acc = 0;
  int bits = 0;
  for (int v : values) {
    acc = (acc << 6 | static_cast<uint32_t>(v)) & 0xffffff;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out->push_back(static_cast<uint8_t>(acc >> bits));
    }
  }
  return {static_cast<ptrdiff_t>(out->size()), 0, 0};
}

// ---- The text --------------------------------------------------------------

std::string Piece(FuzzedDataProvider &in) {
  static const char *const kEnds[] = {"\n", "\r\n", "\r"};
  switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0:
      return "-----BEGIN " + in.ConsumeRandomLengthString(12) + "-----";
    case 1:
      return "-----END " + in.ConsumeRandomLengthString(12) + "-----";
    case 2: {
      std::string s;
      for (int n = in.ConsumeIntegralInRange(1, 70); n > 0; --n)
        s += "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"
            [in.ConsumeIntegralInRange(0, 63)];
      return s;
    }
    case 3:
      return "=";
    case 4:
      return kEnds[in.ConsumeIntegralInRange(0, 2)];
    case 5:
      return in.ConsumeBool() ? " " : "\t";
    case 6:
      return "-----";
    case 7:
      return "-----BEGIN A-----\nAAAA\n-----END A-----\n";
    default:
      return in.ConsumeRandomLengthString(8);
  }
}

// ---- The checks ------------------------------------------------------------

dercmp_test::GuardedBuffer &Guard() {
  static dercmp_test::GuardedBuffer g(1 << 16);
  return g;
}
dercmp_test::GuardedBuffer &OutGuard() {
  static dercmp_test::GuardedBuffer g(1 << 16);
  return g;
}

// The block's decode at every capacity against the model's.
void CheckDecode(const der_zelk_pem &pem) {
  Bytes want;
  Result m =
      ModelDecode(std::string(pem.text, pem.text_length), pem.offset, &want);
  der_zelk_error err = {-7, 7};
  ptrdiff_t n = der_zelk_pem_decode(nullptr, 0, &pem, &err);
  CHECK(n == m.ret);
  if (n < 0) {
    CHECK(err.code == m.code && err.offset == m.offset);
    CHECK(der_zelk_pem_decode(nullptr, 0, &pem, nullptr) == -1);
  } else {
    CHECK(err.code == -7);
  }
  size_t t = pem.text_length, most = t / 4 * 3 + t % 4 * 3 / 4;
  size_t size = n < 0 ? 0 : static_cast<size_t>(n);
  for (size_t cap : {size - (size > 0), size, most}) {
    auto *out = static_cast<uint8_t *>(OutGuard().WritableEnd(cap));
    memset(out, 0xEE, cap);
    der_zelk_error e = {-7, 7};
    CHECK(der_zelk_pem_decode(out, cap, &pem, &e) == n);
    if (n < 0) {
      CHECK(e.code == m.code && e.offset == m.offset);
      continue;
    }
    size_t written = cap >= size ? size : 0;
    CHECK(written == 0 || memcmp(out, want.data(), written) == 0);
    for (size_t k = written; k < cap; ++k) CHECK(out[k] == 0xEE);
  }
}

// The text read block after block, as a bundle, against the model.
void CheckText(const std::string &text) {
  for (size_t pos = 0;;) {
    std::string rest = text.substr(pos);
    const char *p =
        static_cast<const char *>(Guard().PlaceAtEnd(rest.data(), rest.size()));
    ModelBlock m = ModelRead(rest);
    der_zelk_pem pem = {nullptr, 9, nullptr, 9, 9};
    der_zelk_error err = {-7, 7};
    ptrdiff_t r = der_zelk_pem_read(&pem, p, rest.size(), &err);
    CHECK(r == m.r.ret);
    CHECK(der_zelk_pem_read(nullptr, p, rest.size(), nullptr) == r);
    if (r <= 0) {
      CHECK(pem.label_length == 9);
      CHECK(r == 0 ? err.code == -7
                   : err.code == m.r.code && err.offset == m.r.offset);
      return;
    }
    CHECK(err.code == -7);
    CHECK(std::string(pem.label, pem.label_length) == m.label);
    CHECK(pem.text == p + m.text && pem.offset == m.text);
    CHECK(pem.text_length == m.text_length);
    CheckDecode(pem);
    pos += static_cast<size_t>(r);
  }
}

// A label and bytes through the encoder, and back.
void CheckEncode(const std::string &label, const Bytes &der) {
  ptrdiff_t n =
      der_zelk_pem_encode(nullptr, 0, label.c_str(), der.data(), der.size());
  if (!ModelLabel(label)) {
    CHECK(n == -1);
    return;
  }
  size_t chars = (der.size() + 2) / 3 * 4;
  size_t want = 2 * label.size() + 32 + chars + (chars + 63) / 64;
  CHECK(n == static_cast<ptrdiff_t>(want));
  std::string out(want + 2, 'x');
  CHECK(der_zelk_pem_encode(&out[0], want, label.c_str(), der.data(),
                            der.size()) == n);
  CHECK(out == std::string(want + 2, 'x'));
  CHECK(der_zelk_pem_encode(&out[0], want + 1, label.c_str(), der.data(),
                            der.size()) == n);
  CHECK(out[want] == '\0' && out[want + 1] == 'x');
  out.resize(want);
  der_zelk_pem pem;
  CHECK(der_zelk_pem_read(&pem, out.data(), out.size(), nullptr) == n);
  CHECK(std::string(pem.label, pem.label_length) == label);
  Bytes back(pem.text_length);
  CHECK(der_zelk_pem_decode(back.data(), back.size(), &pem, nullptr) ==
        static_cast<ptrdiff_t>(der.size()));
  back.resize(der.size());
  CHECK(back == der);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::string text;
  if (in.ConsumeBool()) {
    for (int n = in.ConsumeIntegralInRange(0, 40); n > 0; --n)
      text += Piece(in);
  } else {
    text = in.ConsumeRandomLengthString(1 << 12);
  }
  CheckText(text);
  std::string label = in.ConsumeRandomLengthString(16);
  label = label.substr(0, label.find('\0'));
  CheckEncode(label, in.ConsumeBytes<uint8_t>(
                         in.ConsumeIntegralInRange<size_t>(0, 200)));
  return 0;
}
