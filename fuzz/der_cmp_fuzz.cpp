// der_cmp_fuzz.cpp: checks every comparator against a plain model of the
// order and against the ordering laws, on values read from the input.
//
// The input is a sequence of groups; each group is two or three values of
// one record type (the format is below, next to GroupReader). For every
// ordered pair of values in a group the comparator's result must equal the
// model's exactly; a value must equal itself; swapping the arguments must
// flip the sign, and negate the result exactly where it is a difference of
// counts, sign flags or bits; within a group of three, order and equality
// must be transitive; printable and IA5 strings must give what octet strings
// give. Any mismatch aborts.
//
// Each value lies in a heap allocation of exactly its own size, so a
// sanitizer or valgrind sees any read past its end. Where a result must come
// from the counts or sign flags alone, the pair is compared once more with
// both arrays moved to an inaccessible page, so that reading any element
// faults. Counts far apart (up to 2^32 - 1) are read in a mode of their own
// in which every array is that inaccessible page.

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "der_cmp.h"

namespace {

// The model calls memcmp through a pointer the compiler cannot see through,
// so it gets the C library's own value on the same pointers as the library
// does: memcmp implementations return different magnitudes, even for one
// implementation at different addresses.
int (*volatile ref_memcmp)(const void *, const void *, size_t) = memcmp;

void Fail(const char *what, int line) {
  fprintf(stderr, "der_cmp_fuzz: %s (line %d)\n", what, line);
  abort();
}

#define CHECK(cond)                     \
  do {                                  \
    if (!(cond)) Fail(#cond, __LINE__); \
  } while (0)

enum Kind {
  kOctet,
  kPrintable,
  kIa5,
  kOid,
  kBmp,
  kUniversal,
  kBit,
  kInteger,
};

const uint32_t kMaxElements = 300;

// A value of any type: `length` in the unit of its type, `bytes` where its
// elements lie.
struct Val {
  uint32_t length;
  const uint8_t *bytes;
  int32_t negative;
};

size_t ByteSize(Kind k, uint32_t length) {
  switch (k) {
    case kOid:
    case kUniversal:
      return size_t{length} * 4;
    case kBmp:
      return size_t{length} * 2;
    case kBit:
      return (size_t{length} + 7) / 8;
    default:
      return length;
  }
}

// What the model predicts for one ordered pair.
struct Expect {
  int value;
  // The result is a difference of counts, flags or bits, so swapping the
  // arguments negates it exactly (a memcmp value only flips its sign).
  bool exact_negation;
  // The result follows from counts or flags alone: no element is needed.
  bool reads_nothing;
};

// Left count minus right count, held in 64 bits, then clamped to
// [-INT_MAX, INT_MAX].
int CountOrder(uint32_t l, uint32_t r) {
  int64_t d = int64_t{l} - int64_t{r};
  if (d > INT_MAX) return INT_MAX;
  if (d < -INT_MAX) return -INT_MAX;
  return static_cast<int>(d);
}

Expect Model(Kind k, const Val &a, const Val &b) {
  if (k == kInteger && a.negative != b.negative) {
    // Only the flags count: right minus left, so negative values go first.
    return {b.negative - a.negative, true, true};
  }
  if (a.length != b.length) return {CountOrder(a.length, b.length), true, true};
  if (k == kBit) {
    size_t whole = a.length / 8;
    unsigned used = a.length % 8;
    int r = whole == 0 ? 0 : ref_memcmp(a.bytes, b.bytes, whole);
    if (r != 0 || used == 0) return {r, false, false};
    // The used bits of the final byte, kept in place by a mask; their
    // difference is a multiple of the weight of the lowest used bit.
    unsigned mask = (0xff00u >> used) & 0xffu;
    int diff = static_cast<int>(a.bytes[whole] & mask) -
               static_cast<int>(b.bytes[whole] & mask);
    return {diff / (1 << (8 - used)), true, false};
  }
  size_t n = ByteSize(k, a.length);
  return {n == 0 ? 0 : ref_memcmp(a.bytes, b.bytes, n), false, false};
}

int Call(Kind k, const Val &a, const Val &b) {
  switch (k) {
    case kOctet:
    case kPrintable:
    case kIa5: {
      zelk_octet_string x = {a.length, a.bytes};
      zelk_octet_string y = {b.length, b.bytes};
      int r = der_zelk_octet_string_cmp(&x, &y);
      if (k == kPrintable) {
        int p = der_printable_string_cmp(&x, &y);
        CHECK(p == r);
        return p;
      }
      if (k == kIa5) {
        int i = der_ia5_string_cmp(&x, &y);
        CHECK(i == r);
        return i;
      }
      return r;
    }
    case kOid: {
      zelk_oid x = {a.length, reinterpret_cast<const uint32_t *>(a.bytes)};
      zelk_oid y = {b.length, reinterpret_cast<const uint32_t *>(b.bytes)};
      return der_zelk_oid_cmp(&x, &y);
    }
    case kBmp: {
      zelk_bmp_string x = {a.length,
                           reinterpret_cast<const uint16_t *>(a.bytes)};
      zelk_bmp_string y = {b.length,
                           reinterpret_cast<const uint16_t *>(b.bytes)};
      return der_zelk_bmp_string_cmp(&x, &y);
    }
    case kUniversal: {
      zelk_universal_string x = {a.length,
                                 reinterpret_cast<const uint32_t *>(a.bytes)};
      zelk_universal_string y = {b.length,
                                 reinterpret_cast<const uint32_t *>(b.bytes)};
      return der_zelk_universal_string_cmp(&x, &y);
    }
    case kBit: {
      zelk_bit_string x = {a.length, a.bytes};
      zelk_bit_string y = {b.length, b.bytes};
      return der_zelk_bit_string_cmp(&x, &y);
    }
    case kInteger: {
      zelk_integer x = {a.length, a.bytes, a.negative};
      zelk_integer y = {b.length, b.bytes, b.negative};
      return der_zelk_integer_cmp(&x, &y);
    }
  }
  abort();
}

int Sign(int v) { return (v > 0) - (v < 0); }

// An address at which no byte may be read: a page mapped without access
// where the platform allows it, else a one-byte allocation (a sanitizer
// then still sees a read).
const uint8_t *Inaccessible() {
  static const uint8_t *page = [] {
#if defined(__unix__) || defined(__APPLE__)
    long size = sysconf(_SC_PAGESIZE);
    void *p = mmap(nullptr, static_cast<size_t>(size), PROT_NONE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p != MAP_FAILED) return static_cast<const uint8_t *>(p);
#endif
    return static_cast<const uint8_t *>(malloc(1));
  }();
  return page;
}

// Reads the input front to back; past its end every byte reads as 0.
class Reader {
 public:
  Reader(const uint8_t *data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return size_ == 0; }
  uint8_t Byte() {
    if (size_ == 0) return 0;
    --size_;
    return *data_++;
  }
  // `count` bytes, most significant first.
  uint32_t Number(int count) {
    uint32_t v = 0;
    for (int i = 0; i < count; ++i) v = v << 8 | Byte();
    return v;
  }
  void Fill(uint8_t *out, size_t n) {
    size_t have = n < size_ ? n : size_;
    if (have != 0) memcpy(out, data_, have);
    if (n > have) memset(out + have, 0, n - have);
    data_ += have;
    size_ -= have;
  }

 private:
  const uint8_t *data_;
  size_t size_;
};

// Input format of one group:
//
//   header byte: bits 0-2 the type (Kind); bit 3 set for three values, else
//                two; bits 4-5 both set for far-apart counts.
//   per value:   a control byte, then its count, then its contents.
//
// Control byte of a value:
//   bits 0-1: after the first value, nonzero (three times in four) means
//             "the first value's count", so contents usually decide;
//             0 means a count follows. The first value always reads one.
//   bit 2:    an empty value gets a null `data`.
//   bits 4-5: 0 or 1, contents read from the input; 2, the first value's
//             bytes with one byte replaced (a 2-byte position and the new
//             byte follow); 3, the first value's bytes. Bytes beyond the
//             first value's are read from the input.
//   bits 6-7: the integer sign. The first value is negative when bit 6 is
//             set; a later one has the first value's sign, flipped when both
//             bits are set.
// A count is two bytes taken modulo kMaxElements + 1 (bits: 8 times that,
// plus 7). With far-apart counts it is four bytes, raised by one until it
// differs from the counts before it in the group, and no contents follow.
struct Group {
  Kind kind;
  int size;
  bool far;
  Val val[3];
  uint8_t *heap[3];
};

void ReadGroup(Reader &in, Group &g) {
  uint8_t header = in.Byte();
  g.kind = static_cast<Kind>(header & 7);
  g.size = (header & 8) ? 3 : 2;
  g.far = (header & 0x30) == 0x30;
  uint32_t max = g.kind == kBit ? 8 * kMaxElements + 7 : kMaxElements;
  for (int i = 0; i < g.size; ++i) {
    uint8_t control = in.Byte();
    Val &v = g.val[i];
    g.heap[i] = nullptr;
    uint8_t sign_bits = control >> 6;
    if (i == 0) {
      v.negative = sign_bits & 1;
    } else {
      v.negative = sign_bits == 3 ? 1 - g.val[0].negative : g.val[0].negative;
    }
    if (g.far) {
      v.length = in.Number(4);
      for (bool clash = true; clash;) {
        clash = false;
        for (int j = 0; j < i; ++j) clash |= g.val[j].length == v.length;
        if (clash) ++v.length;
      }
      v.bytes = Inaccessible();
      continue;
    }
    if (i == 0 || (control & 3) == 0) {
      v.length = in.Number(2) % (max + 1);
    } else {
      v.length = g.val[0].length;
    }
    size_t n = ByteSize(g.kind, v.length);
    if (n == 0 && (control & 4)) {
      v.bytes = nullptr;
      continue;
    }
    // Exactly n bytes, so the value ends where its allocation does.
    uint8_t *p = static_cast<uint8_t *>(malloc(n == 0 ? 1 : n));
    if (p == nullptr) abort();
    if (n == 0) {
      // An empty value that does not point to null: one past the end of a
      // one-byte allocation, so any read through it is seen.
      g.heap[i] = p;
      v.bytes = p + 1;
      continue;
    }
    unsigned mode = (control >> 4) & 3;
    size_t copied = 0;
    if (i > 0 && mode >= 2) {
      size_t n0 = ByteSize(g.kind, g.val[0].length);
      copied = n < n0 ? n : n0;
      if (copied != 0) memcpy(p, g.val[0].bytes, copied);
    }
    in.Fill(p + copied, n - copied);
    if (i > 0 && mode == 2) {
      size_t at = in.Number(2) % n;
      p[at] = in.Byte();
    }
    g.heap[i] = p;
    v.bytes = p;
  }
}

void CheckGroup(const Group &g) {
  int got[3][3] = {};
  for (int i = 0; i < g.size; ++i) {
    for (int j = 0; j < g.size; ++j) {
      // Far-apart values have no elements to compare a value with itself.
      if (g.far && i == j) continue;
      const Val &a = g.val[i];
      const Val &b = g.val[j];
      Expect e = Model(g.kind, a, b);
      got[i][j] = Call(g.kind, a, b);
      CHECK(got[i][j] == e.value);
      if (i == j) CHECK(got[i][j] == 0);
      if (e.reads_nothing) {
        // Same result with no element readable at all.
        Val na = {a.length, Inaccessible(), a.negative};
        Val nb = {b.length, Inaccessible(), b.negative};
        CHECK(Call(g.kind, na, nb) == e.value);
      }
      if (j < i) {
        CHECK(Sign(got[i][j]) == -Sign(got[j][i]));
        if (e.exact_negation) CHECK(got[i][j] == -got[j][i]);
      }
    }
  }
  if (g.size == 3) {
    static const int kPerm[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2},
                                    {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (const auto &p : kPerm) {
      int xy = Sign(got[p[0]][p[1]]);
      int yz = Sign(got[p[1]][p[2]]);
      int xz = Sign(got[p[0]][p[2]]);
      if (xy <= 0 && yz <= 0) {
        // x <= y <= z: x <= z, strictly when either step is strict.
        CHECK(xz == ((xy < 0 || yz < 0) ? -1 : 0));
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  Reader in(data, size);
  // A bound on the groups keeps one input's work small.
  for (int groups = 0; groups < 64 && !in.Empty(); ++groups) {
    Group g;
    ReadGroup(in, g);
    CheckGroup(g);
    for (int i = 0; i < g.size; ++i) free(g.heap[i]);
  }
  return 0;
}
