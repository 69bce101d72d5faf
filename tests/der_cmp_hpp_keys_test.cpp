// SPDX-License-Identifier: MIT
// Composite keys of der_cmp.hpp: dercmp::cmp, less, equal_to, hash and
// compare on std::pair and std::tuple of records and owning values, member
// by member in order; a set of certificates keyed by (issuer, serial) and
// looked up by borrowed records; and the composites that must not compare.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <type_traits>
#include <unordered_set>
#include <utility>
#include <vector>

#include "der_cmp.hpp"
#include "der_value.hpp"

namespace {

using Issuer = dercmp::octet_string;
using Serial = dercmp::integer;
using Key = std::pair<Issuer, Serial>;

int Sign(int v) { return (v > 0) - (v < 0); }

// The issuers and serials that the keys below are made of: counts first
// ("B" before "AA"), then bytes; serials by sign, then magnitude.
std::vector<Issuer> Issuers() { return {{}, {'B'}, {'A', 'A'}, {'A', 'B'}}; }
std::vector<Serial> Serials() {
  return {Serial({0x02}, true), Serial({}), Serial({0x01}),
          Serial({0x01, 0x00})};
}

// Every (issuer, serial) of the lists above.
std::vector<Key> AllKeys() {
  std::vector<Key> keys;
  for (const Issuer &i : Issuers())
    for (const Serial &s : Serials()) keys.emplace_back(i, s);
  return keys;
}

TEST(CompositeKeys, CmpTakesTheFirstMemberThatDiffers) {
  const dercmp::oid rsa{1, 2, 840, 113549, 1, 1, 1};
  const dercmp::oid sha256{2, 16, 840, 1, 101, 3, 4, 2, 1};
  const struct {
    const char *what;
    Key a, b;
    int decided_by;  // the member that differs first (1 or 2), or 0
    int sign;
  } kRows[] = {
      // The issuer decides, though the serials order the other way.
      {"issuer first", {{'A'}, Serial({9})}, {{'C'}, Serial({1})}, 1, -1},
      // Counts first within the issuer: "B" orders before "AAA".
      {"issuer's count",
       {{'A', 'A', 'A'}, Serial({1})},
       {{'B'}, Serial({9})},
       1,
       1},
      // Equal issuers: the serial decides, by sign first.
      {"then serial", {{'A'}, Serial({1}, true)}, {{'A'}, Serial({})}, 2, -1},
      {"serial's magnitude", {{'A'}, Serial({7})}, {{'A'}, Serial({5})}, 2, 1},
      // Both equal.
      {"equal", {{'A'}, Serial({5})}, {{'A'}, Serial({5})}, 0, 0},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.what);
    // The deciding member's own value, which passes through unchanged (a
    // count difference exactly, a memcmp value as the host gives it).
    const int want = row.decided_by == 1 ? dercmp::cmp(row.a.first, row.b.first)
                     : row.decided_by == 2
                         ? dercmp::cmp(row.a.second, row.b.second)
                         : 0;
    ASSERT_EQ(Sign(want), row.sign);
    EXPECT_EQ(dercmp::cmp(row.a, row.b), want);
    EXPECT_EQ(Sign(dercmp::cmp(row.b, row.a)), -row.sign);
    EXPECT_EQ(dercmp::less()(row.a, row.b), row.sign < 0);
    EXPECT_EQ(dercmp::equal_to()(row.a, row.b), row.sign == 0);
#ifdef DERCMP_HAS_THREE_WAY
    EXPECT_EQ(dercmp::compare(row.a, row.b) < 0, row.sign < 0);
    EXPECT_EQ(dercmp::compare(row.a, row.b) == 0, row.sign == 0);
#endif
    // A pair of the records, std::tie of them and a tuple of values agree.
    const auto records =
        std::make_pair(row.a.first.record(), row.a.second.record());
    EXPECT_EQ(dercmp::cmp(records, row.b), want);
    EXPECT_EQ(dercmp::cmp(std::tie(records.first, records.second), row.b),
              want);
    EXPECT_EQ(dercmp::cmp(std::make_tuple(row.a.first, row.a.second),
                          std::tie(row.b.first, row.b.second)),
              want);
  }
  // Three members, of three types: the third decides only after two ties.
  static uint8_t a0[] = {0xA0}, bf[] = {0xBF}, c0[] = {0xC0};
  const zelk_bit_string b101 = {3, a0}, b101_noise = {3, bf}, b110 = {3, c0};
  EXPECT_LT(dercmp::cmp(std::make_tuple(rsa, Issuer{'A'}, b110),
                        std::make_tuple(sha256, Issuer{'A'}, b101)),
            0);
  EXPECT_GT(dercmp::cmp(std::make_tuple(rsa, Issuer{'A'}, b110),
                        std::make_tuple(rsa, Issuer{'A'}, b101)),
            0);
  // Unused bits do not take part in the third member either.
  EXPECT_EQ(dercmp::cmp(std::make_tuple(rsa, Issuer{'A'}, b101),
                        std::make_tuple(rsa, Issuer{'A'}, b101_noise)),
            0);
}

