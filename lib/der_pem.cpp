// SPDX-License-Identifier: MIT
// der_pem.cpp: PEM blocks (RFC 7468) found in a text, their base64 turned
// into bytes, and bytes written as one block.
//
// Plain C++ with C linkage for the public names, as der_codec.cpp: no
// exceptions, no RTTI, no allocation, no state. The reader only finds the
// two boundary lines; the decoder judges the base64 between them, in one
// pass when the caller's array holds the largest result the text can give,
// else counting first. Its common case is whole groups of four alphabet
// characters with no whitespace among them: four look-ups in tables that
// put each character's six bits where they go in the three output bytes,
// one test, one store. Everything else (line breaks, a group cut by one,
// the padding) goes one character at a time.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "der_codec.h"

namespace {

// Where ptrdiff_t has 32 bits, a size may be more than it returns; where it
// is wider, no input that fits in memory comes near it.
#if PTRDIFF_MAX <= 0xFFFFFFFF
#define DERCMP_SMALL_PTRDIFF 1
#endif

// Marks a rare path, kept out of line.
#if defined(__GNUC__)
#define DERCMP_RARE __attribute__((noinline, cold))
#else
#define DERCMP_RARE
#endif

ptrdiff_t fail(der_zelk_error *err, int code, size_t offset) {
  if (err != nullptr) {
    err->code = code;
    err->offset = offset;
  }
  return -1;
}

// ---- Labels and boundary lines --------------------------------------------

// Whether the `n` bytes at `s` are a label: printable ASCII characters
// other than '-', with single spaces or hyphens between them; empty is one.
bool label_ok(const char *s, size_t n) {
  bool after_separator = true;  // a character, not a separator, must follow
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c == ' ' || c == '-') {
      if (after_separator) return false;
      after_separator = true;
    } else if (c > 0x20 && c < 0x7f) {
      after_separator = false;
    } else {
      return false;
    }
  }
  return n == 0 || !after_separator;
}

// The offset of the line break of the line that begins at `i`, or `len`.
size_t line_end(const char *t, size_t len, size_t i) {
  while (i < len && t[i] != '\n' && t[i] != '\r') ++i;
  return i;
}

// The offset after the line break at `i` (LF, CR or CRLF), or `len`.
size_t next_line(const char *t, size_t len, size_t i) {
  if (i == len) return len;
  return i + 1 + (t[i] == '\r' && i + 1 < len && t[i + 1] == '\n');
}

bool starts(const char *t, size_t b, size_t e, const char *s, size_t n) {
  return e - b >= n && memcmp(t + b, s, n) == 0;
}

// Judges the line from `b` to its line break at `e` as "-----" `kind`
// label "-----", spaces and tabs allowed after it; gives the label at
// `*label`, `*label_length` and returns 0, or the rule broken.
int boundary(const char *t, size_t b, size_t e, const char *kind,
             size_t kind_length, const char **label, size_t *label_length) {
  // The line holds a '-' (its first byte, or the first after blanks), so
  // this stops inside it.
  while (t[e - 1] == ' ' || t[e - 1] == '\t') --e;
  size_t head = 5 + kind_length;
  if (!starts(t, b, e, "-----", 5) || !starts(t, b + 5, e, kind, kind_length) ||
      e - b < head + 5 || memcmp(t + e - 5, "-----", 5) != 0) {
    return DER_ZELK_E_PEM_BOUNDARY;
  }
  *label = t + b + head;
  *label_length = e - 5 - (b + head);
  return label_ok(*label, *label_length) ? 0 : DER_ZELK_E_PEM_LABEL;
}

// ---- Base64 ----------------------------------------------------------------

// The four tables give, for a character at place k of a group of four, its
// six bits placed in the word of the group's three bytes, or kBad for any
// other character, with kSpace for the whitespace between characters
// (space, HT, LF, VT, FF, CR) and kPad for '='. On a little-endian host the
// word is stored as it is, bytes 0 to 2 in memory order, byte 3 zero;
// elsewhere it holds the three bytes from bit 31 down and they are stored
// one by one. The entries are macros, not functions: they are constants,
// and no code of them is left to run.
#define DERCMP_SEXTET(c)                       \
  ((c) >= 'A' && (c) <= 'Z'   ? (c) - 'A'      \
   : (c) >= 'a' && (c) <= 'z' ? (c) - 'a' + 26 \
   : (c) >= '0' && (c) <= '9' ? (c) - '0' + 52 \
   : (c) == '+'               ? 62u            \
   : (c) == '/'               ? 63u            \
                              : 64u)
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ || \
    defined(_WIN32)
