// SPDX-License-Identifier: MIT
// The codec's fast paths against its general code, which is the reference:
// the codec's source is compiled into this test, so that both can be
// called. The string checks of SSE2 builds, against the portable ones, on
// each edge value of each string type at every lane of inputs shorter
// than, as long as and longer than one and two vectors; the OIDs of the
// short one-pass path, against the general reader.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "der_codec.cpp"  // the codec's internal functions
#include "test_util.h"

namespace {

using dercmp_test::GuardedBuffer;

#ifdef DERCMP_SSE2
// `n` big-endian elements of `size` bytes, `filler` but `value` at `at`
// and, when `also` is below `n`, `other` at `also`.
std::vector<uint8_t> Content(size_t size, size_t n, uint32_t filler,
                             uint32_t value, size_t at, uint32_t other,
                             size_t also) {
  std::vector<uint8_t> out;
  for (size_t e = 0; e < n; ++e) {
    uint32_t c = e == at ? value : e == also ? other : filler;
    for (size_t k = size; k-- > 0;)
      out.push_back(static_cast<uint8_t>(c >> (8 * k)));
  }
  return out;
}

// Input lengths in elements for a vector of `lanes`: every one up to two
// vectors and a little more, then around three, four and eight.
std::vector<size_t> Lengths(size_t lanes) {
  std::vector<size_t> n;
  for (size_t i = 0; i <= 2 * lanes + 2; ++i) n.push_back(i);
  for (size_t k : {size_t{3}, size_t{4}, size_t{8}})
    for (size_t i : {k * lanes - 1, k * lanes, k * lanes + 1}) n.push_back(i);
  return n;
}

TEST(DerCodecVector, OneByteStringsRefuseTheSameFirstByte) {
  const struct {
    const char *name;
    size_t (*vector)(const uint8_t *, size_t);
    size_t (*portable)(const uint8_t *, size_t);
  } kTypes[] = {
      // Each range of the repertoire's tests, and its aliases under | 0x20
      // and | 2, in every lane.
      {"PrintableString", first_unprintable, first_unprintable_portable},
      // The top bit in every lane.
      {"IA5String", first_above_7f, first_above_7f_portable},
  };
  GuardedBuffer guard(256);
  for (const auto &t : kTypes) {
    SCOPED_TRACE(t.name);
    for (size_t n : Lengths(16)) {
      for (uint32_t c = 0; c <= 0xFF; ++c) {
        for (size_t at = 0; at < n; ++at) {
          // Alone, and with a refused byte last, which must not hide it.
          for (size_t also : {n, n - 1}) {
            std::vector<uint8_t> in = Content(1, n, 'A', c, at, 0x80, also);
            auto p =
                static_cast<const uint8_t *>(guard.PlaceAtEnd(in.data(), n));
            ASSERT_EQ(t.vector(p, n), t.portable(p, n))
                << n << " bytes, " << c << " at " << at;
          }
        }
      }
    }
  }
}

// A wide type's convert function: the first refused element, or n, with the
// elements before it in host order at `dst` when not NULL.
template <typename T>
using Convert = size_t (*)(const uint8_t *, size_t, T *);

// Whether `vector` and `portable` give, on the `n` elements at `p`, with an
// array of exactly `n` elements and with none, the same first refused
// element, and the same elements before it.
template <typename T>
bool SameConvert(Convert<T> vector, Convert<T> portable, const uint8_t *p,
                 size_t n) {
  std::vector<T> v(n), w(n);
  size_t bad = portable(p, n, w.data());
  return vector(p, n, v.data()) == bad && vector(p, n, nullptr) == bad &&
         std::equal(w.begin(), w.begin() + static_cast<ptrdiff_t>(bad),
                    v.begin());
}

// The vector code of each wide type as its decoder calls it: the common
// case inline, the other counts through the function for any.
size_t Bmp(const uint8_t *der, size_t n, uint16_t *dst) {
  return n - 8 <= 8 ? wide_convert32<uint16_t, 8, bmp8>(der, n, dst)
                    : bmp_convert(der, n, dst);
}

size_t Universal(const uint8_t *der, size_t n, uint32_t *dst) {
  return n - 4 <= 4 ? wide_convert32<uint32_t, 4, universal4>(der, n, dst)
                    : universal_convert(der, n, dst);
}

TEST(DerCodecVector, WideStringsRefuseTheSameFirstElement) {
  // BMPString: both ends of each block of 256, the surrogates among them.
  std::vector<uint32_t> units;
  for (uint32_t hi = 0; hi <= 0xFF; ++hi)
    units.insert(units.end(), {hi << 8, hi << 8 | 0xFF});
  // UniversalString: each byte value in each of the four bytes, and the
  // edges of the range and of the surrogates.
  std::vector<uint32_t> chars = {0xD7FF,     0xD800,     0xDFFF,
                                 0xE000,     0x10FFFF,   0x110000,
                                 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
  for (uint32_t b = 0; b <= 0xFF; ++b)
    for (unsigned k = 0; k < 4; ++k) chars.push_back(b << (8 * k));
  GuardedBuffer guard(256);
  for (size_t size : {size_t{2}, size_t{4}}) {
    SCOPED_TRACE(size == 2 ? "BMPString" : "UniversalString");
    const std::vector<uint32_t> &edges = size == 2 ? units : chars;
    // A surrogate: refused by both types.
    const uint32_t kRefused = 0xD800;
    for (size_t n : Lengths(16 / size)) {
      for (uint32_t c : edges) {
        for (size_t at = 0; at < n; ++at) {
          for (size_t also : {n, n - 1}) {
            std::vector<uint8_t> in =
                Content(size, n, 'A', c, at, kRefused, also);
            auto p = static_cast<const uint8_t *>(
                guard.PlaceAtEnd(in.data(), in.size()));
            bool same =
                size == 2
                    ? SameConvert<uint16_t>(Bmp, bmp_convert_portable, p, n)
                    : SameConvert<uint32_t>(Universal,
                                            universal_convert_portable, p, n);
            ASSERT_TRUE(same) << n << " elements, " << c << " at " << at
                              << ", a surrogate at " << also;
          }
        }
      }
    }
  }
}
#endif

// The short OID path gives the general reader's arcs, and leaves to it
// only what it does not take: a refusal, a first subidentifier of more than
// one byte, an arc of more than three.
TEST(DerCodecVector, ShortOidsReadAsTheGeneralReaderDoes) {
  std::vector<std::vector<uint8_t>> inputs;
  // Each first subidentifier at the edges of the first arc, alone and
  // before an arc.
  for (uint8_t first :
       std::vector<uint8_t>{0x00, 0x27, 0x28, 0x4F, 0x50, 0x7F, 0x80, 0x81}) {
    inputs.push_back({first});
    inputs.push_back({first, 0x01});
    inputs.push_back({first, 0x81, 0x01});
  }
  // Then any two bytes: one- and two-byte arcs, 0x80 first, and content
  // ending inside an arc.
  for (uint32_t b = 0; b <= 0xFFFF; ++b)
    inputs.push_back(
        {0x2A, static_cast<uint8_t>(b >> 8), static_cast<uint8_t>(b)});
  // Three-byte arcs (and longer, ending in each last byte), top bits in
  // every place.
  for (uint32_t b = 0x8000; b <= 0xFFFF; ++b) {
    for (uint8_t last : std::vector<uint8_t>{0x00, 0x01, 0x7F, 0x80, 0xFF}) {
      uint8_t b0 = static_cast<uint8_t>(b >> 8), b1 = static_cast<uint8_t>(b);
      inputs.push_back({0x2A, b0, b1, last});
      inputs.push_back({0x2A, b0, b1, last, 0x01});
    }
  }
  // The longest content of the short path, and one byte more; a four-byte
  // arc at its end.
  for (size_t len : {size_t{31}, size_t{32}, size_t{33}}) {
    inputs.push_back(std::vector<uint8_t>(len, 0x7F));
    std::vector<uint8_t> in(len - 4, 0x2A);
    in.insert(in.end(), {0x81, 0x80, 0x80, 0x00});
    inputs.push_back(in);
  }
  for (const std::vector<uint8_t> &in : inputs) {
    size_t len = in.size();
    std::vector<uint32_t> fast(len + 1), general(len + 1);
    size_t n = len <= 32 ? oid_short(fast.data(), in.data(), len) : 0;
    der_zelk_error err;
    ptrdiff_t want = oid_parse<true>(general.data(), in.data(), len, &err);
    SCOPED_TRACE(testing::PrintToString(in));
    if (n != 0) {
      ASSERT_EQ(static_cast<ptrdiff_t>(n), want);
      ASSERT_TRUE(std::equal(general.begin(),
                             general.begin() + static_cast<ptrdiff_t>(n),
                             fast.begin()));
      continue;
    }
    bool long_arc = in[0] >= 0x80;
    for (size_t i = 2; want > 0 && i < static_cast<size_t>(want); ++i)
      long_arc = long_arc || general[i] >= 1u << 21;
    ASSERT_TRUE(want < 0 || long_arc || len > 32);
  }
}

}  // namespace