// The ordering laws over every pair of keys: the sign is the first nonzero
// member's, swapping flips it, less is a strict weak order (sorting the keys
// puts each one's equals together and is transitive), equal_to agrees.
TEST(CompositeKeys, OrderingLawsOverAllKeys) {
  const std::vector<Key> keys = AllKeys();
  for (const Key &a : keys) {
    for (const Key &b : keys) {
      SCOPED_TRACE(dercmp::to_string(a.first) + "/" +
                   dercmp::to_string(a.second) + " vs " +
                   dercmp::to_string(b.first) + "/" +
                   dercmp::to_string(b.second));
      const int first = dercmp::cmp(a.first, b.first);
      const int want = first != 0 ? first : dercmp::cmp(a.second, b.second);
      ASSERT_EQ(dercmp::cmp(a, b), want);
      ASSERT_EQ(Sign(dercmp::cmp(b, a)), -Sign(want));
      ASSERT_EQ(dercmp::equal_to()(a, b), want == 0);
      for (const Key &c : keys) {
        if (dercmp::less()(a, b) && dercmp::less()(b, c)) {
          ASSERT_TRUE(dercmp::less()(a, c));
        }
      }
    }
  }
  // Each key once, so that every neighbour in order is strictly less.
  std::set<Key, dercmp::less> ordered(keys.begin(), keys.end());
  EXPECT_EQ(ordered.size(), keys.size());
}

// The point of it: certificates indexed by (issuer, serial), one entry per
// key however the serial was made, found by a pair of borrowed records or
// by std::tie of two, with no owning key made for the lookup.
TEST(CompositeKeys, SetByIssuerAndSerialFindsBorrowedRecords) {
  std::set<Key, dercmp::less> index;
  const std::string acme = "CN=Acme CA", other = "CN=Other CA";
  static const uint8_t der_4660[] = {0x12, 0x34};
  const Issuer acme_issuer = *Issuer::from(acme);
  EXPECT_TRUE(index.emplace(acme_issuer, Serial({0x12, 0x34})).second);
  EXPECT_TRUE(index.emplace(acme_issuer, Serial({0x01})).second);
  EXPECT_TRUE(index.emplace(*Issuer::from(other), Serial({0x12, 0x34})).second);
  // The same serial from DER content: the same key.
  EXPECT_FALSE(
      index.emplace(acme_issuer, *Serial::from_der(der_4660, 2)).second);
  EXPECT_EQ(index.size(), 3u);

  static const uint8_t magnitude[] = {0x12, 0x34}, absent[] = {0x12, 0x35};
  const auto found = index.find(std::make_pair(
      *dercmp::borrow(acme), *dercmp::borrow_integer(magnitude, 2, false)));
  ASSERT_NE(found, index.end());
  EXPECT_EQ(dercmp::to_string(found->first), dercmp::to_string(acme_issuer));
  EXPECT_EQ(dercmp::to_string(found->second), "1234");
  const zelk_octet_string issuer = *dercmp::borrow(other);
  const zelk_integer serial = *dercmp::borrow_integer(magnitude, 2, false);
  EXPECT_EQ(index.count(std::tie(issuer, serial)), 1u);
  // A serial of the same bytes but negative, and one byte off: not there.
  EXPECT_EQ(index.count(std::make_pair(
                issuer, *dercmp::borrow_integer(magnitude, 2, true))),
            0u);
  EXPECT_EQ(index.count(std::make_pair(
                issuer, *dercmp::borrow_integer(absent, 2, false))),
            0u);
}

