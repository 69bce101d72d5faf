/* SPDX-License-Identifier: MIT */
// uninit_bits.h: a bit string whose unused bits are uninitialised memory.
//
// The comparators and the hash promise never to let the unused low bits of
// a final partial byte take part, so a caller may leave them unwritten.
// Under valgrind memcheck a comparator or hash that reads those bits in a
// branch, or lets them reach a result that a test then checks, is reported.
#ifndef DERCMP_TEST_UNINIT_BITS_H
#define DERCMP_TEST_UNINIT_BITS_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "der_cmp.h"

namespace dercmp_test {

// Owns a bit string of `bits` bits in malloc'd (so uninitialised) memory.
// The whole bytes are copied from `bytes`; of the final partial byte only
// the used top bits are written, by read-modify-write, so its low bits stay
// as malloc left them. `bytes` holds at least as many bytes as the value.
class UninitialisedBits {
 public:
  UninitialisedBits(uint32_t bits, const std::vector<uint8_t> &bytes) {
    const size_t whole = bits / 8;
    const unsigned used = bits % 8;
    // Called through a volatile pointer, so that the compiler cannot see
    // that the memory is fresh and fold the read of the final byte away.
    // Exactly the value's bytes, so that valgrind sees a read past them.
    const size_t n = whole + (used != 0);
    void *(*volatile alloc)(size_t) = std::malloc;
    data_ = static_cast<uint8_t *>(alloc(n == 0 ? 1 : n));
    if (data_ == nullptr || bytes.size() < n) std::abort();
    if (whole != 0) std::memcpy(data_, bytes.data(), whole);
    if (used != 0) {
      const uint8_t low_mask = static_cast<uint8_t>(0xFFu >> used);
      const uint8_t used_bits =
          static_cast<uint8_t>(bytes[whole] & static_cast<uint8_t>(~low_mask));
      data_[whole] =
          static_cast<uint8_t>((data_[whole] & low_mask) | used_bits);
    }
    record_ = {bits, data_};
  }
  ~UninitialisedBits() { std::free(data_); }
  UninitialisedBits(const UninitialisedBits &) = delete;
  UninitialisedBits &operator=(const UninitialisedBits &) = delete;

  const zelk_bit_string &record() const { return record_; }

 private:
  uint8_t *data_;
  zelk_bit_string record_;
};

}  // namespace dercmp_test

#endif  // DERCMP_TEST_UNINIT_BITS_H