#define DERCMP_PEM_WORD_STORE 1
constexpr uint32_t kBad = 0x80000000u, kSpace = 1u << 24, kPad = 1u << 25;
#define DERCMP_PLACE(k, v)                      \
  ((k) == 0   ? (v) << 2                        \
   : (k) == 1 ? ((v) >> 4 | ((v)&15) << 12)     \
   : (k) == 2 ? ((v) >> 2 << 8 | ((v)&3) << 22) \
              : (v) << 16)
// A character's six bits back from its entry in the table of place 3.
uint32_t unplace3(uint32_t t) { return t >> 16; }
#else
constexpr uint32_t kBad = 0x80u, kSpace = 1u, kPad = 2u;
#define DERCMP_PLACE(k, v) ((v) << (8 + 6 * (3 - (k))))
uint32_t unplace3(uint32_t t) { return t >> 8; }
#endif
#define DERCMP_ENTRY(k, c)                                      \
  (DERCMP_SEXTET(c) < 64 ? DERCMP_PLACE(k, DERCMP_SEXTET(c))    \
   : (c) == ' ' || ((c) >= '\t' && (c) <= '\r') ? kBad | kSpace \
   : (c) == '='                                 ? kBad | kPad   \
                                                : kBad)
#define DERCMP_E4(k, c)                                               \
  DERCMP_ENTRY(k, c), DERCMP_ENTRY(k, c + 1), DERCMP_ENTRY(k, c + 2), \
      DERCMP_ENTRY(k, c + 3)
#define DERCMP_E16(k, c)                                     \
  DERCMP_E4(k, c), DERCMP_E4(k, c + 4), DERCMP_E4(k, c + 8), \
      DERCMP_E4(k, c + 12)
#define DERCMP_E64(k, c)                                          \
  DERCMP_E16(k, c), DERCMP_E16(k, c + 16), DERCMP_E16(k, c + 32), \
      DERCMP_E16(k, c + 48)
#define DERCMP_E256(k)                                        \
  DERCMP_E64(k, 0u), DERCMP_E64(k, 64u), DERCMP_E64(k, 128u), \
      DERCMP_E64(k, 192u)
constexpr uint32_t kTable[4][256] = {
    {DERCMP_E256(0)}, {DERCMP_E256(1)}, {DERCMP_E256(2)}, {DERCMP_E256(3)}};
#undef DERCMP_SEXTET
#undef DERCMP_PLACE
#undef DERCMP_ENTRY
#undef DERCMP_E4
#undef DERCMP_E16
#undef DERCMP_E64
#undef DERCMP_E256

// The three bytes of a group gathered one character at a time: 24 bits.
void put3(uint8_t *p, uint32_t acc) {
  p[0] = static_cast<uint8_t>(acc >> 16);
  p[1] = static_cast<uint8_t>(acc >> 8);
  p[2] = static_cast<uint8_t>(acc);
}

// The one or two bytes of a last group of two or three characters.
void put_tail(uint8_t *p, uint32_t acc, unsigned chars) {
  if (chars == 2) {
    p[0] = static_cast<uint8_t>(acc >> 4);
  } else {
    p[0] = static_cast<uint8_t>(acc >> 10);
    p[1] = static_cast<uint8_t>(acc >> 2);
  }
}

// The word of a group of four characters from the tables.
uint32_t group(const unsigned char *g) {
  return kTable[0][g[0]] | kTable[1][g[1]] | kTable[2][g[2]] | kTable[3][g[3]];
}

// Stores the three bytes of the word of a group; `whole` allows the fourth
// byte of the word too, which the next group's bytes then overwrite.
void put_group(uint8_t *d, uint32_t w, bool whole) {
#ifdef DERCMP_PEM_WORD_STORE
  if (whole) {
    memcpy(d, &w, 4);
  } else {
    d[0] = static_cast<uint8_t>(w);
    d[1] = static_cast<uint8_t>(w >> 8);
    d[2] = static_cast<uint8_t>(w >> 16);
  }
#else
  (void)whole;
  put3(d, w >> 8);
#endif
}

bool blank(unsigned char c) { return kTable[3][c] == (kBad | kSpace); }

