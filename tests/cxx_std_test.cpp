// SPDX-License-Identifier: MIT
// Builds as C++11, C++14, C++17 and C++20 (one executable each). The plain
// C headers must compile inside extern "C"; the C++ helpers must offer cmp,
// less and equal_to at every level, hash from C++17 and compare from C++20,
// each exactly when its macro says so, and work with the standard
// containers, with pairs and tuples of records as keys too; from C++17 the
// owning values of der_value.hpp must key them too, and from C++20 be found by
// borrowed records; der_reader.hpp walks a document from C++17, over a
// std::span from C++20.
extern "C" {
#include <der_cmp.h>
#include <der_codec.h>
}

#include <algorithm>
#include <cstdio>
#include <functional>
#include <set>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "der_cmp.hpp"

#if __cplusplus >= 201703L
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "der_reader.hpp"
#include "der_value.hpp"
#endif

// The macros follow the language level.
#if __cplusplus >= 201703L && !defined(DERCMP_HAS_HASH)
#error "dercmp::hash must be declared from C++17"
#endif
#if __cplusplus < 201703L && defined(DERCMP_HAS_HASH)
#error "dercmp::hash must not be declared before C++17"
#endif
#if __cplusplus >= 202002L && !defined(DERCMP_HAS_THREE_WAY)
#error "dercmp::compare must be declared from C++20"
#endif
#if __cplusplus < 202002L && defined(DERCMP_HAS_THREE_WAY)
#error "dercmp::compare must not be declared before C++20"
#endif

// And so do the names themselves. A qualified name looks into the
// namespaces that a using-directive nominates only when the namespace itself
// declares no such name, so dercmp::hash and dercmp::compare below are the
// stand-ins exactly when the header left the real ones out.
namespace dercmp_absent {
struct hash {};
extern const int compare;  // Named in decltype only.
}  // namespace dercmp_absent
namespace dercmp {
using namespace ::dercmp_absent;
}  // namespace dercmp

constexpr bool kHasHash =
    !std::is_same<dercmp::hash, dercmp_absent::hash>::value;
constexpr bool kHasCompare =
    !std::is_same<decltype(dercmp::compare), const int>::value;
#ifdef DERCMP_HAS_HASH
static_assert(kHasHash, "DERCMP_HAS_HASH without dercmp::hash");
#else
static_assert(!kHasHash, "dercmp::hash without DERCMP_HAS_HASH");
#endif
#ifdef DERCMP_HAS_THREE_WAY
static_assert(kHasCompare, "DERCMP_HAS_THREE_WAY without dercmp::compare");
#else
static_assert(!kHasCompare, "dercmp::compare without DERCMP_HAS_THREE_WAY");
#endif

static int failures = 0;

static void Check(bool ok, const char *what) {
  if (ok) return;
  std::printf("FAILED: %s\n", what);
  failures++;
}

