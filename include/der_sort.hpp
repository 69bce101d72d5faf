// SPDX-License-Identifier: MIT
// der_sort.hpp: dercmp::sort, the order of std::sort with dercmp::less in
// less time (C++17).
//
//   std::vector<dercmp::integer> serials = ...;
//   dercmp::sort(serials.begin(), serials.end());
//
// dercmp::sort(first, last) sorts a random-access range of records, or of
// the owning values of der_value.hpp, of one record type, into the order of
// std::sort(first, last, dercmp::less()): afterwards no element orders
// before the one in front of it. As with std::sort, elements that compare
// equal may end up in any order among themselves.
//
// How: the comparators order first by a count (for an INTEGER, by its sign
// flag and then its count), and among values of one count by the bytes of
// their elements as they lie in memory. So the range is grouped by that key,
// and each group sorted on its bytes eight at a time, read as big-endian
// 64-bit numbers: those compare exactly as memcmp compares the bytes, and a
// sort of small keys that sit together in memory beats one that follows a
// pointer and calls a comparator for every comparison. Bytes are read only
// where the comparator would read them, of values that share a count with
// another. A bit string's final byte is read whole: its unused bits lie
// below the used ones, so they only order further among values that the
// comparator finds equal.
//
// It allocates scratch memory (a key of 24 bytes and a pointer per element,
// and room to move the elements once), so it may throw std::bad_alloc; it
// moves each element once, after the order is known. Below a size where the
// keys do not pay (measured, bench/), it is std::sort itself.
#ifndef DER_SORT_HPP
#define DER_SORT_HPP

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

#include "der_cmp.hpp"

#if !defined(DERCMP_HAS_HASH)
#error "der_sort.hpp needs C++17"
#endif

