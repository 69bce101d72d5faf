// SPDX-License-Identifier: MIT
// der_hash_key.cpp: the hashes' process key, sixteen bytes from the
// system's random source, drawn once per process (der_hash_key.h).
//
// Apart from der_hash.cpp because this is what a test of the hashes cannot
// reach: a system that fails to give the bytes, and a thread that comes
// while another one draws them.

#include "der_hash_key.h"

#include <cstdlib>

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

dercmp_sip dercmp_hash_start;
std::atomic<int> dercmp_hash_key_state{0};

namespace {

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

}  // namespace

void dercmp_hash_key_wait() {
  int none = 0;
  if (dercmp_hash_key_state.compare_exchange_strong(
          none, 1, std::memory_order_acquire)) {
    uint64_t key[2];
    draw(key);
    dercmp_hash_start = dercmp_sip_start(key);
    dercmp_hash_key_state.store(2, std::memory_order_release);
  }
  while (dercmp_hash_key_state.load(std::memory_order_acquire) != 2) {
  }
}
