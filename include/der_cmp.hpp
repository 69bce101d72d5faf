// SPDX-License-Identifier: MIT
// der_cmp.hpp: C++ helpers for the records and comparators of der_cmp.h.
//
// Everything is in namespace dercmp. Each helper calls the comparator of its
// record type and adds no rule of its own; none allocates, throws or reads
// beyond a value. zelk_printable_string and zelk_ia5_string are
// zelk_octet_string, so they share its overloads.
//
// - dercmp::cmp(a, b) (C++11): the comparator's int result, by overload.
// - dercmp::less, dercmp::equal_to (C++11): function objects for std::sort,
//   std::set, std::map and the unordered containers. They accept two values
//   of one record type and nothing else.
// - dercmp::hash, dercmp::keyed_hash (C++17): hashes consistent with the
//   comparators' equality, for the unordered containers: keyed, under the
//   process's key or the caller's, so that chosen values do not collide.
// - dercmp::compare(a, b) (C++20, where DERCMP_HAS_THREE_WAY is defined): a
//   function object giving the comparator's sign as a std::strong_ordering.
// - Composite keys: each of them takes a std::pair or std::tuple of values
//   as well, member by member in order (a key of issuer and serial).
//
//   std::set<zelk_oid, dercmp::less> oids;
//   std::unordered_set<zelk_bit_string, dercmp::hash, dercmp::equal_to> bits;
//
// A value is a record or anything whose const member record() returns one
// (the owning values of der_value.hpp), and the helpers take any mix of
// values of one record type: dercmp::cmp(owned, record) compares their
// records. less, equal_to and hash are transparent (is_transparent), so a
// std::set<dercmp::oid, dercmp::less> finds a zelk_oid, and a C++20
// unordered container keyed by owning values finds a borrowed record,
// without making a key of it.
//
// No operators are defined on the records: they live in the global
// namespace, where an operator== or operator< would apply in every
// translation unit that includes this header, clash with one a program
// already has, and pass the count-first, as-stored rule off as the natural
// order. Naming dercmp::less or dercmp::equal_to shows the rule where it is
// used. For the same reason std::hash is not specialised for the records: a
// std::hash<T> promises a key type that works with std::equal_to<T>, which
// the records deliberately do not, and a program may well have specialised
// it for these C types itself.
#ifndef DER_CMP_HPP
#define DER_CMP_HPP

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "der_cmp.h"

#if defined(_MSVC_LANG) && _MSVC_LANG > __cplusplus
#define DERCMP_CPLUSPLUS _MSVC_LANG
#else
#define DERCMP_CPLUSPLUS __cplusplus
#endif

#if DERCMP_CPLUSPLUS >= 201703L
#include <cstddef>
#include <functional>
#include <string_view>
#define DERCMP_HAS_HASH 1
#endif

// compare() needs the <=> operator and <compare>, nothing more. (libc++ 14
// has both but does not define __cpp_lib_three_way_comparison.)
#if defined(__cpp_impl_three_way_comparison) && \
    __cpp_impl_three_way_comparison >= 201907L && defined(__has_include)
#if __has_include(<compare>)
#include <compare>
#define DERCMP_HAS_THREE_WAY 1
#endif
#endif

