// SPDX-License-Identifier: MIT
// der_hash.cpp: keyed hashes of the DER values, SipHash-1-3 under the
// caller's key or under one key per process drawn from the system.
//
// Plain C++ with C linkage for the public names: no exceptions, no RTTI, no
// allocation. The process key, the library's one piece of state, comes
// from der_hash_key.cpp: written once, at the first hash that needs it,
// and only read after that.

#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "der_cmp.h"
#include "der_hash_key.h"

namespace {

// The eight bytes at `p` as a little-endian word, whatever the host order.
inline uint64_t load64(const uint8_t *p) {
  uint64_t w;
  memcpy(&w, p, 8);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap64(w);
#elif !defined(__BYTE_ORDER__) && !defined(_WIN32)
#error "the host byte order is unknown"
#endif
  return w;
}

inline uint64_t load32(const uint8_t *p) {
  uint32_t w;
  memcpy(&w, p, 4);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  w = __builtin_bswap32(w);
#endif
  return w;
}

// The `t` < 8 bytes before `end` as a little-endian word, read without
// going outside them: two overlapping four-byte loads from 4 bytes up, the
// first, middle and last byte below that.
inline uint64_t short_tail(const uint8_t *end, size_t t) {
  const uint8_t *p = end - t;
  if (t >= 4) return load32(p) | load32(end - 4) << (8 * (t - 4));
  if (t == 0) return 0;
  return uint64_t{p[0]} | uint64_t{p[t / 2]} << (8 * (t / 2)) |
         uint64_t{end[-1]} << (8 * (t - 1));
}

using sip = dercmp_sip;

// DERCMP_APART keeps a function out of line: the rarer message shapes,
// the hash under a caller's key and the first hash of a process, so that
// the common path of each entry point has registers enough and saves none.
#if defined(__GNUC__)
#define DERCMP_APART __attribute__((noinline))
#elif defined(_MSC_VER)
#define DERCMP_APART __declspec(noinline)
#else
#define DERCMP_APART
#endif

// The one or two final words (as `Two`) and SipHash-1-3's finalisation.
template <bool Two>
inline uint64_t final_rounds(sip s, uint64_t w, uint64_t last) {
  if (Two) s.block(w);
  s.block(last);
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The last two words, the second of them final, of a message whose bytes
// end with the `t` < 8 bytes whose word is `tail`, followed by the `extra`
// < 8 bytes of `suffix`; `n` counts the bytes before the suffix. The first
// is a block only when the suffix spills over from the tail's block
// (`spills`); otherwise the final word holds it. Not a template, so that
// both branches are one code to cover: every caller passes constants and
// keeps one of them.
struct tail_words {
  uint64_t w, last;
  tail_words(uint64_t tail, unsigned t, size_t n, uint64_t suffix,
             unsigned extra, bool spills)
      : w(tail | suffix << (8 * t)) {
    const uint64_t length = uint64_t{static_cast<uint8_t>(n + extra)} << 56;
    if (spills) {
      last = suffix >> (64 - 8 * t) | length;
    } else {
      last = w | length;
    }
  }
};

// SipHash-1-3, from the state `*k`, of the message made of the `n` < 8
// bytes at `data`, their word ANDed with `keep` (all ones but for a bit
// string), followed by the `Extra` < 8 bytes of `suffix`. `data` is not
// read when `n` is 0.
template <unsigned Extra>
DERCMP_APART uint64_t short_message(const sip *k, const uint8_t *data, size_t n,
                                    uint64_t suffix, uint64_t keep) {
  const auto t = static_cast<unsigned>(n);
  const uint64_t w = short_tail(data + n, t) & keep;
  if (t + Extra >= 8) {
    const tail_words tail(w, t, n, suffix, Extra, true);
    return final_rounds<true>(*k, tail.w, tail.last);
  }
  const tail_words tail(w, t, n, suffix, Extra, false);
  return final_rounds<false>(*k, tail.w, tail.last);
}

// The blocks of eight bytes from `data` on, from the state `*k`: those that
// start at `last` or before, one at least.
inline sip blocks(const sip *k, const uint8_t *data, const uint8_t *last) {
  sip s = *k;
  do {
    s.block(load64(data));
    data += 8;
  } while (data <= last);
  return s;
}

// The same from eight bytes on, where the suffix spills over from the
// tail's block exactly when `Spill`. The bytes after the last whole block
// are one eight-byte load ending at the end of the value, so that no load
// passes the end, and the last words are made before the blocks, so that
// the loop holds nothing but them, the state and two pointers.
template <unsigned Extra, bool Spill>
inline uint64_t long_message(const sip *k, const uint8_t *data, size_t n,
                             uint64_t suffix) {
  // The top t bytes of the word that ends at the end, `last`; none when t
  // is 0. (63 - 8t as n's low bits give it, which a shift by a register
  // takes as it is.) The whole blocks are those that start at `last` or
  // before.
  const uint8_t *last = data + n - 8;
  const tail_words tail(
      load64(last) >> 1 >> (~static_cast<unsigned>(n << 3) & 63), n & 7, n,
      suffix, Extra, Spill);
  return final_rounds<Spill>(blocks(k, data, last), tail.w, tail.last);
}

template <unsigned Extra>
DERCMP_APART uint64_t spilled_message(const sip *k, const uint8_t *data,
                                      size_t n, uint64_t suffix) {
  return long_message<Extra, true>(k, data, n, suffix);
}

// SipHash-1-3, from the state `*k`, of the message made of the `n` bytes at
// `data` followed by the `Extra` < 8 bytes of `suffix`, low byte first: the
// count and flags that a value has beside its bytes. `data` is not read
// when `n` is 0. Short messages and those whose suffix spills over into a
// block of its own go apart, so that the common path saves no register.
template <unsigned Extra>
inline uint64_t siphash13(const sip *k, const uint8_t *data, size_t n,
                          uint64_t suffix) {
  if (n < 8) return short_message<Extra>(k, data, n, suffix, ~uint64_t{0});
  if ((n & 7) + Extra >= 8) return spilled_message<Extra>(k, data, n, suffix);
  return long_message<Extra, false>(k, data, n, suffix);
}

// The first hash under the process key in a process: the state is made
// (der_hash_key.cpp), then read as every later hash reads it. Apart, so
// that the hashes' own code saves no register for a call that happens
// once.
template <class Rec, uint64_t (*Fn)(const sip *, const Rec *)>
DERCMP_APART uint64_t first_hash(const Rec *v) {
  dercmp_hash_key_wait();
  return Fn(&dercmp_hash_start, v);
}

// Fn from the state of `key`, or of the process key when `key` is null.
// Under the process key Fn is inlined, its state read where it is needed;
// under the caller's key it is called with the state made here.
template <class Rec, uint64_t (*Fn)(const sip *, const Rec *)>
DERCMP_APART uint64_t with_key(const Rec *v, const uint64_t *key) {
  const sip s = dercmp_sip_start(key);
  const uint64_t h = Fn(&s, v);
  // `s` is used after the call, so that the call cannot become a jump that
  // frees this frame first: GCC 12 for aarch64 made it one, and the
  // function it jumped to read the state from the freed frame.
#if defined(__GNUC__)
  __asm__ volatile("" : : "r"(&s) : "memory");
#endif
  return h;
}

template <class Rec, uint64_t (*Fn)(const sip *, const Rec *)>
inline uint64_t keyed(const Rec *v, const uint64_t *key) {
  if (key != nullptr) return with_key<Rec, Fn>(v, key);
  if (dercmp_hash_key_state.load(std::memory_order_acquire) != 2)
    return first_hash<Rec, Fn>(v);
  return Fn(&dercmp_hash_start, v);
}

inline uint64_t octets(const sip *s, const zelk_octet_string *v) {
  return siphash13<0>(s, v->data, v->length, 0);
}

template <class Rec>
inline uint64_t elements(const sip *s, const Rec *v) {
  return siphash13<0>(s, reinterpret_cast<const uint8_t *>(v->data),
                      size_t{v->length} * sizeof *v->data, 0);
}

// A bit string of `n` > 8 bytes whose final byte lies in the tail, the t
// = `n` % 8 bytes after the last whole block, 1 to 7 of them (`spill`
// when 7: the suffix then takes a block of its own). `unused` is the final
// byte's unused bits, set, in a word's top byte: the eight-byte load that ends
// at the end loses them, moves down a byte to take them on top as the suffix,
// then down to the tail and the suffix, as n's low bits give 56 - 8t. Not a
// template, as tail_words.
inline uint64_t long_bits(const sip *k, const uint8_t *data, size_t n,
                          uint64_t unused, bool spill) {
  const uint8_t *last = data + n - 8;
  const uint64_t w = ((load64(last) & ~unused) >> 8 | unused) >>
                     ((0u - 8 * static_cast<unsigned>(n + 1)) & 63);
  const uint64_t length = uint64_t{static_cast<uint8_t>(n + 1)} << 56;
  if (spill) return final_rounds<true>(blocks(k, data, last), w, length);
  return final_rounds<false>(blocks(k, data, last), w, w | length);
}

// The same for `n` >= 8 bytes whose final byte ends a block or is one
// short of it (`n` % 8 is 0 or 7). Ending a block: the blocks before that
// one, then it without the unused bits, then the word of the suffix.
// Apart: the long bit strings of two lengths in eight.
DERCMP_APART uint64_t block_end_bits(const sip *k, const uint8_t *data,
                                     size_t n, uint64_t unused) {
  if ((n & 7) != 0) return long_bits(k, data, n, unused, true);
  const uint8_t *last = data + n - 8;
  sip s = *k;
  for (; data < last; data += 8) s.block(load64(data));
  return final_rounds<true>(
      s, load64(last) & ~unused,
      unused >> 56 | uint64_t{static_cast<uint8_t>(n + 1)} << 56);
}

// The bytes, the final one with its unused bits cleared, then a byte with
// just those bits set (0 when `length` is a multiple of 8): read from the
// end, the message gives the value back, the suffix's ones counting the
// unused bits. That byte is 0x7f shifted right by one less than the used
// bits, modulo 8: by 7, to 0, when there are none.
inline uint64_t bits(const sip *s, const zelk_bit_string *v) {
  const auto n = static_cast<size_t>((uint64_t{v->length} + 7) >> 3);
  const uint64_t unused = uint64_t{0x7f} >> ((v->length - 1) & 7) << 56;
  if (v->length <= 56) {
    return short_message<1>(s, v->data, n, unused >> 56,
                            ~unused >> ((0u - 8 * n) & 63));
  }
  if (((n + 1) & 6) == 0) return block_end_bits(s, v->data, n, unused);
  return long_bits(s, v->data, n, unused, false);
}

// An integer whose sign flag is neither 0 nor 1: the flag's four bytes and
// a 2 follow the magnitude. Apart: no decoder gives such a flag.
DERCMP_APART uint64_t odd_flag_integer(const sip *s, const zelk_integer *v) {
  const uint32_t flag = static_cast<uint32_t>(v->negative);
  return siphash13<5>(s, v->data, v->length, flag | uint64_t{2} << 32);
}

// The magnitude, then the sign flag: one byte for 0 and 1, the flags that
// decoders give; any other value as above.
inline uint64_t integer(const sip *s, const zelk_integer *v) {
  const uint32_t flag = static_cast<uint32_t>(v->negative);
  if (flag > 1) return odd_flag_integer(s, v);
  return siphash13<1>(s, v->data, v->length, flag);
}

}  // namespace

extern "C" {

uint64_t der_zelk_octet_string_hash(const zelk_octet_string *v,
                                    const uint64_t *key) {
  return keyed<zelk_octet_string, octets>(v, key);
}

uint64_t der_zelk_oid_hash(const zelk_oid *v, const uint64_t *key) {
  return keyed<zelk_oid, elements<zelk_oid>>(v, key);
}

uint64_t der_zelk_bmp_string_hash(const zelk_bmp_string *v,
                                  const uint64_t *key) {
  return keyed<zelk_bmp_string, elements<zelk_bmp_string>>(v, key);
}

uint64_t der_zelk_universal_string_hash(const zelk_universal_string *v,
                                        const uint64_t *key) {
  return keyed<zelk_universal_string, elements<zelk_universal_string>>(v, key);
}

uint64_t der_zelk_bit_string_hash(const zelk_bit_string *v,
                                  const uint64_t *key) {
  return keyed<zelk_bit_string, bits>(v, key);
}

uint64_t der_zelk_integer_hash(const zelk_integer *v, const uint64_t *key) {
  return keyed<zelk_integer, integer>(v, key);
}

}  // extern "C"
