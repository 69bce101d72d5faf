// SPDX-License-Identifier: MIT
// Tests of der_value.hpp (compiled as C++20): owning values agree with the
// records they are made of and with the comparators, are made canonical,
// copy and move independently, refuse counts a record cannot hold, find
// borrowed records in containers, decode as the codec does and print as
// OpenSSL prints.

#include "der_value.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "cxx_test_util.h"
#include "der_cmp.hpp"
#include "test_util.h"
#include "uninit_bits.h"

#ifndef DERCMP_HAS_THREE_WAY
#error "der_cmp.hpp must declare dercmp::compare under C++20"
#endif
#ifndef DERCMP_HAS_HASH
#error "der_cmp.hpp must declare dercmp::hash under C++20"
#endif

namespace {

using namespace dercmp_test;

// An owning value with the elements of `r`, through `from`.
dercmp::octet_string Own(const zelk_octet_string &r) {
  return *dercmp::octet_string::from(r.data, r.length);
}
dercmp::oid Own(const zelk_oid &r) {
  return *dercmp::oid::from(r.data, r.length);
}
dercmp::bmp_string Own(const zelk_bmp_string &r) {
  return *dercmp::bmp_string::from(r.data, r.length);
}
dercmp::universal_string Own(const zelk_universal_string &r) {
  return *dercmp::universal_string::from(r.data, r.length);
}
dercmp::bit_string Own(const zelk_bit_string &r) {
  return *dercmp::bit_string::from(r.data, r.length);
}
dercmp::integer Own(const zelk_integer &r) {
  return *dercmp::integer::from(r.data, r.length, r.negative != 0);
}

// Owning values made of `records` hold the same value in storage of their
// own, and every helper gives them, alone or mixed with records, the C
// comparator's verdict on the records.
template <class T>
void CheckOwnedAgreement(const std::vector<T> &records,
                         int (*c_cmp)(const T *, const T *)) {
  std::vector<decltype(Own(records[0]))> owned;
  for (const T &r : records) owned.push_back(Own(r));
  for (size_t i = 0; i < records.size(); i++) {
    SCOPED_TRACE(testing::Message() << "value " << i);
    const T &mine = owned[i].record();
    EXPECT_EQ(c_cmp(&mine, &records[i]), 0);
    EXPECT_EQ(dercmp::hash()(owned[i]), dercmp::hash()(records[i]));
    // Storage of its own, not the record's array.
    if (records[i].length != 0) {
      EXPECT_NE(mine.data, records[i].data);
    }
    for (size_t j = 0; j < records.size(); j++) {
      SCOPED_TRACE(testing::Message() << "against " << j);
      const int c = Sign(c_cmp(&records[i], &records[j]));
      EXPECT_EQ(Sign(dercmp::cmp(owned[i], owned[j])), c);
      EXPECT_EQ(Sign(dercmp::cmp(owned[i], records[j])), c);
      EXPECT_EQ(Sign(dercmp::cmp(records[i], owned[j])), c);
      EXPECT_EQ(Sign(dercmp::compare(owned[i], records[j])), c);
      EXPECT_EQ(dercmp::less()(records[i], owned[j]), c < 0);
      EXPECT_EQ(dercmp::equal_to()(owned[i], records[j]), c == 0);
    }
  }
}

TEST(CxxValues, AgreeWithTheRecordsAndComparators) {
  static uint8_t a0[] = {0xA0}, c0[] = {0xC0}, b125[] = {0x12, 0x50};
  static uint16_t bmp_100[] = {0x100}, bmp_1[] = {0x1};
  static uint32_t uni_100[] = {0x100}, uni_1[] = {0x1, 0x10FFFF};
  CheckOwnedAgreement(
      std::vector<zelk_octet_string>{
          {0, nullptr}, Str("a"), Str("b"), Str("ab"), Str("\x80")},
      der_zelk_octet_string_cmp);
  CheckOwnedAgreement(std::vector<zelk_oid>{{0, nullptr},
                                            {2, kArcs1_3},
                                            {3, kArcs1_2_840},
                                            {2, kArcs1_256},
                                            {2, kArcs1_1}},
                      der_zelk_oid_cmp);
  CheckOwnedAgreement(
      std::vector<zelk_bmp_string>{{0, nullptr}, {1, bmp_100}, {1, bmp_1}},
      der_zelk_bmp_string_cmp);
  CheckOwnedAgreement(
      std::vector<zelk_universal_string>{
          {0, nullptr}, {1, uni_100}, {2, uni_1}},
      der_zelk_universal_string_cmp);
  CheckOwnedAgreement(
      std::vector<zelk_bit_string>{
          {0, nullptr}, {3, a0}, {3, c0}, {8, a0}, {12, b125}},
      der_zelk_bit_string_cmp);
  // Canonical records only: integer::from drops leading zero bytes.
  CheckOwnedAgreement(std::vector<zelk_integer>{{0, nullptr, 0},
                                                {1, kFive, 0},
                                                {1, kFive, 1},
                                                {2, kThreeHundred, 1},
                                                {1, kOne, 0}},
                      der_zelk_integer_cmp);
}

// Integers and bit strings made from elements are canonical: what a
// decoder would give, whatever the caller's bytes held in the places DER
// leaves no choice about.
TEST(CxxValues, IntegersAndBitStringsAreMadeCanonical) {
  static const uint8_t zero[] = {0x00}, lead[] = {0x00, 0x00, 0x05},
                       noisy[] = {0x12, 0x3F};
  static uint8_t clean[] = {0x12, 0x38};
  const struct {
    dercmp::integer made;
    zelk_integer canonical;
  } kIntegers[] = {
      // A magnitude kept with its leading zero byte: OpenSSL's serial 0.
      {*dercmp::integer::from(zero, 1), {0, nullptr, 0}},
      // Leading zeros kept before a nonzero byte.
      {*dercmp::integer::from(lead, 3, true), {1, kFive, 1}},
      // A negative zero kept.
      {*dercmp::integer::from(zero, 1, true), {0, nullptr, 0}},
      {dercmp::integer({0x00, 0x05}), {1, kFive, 0}},
  };
  for (const auto &row : kIntegers) {
    SCOPED_TRACE(dercmp::to_string(row.canonical));
    EXPECT_EQ(der_zelk_integer_cmp(&row.made.record(), &row.canonical), 0);
    EXPECT_EQ(row.made.negative(), row.canonical.negative != 0);
  }
  // The borrowed record skips the zeros in place.
  const auto b = dercmp::borrow_integer(lead, 3, true);
  ASSERT_TRUE(b);
  EXPECT_EQ(b->data, lead + 2);
  EXPECT_EQ(der_zelk_integer_cmp(&*b, &kIntegers[1].canonical), 0);
  EXPECT_EQ(dercmp::borrow_integer(zero, 1, true)->negative, 0);

  // A bit string's unused bits are cleared in its own storage.
  const auto bits = dercmp::bit_string::from(noisy, 13);
  ASSERT_TRUE(bits);
  EXPECT_EQ(bits->data()[1], 0x38);
  EXPECT_EQ(std::memcmp(bits->data(), clean, 2), 0);
  EXPECT_EQ(dercmp::bit_string({0xA0, 0x01}).size(), 16u);
}

// A copy holds its own storage and outlives its original; a move takes the
// storage and leaves the source empty; assignment frees what it replaces
// (ASan and valgrind see a double free, a leak or a read after free).
template <class V>
void CheckCopiesAndMoves(const V &value, const V &other) {
  ASSERT_FALSE(value.empty());
  auto original = std::make_unique<V>(value);
  V copy = *original;
  EXPECT_NE(copy.data(), original->data());
  V assigned = other;
  assigned = *original;
  EXPECT_NE(assigned.data(), original->data());
  V &alias = assigned;
  assigned = alias;  // Self-assignment keeps the value.
  original.reset();
  EXPECT_TRUE(dercmp::equal_to()(copy, value));
  EXPECT_TRUE(dercmp::equal_to()(assigned, value));

  const auto *storage = copy.data();
  V moved = std::move(copy);
  EXPECT_EQ(moved.data(), storage);
  EXPECT_TRUE(copy.empty());  // The documented moved-from state.
  EXPECT_TRUE(dercmp::equal_to()(copy, V()));
  assigned = std::move(moved);
  EXPECT_EQ(assigned.data(), storage);
  EXPECT_TRUE(dercmp::equal_to()(assigned, value));
  moved = other;  // A moved-from value takes a new one.
  EXPECT_TRUE(dercmp::equal_to()(moved, other));
}

TEST(CxxValues, CopiesAndMovesAreIndependent) {
  CheckCopiesAndMoves(dercmp::oid{1, 2, 840}, dercmp::oid{2, 5});
  CheckCopiesAndMoves(*dercmp::octet_string::from("serial"),
                      *dercmp::octet_string::from("x"));
  CheckCopiesAndMoves(dercmp::bmp_string{0x41, 0x100},
                      dercmp::bmp_string{0x42});
  CheckCopiesAndMoves(*dercmp::bit_string::from(kThreeHundred, 13),
                      dercmp::bit_string{0xFF});
  CheckCopiesAndMoves(dercmp::integer({0x01, 0x2C}, true),
                      dercmp::integer({0x05}));
}

// Counts that a record's uint32_t length cannot hold are refused, by the
// borrowed records and by the owning values, before anything is read or
// allocated: the data lies in an unreadable page. UINT32_MAX itself fits.
TEST(CxxValues, CountsAboveUint32MaxAreRefused) {
  if constexpr (SIZE_MAX <= UINT32_MAX) {
    GTEST_SKIP() << "size_t holds no count above UINT32_MAX";
  } else {
    GuardedBuffer none(0);
    const void *past = none.Inaccessible();
    const auto *p8 = static_cast<const uint8_t *>(past);
    const auto *p16 = static_cast<const uint16_t *>(past);
    const auto *p32 = static_cast<const uint32_t *>(past);
    const std::string_view text(static_cast<const char *>(past), 1);
    const std::size_t max = UINT32_MAX, huge = max + 1;
    // A count truncated to 32 bits would make an empty record of 2^32.
    EXPECT_FALSE(dercmp::borrow(p8, huge));
    EXPECT_FALSE(dercmp::borrow(std::string_view(text.data(), huge)));
    EXPECT_FALSE(dercmp::borrow(std::span<const uint8_t>(p8, huge)));
    EXPECT_FALSE(dercmp::borrow(p16, huge));
    EXPECT_FALSE(dercmp::borrow_oid(p32, huge));
    EXPECT_FALSE(dercmp::borrow_universal(p32, huge));
    EXPECT_FALSE(dercmp::borrow_bits(p8, huge));
    EXPECT_FALSE(dercmp::borrow_integer(p8, huge, false));
    EXPECT_FALSE(dercmp::octet_string::from(p8, huge));
    EXPECT_FALSE(dercmp::oid::from(std::span<const uint32_t>(p32, huge)));
    EXPECT_FALSE(dercmp::bmp_string::from(p16, huge));
    EXPECT_FALSE(dercmp::bit_string::from(p8, huge));
    EXPECT_FALSE(dercmp::integer::from(p8, huge));
    // The largest count is taken whole (and still not read).
    EXPECT_EQ(dercmp::borrow(p8, max)->length, UINT32_MAX);
    EXPECT_EQ(dercmp::borrow_oid(p32, max)->length, UINT32_MAX);
    EXPECT_EQ(dercmp::borrow_bits(p8, max)->length, UINT32_MAX);
  }
}

// Ordered and C++20 unordered containers of owning values find borrowed
// and plain records, and containers of records find owning values. No
// record converts to an owning value, so each lookup below compiles only
// as the heterogeneous one, which makes no key.
TEST(CxxValues, ContainersLookUpAcrossOwnedAndBorrowed) {
  static_assert(!std::is_convertible_v<zelk_oid, dercmp::oid>);
  static_assert(!std::is_convertible_v<zelk_integer, dercmp::integer>);
  static_assert(!std::is_convertible_v<zelk_octet_string, dercmp::ia5_string>);
  static const uint32_t kSha256Rsa[] = {1, 2, 840, 113549, 1, 1, 11};
  static const uint8_t kSerial[] = {0x01, 0x2C};
  const auto sha256_rsa = dercmp::borrow_oid(kSha256Rsa);
  const auto serial = dercmp::borrow_integer(kSerial, true);
  const auto name = dercmp::borrow(std::string_view("alpha"));
  ASSERT_TRUE(sha256_rsa && serial && name);

  std::set<dercmp::oid, dercmp::less> oids = {
      dercmp::oid{2, 5, 4, 3},
      *dercmp::oid::from_text("1.2.840.113549.1.1.11")};
  EXPECT_NE(oids.find(*sha256_rsa), oids.end());
  EXPECT_EQ(oids.count(zelk_oid{2, kArcs1_3}), 0u);
  std::map<dercmp::integer, int, dercmp::less> by_serial;
  by_serial[dercmp::integer({0x01, 0x2C}, true)] = 7;
  by_serial[dercmp::integer({0x01, 0x2C})] = 8;
  ASSERT_NE(by_serial.find(*serial), by_serial.end());
  EXPECT_EQ(by_serial.find(*serial)->second, 7);

  std::unordered_set<dercmp::ia5_string, dercmp::hash, dercmp::equal_to> names =
      {*dercmp::ia5_string::from("alpha"), *dercmp::ia5_string::from("beta")};
  EXPECT_TRUE(names.contains(*name));
  EXPECT_FALSE(names.contains(*dercmp::borrow(std::string_view("alph"))));
  std::unordered_map<dercmp::integer, int, dercmp::hash, dercmp::equal_to>
      counts = {{dercmp::integer({0x01, 0x2C}, true), 1}};
  ASSERT_NE(counts.find(*serial), counts.end());
  EXPECT_EQ(counts.count(zelk_integer{2, kThreeHundred, 0}), 0u);

  // The other way round: records as keys, an owning value as the probe.
  std::set<zelk_oid, dercmp::less> records = {*sha256_rsa};
  EXPECT_EQ(records.count(dercmp::oid{1, 2, 840, 113549, 1, 1, 11}), 1u);
  std::unordered_set<zelk_oid, dercmp::hash, dercmp::equal_to> hashed = {
      *sha256_rsa};
  EXPECT_TRUE(
      hashed.contains(*dercmp::oid::from_text("1.2.840.113549.1.1.11")));
}

// libstdc++ keeps each key's hash code in the nodes of an unordered
// container of dercmp values (the node type says so), because dercmp::hash
// is not noexcept: std::__cache_default decides.
TEST(CxxValues, HashCodesAreCached) {
#if defined(__GLIBCXX__)
  using Set =
      std::unordered_set<dercmp::integer, dercmp::hash, dercmp::equal_to>;
  static_assert(std::__cache_default<dercmp::integer, dercmp::hash>::value);
  static_assert(
      std::is_same_v<Set::node_type,
                     std::_Node_handle<dercmp::integer, dercmp::integer,
                                       std::allocator<std::__detail::_Hash_node<
                                           dercmp::integer, true>>>>);
  static_assert(std::__cache_default<zelk_oid, dercmp::hash>::value);
  Set set = {dercmp::integer({0x05})};
  EXPECT_EQ(set.count(dercmp::integer({0x05})), 1u);
#else
  GTEST_SKIP() << "the node layout checked is libstdc++'s";
#endif
}

// from_der gives the record the C decoder gives, and refuses what it
// refuses with its code and offset, with or without `err`; `*err` is left
// alone on success. `Bytes` is a content octet string.
template <class V, class Record, class Element>
void CheckFromDer(ptrdiff_t (*decode)(Record *, Element *, size_t,
                                      const uint8_t *, size_t,
                                      der_zelk_error *),
                  const std::vector<uint8_t> &der) {
  std::vector<Element> buf(der.size() + 1);
  Record r;
  der_zelk_error want = {-1, 99}, got = {-1, 99};
  const bool ok =
      decode(&r, buf.data(), buf.size(), der.data(), der.size(), &want) >= 0;
  const std::optional<V> v = V::from_der(der.data(), der.size(), &got);
  ASSERT_EQ(v.has_value(), ok);
  EXPECT_EQ(V::from_der(std::span<const uint8_t>(der), nullptr).has_value(),
            ok);
  EXPECT_EQ(got.code, want.code);
  EXPECT_EQ(got.offset, want.offset);
  if (!ok) {
    EXPECT_NE(got.code, DER_ZELK_E_NONE);
    return;
  }
  EXPECT_EQ(dercmp::cmp(*v, r), 0);
  EXPECT_EQ(got.code, -1);
}

TEST(CxxValues, FromDerIsTheDecoder) {
  using dercmp_test::Kind;
  const struct {
    Kind kind;
    std::vector<uint8_t> der;
  } kRows[] = {
      // Accepted, each type, empty content where the type has it.
      {Kind::kOctet, {}},
      {Kind::kOctet, {0x00, 0xFF}},
      {Kind::kPrintable, {'A', ' ', '?'}},
      {Kind::kIa5, {'a', 0x7F}},
      {Kind::kOid, {0x2A, 0x86, 0x48}},
      {Kind::kBmp, {0x00, 0x41, 0x20, 0xAC}},
      {Kind::kUniversal, {0x00, 0x01, 0xF6, 0x00}},
      {Kind::kBit, {0x05, 0xA0}},
      {Kind::kBit, {0x00}},
      {Kind::kInteger, {0xFF, 0x7F}},
      {Kind::kInteger, {0x00}},
      // Refused: a repertoire not checked.
      {Kind::kPrintable, {'a', '*'}},
      {Kind::kIa5, {0x80}},
      // A record made of an unfinished subidentifier.
      {Kind::kOid, {0x2A, 0x86}},
      // An odd byte count taken as whole units.
      {Kind::kBmp, {0x00, 0x41, 0x00}},
      {Kind::kUniversal, {0x00, 0x00, 0xD8, 0x00}},
      // A set unused bit kept.
      {Kind::kBit, {0x03, 0xA1}},
      // A redundant leading byte kept, and empty content taken as zero.
      {Kind::kInteger, {0x00, 0x05}},
      {Kind::kInteger, {}},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(testing::Message() << dercmp_test::Name(row.kind) << ", "
                                    << row.der.size() << " bytes");
    switch (row.kind) {
      case Kind::kOctet:
        CheckFromDer<dercmp::octet_string>(der_zelk_octet_string_decode,
                                           row.der);
        break;
      case Kind::kPrintable:
        CheckFromDer<dercmp::printable_string>(der_zelk_printable_string_decode,
                                               row.der);
        break;
      case Kind::kIa5:
        CheckFromDer<dercmp::ia5_string>(der_zelk_ia5_string_decode, row.der);
        break;
      case Kind::kOid:
        CheckFromDer<dercmp::oid>(der_zelk_oid_decode, row.der);
        break;
      case Kind::kBmp:
        CheckFromDer<dercmp::bmp_string>(der_zelk_bmp_string_decode, row.der);
        break;
      case Kind::kUniversal:
        CheckFromDer<dercmp::universal_string>(der_zelk_universal_string_decode,
                                               row.der);
        break;
      case Kind::kBit:
        CheckFromDer<dercmp::bit_string>(der_zelk_bit_string_decode, row.der);
        break;
      case Kind::kInteger:
        CheckFromDer<dercmp::integer>(der_zelk_integer_decode, row.der);
        break;
    }
  }
}

// oid::from_text reads what der_zelk_oid_from_text reads, to the record
// that the DER of the same OID decodes to, and reports its refusals.
TEST(CxxValues, OidFromTextIsTheTextReader) {
  const struct {
    const char *text;
    std::vector<uint8_t> der;  // Empty: refused, with `code` at `offset`.
    int code;
    size_t offset;
  } kRows[] = {
      // The largest first subidentifier, and an arc over 2^28.
      {"2.4294967295", {0x90, 0x80, 0x80, 0x80, 0x4F}, 0, 0},
      {"1.2.840.113549.1.1.11",
       {0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B},
       0,
       0},
      // A text's trailing dot read as the end.
      {"1.2.", {}, DER_ZELK_E_OID_TEXT_EMPTY_ARC, 4},
      // An arc past 32 bits truncated.
      {"1.2.4294967296", {}, DER_ZELK_E_OID_ARC_RANGE, 13},
      // One arc taken as an OID.
      {"1", {}, DER_ZELK_E_OID_TOO_FEW_ARCS, 1},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.text);
    der_zelk_error err = {-1, 0};
    const auto v = dercmp::oid::from_text(row.text, &err);
    if (row.der.empty()) {
      EXPECT_FALSE(v);
      EXPECT_EQ(err.code, row.code);
      EXPECT_EQ(err.offset, row.offset);
      EXPECT_FALSE(dercmp::oid::from_text(row.text));
      continue;
    }
    ASSERT_TRUE(v);
    EXPECT_EQ(err.code, -1);
    EXPECT_TRUE(dercmp::equal_to()(
        *v, *dercmp::oid::from_der(row.der.data(), row.der.size())));
    EXPECT_EQ(dercmp::to_string(*v), row.text);
  }
}