namespace dercmp {

namespace detail {

// record_of(v): the record a value stands for; a record is its own.
inline const zelk_octet_string &record_of(const zelk_octet_string &v) noexcept {
  return v;
}
inline const zelk_oid &record_of(const zelk_oid &v) noexcept { return v; }
inline const zelk_bmp_string &record_of(const zelk_bmp_string &v) noexcept {
  return v;
}
inline const zelk_universal_string &record_of(
    const zelk_universal_string &v) noexcept {
  return v;
}
inline const zelk_bit_string &record_of(const zelk_bit_string &v) noexcept {
  return v;
}
inline const zelk_integer &record_of(const zelk_integer &v) noexcept {
  return v;
}
// Any other type whose record() gives one of the records above.
template <class T>
auto record_of(const T &v) noexcept -> decltype(detail::record_of(v.record())) {
  return v.record();
}

}  // namespace detail

inline int cmp(const zelk_octet_string &a,
               const zelk_octet_string &b) noexcept {
  return ::der_zelk_octet_string_cmp(&a, &b);
}
inline int cmp(const zelk_oid &a, const zelk_oid &b) noexcept {
  return ::der_zelk_oid_cmp(&a, &b);
}
inline int cmp(const zelk_bmp_string &a, const zelk_bmp_string &b) noexcept {
  return ::der_zelk_bmp_string_cmp(&a, &b);
}
inline int cmp(const zelk_universal_string &a,
               const zelk_universal_string &b) noexcept {
  return ::der_zelk_universal_string_cmp(&a, &b);
}
inline int cmp(const zelk_bit_string &a, const zelk_bit_string &b) noexcept {
  return ::der_zelk_bit_string_cmp(&a, &b);
}
inline int cmp(const zelk_integer &a, const zelk_integer &b) noexcept {
  return ::der_zelk_integer_cmp(&a, &b);
}

// cmp(a, b) for two values of one record type of which at least one is not
// a record: the comparator's result on their records.
template <class A, class B>
auto cmp(const A &a, const B &b) noexcept
    -> decltype(dercmp::cmp(detail::record_of(a), detail::record_of(b))) {
  return dercmp::cmp(detail::record_of(a), detail::record_of(b));
}

// ---- Composite keys ----------------------------------------------------
// A std::pair or std::tuple of values compares with another of as many
// members, each member by its own comparator, the first difference
// deciding, as X.509 and CMS key a certificate by (issuer, serial):
//
//   std::set<std::pair<dercmp::octet_string, dercmp::integer>, dercmp::less>
//       by_issuer_serial;
//   by_issuer_serial.find(std::make_pair(issuer_record, serial_record));
//
// The two need not be of one kind, nor hold the same value types: a pair of
// owning values finds a pair of borrowed records, or std::tie of two.
// dercmp::hash combines the members' hashes, in order.

namespace detail {

// Whether T is a std::pair or a std::tuple, and of how many members.
template <class T>
struct composite {
  static constexpr bool value = false;
  static constexpr std::size_t size = 0;
};
template <class A, class B>
struct composite<std::pair<A, B>> {
  static constexpr bool value = true;
  static constexpr std::size_t size = 2;
};
template <class... T>
struct composite<std::tuple<T...>> {
  static constexpr bool value = true;
  static constexpr std::size_t size = sizeof...(T);
};

// The members of A and B that can be compared one by one: all of them when
// both are composites of one size, else none (so that no std::get reaches
// past the end of either).
template <class A, class B>
struct common_size {
  static constexpr std::size_t value =
      composite<A>::value && composite<B>::value &&
              composite<A>::size == composite<B>::size
          ? composite<A>::size
          : 0;
};

// Members I to N - 1 of composites: comparable(a, b) is declared only when
// each member of `a` compares with the same member of `b` (its type means
// nothing else); cmp(a, b) is the first nonzero comparison of them;
// hash(h, v, seed) folds the hash that `h` gives to each member of `v` into
// `seed`, in order.
template <std::size_t I, std::size_t N>
struct members {
  template <class A, class B>
  static auto comparable(const A &a, const B &b)
      -> decltype(dercmp::cmp(std::get<I>(a), std::get<I>(b)),
                  members<I + 1, N>::comparable(a, b));
  template <class A, class B>
  static int cmp(const A &a, const B &b) noexcept {
    int c = dercmp::cmp(std::get<I>(a), std::get<I>(b));
    return c != 0 ? c : members<I + 1, N>::cmp(a, b);
  }
  template <class H, class T>
  static auto hash(const H &h, const T &v, std::size_t seed)
      -> decltype(members<I + 1, N>::hash(
          h, v, static_cast<std::size_t>(h(std::get<I>(v))))) {
    // Not symmetric, so that (a, b) and (b, a) hash apart.
    std::size_t m = h(std::get<I>(v));
    seed ^= m + static_cast<std::size_t>(0x9e3779b97f4a7c15ULL) + (seed << 6) +
            (seed >> 2);
    return members<I + 1, N>::hash(h, v, seed);
  }
};
template <std::size_t N>
struct members<N, N> {
  template <class A, class B>
  static int comparable(const A &, const B &);
  template <class A, class B>
  static int cmp(const A &, const B &) noexcept {
    return 0;
  }
  template <class H, class T>
  static std::size_t hash(const H &, const T &, std::size_t seed) {
    return seed;
  }
};

}  // namespace detail

// cmp(a, b) for two std::pair or std::tuple of as many members, each pair
// of members values of one record type: the first nonzero cmp of members,
// in order, or 0.
template <class A, class B>
auto cmp(const A &a, const B &b) noexcept -> typename std::enable_if<
    detail::composite<A>::value && detail::composite<B>::value &&
        detail::composite<A>::size == detail::composite<B>::size,
    decltype(detail::members<0, detail::common_size<A, B>::value>::comparable(
                 a, b),
             int())>::type {
  return detail::members<0, detail::composite<A>::size>::cmp(a, b);
}

// less()(a, b) is true when `a` orders before `b`: a strict weak order for
// std::sort, std::set and std::map.
struct less {
  using is_transparent = void;
  template <class A, class B>
  auto operator()(const A &a, const B &b) const noexcept
      -> decltype(dercmp::cmp(a, b) < 0) {
    return dercmp::cmp(a, b) < 0;
  }
};

// equal_to()(a, b) is true when the comparator finds `a` and `b` equal.
struct equal_to {
  using is_transparent = void;
  template <class A, class B>
  auto operator()(const A &a, const B &b) const noexcept
      -> decltype(dercmp::cmp(a, b) == 0) {
    return dercmp::cmp(a, b) == 0;
  }
};

#ifdef DERCMP_HAS_THREE_WAY
namespace detail {
struct compare_fn {
  template <class A, class B>
  auto operator()(const A &a, const B &b) const noexcept
      -> decltype(dercmp::cmp(a, b) <=> 0) {
    return dercmp::cmp(a, b) <=> 0;
  }
};
}  // namespace detail

// compare(a, b) is less, equal or greater as the comparator's result is
// negative, zero or positive.
inline constexpr detail::compare_fn compare{};
#endif

#ifdef DERCMP_HAS_HASH
namespace detail {

// hash_of(v, key): der_zelk_T_hash of a record; a null key is the
// process's.
inline uint64_t hash_of(const zelk_octet_string &v, const uint64_t *key) {
  return ::der_zelk_octet_string_hash(&v, key);
}
inline uint64_t hash_of(const zelk_oid &v, const uint64_t *key) {
  return ::der_zelk_oid_hash(&v, key);
}
inline uint64_t hash_of(const zelk_bmp_string &v, const uint64_t *key) {
  return ::der_zelk_bmp_string_hash(&v, key);
}
inline uint64_t hash_of(const zelk_universal_string &v, const uint64_t *key) {
  return ::der_zelk_universal_string_hash(&v, key);
}
inline uint64_t hash_of(const zelk_bit_string &v, const uint64_t *key) {
  return ::der_zelk_bit_string_hash(&v, key);
}
inline uint64_t hash_of(const zelk_integer &v, const uint64_t *key) {
  return ::der_zelk_integer_hash(&v, key);
}

}  // namespace detail

// hash()(v): SipHash-1-3 of the value under the process's key, drawn from
// the system at the first hash (der_cmp.h, der_zelk_octet_string_hash):
// equal values hash alike within a process, records and owning values too
// (a bit string's unused bits do not take part, an integer's sign flag
// does, an empty value's `data` is not read), and whoever chooses the
// values cannot make them collide, so a hash table of keys that an
// adversary picks stays fast. The hashes differ from run to run: never
// store them or let an output depend on their order. The key is the
// shared library's, one for the process; each copy of the static library
// has its own. The price, by callgrind: 129 instructions for a 20-byte
// string and 138 for a 20-byte serial number, against 88 for
// std::hash<std::string_view> on the same bytes, and 1.7 times as many on
// long values.
//
// It never throws, yet its operator() is deliberately not noexcept:
// libstdc++ stores each element's hash code in its node only when the hash
// is not noexcept (std::__cache_default), and without the stored codes
// every probe and every rehash computes again the hash of each key it
// walks past, a whole byte string each time. With them a probe compares
// codes first and reads a key only when they match.
struct hash {
  using is_transparent = void;
  template <class T>
  auto operator()(const T &v) const
      -> decltype(static_cast<std::size_t>(detail::hash_of(detail::record_of(v),
                                                           nullptr))) {
    return static_cast<std::size_t>(
        detail::hash_of(detail::record_of(v), nullptr));
  }
  // A std::pair or std::tuple of values: its members' hashes, combined.
  template <class T>
  auto operator()(const T &v) const -> typename std::enable_if<
      detail::composite<T>::value,
      decltype(detail::members<0, detail::composite<T>::size>::hash(*this, v,
                                                                    0))>::type {
    return detail::members<0, detail::composite<T>::size>::hash(*this, v, 0);
  }
};

// keyed_hash{k0, k1}(v): the same function under the caller's key, for
// hashes that must be the same in every run (tests, files) or a key per
// container. Transparent and not noexcept, as hash is. There is no default
// key: a fixed key known to an adversary brings the collisions back.
struct keyed_hash {
  using is_transparent = void;
  constexpr keyed_hash(uint64_t k0, uint64_t k1) noexcept : key{k0, k1} {}
  template <class T>
  auto operator()(const T &v) const
      -> decltype(static_cast<std::size_t>(detail::hash_of(detail::record_of(v),
                                                           nullptr))) {
    return static_cast<std::size_t>(detail::hash_of(detail::record_of(v), key));
  }
  uint64_t key[2];
};
#endif

}  // namespace dercmp

#undef DERCMP_CPLUSPLUS

#endif  // DER_CMP_HPP
