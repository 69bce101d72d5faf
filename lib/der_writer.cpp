// SPDX-License-Identifier: MIT
// der_writer.cpp: whole DER documents written into the caller's array.
//
// Plain C++ with C linkage for the public names: no exceptions, no RTTI, no
// allocation, no state but the caller's writer. The writer counts the
// document's bytes in `size` whether or not they fit, and writes a byte
// only while everything before it fits too: since the count only grows, a
// write is made exactly when the document counted so far is within `cap`,
// and once it is not, nothing is written again. So the lengths of the open
// elements are always known from the counts alone, never from `out`.
//
// _begin writes the identifier and reserves one length byte, as BoringSSL's
// CBB does. _end knows the content's length; a short one goes into the
// reserved byte. A long one needs more bytes, so the content must move;
// instead of moving it at once, the element is left pending, and a run of
// elements closed one after another (each the parent of the last) is moved
// in one pass from the end before anything else is written. Nesting to the
// full depth around n bytes of content thus moves about n bytes, not the
// depth times n. The pending elements are always the slots just above
// `depth`, the ones their closing freed.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "der_codec.h"

namespace {

// The largest document: its size is returned as a ptrdiff_t. Tests build
// this file with a small DERCMP_TEST_MAX_SIZE, so that the refusal of a
// larger one is reached with a short document.
#ifdef DERCMP_TEST_MAX_SIZE
constexpr size_t kMaxSize = DERCMP_TEST_MAX_SIZE;
#else
constexpr size_t kMaxSize = PTRDIFF_MAX;
#endif

// Tests count the bytes moved through a hook of their own.
#ifdef DERCMP_TEST_WRITER_MOVED
extern "C" void DERCMP_TEST_WRITER_MOVED(size_t n);
#else
#define DERCMP_TEST_WRITER_MOVED(n) static_cast<void>(n)
#endif

// The bytes that a length takes in the minimal form.
size_t length_size(size_t len) {
  size_t n = 1;
  if (len > 0x7f)
    for (size_t l = len; l != 0; l >>= 8) ++n;
  return n;
}

// Writes `len` in the minimal form of `n` bytes at `p`.
void put_length(uint8_t *p, size_t len, size_t n) {
  if (n == 1) {
    *p = static_cast<uint8_t>(len);
    return;
  }
  *p++ = static_cast<uint8_t>(0x80 | (n - 1));
  for (size_t k = n - 1; k-- > 0;) *p++ = static_cast<uint8_t>(len >> (8 * k));
}

void refuse(der_zelk_writer *w, int code, size_t offset) {
  w->code = code;
  w->offset = offset;
}

// The offset of a structural fault: the bytes so far, without the headers
// still open, whose final size is not known yet.
size_t here(const der_zelk_writer *w) { return w->size - w->headers; }

// Counts `n` and `more` bytes, or refuses a document larger than kMaxSize
// at the offset where they would begin.
bool grow(der_zelk_writer *w, size_t n, size_t more = 0) {
  size_t room = kMaxSize - w->size;
  if (n > room || more > room - n) {
    refuse(w, DER_ZELK_E_SIZE_RANGE, here(w));
    return false;
  }
  w->size += n + more;
  return true;
}

// Whether the document counted so far is in `out`.
bool fits(const der_zelk_writer *w) {
  return w->out != nullptr && w->size <= w->cap;
}

// Where the bytes from offset `at` go, and the room there; NULL and 0 once
// the document has passed `cap`.
uint8_t *place(const der_zelk_writer *w, size_t at, size_t *room) {
  if (w->out == nullptr || at > w->cap) {
    *room = 0;
    return nullptr;
  }
  *room = w->cap - at;
  return w->out + at;
}

// Writes, where it fits, the header of an element of identifier `id` and
// `length` content bytes at the end of the document, and returns its size;
// -1, writing nothing, for a header der_zelk_tlv_read refuses.
ptrdiff_t header(const der_zelk_writer *w, uint32_t id, size_t length) {
  size_t room;
  uint8_t *p = place(w, w->size, &room);
  return der_zelk_tlv_write_header(p, room, id >> 30, id >> 29 & 1,
                                   id & 0x1fffffffu, length);
}

// Writes the long lengths of the pending elements, moving each stretch of
// the document after a reserved byte once, by all the bytes that the
// lengths before its end add. Innermost (last in the document) first.
void flush(der_zelk_writer *w) {
  size_t first = w->depth, last = w->depth + w->pending;
  w->pending = 0;
  if (first == last || !fits(w)) return;
  size_t shift = 0;
  for (size_t i = first; i < last; ++i) shift += length_size(w->length[i]) - 1;
  size_t end = w->size - shift;
  for (size_t i = last; i-- > first;) {
    size_t c = w->start[i];
    memmove(w->out + c + shift, w->out + c, end - c);
    DERCMP_TEST_WRITER_MOVED(end - c);
    size_t n = length_size(w->length[i]);
    shift -= n - 1;
    put_length(w->out + c - 1 + shift, w->length[i], n);
    end = c - 1;
  }
}

// Appends the `n` bytes at `bytes` after a header of `h` bytes written by
// header().
void append(der_zelk_writer *w, ptrdiff_t h, const uint8_t *bytes, size_t n) {
  size_t at = w->size + static_cast<size_t>(h);
  if (!grow(w, static_cast<size_t>(h), n)) return;
  if (fits(w) && n != 0) memcpy(w->out + at, bytes, n);
}

template <typename Rec>
using Encoder = ptrdiff_t (*)(uint8_t *, size_t, const Rec *, der_zelk_error *);

// One primitive element whose content `encode` makes of `*v`, encoded once,
// straight after a header that reserves one length byte; a long length
// moves the content.
template <typename Rec>
void put_encoded(der_zelk_writer *w, uint32_t id, uint32_t tag, const Rec *v,
                 Encoder<Rec> encode) {
  if (w->code != 0) return;
  if (id & DER_ZELK_ID_CONSTRUCTED)
    return refuse(w, DER_ZELK_E_WRITER_CONSTRUCTED, here(w));
  flush(w);
  ptrdiff_t h = header(w, id == 0 ? tag : id, 0);
  if (h < 0) return refuse(w, DER_ZELK_E_WRITER_IDENTIFIER, here(w));
  size_t at = w->size + static_cast<size_t>(h);
  size_t room;
  uint8_t *p = place(w, at, &room);
  der_zelk_error e;
  ptrdiff_t n = encode(p, room, v, &e);
  if (n < 0) return refuse(w, e.code, e.offset);
  size_t len = static_cast<size_t>(n);
  size_t extra = length_size(len) - 1;
  if (!grow(w, static_cast<size_t>(h) + extra, len) || !fits(w)) return;
  // The encoder wrote the content: it fits, so it had the room.
  if (extra != 0) {
    memmove(p + extra, p, len);
    DERCMP_TEST_WRITER_MOVED(len);
  }
  put_length(p - 1, len, extra + 1);
}

}  // namespace