namespace dercmp {
namespace detail {

// What the order of a record looks at: its group, the count (and an
// integer's sign) that is compared first, and the `size` bytes at `bytes`
// that decide among values of one group.
struct sort_view {
  const uint8_t *bytes;
  std::size_t size;
  uint64_t group;
};

inline sort_view sort_view_of(const zelk_octet_string &v) noexcept {
  return {v.data, v.length, v.length};
}
inline sort_view sort_view_of(const zelk_oid &v) noexcept {
  return {reinterpret_cast<const uint8_t *>(v.data), std::size_t{v.length} * 4,
          v.length};
}
inline sort_view sort_view_of(const zelk_bmp_string &v) noexcept {
  return {reinterpret_cast<const uint8_t *>(v.data), std::size_t{v.length} * 2,
          v.length};
}
inline sort_view sort_view_of(const zelk_universal_string &v) noexcept {
  return {reinterpret_cast<const uint8_t *>(v.data), std::size_t{v.length} * 4,
          v.length};
}
inline sort_view sort_view_of(const zelk_bit_string &v) noexcept {
  return {v.data, (std::size_t{v.length} + 7) >> 3, v.length};
}
// Every negative flag orders before every smaller one, whatever the fields
// hold (the comparator compares the two ints): the flag is turned into an
// unsigned number that grows as the flag falls, above the count.
inline sort_view sort_view_of(const zelk_integer &v) noexcept {
  uint32_t sign = ~(static_cast<uint32_t>(v.negative) ^ 0x80000000u);
  return {v.data, v.length, uint64_t{sign} << 32 | v.length};
}

// A value's place in the sort: `word` holds its group, then eight of its
// bytes at a time as a big-endian number.
struct sort_key {
  uint64_t word;
  const uint8_t *bytes;
  std::size_t index;
};

// The bytes [at, at + 8) of the `size` bytes at `p`, as a big-endian
// number, those past the end as zeros: `size` is more than `at`.
inline uint64_t sort_word(const uint8_t *p, std::size_t at,
                          std::size_t size) noexcept {
  uint8_t b[8] = {0, 0, 0, 0, 0, 0, 0, 0};
  std::memcpy(b, p + at, size - at < 8 ? size - at : 8);
#if defined(__GNUC__) && defined(__BYTE_ORDER__) && \
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  uint64_t x;
  std::memcpy(&x, b, 8);
  return __builtin_bswap64(x);
#else
  uint64_t x = 0;
  for (uint8_t c : b) x = x << 8 | c;
  return x;
#endif
}

// The number of leading bytes that are zero in `x`, which is not zero.
inline unsigned sort_zero_bytes(uint64_t x) noexcept {
  unsigned n = 0;
  while ((x >> 56) == 0) {
    x <<= 8;
    ++n;
  }
  return n;
}

// A run of keys still to sort: [first, last) share everything before byte
// `digit` of `word`. In the group phase (`at` == npos) `word` is the group;
// after it, every key of the run has one group of `size` bytes a value, and
// `word` holds the bytes from `at`, if `loaded`.
struct sort_run {
  std::size_t first, last;
  std::size_t at;
  std::size_t size;
  unsigned digit;
  bool loaded;
};

constexpr std::size_t sort_group_phase = static_cast<std::size_t>(-1);

// Runs of at most this many keys are sorted by comparison.
constexpr std::ptrdiff_t sort_small_run = 48;

// Below this many elements std::sort with dercmp::less is as fast
// (bench/: the sort benchmarks; OIDs of shared prefixes gain least, and
// break even at 1,000 to 1,500 elements).
constexpr std::ptrdiff_t sort_threshold = 1536;

// Sorts the `n` keys at `keys` (group in `word`) by group and then bytes:
// a most significant digit first radix sort on the bytes of the group and
// then of the values, eight at a time, which first skips every byte that
// all keys of a run share (a common count, a common prefix) and ends each
// small run with a comparison sort. `view(i)` gives element i's
// sort_view; `tmp` has room for `n` keys.
template <class View>
void sort_keys(sort_key *keys, std::size_t n, sort_key *tmp, View view) {
  std::vector<sort_run> todo;
  todo.push_back({0, n, sort_group_phase, 0, 0, true});
  while (!todo.empty()) {
    sort_run r = todo.back();
    todo.pop_back();
    sort_key *f = keys + r.first, *l = keys + r.last;
    if (r.at != sort_group_phase && !r.loaded) {
      // Load the next eight bytes, passing over those every key shares.
      for (; r.at < r.size; r.at += 8) {
        uint64_t diff = 0;
        for (sort_key *k = f; k != l; ++k) {
          k->word = sort_word(k->bytes, r.at, r.size);
          diff |= k->word ^ f->word;
        }
        if (diff != 0) break;
      }
      if (r.at >= r.size) continue;  // all equal
      r.loaded = true;
      r.digit = 0;
    }
    if (l - f <= sort_small_run) {
      // Equal words leave the bytes after them to memcmp, in whose order
      // the words are.
      std::size_t from = r.at == sort_group_phase ? 0 : r.at + 8;
      std::sort(f, l, [&](const sort_key &a, const sort_key &b) {
        if (a.word != b.word) return a.word < b.word;
        std::size_t size =
            r.at == sort_group_phase ? view(a.index).size : r.size;
        return size > from &&
               std::memcmp(a.bytes + from, b.bytes + from, size - from) < 0;
      });
      continue;
    }
    // Skip the bytes from `digit` on that every key of the run shares.
    uint64_t diff = 0;
    for (sort_key *k = f; k != l; ++k) diff |= k->word ^ f->word;
    unsigned shift = 8 * r.digit;
    if (shift != 0) diff = diff << shift >> shift;
    if (diff == 0) {
      if (r.at == sort_group_phase) {
        // One group: its values' bytes decide.
        sort_view v = view(f->index);
        if (v.size > 0) todo.push_back({r.first, r.last, 0, v.size, 0, false});
      } else {
        todo.push_back({r.first, r.last, r.at + 8, r.size, 0, false});
      }
      continue;
    }
    r.digit = sort_zero_bytes(diff);
    unsigned down = 56 - 8 * r.digit;
    std::size_t count[256] = {0};
    for (sort_key *k = f; k != l; ++k) ++count[k->word >> down & 0xFF];
    std::size_t place[256], at = 0;
    for (unsigned b = 0; b < 256; ++b) {
      place[b] = at;
      at += count[b];
    }
    for (sort_key *k = f; k != l; ++k)
      tmp[place[k->word >> down & 0xFF]++] = *k;
    std::copy(tmp, tmp + (l - f), f);
    // Each bucket goes on from the next byte.
    std::size_t begin = r.first;
    for (unsigned b = 0; b < 256; ++b) {
      std::size_t end = begin + count[b];
      if (count[b] > 1) {
        sort_run next = r;
        next.first = begin;
        next.last = end;
        next.digit = r.digit + 1;
        if (next.digit == 8) {
          if (r.at == sort_group_phase) {
            sort_view v = view(keys[begin].index);
            next.at = 0;
            next.size = v.size;
          } else {
            next.at += 8;
          }
          next.loaded = false;
          if (next.at < next.size) todo.push_back(next);
        } else {
          todo.push_back(next);
        }
      }
      begin = end;
    }
  }
}

}  // namespace detail

template <class It>
void sort(It first, It last) {
  using value_type = typename std::iterator_traits<It>::value_type;
  std::ptrdiff_t n = last - first;
  if (n < detail::sort_threshold) {
    std::sort(first, last, less());
    return;
  }
  std::size_t count = static_cast<std::size_t>(n);
  std::vector<detail::sort_key> keys(count);
  for (std::size_t i = 0; i < count; ++i) {
    detail::sort_view v = detail::sort_view_of(
        detail::record_of(first[static_cast<std::ptrdiff_t>(i)]));
    keys[i] = {v.group, v.bytes, i};
  }
  {
    std::vector<detail::sort_key> tmp(count);
    detail::sort_keys(keys.data(), count, tmp.data(), [first](std::size_t i) {
      return detail::sort_view_of(
          detail::record_of(first[static_cast<std::ptrdiff_t>(i)]));
    });
  }
  std::vector<value_type> sorted;
  sorted.reserve(count);
  for (const detail::sort_key &k : keys)
    sorted.push_back(std::move(first[static_cast<std::ptrdiff_t>(k.index)]));
  std::move(sorted.begin(), sorted.end(), first);
}

}  // namespace dercmp

#endif  // DER_SORT_HPP