// to_string prints serials as `openssl x509 -serial` does and OIDs as
// `openssl asn1parse` does. The expected texts are OpenSSL 3.0's output:
// serials of certificates made by `openssl req -x509 -set_serial N` (and
// two of the system store), OIDs from `openssl asn1parse -genstr OID:...`,
// whose DER is the content below.
TEST(CxxValues, ToStringPrintsAsOpensslDoes) {
  const struct {
    std::vector<uint8_t> der;
    const char *text;
  } kSerials[] = {
      // Zero as no digits, and one byte printed without its leading zero.
      {{0x00}, "00"},
      {{0x7F}, "7F"},
      // A magnitude's leading 0x00 printed, or the top bit read as a sign.
      {{0x00, 0x80}, "80"},
      {{0x00, 0xFF}, "FF"},
      {{0x01, 0x00}, "0100"},
      // Negative values printed as two's complement rather than magnitude.
      {{0xFF}, "-01"},
      {{0x80}, "-80"},
      {{0xFF, 0x7F}, "-81"},
      {{0xFF, 0x00}, "-0100"},
      // A 20-byte serial with its top bit set (21 bytes of content).
      {{0x00, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "8000000000000000000000000000000000000000"},
      // Lowercase digits; a leading zero digit dropped.
      {{0x5D, 0x93, 0x8D, 0x30, 0x67, 0x36, 0xC8, 0x06, 0x1D, 0x1A, 0xC7, 0x54,
        0x84, 0x69, 0x07},
       "5D938D306736C8061D1AC754846907"},
      {{0x0D, 0xD3, 0xE3, 0xBC, 0x6C, 0xF9, 0x6B, 0xB1}, "0DD3E3BC6CF96BB1"},
  };
  for (const auto &row : kSerials) {
    SCOPED_TRACE(row.text);
    const auto v = dercmp::integer::from_der(row.der.data(), row.der.size());
    ASSERT_TRUE(v);
    EXPECT_EQ(dercmp::to_string(*v), row.text);
    EXPECT_EQ(dercmp::to_string(v->record()), row.text);
  }
  const struct {
    std::vector<uint8_t> der;
    const char *text;
  } kOids[] = {
      // The first two arcs split wrongly from the first subidentifier.
      {{0x88, 0x37, 0x01}, "2.999.1"},
      {{0x27}, "0.39"},
      // An arc of 32 bits printed signed or truncated.
      {{0x90, 0x80, 0x80, 0x80, 0x4F}, "2.4294967295"},
      {{0x2B, 0x06, 0x01, 0x04, 0x01, 0x82, 0x37, 0x3C, 0x02, 0x01, 0x03},
       "1.3.6.1.4.1.311.60.2.1.3"},
  };
  for (const auto &row : kOids) {
    SCOPED_TRACE(row.text);
    const auto v = dercmp::oid::from_der(row.der.data(), row.der.size());
    ASSERT_TRUE(v);
    EXPECT_EQ(dercmp::to_string(*v), row.text);
  }
}

// The other kinds print in the plain forms der_value.hpp documents.
TEST(CxxValues, ToStringPlainForms) {
  static uint16_t bmp[] = {0x41, 0xE9, 0x20AC, 0xD800};
  static uint32_t uni[] = {0x1F600, 0x7F, 0x110000};
  static uint8_t bits[] = {0x12, 0xA7};
  const struct {
    std::string got;
    const char *want;
  } kRows[] = {
      // Octets as text, or hex in lowercase.
      {dercmp::to_string(*dercmp::octet_string::from("A\x01")), "4101"},
      {dercmp::to_string(dercmp::octet_string()), ""},
      // Printable and IA5 strings printed as hex, like other octets.
      {dercmp::to_string(*dercmp::printable_string::from("Org Ltd.")),
       "Org Ltd."},
      {dercmp::to_string(*dercmp::ia5_string::from("a@b")), "a@b"},
      // UTF-8 of one, two and three bytes; a lone surrogate passed on.
      {dercmp::to_string(zelk_bmp_string{4, bmp}),
       "A\xC3\xA9\xE2\x82\xAC\xEF\xBF\xBD"},
      // Four bytes; a character above 0x10FFFF passed on.
      {dercmp::to_string(dercmp::universal_string{0x1F600, 0x7F, 0x110000}),
       "\xF0\x9F\x98\x80\x7F\xEF\xBF\xBD"},
      {dercmp::to_string(zelk_universal_string{3, uni}),
       "\xF0\x9F\x98\x80\x7F\xEF\xBF\xBD"},
      // Unused bits printed, or the count left out.
      {dercmp::to_string(zelk_bit_string{13, bits}), "12A0 (13 bits)"},
      {dercmp::to_string(zelk_bit_string{16, bits}), "12A7"},
      {dercmp::to_string(dercmp::bit_string()), ""},
      // A negative zero (a borrowed record may hold one) printed as zero.
      {dercmp::to_string(zelk_integer{0, nullptr, 1}), "-00"},
      {dercmp::to_string(dercmp::oid()), ""},
  };
  for (const auto &row : kRows) {
    SCOPED_TRACE(row.want);
    EXPECT_EQ(row.got, row.want);
  }
}
}  // namespace
