// SPDX-License-Identifier: MIT
// der_writer.hpp: C++17 writing of whole DER documents, over the writer of
// der_codec.h, with no length arithmetic and no size query in the caller's
// code.
//
//   dercmp::writer w;
//   w.add(DER_ZELK_ID_SEQUENCE, [&](dercmp::writer &alg) {
//     alg.put(*dercmp::oid::from_text("1.2.840.113549.1.1.11"));
//     alg.put(DER_ZELK_TAG_NULL, nullptr, 0);
//   });
//   std::optional<std::vector<uint8_t>> der = w.finish();
//
// A constructed element is a function that writes its content (as Go's
// cryptobyte has it, `b.AddASN1(tag, func(b *Builder) {...})`), called once,
// at once; nesting and the lengths are the C writer's. The writer keeps a
// copy of what it is given, so the caller's values may go before finish(),
// which runs the C writer twice: a size query, then into a vector of that
// size. Identifiers, refusals and codes are the C writer's: finish() gives
// std::nullopt for the first refused call, and then, when `err` is not
// null, `*err` says why and where (der_zelk_writer_finish). Nothing here
// throws but std::bad_alloc.
//
// dercmp::to_der_element(value, id) is one whole element, header included,
// of an owning value of der_value.hpp (or a record): its universal tag, or
// the IMPLICIT identifier `id`.
#ifndef DER_WRITER_HPP
#define DER_WRITER_HPP

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "der_codec.h"
#include "der_pem.hpp"
#include "der_value.hpp"

namespace dercmp {

class writer {
 public:
  // A constructed element of identifier `id` (with DER_ZELK_ID_CONSTRUCTED),
  // whose content `fn(*this)` writes.
  template <class F>
  writer &add(uint32_t id, F &&fn) {
    log(kind::k_begin, id, 0, 0);
    std::forward<F>(fn)(*this);
    log(kind::k_end, 0, 0, 0);
    return *this;
  }

  // One primitive element of the `len` content bytes at `content`.
  writer &put(uint32_t id, const uint8_t *content, std::size_t len) {
    return log(kind::k_put, id, keep(bytes_, content, len), len);
  }
  // One whole element already encoded, copied as it is.
  writer &put_element(const uint8_t *der, std::size_t len) {
    return log(kind::k_element, 0, keep(bytes_, der, len), len);
  }
  writer &put_element(const std::vector<uint8_t> &der) {
    return put_element(der.data(), der.size());
  }

  // Records, through the typed puts of der_codec.h: `id` 0 is the type's
  // universal tag, any other an IMPLICIT one. The byte strings share one
  // record type, so they are named.
  writer &put_octet_string(const zelk_octet_string &v, uint32_t id = 0) {
    return log(kind::k_octet, id, keep(bytes_, v.data, v.length), v.length);
  }
  writer &put_printable_string(const zelk_printable_string &v,
                               uint32_t id = 0) {
    return log(kind::k_printable, id, keep(bytes_, v.data, v.length), v.length);
  }
  writer &put_ia5_string(const zelk_ia5_string &v, uint32_t id = 0) {
    return log(kind::k_ia5, id, keep(bytes_, v.data, v.length), v.length);
  }
  writer &put_utf8_string(const zelk_octet_string &v, uint32_t id = 0) {
    return log(kind::k_utf8, id, keep(bytes_, v.data, v.length), v.length);
  }
  writer &put(const zelk_oid &v, uint32_t id = 0) {
    return log(kind::k_oid, id, keep(words_, v.data, v.length), v.length);
  }
  writer &put(const zelk_bmp_string &v, uint32_t id = 0) {
    return log(kind::k_bmp, id, keep(units_, v.data, v.length), v.length);
  }
  writer &put(const zelk_universal_string &v, uint32_t id = 0) {
    return log(kind::k_universal, id, keep(words_, v.data, v.length), v.length);
  }
  writer &put(const zelk_bit_string &v, uint32_t id = 0) {
    return log(kind::k_bit, id, keep(bytes_, v.data, detail::elements(v)),
               v.length);
  }
  writer &put(const zelk_integer &v, uint32_t id = 0) {
    log(kind::k_integer, id, keep(bytes_, v.data, v.length), v.length);
    ops_.back().negative = v.negative;
    return *this;
  }

  // Owning values of der_value.hpp.
  writer &put(const octet_string &v, uint32_t id = 0) {
    return put_octet_string(v.record(), id);
  }
  writer &put(const printable_string &v, uint32_t id = 0) {
    return put_printable_string(v.record(), id);
  }
  writer &put(const ia5_string &v, uint32_t id = 0) {
    return put_ia5_string(v.record(), id);
  }
  writer &put(const utf8_string &v, uint32_t id = 0) {
    return put_utf8_string(v.record(), id);
  }
  template <class V, class R = typename V::record_type>
  auto put(const V &v, uint32_t id = 0)
      -> decltype(std::declval<writer &>().put(std::declval<const R &>(), id)) {
    return put(v.record(), id);
  }

