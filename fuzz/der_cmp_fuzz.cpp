// SPDX-License-Identifier: MIT
// der_cmp_fuzz.cpp: checks every comparator against a separate model of the
// order, and against the ordering laws, on values read from the input.
//
// The input, read through FuzzedDataProvider, is a run of groups of two or
// three values of one kind. For every ordered pair in a group the comparator
// must return exactly what the model returns; a value must equal itself;
// swapping the arguments must flip the sign, and negate the result exactly
// where it is a difference of counts, sign flags or bits; over three values
// order and equality must be transitive; printable and IA5 strings must give
// what octet strings give. Any mismatch aborts.
//
// Each value ends exactly where its own heap allocation does, so a sanitizer
// sees a read past it. Every pair is compared once more with only the bytes
// the model says the result depends on (none when counts or sign flags
// decide, the whole bytes when they decide a bit string), placed so that the
// next byte is in an inaccessible page. Far-apart counts (up to 2^32 - 1)
// point every array at that page.
//
// fuzz/corpus/ is a fuzz run merged down to the inputs that reach new
// edges; CI checks that it covers all of lib/der_cmp.cpp. To make it again,
// with dercmp_fuzz built (DERCMP_FUZZ=ON) in $b: grow a corpus from nothing,
// then merge it into an empty fuzz/corpus/ (edges only, no hit counts):
//   f=$b/fuzz/dercmp_fuzz; mkdir /tmp/grown
//   $f -max_len=64 -max_total_time=300 -jobs=4 -workers=4 /tmp/grown
//   git rm -q 'fuzz/corpus/*'; mkdir fuzz/corpus
//   $f -merge=1 -use_counters=0 fuzz/corpus /tmp/grown; git add fuzz/corpus

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz_check.h"
#include "test_util.h"

