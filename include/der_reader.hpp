// SPDX-License-Identifier: MIT
// der_reader.hpp: dercmp::reader, a C++17 walk over a DER document that
// gives the owning values of der_value.hpp, with the cursor of der_codec.h
// under it.
//
// A reader is a position in a document, as a der_zelk_cursor is: each call
// reads the next element and moves past it. get(id) checks the element's
// identifier and gives a reader over its content, so a walk follows the
// ASN.1 outline of the document; the typed reads (integer(), oid(), ...)
// give owning values, with no size query and no cast:
//
//   dercmp::reader r(der);  // std::vector<uint8_t>, std::string_view, ...
//   auto tbs = r.sequence().sequence();
//   tbs.optional(DER_ZELK_ID_CONTEXT | DER_ZELK_ID_CONSTRUCTED | 0);
//   dercmp::integer serial = tbs.integer();
//   dercmp::oid algorithm = tbs.sequence().oid();
//   dercmp::bytes_view issuer = tbs.element(DER_ZELK_ID_SEQUENCE);
//   if (!r.ok())
//     std::printf("byte %zu: %s\n", r.error().offset,
//                 der_zelk_error_string(r.error().code));
//
// Failure is sticky and shared, as cryptobyte's chained calls are, but the
// reason is kept: a reader and every reader made from it (its children,
// their children, copies of any of them) share one walk, and the first
// refusal of any of them, a header, an identifier, a value or trailing
// bytes, ends the whole walk. ok() is then false for all of them and
// error() gives that first refusal's code and document offset; every later
// call does nothing and gives an empty value (an empty reader, view or
// owning value, std::nullopt, false). So a walk reads on without a test
// after each step and tests once at the end; a value read before the
// failure stays valid, one read after it is empty.
//
// Offsets count from the start of the document whatever reader found the
// fault, as the cursor's do. A reader only views the document: the bytes
// must outlive it and every bytes_view it gives, and are never written.
// Making a reader allocates its shared state; typed reads allocate their
// values. Nothing throws but std::bad_alloc. One walk belongs to one thread
// at a time (its readers share the state without a lock); separate walks,
// even over one document, are independent.
#ifndef DER_READER_HPP
#define DER_READER_HPP

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "der_codec.h"
#include "der_value.hpp"

namespace dercmp {

// Some bytes of a document, such as a whole element as reader::element
// gives it: where they are, how many, and the first one's offset from the
// start of the document. A view: the document owns the bytes. Under C++20
// it is a contiguous range, which a std::span<const uint8_t> takes.
class bytes_view {
 public:
  bytes_view() noexcept = default;
  bytes_view(const uint8_t *data, std::size_t size, std::size_t offset) noexcept
      : data_(data), size_(size), offset_(offset) {}

  const uint8_t *data() const noexcept { return data_; }
  std::size_t size() const noexcept { return size_; }
  bool empty() const noexcept { return size_ == 0; }
  const uint8_t *begin() const noexcept { return data_; }
  const uint8_t *end() const noexcept { return data_ + size_; }
  uint8_t operator[](std::size_t i) const noexcept { return data_[i]; }
  // The offset of data()[0] from the start of the document.
  std::size_t offset() const noexcept { return offset_; }

 private:
  const uint8_t *data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t offset_ = 0;
};

class reader {
 public:
  // A reader over a whole document, the `len` bytes at `der` (or the bytes
  // of `der`), at offset 0. The reader views them; they must outlive it.
  reader(const uint8_t *der, std::size_t len) : state_(fresh()) {
    der_zelk_cursor_init(&c_, der, len);
  }
  explicit reader(std::string_view der)
      : reader(reinterpret_cast<const uint8_t *>(der.data()), der.size()) {}
  explicit reader(const std::vector<uint8_t> &der)
      : reader(der.data(), der.size()) {}
  // A temporary vector would be gone before the first read.
  explicit reader(std::vector<uint8_t> &&) = delete;
#ifdef DERCMP_HAS_SPAN
  explicit reader(std::span<const uint8_t> der)
      : reader(der.data(), der.size()) {}
#endif
  // A copy is another position in the same walk. (A move copies too, so
  // that no reader is ever left without the walk's state.)
  reader(const reader &) = default;
  reader &operator=(const reader &) = default;

  // False once any reader of this walk has refused something.
  bool ok() const noexcept { return state_->code == DER_ZELK_E_NONE; }
  // The walk's first refusal: its code (a DER_ZELK_E_ constant) and its
  // document offset; {DER_ZELK_E_NONE, 0} while ok().
  der_zelk_error error() const noexcept { return *state_; }
  // True when nothing is left to read here, and once the walk has failed:
  // `while (!r.empty())` loops over a SEQUENCE OF and ends at a refusal.
  bool empty() const noexcept { return !ok() || c_.length == 0; }
  // The document offset of the next byte to read.
  std::size_t offset() const noexcept { return c_.offset; }

  // get(id): the next element, which must have identifier `id` (see
  // der_codec.h, e.g. DER_ZELK_ID_CONTEXT | DER_ZELK_ID_CONSTRUCTED | 3),
  // as a reader over its content; refused as der_zelk_cursor_get refuses.
  reader get(uint32_t id) {
    reader child = empty_child();
    if (ok()) check(der_zelk_cursor_get(&c_, id, &child.c_, &scratch()));
    return child;
  }
  reader sequence() { return get(DER_ZELK_ID_SEQUENCE); }
  reader set() { return get(DER_ZELK_ID_SET); }

