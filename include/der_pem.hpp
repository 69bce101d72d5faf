// SPDX-License-Identifier: MIT
// der_pem.hpp: C++17 reading and writing of PEM text (RFC 7468) over the
// PEM functions of der_codec.h.
//
// Reading, dercmp::pem_reader over a std::string_view: next() gives each
// block in turn, its label and its DER as owning values, and std::nullopt
// once no block is left or at the first refusal; error() then tells which
// (code DER_ZELK_E_NONE: the text ended; any other: the rule broken, and
// its offset counted from the start of the whole text). A bundle of
// certificates reads as
//
//   dercmp::pem_reader pem(text);
//   while (auto block = pem.next()) use(block->label, block->der);
//   if (pem.error().code != DER_ZELK_E_NONE) report(pem.error());
//
// The reader views the text, which must outlive it; the blocks it gives
// own their storage. A refusal is final: next() gives nothing after it.
// Explanatory text around and between the blocks is skipped.
//
// Writing, dercmp::to_pem(label, der): the strict form that
// der_zelk_pem_encode writes (64 characters a line, LF line ends), or
// std::nullopt for a label that RFC 7468 does not allow (one holding a NUL
// included).
//
// Nothing here throws for bad input; the only exception is std::bad_alloc,
// from the blocks' and the text's storage.
#ifndef DER_PEM_HPP
#define DER_PEM_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "der_codec.h"

namespace dercmp {

// One block of a PEM text: its label ("CERTIFICATE") and the bytes of its
// base64.
struct pem_block {
  std::string label;
  std::vector<uint8_t> der;
};

class pem_reader {
 public:
  explicit pem_reader(std::string_view text) : text_(text) {}

  // The next block, or std::nullopt at the end of the text or at the first
  // refusal (see error()).
  std::optional<pem_block> next() {
    if (error_.code != DER_ZELK_E_NONE || done_) return std::nullopt;
    der_zelk_pem pem;
    der_zelk_error err;
    std::string_view rest = text_.substr(pos_);
    ptrdiff_t n = der_zelk_pem_read(&pem, rest.data(), rest.size(), &err);
    if (n <= 0) {
      done_ = true;
      if (n < 0) error_ = {err.code, pos_ + err.offset};
      return std::nullopt;
    }
    pem_block block{std::string(pem.label, pem.label_length), {}};
    // As many bytes as the text can give, so that it decodes in one pass.
    size_t t = pem.text_length;
    block.der.resize(t / 4 * 3 + t % 4 * 3 / 4);
    ptrdiff_t size =
        der_zelk_pem_decode(block.der.data(), block.der.size(), &pem, &err);
    if (size < 0) {
      error_ = {err.code, pos_ + err.offset};
      return std::nullopt;
    }
    block.der.resize(static_cast<size_t>(size));
    pos_ += static_cast<size_t>(n);
    return block;
  }

  // Why next() stopped: DER_ZELK_E_NONE at the end of the text (or before
  // it stopped), else the first refusal, its offset in the whole text.
  const der_zelk_error &error() const { return error_; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
  bool done_ = false;
  der_zelk_error error_{DER_ZELK_E_NONE, 0};
};

// The `len` bytes at `der` as one PEM block labelled `label`, or
// std::nullopt for a label outside RFC 7468's grammar.
inline std::optional<std::string> to_pem(std::string_view label,
                                         const uint8_t *der, size_t len) {
  std::string name(label);
  if (name.find('\0') != std::string::npos) return std::nullopt;
  ptrdiff_t size = der_zelk_pem_encode(nullptr, 0, name.c_str(), der, len);
  if (size < 0) return std::nullopt;
  // The encoder writes the text and its NUL: room for both.
  std::string out(static_cast<size_t>(size) + 1, '\0');
  der_zelk_pem_encode(&out[0], out.size(), name.c_str(), der, len);
  out.pop_back();
  return out;
}

inline std::optional<std::string> to_pem(std::string_view label,
                                         const std::vector<uint8_t> &der) {
  return to_pem(label, der.data(), der.size());
}

}  // namespace dercmp

#endif  // DER_PEM_HPP