namespace {

using dercmp_test::ByteCount;
using dercmp_test::Compare;
using dercmp_test::GuardedBuffer;
using dercmp_test::Kind;
using dercmp_test::MemcmpCount;
using dercmp_test::Value;

// The model calls memcmp through a pointer the compiler cannot see through,
// so it gets the C library's own value on the same pointers as the library
// does: memcmp implementations return different magnitudes, even for one
// implementation at different addresses.
int (*volatile ref_memcmp)(const void *, const void *, size_t) = memcmp;

const uint32_t kMaxElements = 300;

// What the model predicts for one ordered pair.
struct Expect {
  int value;
  // A difference of counts, flags or bits, which swapping negates exactly
  // (a memcmp value only flips its sign).
  bool exact_negation;
  // How many leading bytes of each value the result depends on.
  size_t needs;
};

// Left count minus right count, held in 64 bits, clamped to +-INT_MAX.
int CountOrder(uint32_t l, uint32_t r) {
  int64_t d = int64_t{l} - int64_t{r};
  return static_cast<int>(
      std::max<int64_t>(-INT_MAX, std::min<int64_t>(d, INT_MAX)));
}

Expect Model(Kind k, const Value &a, const Value &b) {
  if (k == Kind::kInteger && a.negative != b.negative) {
    return {b.negative - a.negative, true, 0};  // negative values go first
  }
  if (a.length != b.length) return {CountOrder(a.length, b.length), true, 0};
  size_t n = MemcmpCount(k, a.length);
  int r = n == 0 ? 0 : ref_memcmp(a.data, b.data, n);
  if (n == ByteCount(k, a.length)) return {r, false, n};
  // A bit string with a partial final byte, which is not read when the
  // whole bytes differ. (A branch of its own, so that a coverage-guided
  // merge of the corpus keeps an input for it.)
  if (r != 0) return {r, false, n};
  // Else the used bits of the final byte decide, kept in place by a mask,
  // then scaled down to a number.
  unsigned shift = 8 - a.length % 8;
  unsigned mask = 0xffu << shift & 0xffu;
  int x = static_cast<const uint8_t *>(a.data)[n] & mask;
  int y = static_cast<const uint8_t *>(b.data)[n] & mask;
  return {(x - y) / (1 << shift), true, n + 1};
}

int Sign(int v) { return (v > 0) - (v < 0); }

const size_t kMaxBytes = ByteCount(Kind::kOid, kMaxElements);
GuardedBuffer &Guard(int which) {
  static GuardedBuffer guards[2] = {GuardedBuffer(kMaxBytes),
                                    GuardedBuffer(kMaxBytes)};
  return guards[which];
}

// Where a later value's contents come from. Copies make contents decide.
enum class Contents { kFresh, kCopy, kPatch, kMaxValue = kPatch };

struct Group {
  Kind kind;
  int size;
  bool far;
  Value val[3];
  std::unique_ptr<uint8_t[]> heap[3];  // exactly the value's bytes
};

void ReadGroup(FuzzedDataProvider &in, Group &g) {
  g.kind = in.PickValueInArray(dercmp_test::kAllKinds);
  g.size = in.ConsumeBool() ? 3 : 2;
  g.far = in.ConsumeIntegralInRange(0, 3) == 0;
  uint32_t max = g.kind == Kind::kBit ? 8 * kMaxElements + 7 : kMaxElements;
  const Value &first = g.val[0];
  for (int i = 0; i < g.size; ++i) {
    Value &v = g.val[i];
    // A later value has the first one's sign, flipped one time in four.
    v.negative = i == 0
                     ? in.ConsumeBool()
                     : first.negative ^ (in.ConsumeIntegralInRange(0, 3) == 0);
    if (g.far) {
      // Any counts, made distinct, so that no element may be read.
      v.length = in.ConsumeIntegral<uint32_t>();
      while (std::any_of(g.val, g.val + i, [&](const Value &o) {
        return o.length == v.length;
      })) {
        ++v.length;
      }
      v.data = Guard(0).Inaccessible();
      continue;
    }
    // A later value has the first one's count three times in four.
    bool same_count = i > 0 && in.ConsumeIntegralInRange(0, 3) != 0;
    v.length =
        same_count ? first.length : in.ConsumeIntegralInRange<uint32_t>(0, max);
    size_t n = ByteCount(g.kind, v.length);
    if (n == 0) {
      v.data = in.ConsumeBool() ? nullptr : Guard(0).Inaccessible();
      continue;
    }
    Contents from = i == 0 ? Contents::kFresh : in.ConsumeEnum<Contents>();
    std::vector<uint8_t> bytes;
    if (from != Contents::kFresh) {
      const uint8_t *src = static_cast<const uint8_t *>(first.data);
      bytes.assign(src, src + std::min(n, ByteCount(g.kind, first.length)));
    }
    std::vector<uint8_t> fresh = in.ConsumeBytes<uint8_t>(n - bytes.size());
    bytes.insert(bytes.end(), fresh.begin(), fresh.end());
    bytes.resize(n);
    if (from == Contents::kPatch) {
      bytes[in.ConsumeIntegralInRange<size_t>(0, n - 1)] =
          in.ConsumeIntegral<uint8_t>();
    }
    g.heap[i].reset(new uint8_t[n]);
    memcpy(g.heap[i].get(), bytes.data(), n);
    v.data = g.heap[i].get();
  }
}

void CheckGroup(const Group &g) {
  int got[3][3] = {};
  for (int i = 0; i < g.size; ++i) {
    for (int j = 0; j < g.size; ++j) {
      // Far-apart values have no elements to compare a value with itself.
      if (g.far && i == j) continue;
      const Value &a = g.val[i];
      const Value &b = g.val[j];
      Expect e = Model(g.kind, a, b);
      got[i][j] = Compare(g.kind, a, b);
      CHECK(got[i][j] == e.value);
      if (g.kind == Kind::kOctet || g.kind == Kind::kPrintable ||
          g.kind == Kind::kIa5) {
        for (Kind k : {Kind::kOctet, Kind::kPrintable, Kind::kIa5}) {
          CHECK(Compare(k, a, b) == e.value);
        }
      }
      if (i == j) CHECK(got[i][j] == 0);
      // Again with only the bytes the result depends on; the model, on
      // these new addresses, reads no more than they hold.
      Value pa = {a.length, Guard(0).PlaceAtEnd(a.data, e.needs), a.negative};
      Value pb = {b.length, Guard(1).PlaceAtEnd(b.data, e.needs), b.negative};
      CHECK(Compare(g.kind, pa, pb) == Model(g.kind, pa, pb).value);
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
      // x <= y <= z: x <= z, strictly when either step is strict.
      if (xy <= 0 && yz <= 0) CHECK(xz == ((xy < 0 || yz < 0) ? -1 : 0));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  // A bound on the groups keeps one input's work small.
  for (int groups = 0; groups < 64 && in.remaining_bytes() != 0; ++groups) {
    Group g;
    ReadGroup(in, g);
    CheckGroup(g);
  }
  return 0;
}