int main() {
  static uint8_t a0[] = {0xA0}, bf[] = {0xBF}, c0[] = {0xC0};
  static uint32_t arcs_1_3[] = {1, 3}, arcs_1_2_840[] = {1, 2, 840};

  // cmp, less and equal_to at every level, with the comparators' results.
  const zelk_oid short_oid = {2, arcs_1_3}, long_oid = {3, arcs_1_2_840};
  Check(dercmp::cmp(short_oid, long_oid) == -1, "cmp: 1.3 vs 1.2.840 is -1");
  Check(dercmp::cmp(long_oid, short_oid) ==
            der_zelk_oid_cmp(&long_oid, &short_oid),
        "cmp: the comparator's value");
  Check(dercmp::less()(short_oid, long_oid), "less: 1.3 before 1.2.840");
  Check(!dercmp::less()(long_oid, short_oid), "less: 1.2.840 not before 1.3");
  const zelk_bit_string b101 = {3, a0}, b101_noise = {3, bf}, b110 = {3, c0};
  Check(dercmp::equal_to()(b101, b101_noise),
        "equal_to: 3-bit strings equal up to unused bits");
  Check(!dercmp::equal_to()(b101, b110), "equal_to: 101 vs 110");

  // Two 3-bit strings that differ only in unused bits are one key.
  std::vector<zelk_bit_string> bits = {b110, b101, b101_noise};
  std::set<zelk_bit_string, dercmp::less> ordered(bits.begin(), bits.end());
  Check(ordered.size() == 2, "set: 2 bit-string keys");
  // 101 orders before 110.
  std::sort(bits.begin(), bits.end(), dercmp::less());
  Check(bits[2].data == c0, "sort: 0xC0 is last");

  // Composite keys: pairs and tuples, member by member.
  std::set<std::pair<zelk_oid, zelk_bit_string>, dercmp::less> pairs = {
      {long_oid, b101}, {short_oid, b110}, {short_oid, b101_noise}};
  Check(pairs.size() == 3 && pairs.begin()->second.data == bf,
        "set of pairs: 1.3 first, 101 before 110");
  Check(dercmp::less()(std::make_tuple(short_oid, b101),
                       std::make_pair(short_oid, b110)),
        "less: a tuple before a pair, by its second member");
#if __cplusplus >= 201402L
  // Heterogeneous lookup of the ordered containers, from C++14.
  Check(pairs.count(std::make_tuple(short_oid, b101)) == 1,
        "set of pairs: finds a tuple of equal members");
#endif

#ifdef DERCMP_HAS_HASH
  std::unordered_set<zelk_bit_string, dercmp::hash, dercmp::equal_to> unordered(
      bits.begin(), bits.end());
  Check(unordered.size() == 2, "unordered_set: 2 bit-string keys");
  Check(dercmp::hash()(b101) == dercmp::hash()(b101_noise),
        "hash: equal values hash alike");
#endif

#if __cplusplus >= 201703L
  // Owning values from text, DER and elements as keys, printed.
  std::map<dercmp::oid, int, dercmp::less> by_oid;
  by_oid[*dercmp::oid::from_text("1.2.840")] = 1;
  by_oid[dercmp::oid{1, 3}] = 2;
  Check(by_oid.begin()->second == 2, "map: 1.3 first");
  Check(dercmp::to_string(by_oid.rbegin()->first) == "1.2.840",
        "to_string: 1.2.840");
  static const uint8_t der_minus_129[] = {0xFF, 0x7F};
  std::unordered_map<dercmp::integer, int, dercmp::hash, dercmp::equal_to>
      by_serial;
  by_serial[*dercmp::integer::from_der(der_minus_129, 2)] = 3;
  Check(by_serial.count(dercmp::integer({0x81}, true)) == 1,
        "unordered_map: -129 from DER and from its magnitude");
  Check(dercmp::to_string(by_serial.begin()->first) == "-81",
        "to_string: -129 as -81");
  Check(dercmp::cmp(dercmp::oid{1, 3}, short_oid) == 0,
        "cmp: an owning value and a record");
  // SEQUENCE { INTEGER 5 }
  static const uint8_t seq[] = {0x30, 0x03, 0x02, 0x01, 0x05};
  dercmp::reader r(seq, sizeof seq);
  Check(dercmp::to_der(r.sequence().integer()) == std::vector<uint8_t>{0x05},
        "reader: an INTEGER read and encoded again");
#endif

#if __cplusplus >= 202002L
  // C++20 heterogeneous lookup: borrowed records find owning values.
  static const uint32_t arcs[] = {1, 2, 840};
  static const uint8_t magnitude[] = {0x81};
  Check(by_oid.contains(*dercmp::borrow_oid(arcs)), "set: finds borrowed");
  Check(by_serial.contains(*dercmp::borrow_integer(magnitude, true)),
        "unordered_map: finds borrowed");
  dercmp::reader over_span{std::span<const uint8_t>(seq)};
  const std::span<const uint8_t> whole =
      over_span.element(DER_ZELK_ID_SEQUENCE);
  Check(over_span.ok() && whole.data() == seq && whole.size() == 5,
        "reader: over a span, an element as a span");
#endif

#ifdef DERCMP_HAS_THREE_WAY
  Check(dercmp::compare(short_oid, long_oid) < 0, "compare: 1.3 < 1.2.840");
  Check(dercmp::compare(b101, b101_noise) == 0, "compare: equal bit strings");
  Check(dercmp::compare(b110, b101) > 0, "compare: 110 > 101");
#endif

  std::printf("C++ %ld (hash %s, compare %s): %d failures\n",
              static_cast<long>(__cplusplus), kHasHash ? "yes" : "no",
              kHasCompare ? "yes" : "no", failures);
  return failures == 0 ? 0 : 1;
}
