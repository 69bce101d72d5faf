// SPDX-License-Identifier: MIT
// der_doc.cpp: a cursor over a DER document, its typed reads, and
// UTF8String.
//
// Plain C++ with C linkage for the public names: no exceptions, no RTTI, no
// allocation, no state. The cursor judges every header with
// der_zelk_tlv_read's rules; a read that knows the identifier it expects
// tries the common header inline first (der_internal.h), and calls the full
// reader only for the rest.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "der_codec.h"
#include "der_internal.h"

namespace {

int fail(der_zelk_error *err, int code, size_t offset) {
  if (err != nullptr) {
    err->code = code;
    err->offset = offset;
  }
  return -1;
}

// A refusal of the bytes that begin at document offset `base`, reported
// relative to them by a reader: made a document offset.
void rebase(der_zelk_error *err, size_t base) {
  if (err != nullptr) err->offset += base;
}

constexpr uint32_t kTagMask = 0x1fffffff;

// The byte that begins a header of identifier `id` whose tag is below 31;
// for a higher tag, the first byte of its high-tag-number form, which no
// short header begins with.
unsigned first_byte(uint32_t id) {
  uint32_t tag = id & kTagMask;
  return (id >> 24 & 0xe0) | (tag < 31 ? tag : 0x1f);
}

bool same_id(const der_zelk_tlv &t, uint32_t id) {
  return t.tag_class == id >> 30 &&
         static_cast<uint32_t>(t.constructed) == (id >> 29 & 1) &&
         t.tag == (id & kTagMask);
}

// The next element at a cursor: the bytes of its header and in all.
struct Element {
  size_t header;
  size_t size;
};

enum class Next { kFound, kEmpty, kOther, kRefused };

// Looks at the next element of `*c`, expected of identifier `id`: kFound
// fills `*e`; kRefused has set `*err` at the document offset.
Next next(const der_zelk_cursor *c, uint32_t id, Element *e,
          der_zelk_error *err) {
  size_t length;
  size_t header = dercmp_internal::short_header(c->data, c->length, &length);
  if (header != 0) {
    if (unsigned{c->data[0]} != first_byte(id)) return Next::kOther;
    *e = Element{header, header + length};
    return Next::kFound;
  }
  if (c->length == 0) return Next::kEmpty;
  der_zelk_tlv t;
  ptrdiff_t n = der_zelk_tlv_read(&t, c->data, c->length, err);
  if (n < 0) {
    rebase(err, c->offset);
    return Next::kRefused;
  }
  if (!same_id(t, id)) return Next::kOther;
  *e =
      Element{static_cast<size_t>(t.content - c->data), static_cast<size_t>(n)};
  return Next::kFound;
}

// Moves `*c` past the element `e`, and makes `*out`, when not NULL, a
// cursor over its bytes from `from` on (0: the whole element; e.header:
// its content). `out` may be `c`.
void take(der_zelk_cursor *c, const Element &e, size_t from,
          der_zelk_cursor *out) {
  der_zelk_cursor r = {c->data + from, e.size - from, c->offset + from};
  c->data += e.size;
  c->length -= e.size;
  c->offset += e.size;
  if (out != nullptr) *out = r;
}

// The refusal for an expected element that is not there.
int missing(const der_zelk_cursor *c, Next r, der_zelk_error *err) {
  if (r == Next::kRefused) return -1;
  return fail(
      err,
      r == Next::kEmpty ? DER_ZELK_E_CURSOR_EMPTY : DER_ZELK_E_UNEXPECTED_TAG,
      c->offset);
}

int get(der_zelk_cursor *c, uint32_t id, size_t content, der_zelk_cursor *out,
        der_zelk_error *err) {
  Element e;
  Next r = next(c, id, &e, err);
  if (r != Next::kFound) return missing(c, r, err);
  take(c, e, content != 0 ? e.header : 0, out);
  return 0;
}

// A typed read: the element of identifier `id` (0: `tag`), primitive, its
// content through `Decode`; the cursor moves when the record was filled.
template <typename Rec, typename T,
          ptrdiff_t (*Decode)(Rec *, T *, size_t, const uint8_t *, size_t,
                              der_zelk_error *)>
ptrdiff_t get_typed(der_zelk_cursor *c, uint32_t id, uint32_t tag, Rec *out,
                    T *buf, size_t cap, der_zelk_error *err) {
  if (id & DER_ZELK_ID_CONSTRUCTED)
    return fail(err, DER_ZELK_E_UNEXPECTED_TAG, c->offset);
  Element e;
  Next r = next(c, id != 0 ? id : tag, &e, err);
  if (r != Next::kFound) return missing(c, r, err);
  ptrdiff_t n =
      Decode(out, buf, cap, c->data + e.header, e.size - e.header, err);
  if (n < 0) {
    rebase(err, c->offset + e.header);
    return -1;
  }
  if (out != nullptr && static_cast<size_t>(n) <= cap) take(c, e, 0, nullptr);
  return n;
}

// ---- UTF-8 -----------------------------------------------------------------

// Well-formed UTF-8 (RFC 3629) as a shift-based automaton: each byte's row
// holds, at bit 6s, the next state of state s, itself a shift (6 times the
// state's number). State 0 is the error, and the transitions a row leaves
// out lead to it, so that it stays once met; state 1 is between
// characters.
constexpr unsigned kError = 0, kAccept = 1, kTail1 = 2, kTail2 = 3, kTail3 = 4,
                   kAfterE0 = 5, kAfterED = 6, kAfterF0 = 7, kAfterF4 = 8;

constexpr uint64_t to(unsigned from, unsigned state) {
  return uint64_t{6 * state} << (6 * from);
}

// A continuation byte's row: from 80-8F, 90-9F or A0-BF (`range` 0 to 2),
// which E0 and F0 need above 9F and 8F, ED and F4 below A0 and 90.
constexpr uint64_t continuation(unsigned range) {
  return to(kTail1, kAccept) | to(kTail2, kTail1) | to(kTail3, kTail2) |
         (range == 2 ? to(kAfterE0, kTail1) : 0) |
         (range != 2 ? to(kAfterED, kTail1) : 0) |
         (range != 0 ? to(kAfterF0, kTail2) : 0) |
         (range == 0 ? to(kAfterF4, kTail2) : 0);
}

constexpr uint64_t lead(unsigned b) {
  return b < 0x80    ? to(kAccept, kAccept)
         : b < 0x90  ? continuation(0)
         : b < 0xa0  ? continuation(1)
         : b < 0xc0  ? continuation(2)
         : b < 0xc2  ? 0
         : b < 0xe0  ? to(kAccept, kTail1)
         : b == 0xe0 ? to(kAccept, kAfterE0)
         : b == 0xed ? to(kAccept, kAfterED)
         : b < 0xf0  ? to(kAccept, kTail2)
         : b == 0xf0 ? to(kAccept, kAfterF0)
         : b < 0xf4  ? to(kAccept, kTail3)
         : b == 0xf4 ? to(kAccept, kAfterF4)
                     : 0;
}

#define DERCMP_ROW4(b) lead(b), lead(b + 1), lead(b + 2), lead(b + 3)
#define DERCMP_ROW16(b) \
  DERCMP_ROW4(b), DERCMP_ROW4(b + 4), DERCMP_ROW4(b + 8), DERCMP_ROW4(b + 12)
#define DERCMP_ROW64(b)                                        \
  DERCMP_ROW16(b), DERCMP_ROW16(b + 16), DERCMP_ROW16(b + 32), \
      DERCMP_ROW16(b + 48)
constexpr uint64_t kUtf8[256] = {DERCMP_ROW64(0), DERCMP_ROW64(64),
                                 DERCMP_ROW64(128), DERCMP_ROW64(192)};
#undef DERCMP_ROW64
#undef DERCMP_ROW16
#undef DERCMP_ROW4

// Whether none of the 16 bytes at `p` is above 0x7F.
bool ascii16(const uint8_t *p) {
  uint64_t a, b;
  memcpy(&a, p, 8);
  memcpy(&b, p + 8, 8);
  return !((a | b) & 0x8080808080808080u);
}

// Whether the `n` bytes at `p` are well-formed: ASCII 16 bytes at a time
// between characters, and everything else through the automaton, without
// a branch per byte.
bool utf8_valid(const uint8_t *p, size_t n) {
  uint64_t s = 6 * kAccept;
  size_t i = 0;
  for (; n - i >= 16; i += 16) {
    if (s == 6 * kAccept && ascii16(p + i)) continue;
    for (size_t k = 0; k < 16; ++k) s = kUtf8[p[i + k]] >> (s & 63);
    s &= 63;
  }
  for (; i < n; ++i) s = kUtf8[p[i]] >> (s & 63);
  return (s & 63) == 6 * kAccept;
}

// A lead byte's sequence: its bytes, the range of its second byte, and the
// code of a second byte that continues it but outside that range; for a
// byte that begins no sequence (`size` 0), its own code.
struct Lead {
  unsigned size, low, high;
  int code;
};

Lead lead_of(unsigned c) {
  if (c < 0xc0) return {0, 0, 0, DER_ZELK_E_UTF8_CONTINUATION};
  if (c < 0xc2) return {0, 0, 0, DER_ZELK_E_UTF8_OVERLONG};
  if (c < 0xe0) return {2, 0x80, 0xbf, 0};
  if (c == 0xe0) return {3, 0xa0, 0xbf, DER_ZELK_E_UTF8_OVERLONG};
  if (c == 0xed) return {3, 0x80, 0x9f, DER_ZELK_E_UTF8_SURROGATE};
  if (c < 0xf0) return {3, 0x80, 0xbf, 0};
  if (c == 0xf0) return {4, 0x90, 0xbf, DER_ZELK_E_UTF8_OVERLONG};
  if (c < 0xf4) return {4, 0x80, 0xbf, 0};
  if (c == 0xf4) return {4, 0x80, 0x8f, DER_ZELK_E_UTF8_RANGE};
  return {0, 0, 0, DER_ZELK_E_UTF8_RANGE};
}

struct Fault {
  int code;
  size_t offset;
};

// The first fault of the `n` bytes at `p`, judged in reading order, one
// character at a time: the precise answer, asked for only where the
// automaton has found that there is one.
Fault utf8_fault(const uint8_t *p, size_t n) {
  size_t i = 0;
  while (i < n) {
    if (p[i] < 0x80) {
      ++i;
      continue;
    }
    Lead d = lead_of(p[i]);
    if (d.size == 0) return {d.code, i};
    for (size_t k = 1; k < d.size; ++k) {
      if (i + k == n) return {DER_ZELK_E_UTF8_TRUNCATED, n};
      unsigned b = p[i + k];
      if ((b & 0xc0) != 0x80) return {DER_ZELK_E_UTF8_TRUNCATED, i};
      if (k == 1 && (b < d.low || b > d.high)) return {d.code, i};
    }
    i += d.size;
  }
  return {0, n};
}

// The first fault among the first `limit` of the `n` bytes at `p`, or
// {0, n}: a judgement that needs a byte from `limit` on is left to the
// count's refusal there.
Fault utf8_check(const uint8_t *p, size_t n, size_t limit) {
  if (utf8_valid(p, n)) return {0, n};
  Fault f = utf8_fault(p, limit);
  if (f.offset < limit || limit == n) return f;
  return {0, n};
}

}  // namespace

