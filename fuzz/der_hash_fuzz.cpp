// SPDX-License-Identifier: MIT
// der_hash_fuzz.cpp: checks the keyed hashes against a plain model on
// values read from the input (tests/hash_model.h).
//
// The input, read through FuzzedDataProvider, is a run of values: a kind, a
// key or none (the process key), a count, a sign flag (0, 1 or any), the
// bytes. Under a key the hash must be SipHash-1-3 of the value's message as
// the model makes it; under the process key, and under the key, a copy of
// the value elsewhere, with a bit string's unused bits flipped, must hash
// alike. Any mismatch aborts. Each value ends where a readable page does,
// so a read past it faults.
//
// fuzz/corpus-hash/ is a fuzz run merged down to the inputs that reach new
// edges; CI checks that it covers all of lib/der_hash.cpp (the drawing of
// the process key, in lib/der_hash_key.cpp, is what a single thread on a
// working system cannot take apart). To make it again, as fuzz/corpus/ is
// made (der_cmp_fuzz.cpp), with dercmp_hash_fuzz and fuzz/corpus-hash/.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_check.h"
#include "hash_model.h"
#include "test_util.h"

namespace {

using dercmp_test::ByteCount;
using dercmp_test::GuardedBuffer;
using dercmp_test::Hash;
using dercmp_test::HashMessage;
using dercmp_test::Kind;
using dercmp_test::Value;

const uint32_t kMaxElements = 40;

void CheckValue(FuzzedDataProvider &in) {
  static GuardedBuffer guard(ByteCount(Kind::kOid, kMaxElements));
  const Kind kind = in.PickValueInArray(dercmp_test::kAllKinds);
  uint64_t key[2] = {0, 0};
  const bool keyed = in.ConsumeBool();
  if (keyed) {
    key[0] = in.ConsumeIntegral<uint64_t>();
    key[1] = in.ConsumeIntegral<uint64_t>();
  }
  Value v;
  v.length = in.ConsumeIntegralInRange<uint32_t>(
      0, kind == Kind::kBit ? 8 * kMaxElements + 7 : kMaxElements);
  const int flag = in.ConsumeIntegralInRange(0, 2);
  v.negative = flag < 2 ? flag : in.ConsumeIntegral<int32_t>();
  const size_t n = ByteCount(kind, v.length);
  std::vector<uint8_t> bytes = in.ConsumeBytes<uint8_t>(n);
  bytes.resize(n);
  v.data = n == 0 ? nullptr : guard.PlaceAtEnd(bytes.data(), n);
  // The copy: other storage, the unused bits of a bit string flipped.
  std::vector<uint8_t> other = bytes;
  if (kind == Kind::kBit && v.length % 8 != 0) {
    other.back() =
        static_cast<uint8_t>(other.back() ^ (0xff >> (v.length % 8)));
  }
  Value copy = {v.length, n == 0 ? nullptr : other.data(), v.negative};
  if (keyed) {
    const uint64_t want = dercmp_test::ReferenceSipHash(1, 3, key[0], key[1],
                                                        HashMessage(kind, v));
    CHECK(Hash(kind, v, key) == want);
    CHECK(Hash(kind, copy, key) == want);
  } else {
    CHECK(Hash(kind, v, nullptr) == Hash(kind, copy, nullptr));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  FuzzedDataProvider in(data, size);
  while (in.remaining_bytes() > 0) CheckValue(in);
  return 0;
}