// From p[i] on, the groups of four alphabet characters and the whitespace
// between groups, up to p[n]: their bytes are stored from out[*o] on when
// Write (counting, `out` is four bytes of scratch) and counted in `*o`.
// Returns where it stopped: at a group with another character, or with
// fewer than four characters left. A group is stored once the next is
// known to be taken too, so that the whole-word stores reach no byte past
// those the groups give.
template <bool Write>
size_t whole_groups(const unsigned char *p, size_t i, size_t n, uint8_t *out,
                    size_t *o) {
  uint32_t w;  // a group read but not yet stored
  for (;; ++i) {
    if (n - i < 4) return i;
    w = group(p + i);
    if (!(w & kBad)) break;
    if (!blank(p[i])) return i;
  }
  // g <= last: a group is left. Counting, every store goes to out[0].
  const unsigned char *g = p + i + 4, *last = p + n - 4;
  uint8_t *d = out + *o * Write;
  size_t bytes = 3;  // of the groups taken, w's included
  for (;;) {
    const unsigned char *run = g;
    // Two groups a turn, then the one left.
    while (last - g >= 4) {
      uint32_t a = group(g);
      if (a & kBad) break;
      put_group(d, w, true);
      d += 3 * Write;
      w = a;
      g += 4;
      uint32_t b = group(g);
      if (b & kBad) break;
      put_group(d, w, true);
      d += 3 * Write;
      w = b;
      g += 4;
    }
    for (; g <= last; g += 4) {
      uint32_t next = group(g);
      if (next & kBad) break;
      put_group(d, w, true);
      d += 3 * Write;
      w = next;
    }
    bytes += static_cast<size_t>(g - run) / 4 * 3;
    if (g > last || !blank(*g)) break;
    ++g;
  }
  put_group(d, w, false);
  *o += bytes;
  return static_cast<size_t>(g - p);
}

#ifdef DERCMP_SMALL_PTRDIFF
// The offset among the `n` characters at `p` of the one that completes
// byte PTRDIFF_MAX of the result, the first byte a return value cannot
// count: byte r of a group is complete with its character r + 1, so this
// is the (4 * (PTRDIFF_MAX / 3) + PTRDIFF_MAX % 3 + 2)th of the alphabet.
DERCMP_RARE size_t past_ptrdiff(const unsigned char *p, size_t n) {
  size_t b = PTRDIFF_MAX, want = b / 3 * 4 + b % 3 + 2, seen = 0, i = 0;
  for (; i < n; ++i) {
    if (!(kTable[3][p[i]] & kBad) && ++seen == want) break;
  }
  return i;
}
#endif

// Decodes the `n` characters at `s`, whose first is at offset `base` of the
// input, writing the bytes to `out` when Write (the caller knows that they
// fit), and returns their number, or -1.
template <bool Write>
ptrdiff_t decode(uint8_t *out, const char *s, size_t n, size_t base,
                 der_zelk_error *err) {
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s);
  size_t i = 0, o = 0, last = 0;  // next character, bytes out, last sextet
  uint32_t acc = 0;               // the sextets of the unfinished group
  unsigned q = 0;                 // how many
  uint32_t t;
  for (;;) {
    if (q == 0) {
      i = whole_groups<Write>(p, i, n, out, &o);
    }
    if (i == n) break;
    t = kTable[3][p[i]];
    if (!(t & kBad)) {
      acc = acc << 6 | unplace3(t);
      last = i++;
      if (++q == 4) {
        if (Write) put3(out + o, acc);
        o += 3;
        q = 0;
      }
    } else if (t & kSpace) {
      ++i;
    } else if (t & kPad) {
      break;
    } else {
      return fail(err, DER_ZELK_E_PEM_BASE64_CHARACTER, base + i);
    }
  }
  if (i < n) {
    // '=' after two or three characters of a group, whose unused low bits
    // are zero, up to the group's four; then only whitespace.
    size_t pad = i;
    unsigned data = q;
    if (q < 2) return fail(err, DER_ZELK_E_PEM_BASE64_PADDING, base + i);
    if (acc & (q == 2 ? 15u : 3u)) {
      return fail(err, DER_ZELK_E_PEM_BASE64_PADDING_BITS, base + last);
    }
    for (; i < n; ++i) {
      t = kTable[3][p[i]];
      if (t == (kBad | kPad) && q < 4) {
        ++q;
      } else if (t == (kBad | kPad) || !(t & kBad)) {
        // A '=' past the four, or a character after the padding.
        return fail(err, DER_ZELK_E_PEM_BASE64_PADDING,
                    base + (t & kBad ? i : pad));
      } else if (!(t & kSpace)) {
        return fail(err, DER_ZELK_E_PEM_BASE64_CHARACTER, base + i);
      }
    }
    if (q < 4) return fail(err, DER_ZELK_E_PEM_BASE64_LENGTH, base + n);
    if (Write) put_tail(out + o, acc, data);
    o += data - 1;
  } else if (q != 0) {
    return fail(err, DER_ZELK_E_PEM_BASE64_LENGTH, base + n);
  }
