// SPDX-License-Identifier: MIT
// der_hash.cpp: keyed hashes of the DER values, SipHash-1-3 under the
// caller's key or under one key per process drawn from the system.
//
// Plain C++ with C linkage for the public names: no exceptions, no RTTI, no
// allocation. The process key is the library's one piece of state: written
// once, at the first hash that needs it, and only read after that.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "der_cmp.h"

#if defined(_WIN32)
#include <windows.h>
// windows.h first: bcrypt.h uses its types.
#include <bcrypt.h>
#elif defined(__APPLE__) || defined(__FreeBSD__) || defined(__OpenBSD__) || \
    defined(__NetBSD__) || defined(__DragonFly__)
#define DERCMP_ARC4RANDOM 1
#elif defined(__linux__)
#include <sys/random.h>

#include <cerrno>
#else
#error "no source of random bytes for the hash key is known on this system"
#endif

namespace {

inline uint64_t rotl(uint64_t x, int b) { return x << b | x >> (64 - b); }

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

struct sip {
  uint64_t v0, v1, v2, v3;

  void round() {
    v0 += v1;
    v1 = rotl(v1, 13);
    v1 ^= v0;
    v0 = rotl(v0, 32);
    v2 += v3;
    v3 = rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = rotl(v1, 17);
    v1 ^= v2;
    v2 = rotl(v2, 32);
  }
  void block(uint64_t m) {
    v3 ^= m;
    round();
    v0 ^= m;
  }
};

// The state SipHash starts from under the key k0, k1.
inline sip start(const uint64_t *key) {
  return {key[0] ^ 0x736f6d6570736575u, key[1] ^ 0x646f72616e646f6du,
          key[0] ^ 0x6c7967656e657261u, key[1] ^ 0x7465646279746573u};
}

// DERCMP_APART keeps a function out of line: the one SipHash body per
// message shape is called (mostly jumped to) from every entry point, and
// the first hash's drawing of the key stays out of their code.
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
// end with the `t` < 8 bytes whose word is `w`, followed by the `Extra` < 8
// bytes of `suffix`; `n` counts the bytes before the suffix. The first is
// a block only when the suffix spills over from the tail's block
// (`Spill`); otherwise the final word holds it.
template <unsigned Extra, bool Spill>
struct tail_words {
  uint64_t w, last;
  tail_words(uint64_t tail, unsigned t, size_t n, uint64_t suffix) {
    w = tail | suffix << (8 * t);
    const uint64_t length = uint64_t{static_cast<uint8_t>(n + Extra)} << 56;
    last = Spill ? suffix >> (64 - 8 * t) | length : w | length;
  }
  uint64_t finish(sip s) const { return final_rounds<Spill>(s, w, last); }
};

// SipHash-1-3, from the state `*k`, of the message made of the `n` < 8
// bytes at `data` followed by the `Extra` < 8 bytes of `suffix`. `data` is
// not read when `n` is 0.
template <unsigned Extra>
DERCMP_APART uint64_t short_message(const sip *k, const uint8_t *data, size_t n,
                                    uint64_t suffix) {
  const auto t = static_cast<unsigned>(n);
  const uint64_t w = short_tail(data + n, t);
  if (t + Extra >= 8)
    return tail_words<Extra, true>(w, t, n, suffix).finish(*k);
  return tail_words<Extra, false>(w, t, n, suffix).finish(*k);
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
  const tail_words<Extra, Spill> tail(
      load64(last) >> 1 >> (~static_cast<unsigned>(n << 3) & 63), n & 7, n,
      suffix);
  sip s = *k;
  do {
    s.block(load64(data));
    data += 8;
  } while (data <= last);
  return tail.finish(s);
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
  if (n < 8) return short_message<Extra>(k, data, n, suffix);
  if ((n & 7) + Extra >= 8) return spilled_message<Extra>(k, data, n, suffix);
  return long_message<Extra, false>(k, data, n, suffix);
}

#if defined(__GNUC__)
#define DERCMP_COLD __attribute__((cold))
#else
#define DERCMP_COLD
#endif

// The process key, kept as the state SipHash starts from: g_start is
// written once, before g_state becomes 2 (0: no key yet; 1: a thread is
// drawing it), and only read after.
sip g_start;
std::atomic<int> g_state{0};

// Sixteen bytes from the system's random source, or the end of the
// program: a hash key that an adversary could know would defeat the
// purpose, and the hash has no way to report an error.
void draw(uint64_t *key) {
#if defined(_WIN32)
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(key), 16,
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    abort();
#elif defined(DERCMP_ARC4RANDOM)
  arc4random_buf(key, 16);
#else
  // Sixteen bytes never come short once the pool is ready; until then the
  // call blocks, and a signal may interrupt it.
  ssize_t got;
  while ((got = getrandom(key, 16, 0)) < 0 && errno == EINTR) {
  }
  if (got != 16) abort();
#endif
}

// The first hash under the process key in a process: one thread draws the
// key, any other that comes meanwhile waits for it. Apart, so that the
// hashes' own code saves no register for a call that happens once.
template <class Rec, uint64_t (*Fn)(const sip *, const Rec *)>
DERCMP_APART DERCMP_COLD uint64_t first_hash(const Rec *v) {
  int none = 0;
  if (g_state.compare_exchange_strong(none, 1, std::memory_order_acquire)) {
    uint64_t key[2];
    draw(key);
    g_start = start(key);
    g_state.store(2, std::memory_order_release);
  }
  while (g_state.load(std::memory_order_acquire) != 2) {
  }
  return Fn(&g_start, v);
}

// Fn from the state of `key`, or of the process key when `key` is null.
// Under the process key Fn is inlined, its state read where it is needed;
// under the caller's key it is called with the state made here.
template <class Rec, uint64_t (*Fn)(const sip *, const Rec *)>
DERCMP_APART uint64_t with_key(const Rec *v, const uint64_t *key) {
  const sip s = start(key);
  return Fn(&s, v);
}

template <class Rec, uint64_t (*Fn)(const sip *, const Rec *)>
inline uint64_t keyed(const Rec *v, const uint64_t *key) {
  if (key != nullptr) return with_key<Rec, Fn>(v, key);
  if (g_state.load(std::memory_order_acquire) != 2)
    return first_hash<Rec, Fn>(v);
  return Fn(&g_start, v);
}

inline uint64_t octets(const sip *s, const zelk_octet_string *v) {
  return siphash13<0>(s, v->data, v->length, 0);
}

template <class Rec>
inline uint64_t elements(const sip *s, const Rec *v) {
  return siphash13<0>(s, reinterpret_cast<const uint8_t *>(v->data),
                      size_t{v->length} * sizeof *v->data, 0);
}

// The whole bytes, then the count of used bits in the final byte, preceded
// by that byte with its unused bits cleared when there is one: read from
// the end, the message gives the value back.
inline uint64_t bits(const sip *s, const zelk_bit_string *v) {
  size_t whole = v->length >> 3;
  unsigned k = v->length & 7;
  if (k == 0) return siphash13<1>(s, v->data, whole, 0);
  uint64_t last = v->data[whole] & (0xff00u >> k) & 0xffu;
  return siphash13<2>(s, v->data, whole, last | k << 8);
}

// The magnitude, then the sign flag: one byte for 0 and 1, the flags that
// decoders give; any other value as its four bytes and a 2.
inline uint64_t integer(const sip *s, const zelk_integer *v) {
  uint32_t flag = static_cast<uint32_t>(v->negative);
  if (flag <= 1) return siphash13<1>(s, v->data, v->length, flag);
  return siphash13<5>(s, v->data, v->length, flag | uint64_t{2} << 32);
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