extern "C" {

void der_zelk_cursor_init(der_zelk_cursor *c, const uint8_t *der, size_t len) {
  c->data = der;
  c->length = len;
  c->offset = 0;
}

int der_zelk_cursor_get(der_zelk_cursor *c, uint32_t id,
                        der_zelk_cursor *content, der_zelk_error *err) {
  return get(c, id, 1, content, err);
}

int der_zelk_cursor_get_element(der_zelk_cursor *c, uint32_t id,
                                der_zelk_cursor *element, der_zelk_error *err) {
  return get(c, id, 0, element, err);
}

int der_zelk_cursor_get_optional(der_zelk_cursor *c, uint32_t id,
                                 der_zelk_cursor *content,
                                 der_zelk_error *err) {
  Element e;
  Next r = next(c, id, &e, err);
  if (r != Next::kFound) return r == Next::kRefused ? -1 : 0;
  take(c, e, e.header, content);
  return 1;
}

int der_zelk_cursor_get_any(der_zelk_cursor *c, der_zelk_tlv *tlv,
                            der_zelk_cursor *element, der_zelk_error *err) {
  if (c->length == 0) return fail(err, DER_ZELK_E_CURSOR_EMPTY, c->offset);
  der_zelk_tlv t;
  ptrdiff_t n = der_zelk_tlv_read(&t, c->data, c->length, err);
  if (n < 0) {
    rebase(err, c->offset);
    return -1;
  }
  if (tlv != nullptr) *tlv = t;
  take(c, Element{0, static_cast<size_t>(n)}, 0, element);
  return 0;
}

int der_zelk_cursor_finish(const der_zelk_cursor *c, der_zelk_error *err) {
  if (c->length != 0) return fail(err, DER_ZELK_E_TRAILING_DATA, c->offset);
  return 0;
}

ptrdiff_t der_zelk_cursor_get_octet_string(der_zelk_cursor *c, uint32_t id,
                                           zelk_octet_string *out, uint8_t *buf,
                                           size_t cap, der_zelk_error *err) {
  return get_typed<zelk_octet_string, uint8_t, der_zelk_octet_string_decode>(
      c, id, DER_ZELK_TAG_OCTET_STRING, out, buf, cap, err);
}

ptrdiff_t der_zelk_cursor_get_printable_string(der_zelk_cursor *c, uint32_t id,
                                               zelk_printable_string *out,
                                               uint8_t *buf, size_t cap,
                                               der_zelk_error *err) {
  return get_typed<zelk_printable_string, uint8_t,
                   der_zelk_printable_string_decode>(
      c, id, DER_ZELK_TAG_PRINTABLE_STRING, out, buf, cap, err);
}

ptrdiff_t der_zelk_cursor_get_ia5_string(der_zelk_cursor *c, uint32_t id,
                                         zelk_ia5_string *out, uint8_t *buf,
                                         size_t cap, der_zelk_error *err) {
  return get_typed<zelk_ia5_string, uint8_t, der_zelk_ia5_string_decode>(
      c, id, DER_ZELK_TAG_IA5_STRING, out, buf, cap, err);
}

ptrdiff_t der_zelk_cursor_get_oid(der_zelk_cursor *c, uint32_t id,
                                  zelk_oid *out, uint32_t *buf, size_t cap,
                                  der_zelk_error *err) {
  return get_typed<zelk_oid, uint32_t, der_zelk_oid_decode>(
      c, id, DER_ZELK_TAG_OID, out, buf, cap, err);
}

ptrdiff_t der_zelk_cursor_get_bmp_string(der_zelk_cursor *c, uint32_t id,
                                         zelk_bmp_string *out, uint16_t *buf,
                                         size_t cap, der_zelk_error *err) {
  return get_typed<zelk_bmp_string, uint16_t, der_zelk_bmp_string_decode>(
      c, id, DER_ZELK_TAG_BMP_STRING, out, buf, cap, err);
}

ptrdiff_t der_zelk_cursor_get_universal_string(der_zelk_cursor *c, uint32_t id,
                                               zelk_universal_string *out,
                                               uint32_t *buf, size_t cap,
                                               der_zelk_error *err) {
  return get_typed<zelk_universal_string, uint32_t,
                   der_zelk_universal_string_decode>(
      c, id, DER_ZELK_TAG_UNIVERSAL_STRING, out, buf, cap, err);
}

ptrdiff_t der_zelk_cursor_get_bit_string(der_zelk_cursor *c, uint32_t id,
                                         zelk_bit_string *out, uint8_t *buf,
                                         size_t cap, der_zelk_error *err) {
  return get_typed<zelk_bit_string, uint8_t, der_zelk_bit_string_decode>(
      c, id, DER_ZELK_TAG_BIT_STRING, out, buf, cap, err);
}

ptrdiff_t der_zelk_cursor_get_integer(der_zelk_cursor *c, uint32_t id,
                                      zelk_integer *out, uint8_t *buf,
                                      size_t cap, der_zelk_error *err) {
  return get_typed<zelk_integer, uint8_t, der_zelk_integer_decode>(
      c, id, DER_ZELK_TAG_INTEGER, out, buf, cap, err);
}

ptrdiff_t der_zelk_cursor_get_utf8_string(der_zelk_cursor *c, uint32_t id,
                                          zelk_octet_string *out, uint8_t *buf,
                                          size_t cap, der_zelk_error *err) {
  return get_typed<zelk_octet_string, uint8_t, der_zelk_utf8_string_decode>(
      c, id, DER_ZELK_TAG_UTF8_STRING, out, buf, cap, err);
}

ptrdiff_t der_zelk_utf8_string_decode(zelk_octet_string *out, uint8_t *buf,
                                      size_t cap, const uint8_t *der,
                                      size_t len, der_zelk_error *err) {
  // The octet string's decoder applies the count's limit, and a size
  // query of it tells where that limit lies.
  der_zelk_error e;
  size_t limit = len;
  if (der_zelk_octet_string_decode(nullptr, nullptr, 0, der, len, &e) < 0)
    limit = e.offset;
  Fault f = utf8_check(der, len, limit);
  if (f.code != 0) return fail(err, f.code, f.offset);
  return der_zelk_octet_string_decode(out, buf, cap, der, len, err);
}

ptrdiff_t der_zelk_utf8_string_encode(uint8_t *out, size_t cap,
                                      const zelk_octet_string *v,
                                      der_zelk_error *err) {
  Fault f = utf8_check(v->data, v->length, v->length);
  if (f.code != 0) return fail(err, f.code, f.offset);
  return der_zelk_octet_string_encode(out, cap, v, err);
}

}  // extern "C"