#ifdef DERCMP_SMALL_PTRDIFF
  if (o > PTRDIFF_MAX) {
    return fail(err, DER_ZELK_E_SIZE_RANGE, base + past_ptrdiff(p, n));
  }
#endif
  return static_cast<ptrdiff_t>(o);
}

}  // namespace

extern "C" {

ptrdiff_t der_zelk_pem_read(der_zelk_pem *out, const char *text, size_t len,
                            der_zelk_error *err) {
  // Explanatory text, up to a line that begins with "-----BEGIN".
  size_t b = 0;
  while (b < len && !starts(text, b, len, "-----BEGIN", 10)) {
    b = next_line(text, len, line_end(text, len, b));
  }
  if (b == len) return 0;
  size_t e = line_end(text, len, b);
  const char *label, *end_label;
  size_t label_length, end_label_length;
  int code = boundary(text, b, e, "BEGIN ", 6, &label, &label_length);
  if (code != 0) return fail(err, code, b);
  size_t body = next_line(text, len, e);
  // The base64 lines, up to the first that begins with '-' (after any
  // spaces and tabs), which must be the END line.
  for (size_t i = body; i < len; i = next_line(text, len, e)) {
    e = line_end(text, len, i);
    size_t k = i;
    while (k < e && (text[k] == ' ' || text[k] == '\t')) ++k;
    if (k == e || text[k] != '-') continue;
    code = boundary(text, i, e, "END ", 4, &end_label, &end_label_length);
    if (code != 0) return fail(err, code, i);
    if (end_label_length != label_length ||
        memcmp(end_label, label, label_length) != 0) {
      return fail(err, DER_ZELK_E_PEM_LABEL_MISMATCH, i);
    }
    size_t read = next_line(text, len, e);
#ifdef DERCMP_SMALL_PTRDIFF
    if (read > PTRDIFF_MAX) {
      return fail(err, DER_ZELK_E_SIZE_RANGE, PTRDIFF_MAX);
    }
#endif
    if (out != nullptr) {
      out->label = label;
      out->label_length = label_length;
      out->text = text + body;
      out->text_length = i - body;
      out->offset = body;
    }
    return static_cast<ptrdiff_t>(read);
  }
  return fail(err, DER_ZELK_E_PEM_UNCLOSED, len);
}

ptrdiff_t der_zelk_pem_decode(uint8_t *out, size_t cap,
                              const der_zelk_pem *block, der_zelk_error *err) {
  size_t n = block->text_length;
  // Three bytes for every four characters: the most any text of `n` gives.
  size_t most = n / 4 * 3 + n % 4 * 3 / 4;
  if (out != nullptr && cap >= most) {
    return decode<true>(out, block->text, n, block->offset, err);
  }
  uint8_t scratch[4];
  ptrdiff_t size = decode<false>(scratch, block->text, n, block->offset, err);
  if (size >= 0 && out != nullptr && static_cast<size_t>(size) <= cap) {
    decode<true>(out, block->text, n, block->offset, err);
  }
  return size;
}

ptrdiff_t der_zelk_pem_encode(char *out, size_t cap, const char *label,
                              const uint8_t *der, size_t len) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  size_t l = strlen(label);
  if (!label_ok(label, l)) return -1;
  uint64_t chars = (uint64_t{len} + 2) / 3 * 4;
  uint64_t size = 11 + l + 6 + chars + (chars + 63) / 64 + 9 + l + 6;
#ifdef DERCMP_SMALL_PTRDIFF
  if (size > PTRDIFF_MAX) return -1;
#endif
  if (out == nullptr || size >= cap) return static_cast<ptrdiff_t>(size);
  char *p = out;
  memcpy(p, "-----BEGIN ", 11);
  memcpy(p + 11, label, l);
  memcpy(p + 11 + l, "-----\n", 6);
  p += 17 + l;
  for (size_t i = 0; i < len; i += 3) {
    uint32_t v = uint32_t{der[i]} << 16;
    if (len - i > 1) v |= uint32_t{der[i + 1]} << 8;
    if (len - i > 2) v |= der[i + 2];
    p[0] = kAlphabet[v >> 18];
    p[1] = kAlphabet[v >> 12 & 63];
    p[2] = len - i > 1 ? kAlphabet[v >> 6 & 63] : '=';
    p[3] = len - i > 2 ? kAlphabet[v & 63] : '=';
    p += 4;
    if (i % 48 == 45 || len - i <= 3) *p++ = '\n';
  }
  memcpy(p, "-----END ", 9);
  memcpy(p + 9, label, l);
  memcpy(p + 9 + l, "-----\n", 7);  // with the NUL
  return static_cast<ptrdiff_t>(size);
}

}  // extern "C"