  // optional(id): a reader over the next element's content when it has
  // identifier `id`; std::nullopt, nothing read, when it has another one
  // or nothing is left. A header that der_zelk_tlv_read refuses fails the
  // walk.
  std::optional<reader> optional(uint32_t id) {
    reader child = empty_child();
    if (!ok()) return std::nullopt;
    int got = der_zelk_cursor_get_optional(&c_, id, &child.c_, &scratch());
    check(got);
    if (got != 1) return std::nullopt;
    return child;
  }

  // next_is(id): true when the next element has identifier `id`; reads
  // nothing and fails nothing (a refused header is false, and the read
  // that follows refuses it).
  bool next_is(uint32_t id) const noexcept {
    der_zelk_cursor peek = c_;
    return ok() &&
           der_zelk_cursor_get_optional(&peek, id, nullptr, nullptr) == 1;
  }

  // element(id): the next element, checked as get(id) checks it, as the
  // bytes of the whole element, header included (a Name to compare or
  // hash as it is).
  bytes_view element(uint32_t id) {
    der_zelk_cursor e = der_zelk_cursor();
    if (ok()) check(der_zelk_cursor_get_element(&c_, id, &e, &scratch()));
    return view(e);
  }
  // any(): the next element whatever its identifier, as element() gives
  // it; `*tlv`, when `tlv` is not null, gets its header as
  // der_zelk_tlv_read gives it (left as it was after a failure).
  bytes_view any(der_zelk_tlv *tlv = nullptr) {
    der_zelk_cursor e = der_zelk_cursor();
    der_zelk_tlv t;
    if (ok() && check(der_zelk_cursor_get_any(&c_, &t, &e, &scratch())) &&
        tlv != nullptr)
      *tlv = t;
    return view(e);
  }

  // finish(): fails the walk with DER_ZELK_E_TRAILING_DATA when anything is
  // left here, so that a walk that ends each constructed element with it
  // refuses what it did not expect. Returns ok().
  bool finish() {
    if (ok()) check(der_zelk_cursor_finish(&c_, &scratch()));
    return ok();
  }

  // Typed reads: the next element's content decoded by its type's decoder
  // (der_codec.h), as an owning value. `id` 0 is the type's universal tag;
  // any other is an IMPLICIT tag of a primitive element, such as
  // DER_ZELK_ID_CONTEXT | 1 (one with the constructed bit is refused as
  // DER_ZELK_E_UNEXPECTED_TAG). A refusal fails the walk and gives the
  // empty value.
  dercmp::integer integer(uint32_t id = 0) {
    return read<dercmp::integer>(&der_zelk_cursor_get_integer, id);
  }
  dercmp::oid oid(uint32_t id = 0) {
    return read<dercmp::oid>(&der_zelk_cursor_get_oid, id);
  }
  dercmp::bit_string bit_string(uint32_t id = 0) {
    return read<dercmp::bit_string>(&der_zelk_cursor_get_bit_string, id);
  }
  dercmp::octet_string octet_string(uint32_t id = 0) {
    return read<dercmp::octet_string>(&der_zelk_cursor_get_octet_string, id);
  }
  dercmp::printable_string printable_string(uint32_t id = 0) {
    return read<dercmp::printable_string>(&der_zelk_cursor_get_printable_string,
                                          id);
  }
  dercmp::ia5_string ia5_string(uint32_t id = 0) {
    return read<dercmp::ia5_string>(&der_zelk_cursor_get_ia5_string, id);
  }
  dercmp::bmp_string bmp_string(uint32_t id = 0) {
    return read<dercmp::bmp_string>(&der_zelk_cursor_get_bmp_string, id);
  }
  dercmp::universal_string universal_string(uint32_t id = 0) {
    return read<dercmp::universal_string>(&der_zelk_cursor_get_universal_string,
                                          id);
  }
  dercmp::utf8_string utf8_string(uint32_t id = 0) {
    return read<dercmp::utf8_string>(&der_zelk_cursor_get_utf8_string, id);
  }

 private:
  static std::shared_ptr<der_zelk_error> fresh() {
    return std::make_shared<der_zelk_error>(der_zelk_error());
  }

  // A reader of this walk over nothing, at this reader's offset.
  reader empty_child() const noexcept {
    reader r(*this);
    r.c_.data = nullptr;
    r.c_.length = 0;
    return r;
  }

  // Where a call reports a refusal: the shared state itself, which is
  // DER_ZELK_E_NONE whenever a call is made (each call tests ok() first)
  // and which the cursor writes only on a refusal.
  der_zelk_error &scratch() noexcept { return *state_; }

  // True for a call's success (its result not -1); a refusal has already
  // been written to the shared state by the call.
  static bool check(std::ptrdiff_t result) noexcept { return result >= 0; }

  bytes_view view(const der_zelk_cursor &e) const noexcept {
    return bytes_view(e.data, e.length, e.offset);
  }

  template <class Value, class Record, class Element>
  Value read(std::ptrdiff_t (*typed)(der_zelk_cursor *, uint32_t, Record *,
                                     Element *, std::size_t, der_zelk_error *),
             uint32_t id) {
    if (!ok()) return Value();
    std::optional<Value> v = Value::filled(
        [&](Record *out, Element *buf, std::size_t cap, der_zelk_error *e) {
          return typed(&c_, id, out, buf, cap, e);
        },
        &scratch());
    return v ? std::move(*v) : Value();
  }

  der_zelk_cursor c_;
  std::shared_ptr<der_zelk_error> state_;
};

}  // namespace dercmp

#endif  // DER_READER_HPP
