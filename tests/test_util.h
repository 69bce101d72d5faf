/* SPDX-License-Identifier: MIT */
// test_util.h: what the tests, the threads test and the fuzz target share.
//
// One enumerator per comparator, so that a table can range over all eight;
// the sizes a value of each kind occupies and hands to memcmp; a value of
// any kind as the raw fields of its record, and a call of its comparator;
// and memory that ends where an inaccessible page begins, so that a read
// one byte too far faults.
//
// Header-only C++14 with no test framework, for Linux and Windows.
#ifndef DERCMP_TEST_UTIL_H
#define DERCMP_TEST_UTIL_H

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
// Left over from 16-bit Windows, defined empty: they would swallow any
// identifier of that name in a file that includes this header.
#undef far
#undef near
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "der_cmp.h"

namespace dercmp_test {

enum class Kind {
  kOctet,
  kPrintable,
  kIa5,
  kOid,
  kBmp,
  kUniversal,
  kBit,
  kInteger
};

constexpr Kind kAllKinds[] = {Kind::kOctet, Kind::kPrintable, Kind::kIa5,
                              Kind::kOid,   Kind::kBmp,       Kind::kUniversal,
                              Kind::kBit,   Kind::kInteger};

inline const char *Name(Kind k) {
  switch (k) {
    case Kind::kOctet:
      return "octet";
    case Kind::kPrintable:
      return "printable";
    case Kind::kIa5:
      return "ia5";
    case Kind::kOid:
      return "oid";
    case Kind::kBmp:
      return "bmp";
    case Kind::kUniversal:
      return "universal";
    case Kind::kBit:
      return "bit";
    case Kind::kInteger:
      return "integer";
  }
  return "?";
}

// Bytes that a value of `length` elements occupies. A bit string's count is
// written so that it cannot wrap: (length + 7) / 8 would in 32 bits.
inline size_t ByteCount(Kind k, uint32_t length) {
  switch (k) {
    case Kind::kOid:
    case Kind::kUniversal:
      return size_t{length} * 4;
    case Kind::kBmp:
      return size_t{length} * 2;
    case Kind::kBit:
      return size_t{length / 8} + (length % 8 != 0);
    case Kind::kOctet:
    case Kind::kPrintable:
    case Kind::kIa5:
    case Kind::kInteger:
      break;
  }
  return length;
}

// Bytes that the comparator hands to memcmp at equal counts: for a bit
// string only its whole bytes.
inline size_t MemcmpCount(Kind k, uint32_t length) {
  return k == Kind::kBit ? size_t{length / 8} : ByteCount(k, length);
}

// A value of any kind, as the raw fields of its record. `negative` is used
// by integers only.
struct Value {
  uint32_t length;
  const void *data;
  int32_t negative;
};

// Builds the two records of kind `k` and calls its comparator. The records
// point at the values' data without a const (they are their owner's
// storage); the comparators only read through them.
inline int Compare(Kind k, const Value &a, const Value &b) {
  void *ad = const_cast<void *>(a.data);
  void *bd = const_cast<void *>(b.data);
  switch (k) {
    case Kind::kOctet:
    case Kind::kPrintable:
    case Kind::kIa5: {
      const zelk_octet_string x = {a.length, static_cast<uint8_t *>(ad)};
      const zelk_octet_string y = {b.length, static_cast<uint8_t *>(bd)};
      if (k == Kind::kPrintable) return der_printable_string_cmp(&x, &y);
      if (k == Kind::kIa5) return der_ia5_string_cmp(&x, &y);
      return der_zelk_octet_string_cmp(&x, &y);
    }
    case Kind::kOid: {
      const zelk_oid x = {a.length, static_cast<uint32_t *>(ad)};
      const zelk_oid y = {b.length, static_cast<uint32_t *>(bd)};
      return der_zelk_oid_cmp(&x, &y);
    }
    case Kind::kBmp: {
      const zelk_bmp_string x = {a.length, static_cast<uint16_t *>(ad)};
      const zelk_bmp_string y = {b.length, static_cast<uint16_t *>(bd)};
      return der_zelk_bmp_string_cmp(&x, &y);
    }
    case Kind::kUniversal: {
      const zelk_universal_string x = {a.length, static_cast<uint32_t *>(ad)};
      const zelk_universal_string y = {b.length, static_cast<uint32_t *>(bd)};
      return der_zelk_universal_string_cmp(&x, &y);
    }
    case Kind::kBit: {
      const zelk_bit_string x = {a.length, static_cast<uint8_t *>(ad)};
      const zelk_bit_string y = {b.length, static_cast<uint8_t *>(bd)};
      return der_zelk_bit_string_cmp(&x, &y);
    }
    case Kind::kInteger: {
      const zelk_integer x = {a.length, static_cast<uint8_t *>(ad), a.negative};
      const zelk_integer y = {b.length, static_cast<uint8_t *>(bd), b.negative};
      return der_zelk_integer_cmp(&x, &y);
    }
  }
  return 0;
}

// Memory whose end touches an inaccessible page: a value placed with
// PlaceAtEnd ends exactly where reading faults, and Inaccessible() points
// at the first byte that may not be read at all. Each placement overwrites
// the previous one. Failing to map or protect the memory aborts: a test
// that ran without its guard would prove nothing.
class GuardedBuffer {
 public:
  explicit GuardedBuffer(size_t capacity) {
    size_t page = PageSize();
    readable_ = (capacity + page - 1) / page * page;
    size_ = readable_ + page;
#ifdef _WIN32
    void *p =
        VirtualAlloc(nullptr, size_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (p == nullptr) std::abort();
    base_ = static_cast<uint8_t *>(p);
    DWORD old;
    if (!VirtualProtect(base_ + readable_, page, PAGE_NOACCESS, &old)) {
      std::abort();
    }
#else
    void *p = mmap(nullptr, size_, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t *>(p);
    if (mprotect(base_ + readable_, page, PROT_NONE) != 0) std::abort();
#endif
  }
  ~GuardedBuffer() {
#ifdef _WIN32
    VirtualFree(base_, 0, MEM_RELEASE);
#else
    munmap(base_, size_);
#endif
  }
  GuardedBuffer(const GuardedBuffer &) = delete;
  GuardedBuffer &operator=(const GuardedBuffer &) = delete;

  // Copies the `n` bytes at `bytes` so that they end where the inaccessible
  // page begins, and returns where they start. `n` must not exceed the
  // capacity; `bytes` is not read when `n` is 0.
  const void *PlaceAtEnd(const void *bytes, size_t n) {
    if (n > readable_) std::abort();
    uint8_t *dst = base_ + readable_ - n;
    if (n != 0) std::memcpy(dst, bytes, n);
    return dst;
  }

  // The last `n` bytes before the inaccessible page, writable: an output
  // array of `n` bytes placed here faults on a write one byte too far.
  void *WritableEnd(size_t n) {
    if (n > readable_) std::abort();
    return base_ + readable_ - n;
  }

  // The first byte that may not be read.
  const void *Inaccessible() const { return base_ + readable_; }

 private:
  static size_t PageSize() {
#ifdef _WIN32
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    return info.dwPageSize;
#else
    return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
  }

  size_t readable_;
  size_t size_;
  uint8_t *base_;
};

}  // namespace dercmp_test

#endif  // DERCMP_TEST_UTIL_H