#ifdef DERCMP_HAS_HASH
// hash of a composite is the members' hashes combined in order: equal keys
// hash alike, whatever their kind (pair, tuple, records, owning values),
// and a pair of two values of one type hashes apart from the swapped pair.
TEST(CompositeKeys, HashCombinesTheMembersInOrder) {
  const dercmp::hash h;
  for (const Key &k : AllKeys()) {
    SCOPED_TRACE(dercmp::to_string(k.first) + "/" +
                 dercmp::to_string(k.second));
    const auto records = std::make_pair(k.first.record(), k.second.record());
    EXPECT_EQ(h(k), h(records));
    EXPECT_EQ(h(k), h(std::tie(records.first, records.second)));
    EXPECT_EQ(h(k), h(std::make_tuple(k.first, k.second)));
  }
  // Bit strings equal up to their unused bits hash alike inside a tuple.
  static uint8_t a0[] = {0xA0}, bf[] = {0xBF};
  const zelk_bit_string b101 = {3, a0}, b101_noise = {3, bf};
  EXPECT_EQ(h(std::make_tuple(b101, Serial({1}))),
            h(std::make_tuple(b101_noise, Serial({1}))));
  // A symmetric combination (xor, a sum) would give both orders one hash.
  const Serial one({0x01}), two({0x02});
  EXPECT_NE(h(std::make_pair(one, two)), h(std::make_pair(two, one)));
  EXPECT_NE(h(std::make_pair(one, one)), h(std::make_pair(two, two)));

  std::unordered_set<Key, dercmp::hash, dercmp::equal_to> keys;
  for (const Key &k : AllKeys()) keys.insert(k);
  for (const Key &k : AllKeys()) keys.insert(k);
  EXPECT_EQ(keys.size(), AllKeys().size());
#if __cplusplus >= 202002L
  // C++20 heterogeneous lookup by a pair of borrowed records.
  static const uint8_t ab[] = {'A', 'B'}, m256[] = {0x01, 0x00};
  EXPECT_TRUE(keys.contains(std::make_pair(
      *dercmp::borrow(ab, 2), *dercmp::borrow_integer(m256, 2, false))));
  static const uint8_t m257[] = {0x01, 0x01};
  EXPECT_FALSE(keys.contains(std::make_pair(
      *dercmp::borrow(ab, 2), *dercmp::borrow_integer(m257, 2, false))));
#endif
}
#endif

// Whether dercmp::less takes an A and a B.
template <class A, class B, class = void>
struct orders : std::false_type {};
template <class A, class B>
struct orders<A, B,
              decltype(void(dercmp::less()(std::declval<const A &>(),
                                           std::declval<const B &>())))>
    : std::true_type {};

// Composites compare only member for member with values of one record type,
// and as many members on both sides; a std::set of them would not compile
// otherwise, rather than order by some other rule.
static_assert(orders<Key, std::pair<zelk_octet_string, zelk_integer>>::value,
              "a pair of owning values and one of records");
static_assert(orders<std::tuple<zelk_oid>, std::tuple<dercmp::oid>>::value,
              "a tuple of one member");
static_assert(
    !orders<std::pair<zelk_oid, int>, std::pair<zelk_oid, int>>::value,
    "a member that is no value");
static_assert(!orders<std::pair<zelk_oid, zelk_integer>,
                      std::pair<zelk_integer, zelk_oid>>::value,
              "members of different record types");
static_assert(!orders<std::pair<zelk_oid, zelk_oid>,
                      std::tuple<zelk_oid, zelk_oid, zelk_oid>>::value,
              "different member counts");
static_assert(!orders<std::pair<zelk_oid, zelk_oid>, zelk_oid>::value,
              "a composite and a value");
#ifdef DERCMP_HAS_HASH
static_assert(!std::is_invocable<dercmp::hash, std::pair<zelk_oid, int>>::value,
              "hash: a member that is no value");
static_assert(std::is_invocable<dercmp::hash, std::tuple<>>::value,
              "hash: the empty tuple");
#endif

}  // namespace
