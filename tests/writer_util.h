/* SPDX-License-Identifier: MIT */
// writer_util.h: the writer's typed puts behind one call, for the writer's
// tests and its fuzz target; the certificates that the round trip reads
// and the C rewrite of a document element by element.
//
// Header-only C++14 on top of codec_util.h, with no test framework.
#ifndef DERCMP_TEST_WRITER_UTIL_H
#define DERCMP_TEST_WRITER_UTIL_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "codec_util.h"
#include "der_codec.h"
#include "test_util.h"

namespace dercmp_test {

// Calls the typed put of kind `k` on the record `v`.
inline void WriterPut(der_zelk_writer *w, Kind k, uint32_t id, const Value &v) {
  void *d = const_cast<void *>(v.data);
  switch (k) {
    case Kind::kOctet:
    case Kind::kPrintable:
    case Kind::kIa5: {
      const zelk_octet_string r = {v.length, static_cast<uint8_t *>(d)};
      if (k == Kind::kOctet) der_zelk_writer_put_octet_string(w, id, &r);
      if (k == Kind::kPrintable)
        der_zelk_writer_put_printable_string(w, id, &r);
      if (k == Kind::kIa5) der_zelk_writer_put_ia5_string(w, id, &r);
      return;
    }
    case Kind::kOid: {
      const zelk_oid r = {v.length, static_cast<uint32_t *>(d)};
      return der_zelk_writer_put_oid(w, id, &r);
    }
    case Kind::kBmp: {
      const zelk_bmp_string r = {v.length, static_cast<uint16_t *>(d)};
      return der_zelk_writer_put_bmp_string(w, id, &r);
    }
    case Kind::kUniversal: {
      const zelk_universal_string r = {v.length, static_cast<uint32_t *>(d)};
      return der_zelk_writer_put_universal_string(w, id, &r);
    }
    case Kind::kBit: {
      const zelk_bit_string r = {v.length, static_cast<uint8_t *>(d)};
      return der_zelk_writer_put_bit_string(w, id, &r);
    }
    case Kind::kInteger: {
      const zelk_integer r = {v.length, static_cast<uint8_t *>(d), v.negative};
      return der_zelk_writer_put_integer(w, id, &r);
    }
  }
}

// The kind of a primitive universal element that the round trip decodes
// and puts again as a record; false for the others, written as raw
// content.
inline bool KindOf(const der_zelk_tlv &t, Kind *k) {
  if (t.tag_class != 0 || t.constructed) return false;
  for (Kind x : kAllKinds) {
    if (Tag(x) == t.tag) {
      *k = x;
      return true;
    }
  }
  return false;
}

// The identifier of an element as the cursor and the writer take it.
inline uint32_t IdOf(const der_zelk_tlv &t) {
  return uint32_t{t.tag_class} << 30 | uint32_t(t.constructed) << 29 | t.tag;
}

// The element of identifier `id` and `content`, its header written by
// der_zelk_tlv_write_header; just `content` for a header it refuses.
inline Bytes Element(uint32_t id, const Bytes &content) {
  Bytes b(16);
  ptrdiff_t h =
      der_zelk_tlv_write_header(b.data(), b.size(), id >> 30, id >> 29 & 1,
                                id & 0x1fffffff, content.size());
  b.resize(h < 0 ? 0 : static_cast<size_t>(h));
  b.insert(b.end(), content.begin(), content.end());
  return b;
}

// The content of `t` as a cursor.
inline der_zelk_cursor ContentOf(const der_zelk_tlv &t) {
  der_zelk_cursor c;
  der_zelk_cursor_init(&c, t.content, t.length);
  return c;
}

// Writes the document under `c` again, element by element: a constructed
// one as _begin, its content, _end; a universal one of the eight types
// and a UTF8String decoded, then put as a record; any other by _put.
// False when the cursor or a decoder refuses it.
inline bool Rewrite(der_zelk_writer *w, der_zelk_cursor c) {
  while (c.length != 0) {
    der_zelk_tlv t;
    if (der_zelk_cursor_get_any(&c, &t, nullptr, nullptr) != 0) return false;
    Kind k;
    if (t.constructed) {
      der_zelk_writer_begin(w, IdOf(t));
      if (!Rewrite(w, ContentOf(t))) return false;
      der_zelk_writer_end(w);
    } else if (KindOf(t, &k)) {
      Decoded d = DecodeOwned(k, Bytes(t.content, t.content + t.length));
      if (d.result < 0) return false;
      WriterPut(w, k, 0, d.value);
    } else if (t.tag_class == 0 && t.tag == DER_ZELK_TAG_UTF8_STRING) {
      std::vector<uint8_t> buf(t.length);
      zelk_octet_string s;
      if (der_zelk_utf8_string_decode(&s, buf.data(), buf.size(), t.content,
                                      t.length, nullptr) < 0)
        return false;
      der_zelk_writer_put_utf8_string(w, 0, &s);
    } else {
      der_zelk_writer_put(w, IdOf(t), t.content, t.length);
    }
  }
  return true;
}

inline Bytes ReadFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)),
               std::istreambuf_iterator<char>());
}

// tests/data/cert.der (in `data_dir`), then every certificate of the
// system store's bundle, where there is one (Debian's ca-certificates).
inline std::vector<Bytes> Certificates(const std::string &data_dir) {
  std::vector<Bytes> certs = {ReadFile(data_dir + "/cert.der")};
  Bytes text = ReadFile("/etc/ssl/certs/ca-certificates.crt");
  const char *p = reinterpret_cast<const char *>(text.data());
  for (size_t at = 0; at < text.size();) {
    der_zelk_pem pem;
    ptrdiff_t n = der_zelk_pem_read(&pem, p + at, text.size() - at, nullptr);
    if (n <= 0) break;
    Bytes der(
        static_cast<size_t>(der_zelk_pem_decode(nullptr, 0, &pem, nullptr)));
    der_zelk_pem_decode(der.data(), der.size(), &pem, nullptr);
    certs.push_back(der);
    at += static_cast<size_t>(n);
  }
  return certs;
}

}  // namespace dercmp_test

#endif  // DERCMP_TEST_WRITER_UTIL_H
