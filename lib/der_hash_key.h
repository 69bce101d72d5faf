// SPDX-License-Identifier: MIT
// der_hash_key.h: the hashes' process key, shared by der_hash.cpp and
// der_hash_key.cpp. Not installed; the names have hidden visibility, as
// everything in the library but its public functions.
#ifndef DER_HASH_KEY_H
#define DER_HASH_KEY_H

#include <stdint.h>

#include <atomic>

// Declared hidden, as the build makes every definition but the public
// functions, so that a shared library reaches them directly rather than
// through its global offset table.
#if defined(__GNUC__) && !defined(_WIN32)
#define DERCMP_HIDDEN __attribute__((visibility("hidden")))
#else
#define DERCMP_HIDDEN
#endif

// SipHash's state, its round and the compression of one block.
struct dercmp_sip {
  uint64_t v0, v1, v2, v3;

  static uint64_t rotl(uint64_t x, int b) { return x << b | x >> (64 - b); }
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

// The state that the key k0, k1 starts from.
inline dercmp_sip dercmp_sip_start(const uint64_t *key) {
  return {key[0] ^ 0x736f6d6570736575u, key[1] ^ 0x646f72616e646f6du,
          key[0] ^ 0x6c7967656e657261u, key[1] ^ 0x7465646279746573u};
}

// The state that the process key starts from, to be read only once
// dercmp_hash_key_state is 2 (0: no key yet; 1: a thread is drawing it).
extern DERCMP_HIDDEN dercmp_sip dercmp_hash_start;
extern DERCMP_HIDDEN std::atomic<int> dercmp_hash_key_state;

// dercmp_hash_key_wait returns once the process key's state is there to
// read: the first caller in a process draws the key from the system, any
// other caller meanwhile waits for it.
DERCMP_HIDDEN void dercmp_hash_key_wait();

#endif  // DER_HASH_KEY_H