extern "C" {

void der_zelk_writer_init(der_zelk_writer *w, uint8_t *out, size_t cap) {
  memset(w, 0, sizeof *w);
  w->out = out;
  w->cap = out != nullptr ? cap : 0;
}

void der_zelk_writer_begin(der_zelk_writer *w, uint32_t id) {
  if (w->code != 0) return;
  if (!(id & DER_ZELK_ID_CONSTRUCTED))
    return refuse(w, DER_ZELK_E_WRITER_PRIMITIVE, here(w));
  if (w->depth == DER_ZELK_WRITER_DEPTH)
    return refuse(w, DER_ZELK_E_WRITER_DEPTH, here(w));
  flush(w);
  ptrdiff_t h = header(w, id, 0);
  if (h < 0) return refuse(w, DER_ZELK_E_WRITER_IDENTIFIER, here(w));
  if (!grow(w, static_cast<size_t>(h))) return;
  w->start[w->depth] = w->size;
  w->head[w->depth] = static_cast<uint8_t>(h);
  w->headers += static_cast<size_t>(h);
  ++w->depth;
}

void der_zelk_writer_end(der_zelk_writer *w) {
  if (w->code != 0) return;
  if (w->depth == 0) return refuse(w, DER_ZELK_E_WRITER_NOTHING_OPEN, here(w));
  size_t i = w->depth - 1;
  size_t len = w->size - w->start[i];
  size_t n = length_size(len);
  if (!grow(w, n - 1)) return;
  w->depth = i;
  w->headers -= w->head[i];
  if (n > 1) {
    // Pending elements are inside this one's content, so this one is
    // long too whenever any is pending, and joins them.
    w->length[i] = len;
    ++w->pending;
  } else if (fits(w)) {
    w->out[w->start[i] - 1] = static_cast<uint8_t>(len);
  }
}

void der_zelk_writer_put(der_zelk_writer *w, uint32_t id,
                         const uint8_t *content, size_t len) {
  if (w->code != 0) return;
  if (id & DER_ZELK_ID_CONSTRUCTED)
    return refuse(w, DER_ZELK_E_WRITER_CONSTRUCTED, here(w));
  flush(w);
  ptrdiff_t h = header(w, id, len);
  if (h < 0) return refuse(w, DER_ZELK_E_WRITER_IDENTIFIER, here(w));
  append(w, h, content, len);
}

void der_zelk_writer_put_element(der_zelk_writer *w, const uint8_t *der,
                                 size_t len) {
  if (w->code != 0) return;
  ptrdiff_t n = der_zelk_tlv_read(nullptr, der, len, nullptr);
  if (n < 0 || static_cast<size_t>(n) != len)
    return refuse(w, DER_ZELK_E_WRITER_ELEMENT, here(w));
  flush(w);
  append(w, 0, der, len);
}

void der_zelk_writer_put_octet_string(der_zelk_writer *w, uint32_t id,
                                      const zelk_octet_string *v) {
  put_encoded(w, id, DER_ZELK_TAG_OCTET_STRING, v,
              der_zelk_octet_string_encode);
}

void der_zelk_writer_put_printable_string(der_zelk_writer *w, uint32_t id,
                                          const zelk_printable_string *v) {
  put_encoded(w, id, DER_ZELK_TAG_PRINTABLE_STRING, v,
              der_zelk_printable_string_encode);
}

void der_zelk_writer_put_ia5_string(der_zelk_writer *w, uint32_t id,
                                    const zelk_ia5_string *v) {
  put_encoded(w, id, DER_ZELK_TAG_IA5_STRING, v, der_zelk_ia5_string_encode);
}

void der_zelk_writer_put_oid(der_zelk_writer *w, uint32_t id,
                             const zelk_oid *v) {
  put_encoded(w, id, DER_ZELK_TAG_OID, v, der_zelk_oid_encode);
}

void der_zelk_writer_put_bmp_string(der_zelk_writer *w, uint32_t id,
                                    const zelk_bmp_string *v) {
  put_encoded(w, id, DER_ZELK_TAG_BMP_STRING, v, der_zelk_bmp_string_encode);
}

void der_zelk_writer_put_universal_string(der_zelk_writer *w, uint32_t id,
                                          const zelk_universal_string *v) {
  put_encoded(w, id, DER_ZELK_TAG_UNIVERSAL_STRING, v,
              der_zelk_universal_string_encode);
}

void der_zelk_writer_put_bit_string(der_zelk_writer *w, uint32_t id,
                                    const zelk_bit_string *v) {
  put_encoded(w, id, DER_ZELK_TAG_BIT_STRING, v, der_zelk_bit_string_encode);
}

void der_zelk_writer_put_integer(der_zelk_writer *w, uint32_t id,
                                 const zelk_integer *v) {
  put_encoded(w, id, DER_ZELK_TAG_INTEGER, v, der_zelk_integer_encode);
}

void der_zelk_writer_put_utf8_string(der_zelk_writer *w, uint32_t id,
                                     const zelk_octet_string *v) {
  put_encoded(w, id, DER_ZELK_TAG_UTF8_STRING, v, der_zelk_utf8_string_encode);
}

ptrdiff_t der_zelk_writer_finish(der_zelk_writer *w, der_zelk_error *err) {
  if (w->code == 0 && w->depth != 0) refuse(w, DER_ZELK_E_WRITER_OPEN, here(w));
  if (w->code != 0) {
    if (err != nullptr) {
      err->code = w->code;
      err->offset = w->offset;
    }
    return -1;
  }
  flush(w);
  return static_cast<ptrdiff_t>(w->size);
}

// Padding the shorter encoding with zeros never changes the order that the
// bytes they share give, and where those are equal it orders the shorter
// first whether the longer one's tail is zero (equal padded values) or not
// (a greater padded value): so the order is memcmp's, then the shorter.
int der_zelk_set_of_cmp(const uint8_t *a, size_t a_len, const uint8_t *b,
                        size_t b_len) {
  size_t n = a_len < b_len ? a_len : b_len;
  int c = n != 0 ? memcmp(a, b, n) : 0;
  if (c != 0) return c;
  return a_len < b_len ? -1 : a_len > b_len;
}

}  // extern "C"
