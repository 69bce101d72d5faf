// SPDX-License-Identifier: MIT
// der_codec.cpp: strict DER content to the records of der_cmp.h and back.
//
// Plain C++ with C linkage for the public names: no exceptions, no RTTI, no
// allocation, no state. Every input is judged in one pass in reading order,
// so that the first fault a reader meets is the one reported. Where the result
// is written, it is written only once its size is known to fit: a decoder
// whose count is not known from `len` alone (OBJECT IDENTIFIER) converts in
// the same pass when the caller's array holds the largest possible result,
// and otherwise counts first.

#include "der_codec.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "der_internal.h"

namespace {

// Marks the rare paths of the readers, kept out of line so that the common
// path needs few registers and no stack frame.
#if defined(__GNUC__)
#define DERCMP_RARE __attribute__((noinline, cold))
#else
#define DERCMP_RARE
#endif

// The word that holds the bytes b0 to b7 in memory order, where the
// compiler tells the host's byte order; the readers that take eight bytes at
// a time need it, and elsewhere take one element at a time. A macro: its
// words are constants, and no code of it is left to run.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ || \
    defined(_WIN32)
#define DERCMP_WORDS 1
#define DERCMP_LITTLE_ENDIAN 1
#define DERCMP_BYTES8(b0, b1, b2, b3, b4, b5, b6, b7)             \
  (uint64_t{b0} | uint64_t{b1} << 8 | uint64_t{b2} << 16 |        \
   uint64_t{b3} << 24 | uint64_t{b4} << 32 | uint64_t{b5} << 40 | \
   uint64_t{b6} << 48 | uint64_t{b7} << 56)
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
#define DERCMP_WORDS 1
#define DERCMP_BYTES8(b0, b1, b2, b3, b4, b5, b6, b7)             \
  (uint64_t{b0} << 56 | uint64_t{b1} << 48 | uint64_t{b2} << 40 | \
   uint64_t{b3} << 32 | uint64_t{b4} << 24 | uint64_t{b5} << 16 | \
   uint64_t{b6} << 8 | uint64_t{b7})
#endif

// The most elements a record counts: its `length` is a uint32_t. Tests
// build this file with a small DERCMP_TEST_MAX_LENGTH, so that every refusal
// of an over-long input is reached with a short one.
#ifdef DERCMP_TEST_MAX_LENGTH
constexpr size_t kMaxLength = DERCMP_TEST_MAX_LENGTH;
static_assert(kMaxLength >= 8 && kMaxLength <= UINT32_MAX, "test limit");
#else
constexpr size_t kMaxLength = UINT32_MAX;
#endif

// Where ptrdiff_t has 32 bits, a count that a record holds, or a size, may
// be more than a return value can carry; the decoders then stop at
// PTRDIFF_MAX elements, and the other functions check their sizes. Where it
// is wider, no input that fits in memory comes near it.
#if PTRDIFF_MAX <= 0xFFFFFFFF
#define DERCMP_SMALL_PTRDIFF 1
constexpr size_t kMaxCount =
    kMaxLength < PTRDIFF_MAX ? kMaxLength : size_t{PTRDIFF_MAX};
constexpr int kCountCode =
    kMaxLength < PTRDIFF_MAX ? DER_ZELK_E_LENGTH_RANGE : DER_ZELK_E_SIZE_RANGE;
#else
constexpr size_t kMaxCount = kMaxLength;
constexpr int kCountCode = DER_ZELK_E_LENGTH_RANGE;
#endif

ptrdiff_t fail(der_zelk_error *err, int code, size_t offset) {
  if (err != nullptr) {
    err->code = code;
    err->offset = offset;
  }
  return -1;
}

// A field read from the input: its value and the offset that follows it;
// `end` is 0 after a fault.
struct Field {
  size_t end;
  uint64_t value;
};

// fail() for a reader of a Field.
Field refuse(der_zelk_error *err, int code, size_t offset) {
  fail(err, code, offset);
  return Field{0, 0};
}

// Whether a result of `n` elements is to be written: the caller asked for it
// and gave room for it.
bool fits(const void *out, size_t n, size_t cap) {
  return out != nullptr && n <= cap;
}

// memcpy, never called with a null pointer: an empty value may have one.
void copy(void *dst, const void *src, size_t n) {
  if (n != 0) memcpy(dst, src, n);
}

// ---- One-byte strings ------------------------------------------------------

// 1 for each byte of PrintableString's repertoire, A-Z a-z 0-9 space
// ' ( ) + , - . / : = ?; 0 for the others, and for all from 0x80.
constexpr uint8_t kPrintable[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0_
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 1_
    1, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 1, 1, 1, 1, 1,  // 2_
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 0, 1,  // 3_
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 4_
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,  // 5_
    0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  // 6_
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0, 0,  // 7_
};

// Whether the eight bytes at `p` are all of PrintableString's repertoire:
// one table look-up each, and no branch between them.
bool printable8(const uint8_t *p) {
  return kPrintable[p[0]] & kPrintable[p[1]] & kPrintable[p[2]] &
         kPrintable[p[3]] & kPrintable[p[4]] & kPrintable[p[5]] &
         kPrintable[p[6]] & kPrintable[p[7]];
}

// Whether none of the eight bytes at `p` is above 0x7F.
bool ascii8(const uint8_t *p) {
  uint64_t w;
  memcpy(&w, p, 8);
  return !(w & 0x8080808080808080u);
}

// The first of the `n` bytes at `p` that `Byte` refuses, or `n`. Eight are
// judged at once by `Word` while all pass, the last eight of the input
// overlapping those before them.
template <bool (*Word)(const uint8_t *), bool (*Byte)(uint8_t)>
size_t first_refused(const uint8_t *p, size_t n) {
  size_t i = 0;
  if (n >= 8) {
    while (n - i > 8 && Word(p + i)) i += 8;
    if (n - i <= 8 && Word(p + n - 8)) return n;
  }
  while (i < n && Byte(p[i])) ++i;
  return i;
}

bool printable(uint8_t c) { return kPrintable[c] != 0; }
bool ascii(uint8_t c) { return c < 0x80; }

size_t first_unprintable(const uint8_t *p, size_t n) {
  return first_refused<printable8, printable>(p, n);
}

size_t first_above_7f(const uint8_t *p, size_t n) {
  return first_refused<ascii8, ascii>(p, n);
}

// The end of a one-byte string's decode, once the first byte that its
// repertoire refuses (`bad`, or `len` when none) is known.
ptrdiff_t bytes_decode(zelk_octet_string *out, uint8_t *buf, size_t cap,
                       const uint8_t *der, size_t len, size_t bad, int code,
                       der_zelk_error *err) {
  if (bad < std::min(len, kMaxCount)) return fail(err, code, bad);
  if (len > kMaxCount) return fail(err, kCountCode, kMaxCount);
  if (fits(out, len, cap)) {
    copy(buf, der, len);
    out->length = static_cast<uint32_t>(len);
    out->data = buf;
  }
  return static_cast<ptrdiff_t>(len);
}

// The same for an encode: `bad` is the first element refused, or `length`.
ptrdiff_t bytes_encode(uint8_t *out, size_t cap, const zelk_octet_string *v,
                       size_t bad, int code, der_zelk_error *err) {
  size_t n = v->length;
  if (bad < n) return fail(err, code, bad);
#ifdef DERCMP_SMALL_PTRDIFF
  if (n > PTRDIFF_MAX) return fail(err, DER_ZELK_E_SIZE_RANGE, PTRDIFF_MAX);
#endif
  if (fits(out, n, cap)) copy(out, v->data, n);
  return static_cast<ptrdiff_t>(n);
}

// ---- BMPString and UniversalString ---------------------------------------

// A big-endian unit or character, and the rule it breaks, or 0.
uint32_t load16(const uint8_t *p) { return uint32_t{p[0]} << 8 | p[1]; }

uint32_t load32(const uint8_t *p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 |
         p[3];
}

int bmp_fault(uint32_t u) {
  return (u & 0xf800) == 0xd800 ? DER_ZELK_E_BMP_SURROGATE : 0;
}

int universal_fault(uint32_t c) {
  if (c > 0x10ffff) return DER_ZELK_E_UNIVERSAL_RANGE;
  return (c & 0xfffff800) == 0xd800 ? DER_ZELK_E_UNIVERSAL_SURROGATE : 0;
}

// The common case of each wide type eight bytes at a time: converts the
// first `n` elements to `dst` (when not NULL) while a whole word of them
// passes a quick test, and returns how many it converted; the one-by-one
// loop of wide_decode judges the rest.
size_t bmp_words(const uint8_t *der, size_t n, uint16_t *dst) {
  size_t i = 0;
#ifdef DERCMP_WORDS
  // A unit is a surrogate when its first byte is 0xD8 to 0xDF: then the
  // byte of `t` under it is zero, and no other byte of `t` is.
  constexpr uint64_t kFirst = DERCMP_BYTES8(0xf8, 0, 0xf8, 0, 0xf8, 0, 0xf8, 0);
  constexpr uint64_t kSurrogate =
      DERCMP_BYTES8(0xd8, 1, 0xd8, 1, 0xd8, 1, 0xd8, 1);
  for (; n - i >= 4; i += 4) {
    uint64_t w;
    memcpy(&w, der + 2 * i, 8);
    uint64_t t = (w & kFirst) ^ kSurrogate;
    if ((t - 0x0101010101010101u) & ~t & 0x8080808080808080u) break;
    if (dst != nullptr) {
#ifdef DERCMP_LITTLE_ENDIAN
      w = (w >> 8 & 0x00ff00ff00ff00ffu) | (w & 0x00ff00ff00ff00ffu) << 8;
#endif
      memcpy(dst + i, &w, 8);
    }
  }
#else
  (void)der, (void)n, (void)dst;
#endif
  return i;
}

size_t universal_words(const uint8_t *der, size_t n, uint32_t *dst) {
  size_t i = 0;
#ifdef DERCMP_WORDS
  // Two characters below 0x8000: neither above 0x10FFFF nor a surrogate.
  constexpr uint64_t kHigh =
      DERCMP_BYTES8(0xff, 0xff, 0x80, 0, 0xff, 0xff, 0x80, 0);
  for (; n - i >= 2; i += 2) {
    uint64_t w;
    memcpy(&w, der + 4 * i, 8);
    if (w & kHigh) break;
    if (dst != nullptr) {
      dst[i] = load32(der + 4 * i);
      dst[i + 1] = load32(der + 4 * i + 4);
    }
  }
#else
  (void)der, (void)n, (void)dst;
#endif
  return i;
}

// Big-endian `Size`-byte elements at `der` to host order in `buf`, each
// judged by `Fault`, the common ones by `Words` first; a trailing partial
// element is `partial_code` at `len`. Without room in `buf` each element
// goes to a scratch slot instead, so that judging and converting run the
// same code.
template <typename T, size_t Size, uint32_t (*Load)(const uint8_t *),
          int (*Fault)(uint32_t), size_t (*Words)(const uint8_t *, size_t, T *),
          typename Rec>
ptrdiff_t wide_decode(Rec *out, T *buf, size_t cap, const uint8_t *der,
                      size_t len, int partial_code, der_zelk_error *err) {
  size_t count = len / Size;
  size_t n = std::min(count, kMaxCount);
  bool write = fits(out, count, cap);
  size_t i = Words(der, n, write ? buf : nullptr);
  T scratch;
  T *dst = write ? buf + i : &scratch;
  size_t step = write;
  for (; i < n; ++i, dst += step) {
    uint32_t c = Load(der + i * Size);
    int code = Fault(c);
    if (code != 0) return fail(err, code, i * Size);
    *dst = static_cast<T>(c);
  }
  if (count > kMaxCount) return fail(err, kCountCode, kMaxCount * Size);
  if (len % Size != 0) return fail(err, partial_code, len);
  if (write) {
    out->length = static_cast<uint32_t>(count);
    out->data = buf;
  }
  return static_cast<ptrdiff_t>(count);
}

template <typename Rec, size_t Size, int (*Fault)(uint32_t)>
ptrdiff_t wide_encode(uint8_t *out, size_t cap, const Rec *v,
                      der_zelk_error *err) {
  size_t n = v->length;
  for (size_t i = 0; i < n; ++i) {
    int code = Fault(v->data[i]);
    if (code != 0) return fail(err, code, i);
  }
  uint64_t size = static_cast<uint64_t>(n) * Size;
#ifdef DERCMP_SMALL_PTRDIFF
  if (size > PTRDIFF_MAX)
    return fail(err, DER_ZELK_E_SIZE_RANGE, PTRDIFF_MAX / Size);
#endif
  if (fits(out, static_cast<size_t>(size), cap)) {
    for (size_t i = 0; i < n; ++i) {
      uint32_t c = v->data[i];
      for (size_t k = 0; k < Size; ++k)
        out[i * Size + k] = static_cast<uint8_t>(c >> (8 * (Size - 1 - k)));
    }
  }
  return static_cast<ptrdiff_t>(size);
}

// ---- INTEGER ---------------------------------------------------------------

bool all_zero(const uint8_t *p, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// Writes the low `n` bytes of 2^(8 * len) - x, where x is the `len` bytes at
// `p`, to `dst`: the two's complement negation, from the last byte up.
void negate(uint8_t *dst, size_t n, const uint8_t *p, size_t len) {
  unsigned carry = 1;
  for (size_t i = len; i-- > len - n;) {
    unsigned s = (~p[i] & 0xffu) + carry;
    dst[i - (len - n)] = static_cast<uint8_t>(s);
    carry = s >> 8;
  }
}

// ---- OBJECT IDENTIFIER -----------------------------------------------------

// The base-128 bytes that a subidentifier takes: at most five, since none
// exceeds 4294967375.
size_t subid_size(uint64_t v) {
  return v < 0x80         ? 1
         : v < 0x4000     ? 2
         : v < 0x200000   ? 3
         : v < 0x10000000 ? 4
                          : 5;
}

uint8_t *put_subid(uint8_t *p, uint64_t v) {
  size_t n = subid_size(v);
  for (size_t k = n - 1; k > 0; --k)
    *p++ = static_cast<uint8_t>(0x80 | (v >> (7 * k) & 0x7f));
  *p = static_cast<uint8_t>(v & 0x7f);
  return p + 1;
}

// The faults of a base-128 number: a first byte 0x80, the input ending
// inside it, the limit passed.
struct Base128Codes {
  int not_minimal, unfinished, range;
};

constexpr Base128Codes kSubidCodes = {DER_ZELK_E_OID_NOT_MINIMAL,
                                      DER_ZELK_E_OID_UNFINISHED,
                                      DER_ZELK_E_OID_ARC_RANGE};
constexpr Base128Codes kTagCodes = {DER_ZELK_E_TLV_TAG_NOT_MINIMAL,
                                    DER_ZELK_E_TLV_TRUNCATED,
                                    DER_ZELK_E_TLV_TAG_RANGE};

// Reads the base-128 number (a subidentifier, a high tag number) that
// begins at der[i], of at most `limit`.
DERCMP_RARE Field base128(const uint8_t *der, size_t len, size_t i,
                          uint64_t limit, const Base128Codes &codes,
                          der_zelk_error *err) {
  if (i < len && der[i] == 0x80) return refuse(err, codes.not_minimal, i);
  uint64_t x = 0;
  uint8_t b;
  do {
    if (i == len) return refuse(err, codes.unfinished, len);
    b = der[i];
    x = x << 7 | (b & 0x7f);
    if (x > limit) return refuse(err, codes.range, i);
    ++i;
  } while (b & 0x80);
  return Field{i, x};
}

// Decodes the content, into `arcs` when Write, and returns the number of
// arcs, or -1.
template <bool Write>
ptrdiff_t oid_parse(uint32_t *arcs, const uint8_t *der, size_t len,
                    der_zelk_error *err) {
  // The first subidentifier joins two arcs: 2.4294967295 is 4294967375.
  Field s = {1, der[0]};
  if (der[0] >= 0x80)
    s = base128(der, len, 0, uint64_t{UINT32_MAX} + 80, kSubidCodes, err);
  if (s.end == 0) return -1;
  uint32_t first = s.value < 80 ? static_cast<uint32_t>(s.value / 40) : 2;
  if (Write) {
    arcs[0] = first;
    arcs[1] = static_cast<uint32_t>(s.value - 40 * first);
  }
  size_t i = s.end;
  size_t count = 2;
  // Below `end`, every arc fits a record (an arc that begins at offset k is
  // at most arc k + 1), and three bytes remain: a subidentifier of two or
  // three bytes then needs no bounds check, and its 21 bits no limit check.
  // Longer ones go to base128().
  size_t end = std::min(len - std::min(len, size_t{2}), kMaxCount - 1);
  while (i < end) {
    uint32_t x = der[i];
    if (x < 0x80) {
      ++i;
    } else if (x != 0x80 && der[i + 1] < 0x80) {
      x = (x & 0x7f) << 7 | der[i + 1];
      i += 2;
    } else if (x != 0x80 && der[i + 2] < 0x80) {
      x = ((x & 0x7f) << 7 | (der[i + 1] & 0x7fu)) << 7 | der[i + 2];
      i += 3;
    } else {
      s = base128(der, len, i, UINT32_MAX, kSubidCodes, err);
      if (s.end == 0) return -1;
      i = s.end;
      x = static_cast<uint32_t>(s.value);
    }
    if (Write) arcs[count] = x;
    ++count;
  }
  // The last two bytes, and any arc that may pass the count: one-byte arcs
  // here, the rest through base128(), each with the count checked. Kept
  // apart from the loop above, whose arcs need neither check.
  while (i < len) {
    if (count == kMaxCount) return fail(err, kCountCode, i);
    uint32_t x = der[i];
    if (x < 0x80) {
      ++i;
    } else {
      s = base128(der, len, i, UINT32_MAX, kSubidCodes, err);
      if (s.end == 0) return -1;
      i = s.end;
      x = static_cast<uint32_t>(s.value);
    }
    if (Write) arcs[count] = x;
    ++count;
  }
  return static_cast<ptrdiff_t>(count);
}

// Reads dotted text, into `arcs` when Write, and returns the number of
// arcs, or -1. Each arc's digits are held to the arc's own limit
// as they come, so that a first arc of 3 is refused at its first digit
// whatever follows.
template <bool Write>
ptrdiff_t oid_text_parse(uint32_t *arcs, const char *text, size_t len,
                         der_zelk_error *err) {
  size_t count = 0;
  uint32_t first = 0;
  size_t i = 0;
  for (;;) {
    size_t start = i;
    if (count == kMaxCount) return fail(err, kCountCode, start);
    if (i == len || text[i] == '.')
      return fail(err, DER_ZELK_E_OID_TEXT_EMPTY_ARC, i);
    uint64_t limit = UINT32_MAX;
    int over = DER_ZELK_E_OID_ARC_RANGE;
    if (count == 0) {
      limit = 2;
      over = DER_ZELK_E_OID_FIRST_ARC;
    } else if (count == 1 && first < 2) {
      limit = 39;
      over = DER_ZELK_E_OID_SECOND_ARC;
    }
    uint64_t v = 0;
    for (; i < len && text[i] != '.'; ++i) {
      unsigned d = static_cast<unsigned char>(text[i]) - unsigned{'0'};
      if (d > 9) return fail(err, DER_ZELK_E_OID_TEXT_CHARACTER, i);
      if (i > start && v == 0)
        return fail(err, DER_ZELK_E_OID_TEXT_LEADING_ZERO, start);
      v = v * 10 + d;
      if (v > limit)
        return fail(err, over, over == DER_ZELK_E_OID_ARC_RANGE ? i : start);
    }
    if (count == 0) first = static_cast<uint32_t>(v);
    if (Write) arcs[count] = static_cast<uint32_t>(v);
    ++count;
    if (i == len) break;
    ++i;  // the dot
  }
  if (count < 2) return fail(err, DER_ZELK_E_OID_TOO_FEW_ARCS, len);
  return static_cast<ptrdiff_t>(count);
}

// Parses the input with `fill`, which writes the arcs to `buf`, or with
// `count`, which does not, and fills `*out` when the arcs fit: in one pass
// when `buf` holds `most` arcs, the most the input can give, and otherwise
// in a counting pass and, if they fit, a second pass.
template <typename Parse, typename Char>
ptrdiff_t oid_fill(zelk_oid *out, uint32_t *buf, size_t cap, const Char *in,
                   size_t len, size_t most, der_zelk_error *err, Parse fill,
                   Parse count) {
  bool direct = fits(out, most, cap);
  ptrdiff_t n = direct ? fill(buf, in, len, err) : count(buf, in, len, err);
  if (n < 0 || !fits(out, static_cast<size_t>(n), cap)) return n;
  if (!direct) fill(buf, in, len, nullptr);
  out->length = static_cast<uint32_t>(n);
  out->data = buf;
  return n;
}

// The decimal digits of `v`.
size_t digits(uint32_t v) {
  return static_cast<size_t>(
      1 + (v >= 10) + (v >= 100) + (v >= 1000) + (v >= 10000) + (v >= 100000) +
      (v >= 1000000) + (v >= 10000000) + (v >= 100000000) + (v >= 1000000000));
}

// ---- Identifier and length -------------------------------------------------

using dercmp_internal::kRefusedTags;
using dercmp_internal::refused_identifier;

// The rule that a universal-class identifier breaks, or 0.
int universal_header_fault(uint32_t tag, int constructed) {
  if (tag >= 31 || !(kRefusedTags[constructed] >> tag & 1)) return 0;
  if (tag == 0) return DER_ZELK_E_TLV_END_OF_CONTENTS;
  return constructed ? DER_ZELK_E_TLV_CONSTRUCTED : DER_ZELK_E_TLV_PRIMITIVE;
}

// The element found: fills `*out`, when not NULL, with the identifier `id`
// (of tag number `tag`) and the `length` bytes of content after the
// `header` bytes at `der`, and returns the bytes the element takes.
ptrdiff_t found(der_zelk_tlv *out, unsigned id, uint32_t tag,
                const uint8_t *der, size_t header, size_t length) {
  if (out != nullptr) {
    out->tag_class = id >> 6;
    out->constructed = id >> 5 & 1;
    out->tag = tag;
    out->content = der + header;
    out->length = length;
  }
  return static_cast<ptrdiff_t>(header + length);
}

// Reads the high tag number that follows the identifier's first byte.
Field high_tag(const uint8_t *der, size_t len, der_zelk_error *err) {
  Field t = base128(der, len, 1, UINT32_MAX, kTagCodes, err);
  if (t.end != 0 && t.value < 31)
    return refuse(err, DER_ZELK_E_TLV_TAG_LOW_FORM, 0);
  return t;
}

// Reads the long-form length whose first byte is der[i], as a whole.
DERCMP_RARE Field long_length(const uint8_t *der, size_t len, size_t i,
                              der_zelk_error *err) {
  size_t n = der[i] & 0x7fu;
  if (n == 0) return refuse(err, DER_ZELK_E_TLV_INDEFINITE, i);
  const uint8_t *p = der + i + 1;
  if (len - i - 1 < n) return refuse(err, DER_ZELK_E_TLV_TRUNCATED, len);
  if (all_zero(p, n - 1) && p[n - 1] < 0x80)
    return refuse(err, DER_ZELK_E_TLV_LENGTH_LONG_FORM, i);
  if (p[0] == 0) return refuse(err, DER_ZELK_E_TLV_LENGTH_LEADING_ZERO, i + 1);
  // More bytes than a size_t holds: more than any input.
  if (n > sizeof(size_t)) return refuse(err, DER_ZELK_E_TLV_TRUNCATED, len);
  size_t l = 0;
  for (size_t k = 0; k < n; ++k) l = l << 8 | p[k];
  return Field{i + 1 + n, l};
}

// Reads any element's header; der_zelk_tlv_read takes the common short one
// itself.
DERCMP_RARE ptrdiff_t tlv_read(der_zelk_tlv *out, const uint8_t *der,
                               size_t len, der_zelk_error *err) {
  if (len == 0) return fail(err, DER_ZELK_E_TLV_TRUNCATED, len);
  unsigned id = der[0];
  int constructed = id >> 5 & 1;
  uint32_t tag = id & 0x1f;
  size_t i = 1;
  if (tag == 0x1f) {
    Field t = high_tag(der, len, err);
    if (t.end == 0) return -1;
    i = t.end;
    tag = static_cast<uint32_t>(t.value);
  } else if (refused_identifier(id)) {
    return fail(err, universal_header_fault(tag, constructed), 0);
  }
  if (i == len) return fail(err, DER_ZELK_E_TLV_TRUNCATED, len);
  size_t length = der[i];
  if (length < 0x80) {
    ++i;
  } else {
    Field l = long_length(der, len, i, err);
    if (l.end == 0) return -1;
    i = l.end;
    length = static_cast<size_t>(l.value);
  }
  if (length > len - i) return fail(err, DER_ZELK_E_TLV_TRUNCATED, len);
#ifdef DERCMP_SMALL_PTRDIFF
  if (i + length > PTRDIFF_MAX)
    return fail(err, DER_ZELK_E_SIZE_RANGE, PTRDIFF_MAX);
#endif
  return found(out, id, tag, der, i, length);
}

}  // namespace

extern "C" {

const char *der_zelk_error_string(int code) {
  switch (code) {
    case DER_ZELK_E_NONE:
      return "no error";
    case DER_ZELK_E_EMPTY:
      return "the content is empty";
    case DER_ZELK_E_LENGTH_RANGE:
      return "more elements than a record's 32-bit length counts";
    case DER_ZELK_E_SIZE_RANGE:
      return "the size does not fit a ptrdiff_t";
    case DER_ZELK_E_INTEGER_NOT_MINIMAL:
      return "INTEGER: a redundant leading 0x00 or 0xFF byte";
    case DER_ZELK_E_INTEGER_LEADING_ZERO:
      return "INTEGER: the magnitude has a leading zero byte";
    case DER_ZELK_E_INTEGER_NEGATIVE_ZERO:
      return "INTEGER: negative zero";
    case DER_ZELK_E_INTEGER_SIGN:
      return "INTEGER: negative is neither 0 nor 1";
    case DER_ZELK_E_OID_NOT_MINIMAL:
      return "OBJECT IDENTIFIER: a subidentifier begins with 0x80";
    case DER_ZELK_E_OID_UNFINISHED:
      return "OBJECT IDENTIFIER: the last subidentifier is unfinished";
    case DER_ZELK_E_OID_ARC_RANGE:
      return "OBJECT IDENTIFIER: an arc above 4294967295";
    case DER_ZELK_E_OID_TOO_FEW_ARCS:
      return "OBJECT IDENTIFIER: fewer than two arcs";
    case DER_ZELK_E_OID_FIRST_ARC:
      return "OBJECT IDENTIFIER: the first arc is above 2";
    case DER_ZELK_E_OID_SECOND_ARC:
      return "OBJECT IDENTIFIER: the second arc is above 39 under 0 or 1";
    case DER_ZELK_E_OID_TEXT_CHARACTER:
      return "OBJECT IDENTIFIER text: a byte that is neither digit nor dot";
    case DER_ZELK_E_OID_TEXT_EMPTY_ARC:
      return "OBJECT IDENTIFIER text: an empty arc";
    case DER_ZELK_E_OID_TEXT_LEADING_ZERO:
      return "OBJECT IDENTIFIER text: an arc with a leading zero";
    case DER_ZELK_E_BIT_UNUSED_RANGE:
      return "BIT STRING: the unused-bit count is above 7";
    case DER_ZELK_E_BIT_UNUSED_EMPTY:
      return "BIT STRING: unused bits without any bits";
    case DER_ZELK_E_BIT_UNUSED_NOT_ZERO:
      return "BIT STRING: an unused bit is set";
    case DER_ZELK_E_PRINTABLE_CHARACTER:
      return "PrintableString: a byte outside its repertoire";
    case DER_ZELK_E_IA5_CHARACTER:
      return "IA5String: a byte above 0x7F";
    case DER_ZELK_E_BMP_ODD_LENGTH:
      return "BMPString: an odd number of bytes";
    case DER_ZELK_E_BMP_SURROGATE:
      return "BMPString: a surrogate code unit";
    case DER_ZELK_E_UNIVERSAL_LENGTH:
      return "UniversalString: the bytes are not a multiple of four";
    case DER_ZELK_E_UNIVERSAL_RANGE:
      return "UniversalString: a character above 0x10FFFF";
    case DER_ZELK_E_UNIVERSAL_SURROGATE:
      return "UniversalString: a surrogate";
    case DER_ZELK_E_TLV_TRUNCATED:
      return "the element runs past the input";
    case DER_ZELK_E_TLV_TAG_NOT_MINIMAL:
      return "a high tag number begins with 0x80";
    case DER_ZELK_E_TLV_TAG_LOW_FORM:
      return "a tag number below 31 in the high-tag-number form";
    case DER_ZELK_E_TLV_TAG_RANGE:
      return "a tag number above 4294967295";
    case DER_ZELK_E_TLV_END_OF_CONTENTS:
      return "universal tag 0 (end-of-contents)";
    case DER_ZELK_E_TLV_CONSTRUCTED:
      return "a constructed element of a universal type that DER has "
             "primitive";
    case DER_ZELK_E_TLV_PRIMITIVE:
      return "a primitive element of a universal type that DER has "
             "constructed";
    case DER_ZELK_E_TLV_INDEFINITE:
      return "the indefinite length";
    case DER_ZELK_E_TLV_LENGTH_LONG_FORM:
      return "the long form for a length below 128";
    case DER_ZELK_E_TLV_LENGTH_LEADING_ZERO:
      return "a long-form length begins with 0x00";
    case DER_ZELK_E_CURSOR_EMPTY:
      return "nothing left to read";
    case DER_ZELK_E_UNEXPECTED_TAG:
      return "an element of another identifier than the one expected";
    case DER_ZELK_E_TRAILING_DATA:
      return "bytes left after the last element expected";
    case DER_ZELK_E_UTF8_OVERLONG:
      return "UTF8String: an overlong form";
    case DER_ZELK_E_UTF8_SURROGATE:
      return "UTF8String: a surrogate";
    case DER_ZELK_E_UTF8_RANGE:
      return "UTF8String: a character above U+10FFFF";
    case DER_ZELK_E_UTF8_CONTINUATION:
      return "UTF8String: a continuation byte without a lead byte";
    case DER_ZELK_E_UTF8_TRUNCATED:
      return "UTF8String: a sequence cut short";
    default:
      return "unknown error code";
  }
}

ptrdiff_t der_zelk_octet_string_decode(zelk_octet_string *out, uint8_t *buf,
                                       size_t cap, const uint8_t *der,
                                       size_t len, der_zelk_error *err) {
  return bytes_decode(out, buf, cap, der, len, len, 0, err);
}

ptrdiff_t der_zelk_printable_string_decode(zelk_printable_string *out,
                                           uint8_t *buf, size_t cap,
                                           const uint8_t *der, size_t len,
                                           der_zelk_error *err) {
  size_t bad = first_unprintable(der, std::min(len, kMaxCount));
  return bytes_decode(out, buf, cap, der, len, bad,
                      DER_ZELK_E_PRINTABLE_CHARACTER, err);
}

ptrdiff_t der_zelk_ia5_string_decode(zelk_ia5_string *out, uint8_t *buf,
                                     size_t cap, const uint8_t *der, size_t len,
                                     der_zelk_error *err) {
  size_t bad = first_above_7f(der, std::min(len, kMaxCount));
  return bytes_decode(out, buf, cap, der, len, bad, DER_ZELK_E_IA5_CHARACTER,
                      err);
}

ptrdiff_t der_zelk_oid_decode(zelk_oid *out, uint32_t *buf, size_t cap,
                              const uint8_t *der, size_t len,
                              der_zelk_error *err) {
  if (len == 0) return fail(err, DER_ZELK_E_EMPTY, 0);
  // At most one arc per byte, and one more from the first subidentifier.
  size_t most = std::min(len, kMaxCount - 1) + 1;
  return oid_fill(out, buf, cap, der, len, most, err, oid_parse<true>,
                  oid_parse<false>);
}

ptrdiff_t der_zelk_bmp_string_decode(zelk_bmp_string *out, uint16_t *buf,
                                     size_t cap, const uint8_t *der, size_t len,
                                     der_zelk_error *err) {
  return wide_decode<uint16_t, 2, load16, bmp_fault, bmp_words>(
      out, buf, cap, der, len, DER_ZELK_E_BMP_ODD_LENGTH, err);
}

ptrdiff_t der_zelk_universal_string_decode(zelk_universal_string *out,
                                           uint32_t *buf, size_t cap,
                                           const uint8_t *der, size_t len,
                                           der_zelk_error *err) {
  return wide_decode<uint32_t, 4, load32, universal_fault, universal_words>(
      out, buf, cap, der, len, DER_ZELK_E_UNIVERSAL_LENGTH, err);
}

ptrdiff_t der_zelk_bit_string_decode(zelk_bit_string *out, uint8_t *buf,
                                     size_t cap, const uint8_t *der, size_t len,
                                     der_zelk_error *err) {
  if (len == 0) return fail(err, DER_ZELK_E_EMPTY, 0);
  unsigned unused = der[0];
  if (unused > 7) return fail(err, DER_ZELK_E_BIT_UNUSED_RANGE, 0);
  size_t bytes = len - 1;
  if (bytes == 0 && unused != 0)
    return fail(err, DER_ZELK_E_BIT_UNUSED_EMPTY, 0);
  // Bit b lies in byte 1 + b / 8; bit kMaxLength is the first one too many.
  if (bytes > kMaxLength / 8 + 1 ||
      8 * static_cast<uint64_t>(bytes) - unused > kMaxLength)
    return fail(err, DER_ZELK_E_LENGTH_RANGE, 1 + kMaxLength / 8);
  if (der[len - 1] & ((1u << unused) - 1))
    return fail(err, DER_ZELK_E_BIT_UNUSED_NOT_ZERO, len - 1);
  if (fits(out, bytes, cap)) {
    copy(buf, der + 1, bytes);
    out->length = static_cast<uint32_t>(8 * bytes - unused);
    out->data = buf;
  }
  return static_cast<ptrdiff_t>(bytes);
}

ptrdiff_t der_zelk_integer_decode(zelk_integer *out, uint8_t *buf, size_t cap,
                                  const uint8_t *der, size_t len,
                                  der_zelk_error *err) {
  if (len == 0) return fail(err, DER_ZELK_E_EMPTY, 0);
  // The first nine bits all equal: the first byte says nothing.
  unsigned top =
      len > 1 ? static_cast<unsigned>(der[0] << 1 | der[1] >> 7) : 1u;
  if (top == 0 || top == 0x1ff)
    return fail(err, DER_ZELK_E_INTEGER_NOT_MINIMAL, 0);
  bool negative = der[0] >= 0x80;
  // Content bytes ahead of the magnitude: the sign byte 0x00 of a positive
  // value (all of zero's content), or the 0xFF of a negative one whose
  // negation leaves it zero, which is when some byte after it is not.
  size_t skip =
      negative ? (der[0] == 0xff && !all_zero(der + 1, len - 1)) : der[0] == 0;
  size_t n = len - skip;
  if (n > kMaxCount) return fail(err, kCountCode, skip + kMaxCount);
  if (fits(out, n, cap)) {
    if (negative)
      negate(buf, n, der, len);
    else
      copy(buf, der + skip, n);
    out->length = static_cast<uint32_t>(n);
    out->data = buf;
    out->negative = negative;
  }
  return static_cast<ptrdiff_t>(n);
}

ptrdiff_t der_zelk_octet_string_encode(uint8_t *out, size_t cap,
                                       const zelk_octet_string *v,
                                       der_zelk_error *err) {
  return bytes_encode(out, cap, v, v->length, 0, err);
}

ptrdiff_t der_zelk_printable_string_encode(uint8_t *out, size_t cap,
                                           const zelk_printable_string *v,
                                           der_zelk_error *err) {
  size_t bad = first_unprintable(v->data, v->length);
  return bytes_encode(out, cap, v, bad, DER_ZELK_E_PRINTABLE_CHARACTER, err);
}

ptrdiff_t der_zelk_ia5_string_encode(uint8_t *out, size_t cap,
                                     const zelk_ia5_string *v,
                                     der_zelk_error *err) {
  size_t bad = first_above_7f(v->data, v->length);
  return bytes_encode(out, cap, v, bad, DER_ZELK_E_IA5_CHARACTER, err);
}

ptrdiff_t der_zelk_oid_encode(uint8_t *out, size_t cap, const zelk_oid *v,
                              der_zelk_error *err) {
  size_t n = v->length;
  const uint32_t *a = v->data;
  if (n > 0 && a[0] > 2) return fail(err, DER_ZELK_E_OID_FIRST_ARC, 0);
  if (n < 2) return fail(err, DER_ZELK_E_OID_TOO_FEW_ARCS, n);
  if (a[0] < 2 && a[1] >= 40) return fail(err, DER_ZELK_E_OID_SECOND_ARC, 1);
  uint64_t first = uint64_t{a[0]} * 40 + a[1];
  // Without room for the most bytes the arcs can take, five a
  // subidentifier, count them first.
  uint64_t most = 5 * uint64_t{n - 1};
#ifdef DERCMP_SMALL_PTRDIFF
  bool direct = out != nullptr && most <= cap && most <= PTRDIFF_MAX;
#else
  bool direct = out != nullptr && most <= cap;
#endif
  if (!direct) {
    uint64_t size = subid_size(first);
    for (size_t i = 2; i < n; ++i) size += subid_size(a[i]);
#ifdef DERCMP_SMALL_PTRDIFF
    if (size > PTRDIFF_MAX) return fail(err, DER_ZELK_E_SIZE_RANGE, n - 1);
#endif
    if (!fits(out, static_cast<size_t>(size), cap))
      return static_cast<ptrdiff_t>(size);
  }
  uint8_t *p = put_subid(out, first);
  for (const uint32_t *q = a + 2; q != a + n; ++q) {
    // The common arcs of one to three bytes inline.
    uint32_t x = *q;
    if (x < 0x80) {
      *p++ = static_cast<uint8_t>(x);
    } else if (x < 0x4000) {
      p[0] = static_cast<uint8_t>(0x80 | x >> 7);
      p[1] = static_cast<uint8_t>(x & 0x7f);
      p += 2;
    } else if (x < 0x200000) {
      p[0] = static_cast<uint8_t>(0x80 | x >> 14);
      p[1] = static_cast<uint8_t>(0x80 | (x >> 7 & 0x7f));
      p[2] = static_cast<uint8_t>(x & 0x7f);
      p += 3;
    } else {
      p = put_subid(p, x);
    }
  }
  return p - out;
}

ptrdiff_t der_zelk_bmp_string_encode(uint8_t *out, size_t cap,
                                     const zelk_bmp_string *v,
                                     der_zelk_error *err) {
  return wide_encode<zelk_bmp_string, 2, bmp_fault>(out, cap, v, err);
}

ptrdiff_t der_zelk_universal_string_encode(uint8_t *out, size_t cap,
                                           const zelk_universal_string *v,
                                           der_zelk_error *err) {
  return wide_encode<zelk_universal_string, 4, universal_fault>(out, cap, v,
                                                                err);
}

ptrdiff_t der_zelk_bit_string_encode(uint8_t *out, size_t cap,
                                     const zelk_bit_string *v,
                                     der_zelk_error *err) {
  (void)err;  // every record encodes
  size_t bits = v->length;
  size_t bytes = bits / 8 + (bits % 8 != 0);
  unsigned unused = static_cast<unsigned>(8 * bytes - bits);
  if (fits(out, 1 + bytes, cap)) {
    out[0] = static_cast<uint8_t>(unused);
    copy(out + 1, v->data, bytes);
    // Clear the unused bits: the record may hold anything there, even
    // uninitialised bytes, and DER wants zeros.
    if (bytes != 0) out[bytes] &= static_cast<uint8_t>(0xff << unused);
  }
  return static_cast<ptrdiff_t>(1 + bytes);
}

ptrdiff_t der_zelk_integer_encode(uint8_t *out, size_t cap,
                                  const zelk_integer *v, der_zelk_error *err) {
  size_t n = v->length;
  const uint8_t *m = v->data;
  if (v->negative != 0 && v->negative != 1)
    return fail(err, DER_ZELK_E_INTEGER_SIGN, 0);
  if (n == 0 && v->negative)
    return fail(err, DER_ZELK_E_INTEGER_NEGATIVE_ZERO, 0);
  if (n != 0 && m[0] == 0) return fail(err, DER_ZELK_E_INTEGER_LEADING_ZERO, 0);
  // A sign byte ahead of the magnitude: 0x00 when the positive value's top
  // bit is set (and for zero, whose content is that byte alone), 0xFF when
  // the negative value needs more than the magnitude's bytes, which is when
  // it is beyond -2^(8n - 1).
  bool pad = v->negative
                 ? m[0] > 0x80 || (m[0] == 0x80 && !all_zero(m + 1, n - 1))
                 : n == 0 || m[0] >= 0x80;
  size_t size = n + pad;
#ifdef DERCMP_SMALL_PTRDIFF
  if (size > PTRDIFF_MAX) return fail(err, DER_ZELK_E_SIZE_RANGE, 0);
#endif
  if (fits(out, size, cap)) {
    if (pad) out[0] = v->negative ? 0xff : 0x00;
    if (v->negative)
      negate(out + pad, n, m, n);
    else
      copy(out + pad, m, n);
  }
  return static_cast<ptrdiff_t>(size);
}

ptrdiff_t der_zelk_tlv_read(der_zelk_tlv *out, const uint8_t *der, size_t len,
                            der_zelk_error *err) {
  // The common header inline; anything else, refusals included, is
  // tlv_read's.
  size_t length;
  size_t header = dercmp_internal::short_header(der, len, &length);
  if (header == 0) return tlv_read(out, der, len, err);
  return found(out, der[0], der[0] & 0x1fu, der, header, length);
}

ptrdiff_t der_zelk_tlv_write_header(uint8_t *out, size_t cap,
                                    unsigned tag_class, int constructed,
                                    uint32_t tag, size_t length) {
  if (tag_class > 3 || (constructed != 0 && constructed != 1)) return -1;
  if (tag_class == 0 && universal_header_fault(tag, constructed) != 0)
    return -1;
  // The long form's byte count, or 0 for the short form.
  size_t length_bytes = 0;
  if (length > 0x7f)
    for (size_t l = length; l != 0; l >>= 8) ++length_bytes;
  size_t size = 1 + (tag >= 31 ? subid_size(tag) : 0) + 1 + length_bytes;
  if (fits(out, size, cap)) {
    uint8_t id =
        static_cast<uint8_t>(tag_class << 6 | unsigned(constructed) << 5);
    uint8_t *p = out;
    if (tag < 31) {
      *p++ = static_cast<uint8_t>(id | tag);
    } else {
      *p++ = static_cast<uint8_t>(id | 0x1f);
      p = put_subid(p, tag);
    }
    if (length_bytes == 0) {
      *p++ = static_cast<uint8_t>(length);
    } else {
      *p++ = static_cast<uint8_t>(0x80 | length_bytes);
      for (size_t k = length_bytes; k-- > 0;)
        *p++ = static_cast<uint8_t>(length >> (8 * k));
    }
  }
  return static_cast<ptrdiff_t>(size);
}

ptrdiff_t der_zelk_oid_from_text(zelk_oid *out, uint32_t *buf, size_t cap,
                                 const char *text, size_t len,
                                 der_zelk_error *err) {
  if (len == 0) return fail(err, DER_ZELK_E_EMPTY, 0);
  // At most one arc per two bytes, and one more.
  size_t most = std::min(len / 2, kMaxCount - 1) + 1;
  return oid_fill(out, buf, cap, text, len, most, err, oid_text_parse<true>,
                  oid_text_parse<false>);
}

ptrdiff_t der_zelk_oid_to_text(char *out, size_t cap, const zelk_oid *v) {
  size_t n = v->length;
  uint64_t size = n == 0 ? 0 : n - 1;  // the dots
  for (size_t i = 0; i < n; ++i) size += digits(v->data[i]);
#ifdef DERCMP_SMALL_PTRDIFF
  if (size > PTRDIFF_MAX) return -1;
#endif
  if (fits(out, static_cast<size_t>(size), cap)) {
    char *p = out;
    for (size_t i = 0; i < n; ++i) {
      if (i != 0) *p++ = '.';
      uint32_t a = v->data[i];
      size_t d = digits(a);
      for (size_t k = d; k-- > 0; a /= 10)
        p[k] = static_cast<char>('0' + a % 10);
      p += d;
    }
    if (size < cap) *p = '\0';
  }
  return static_cast<ptrdiff_t>(size);
}

}  // extern "C"