  // The document, or std::nullopt (and `*err` set, when `err` is not null)
  // for a refused call or an element left open.
  std::optional<std::vector<uint8_t>> finish(
      der_zelk_error *err = nullptr) const {
    der_zelk_writer w;
    der_zelk_writer_init(&w, nullptr, 0);
    replay(&w);
    std::ptrdiff_t n = der_zelk_writer_finish(&w, err);
    if (n < 0) return std::nullopt;
    std::vector<uint8_t> out(static_cast<std::size_t>(n));
    der_zelk_writer_init(&w, out.data(), out.size());
    replay(&w);
    der_zelk_writer_finish(&w, err);
    return out;
  }

  // The document as one PEM block labelled `label` (dercmp::to_pem), or
  // std::nullopt: for a refused document, with `*err` set as finish() sets
  // it, or for a label outside RFC 7468's grammar, with `*err` not written.
  std::optional<std::string> finish_pem(std::string_view label,
                                        der_zelk_error *err = nullptr) const {
    std::optional<std::vector<uint8_t>> der = finish(err);
    if (!der) return std::nullopt;
    return to_pem(label, *der);
  }

 private:
  enum class kind : uint8_t {
    k_begin,
    k_end,
    k_put,
    k_element,
    k_octet,
    k_printable,
    k_ia5,
    k_utf8,
    k_oid,
    k_bmp,
    k_universal,
    k_bit,
    k_integer
  };
  // One call: its identifier, where its elements start in their store, and
  // its record's length (bytes for put and element).
  struct op {
    kind what;
    uint32_t id;
    std::size_t at;
    std::size_t length;
    int32_t negative;
  };

  template <class T>
  static std::size_t keep(std::vector<T> &store, const T *p, std::size_t n) {
    std::size_t at = store.size();
    if (n != 0) store.insert(store.end(), p, p + n);
    return at;
  }

  writer &log(kind what, uint32_t id, std::size_t at, std::size_t length) {
    ops_.push_back(op{what, id, at, length, 0});
    return *this;
  }

  // The calls again, on `*w`. The records point into the stores, which
  // the C writer only reads.
  void replay(der_zelk_writer *w) const {
    uint8_t *b = const_cast<uint8_t *>(bytes_.data());
    uint16_t *u = const_cast<uint16_t *>(units_.data());
    uint32_t *x = const_cast<uint32_t *>(words_.data());
    for (const op &o : ops_) {
      uint32_t n = static_cast<uint32_t>(o.length);
      zelk_octet_string s = {n, b + o.at};
      switch (o.what) {
        case kind::k_begin:
          der_zelk_writer_begin(w, o.id);
          break;
        case kind::k_end:
          der_zelk_writer_end(w);
          break;
        case kind::k_put:
          der_zelk_writer_put(w, o.id, b + o.at, o.length);
          break;
        case kind::k_element:
          der_zelk_writer_put_element(w, b + o.at, o.length);
          break;
        case kind::k_octet:
          der_zelk_writer_put_octet_string(w, o.id, &s);
          break;
        case kind::k_printable:
          der_zelk_writer_put_printable_string(w, o.id, &s);
          break;
        case kind::k_ia5:
          der_zelk_writer_put_ia5_string(w, o.id, &s);
          break;
        case kind::k_utf8:
          der_zelk_writer_put_utf8_string(w, o.id, &s);
          break;
        case kind::k_oid: {
          zelk_oid r = {n, x + o.at};
          der_zelk_writer_put_oid(w, o.id, &r);
          break;
        }
        case kind::k_bmp: {
          zelk_bmp_string r = {n, u + o.at};
          der_zelk_writer_put_bmp_string(w, o.id, &r);
          break;
        }
        case kind::k_universal: {
          zelk_universal_string r = {n, x + o.at};
          der_zelk_writer_put_universal_string(w, o.id, &r);
          break;
        }
        case kind::k_bit: {
          zelk_bit_string r = {n, b + o.at};
          der_zelk_writer_put_bit_string(w, o.id, &r);
          break;
        }
        case kind::k_integer: {
          zelk_integer r = {n, b + o.at, o.negative};
          der_zelk_writer_put_integer(w, o.id, &r);
          break;
        }
      }
    }
  }

  std::vector<op> ops_;
  std::vector<uint8_t> bytes_;
  std::vector<uint16_t> units_;
  std::vector<uint32_t> words_;
};

// One whole element of `v`, an owning value of der_value.hpp or a record
// that writer::put takes: under its universal tag, or under the IMPLICIT
// identifier `id`; std::nullopt, and `*err` set when `err` is not null,
// where the encoder or the writer refuses it.
template <class V>
auto to_der_element(const V &v, uint32_t id = 0, der_zelk_error *err = nullptr)
    -> decltype(std::declval<writer &>().put(v, id),
                std::optional<std::vector<uint8_t>>()) {
  writer w;
  w.put(v, id);
  return w.finish(err);
}

}  // namespace dercmp

#endif  // DER_WRITER_HPP
