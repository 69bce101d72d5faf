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

// SipHash-1-3 under `key` of the message made of the `n` bytes at `data`
// followed by the `extra` < 8 bytes of `suffix`, low byte first: the count
// and flags that a value has beside its bytes. `data` is not read when `n`
// is 0. The last partial block is one eight-byte load ending at the end of
// the bytes when there are eight or more, so that no load passes the end.
inline uint64_t siphash13(const uint64_t *key, const uint8_t *data, size_t n,
                          uint64_t suffix, unsigned extra) {
  sip s = {key[0] ^ 0x736f6d6570736575u, key[1] ^ 0x646f72616e646f6du,
           key[0] ^ 0x6c7967656e657261u, key[1] ^ 0x7465646279746573u};
  size_t t = n & 7;
  uint64_t w = 0;
  if (n >= 8) {
    const uint8_t *end = data + (n - t);
    for (const uint8_t *p = data; p != end; p += 8) s.block(load64(p));
    // The top t bytes of the word ending at the end; none when t is 0.
    w = load64(data + n - 8) >> 1 >> (63 - 8 * t);
  } else {
    w = short_tail(data + n, t);
  }
  w |= suffix << (8 * t);
  if (t + extra >= 8) {  // the suffix fills this block, and may spill over
    s.block(w);
    w = suffix >> (64 - 8 * t);
  }
  s.block(w | uint64_t{static_cast<uint8_t>(n + extra)} << 56);
  s.v2 ^= 0xff;
  s.round();
  s.round();
  s.round();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

// The process key: state 0 until a thread claims the drawing, 1 while it
// draws, 2 once the key is there to read.
uint64_t g_key[2];
std::atomic<int> g_key_state{0};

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

const uint64_t *process_key() {
  if (g_key_state.load(std::memory_order_acquire) == 2) return g_key;
  int none = 0;
  if (g_key_state.compare_exchange_strong(none, 1, std::memory_order_acquire)) {
    draw(g_key);
    g_key_state.store(2, std::memory_order_release);
  }
  // A thread that lost the race waits for the key the winner draws.
  while (g_key_state.load(std::memory_order_acquire) != 2) {
  }
  return g_key;
}

inline const uint64_t *key_or_process(const uint64_t *key) {
  return key ? key : process_key();
}

inline uint64_t counted_hash(const uint64_t *key, const void *data, size_t n) {
  return siphash13(key_or_process(key), static_cast<const uint8_t *>(data), n,
                   0, 0);
}

}  // namespace

extern "C" {

uint64_t der_zelk_octet_string_hash(const zelk_octet_string *v,
                                    const uint64_t *key) {
  return counted_hash(key, v->data, v->length);
}

uint64_t der_zelk_oid_hash(const zelk_oid *v, const uint64_t *key) {
  return counted_hash(key, v->data, size_t{v->length} * 4);
}

uint64_t der_zelk_bmp_string_hash(const zelk_bmp_string *v,
                                  const uint64_t *key) {
  return counted_hash(key, v->data, size_t{v->length} * 2);
}

uint64_t der_zelk_universal_string_hash(const zelk_universal_string *v,
                                        const uint64_t *key) {
  return counted_hash(key, v->data, size_t{v->length} * 4);
}

// The whole bytes, then the count of used bits in the final byte, preceded
// by that byte with its unused bits cleared when there is one: read from
// the end, the message gives the value back.
uint64_t der_zelk_bit_string_hash(const zelk_bit_string *v,
                                  const uint64_t *key) {
  size_t whole = v->length >> 3;
  unsigned k = v->length & 7;
  uint64_t suffix = 0;
  if (k != 0) suffix = (v->data[whole] & (0xff00u >> k) & 0xffu) | k << 8;
  return siphash13(key_or_process(key), v->data, whole, suffix, k ? 2 : 1);
}

// The magnitude, then the sign flag: one byte for 0 and 1, the flags that
// decoders give; any other value as its four bytes and a 2.
uint64_t der_zelk_integer_hash(const zelk_integer *v, const uint64_t *key) {
  uint32_t flag = static_cast<uint32_t>(v->negative);
  uint64_t suffix = flag;
  unsigned extra = 1;
  if (flag > 1) suffix |= uint64_t{2} << 32, extra = 5;
  return siphash13(key_or_process(key), v->data, v->length, suffix, extra);
}

}  // extern "C"
