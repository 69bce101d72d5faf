// SPDX-License-Identifier: MIT
// Where OpenSSL's comparators order values differently from ours, as
// docs/peers.md says: each row pins the sign of both results, so the page
// stays true for the OpenSSL that the benchmarks compare against.

#include <gtest/gtest.h>
#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <cstdint>

#include "der_cmp.h"

namespace {

int Sign(int v) { return (v > 0) - (v < 0); }

int StringCmp(int ltype, int rtype, const char *l, const char *r) {
  ASN1_STRING *a = ASN1_STRING_type_new(ltype),
              *b = ASN1_STRING_type_new(rtype);
  EXPECT_TRUE(a && b && ASN1_STRING_set(a, l, -1) && ASN1_STRING_set(b, r, -1));
  int got = ASN1_STRING_cmp(a, b);
  ASN1_STRING_free(a);
  ASN1_STRING_free(b);
  return got;
}

// One byte each, with `unused` low bits recorded in flags, as d2i leaves it.
int BitsCmp(unsigned char l, int lunused, unsigned char r, int runused) {
  ASN1_BIT_STRING *a = ASN1_BIT_STRING_new(), *b = ASN1_BIT_STRING_new();
  EXPECT_TRUE(a && b && ASN1_BIT_STRING_set(a, &l, 1) &&
              ASN1_BIT_STRING_set(b, &r, 1));
  a->flags = ASN1_STRING_FLAG_BITS_LEFT | lunused;
  b->flags = ASN1_STRING_FLAG_BITS_LEFT | runused;
  int got = ASN1_STRING_cmp(a, b);
  ASN1_BIT_STRING_free(a);
  ASN1_BIT_STRING_free(b);
  return got;
}

int IntegerCmp(long l, long r) {
  ASN1_INTEGER *a = ASN1_INTEGER_new(), *b = ASN1_INTEGER_new();
  EXPECT_TRUE(a && b && ASN1_INTEGER_set(a, l) && ASN1_INTEGER_set(b, r));
  int got = ASN1_INTEGER_cmp(a, b);
  ASN1_INTEGER_free(a);
  ASN1_INTEGER_free(b);
  return got;
}

int OidCmp(const char *l, const char *r) {
  ASN1_OBJECT *a = OBJ_txt2obj(l, 1), *b = OBJ_txt2obj(r, 1);
  EXPECT_TRUE(a && b);
  int got = OBJ_cmp(a, b);
  ASN1_OBJECT_free(a);
  ASN1_OBJECT_free(b);
  return got;
}

bool LittleEndian() {
  const uint16_t one = 1;
  return *reinterpret_cast<const unsigned char *>(&one) == 1;
}

TEST(OpenSslOrder, DiffersFromOursAsPeersMdSays) {
  unsigned char ab[] = {'a', 'b'}, a0 = 0xa0, bf = 0xbf, m5 = 5;
  unsigned char m300[] = {0x01, 0x2c};
  uint32_t a1[] = {1, 2, 128}, a2[] = {1, 2, 3, 4}, a3[] = {1, 2, 256};
  uint32_t a4[] = {1, 2, 1};
  zelk_octet_string s_ab = {2, ab};
  zelk_bit_string b3 = {3, &a0}, b8 = {8, &a0}, b3x = {3, &bf};
  zelk_integer n5 = {1, &m5, 1}, n300 = {2, m300, 1};
  zelk_oid x1 = {3, a1}, x2 = {4, a2}, x3 = {3, a3}, x4 = {3, a4};
  struct Row {
    const char *what;  // the point of docs/peers.md that the row pins
    int peer, peer_sign, ours, ours_sign;
  } rows[] = {
      {"strings: OpenSSL compares the type at equal bytes",
       StringCmp(V_ASN1_OCTET_STRING, V_ASN1_IA5STRING, "ab", "ab"), -1,
       der_ia5_string_cmp(&s_ab, &s_ab), 0},
      {"bit strings: OpenSSL ignores the unused-bit count (3 vs 8 bits)",
       BitsCmp(a0, 5, a0, 0), 0, der_zelk_bit_string_cmp(&b3, &b8), -1},
      {"bit strings: OpenSSL compares the unused bits", BitsCmp(a0, 5, bf, 5),
       -1, der_zelk_bit_string_cmp(&b3, &b3x), 0},
      {"integers: OpenSSL orders negatives numerically (-5 vs -300)",
       IntegerCmp(-5, -300), 1, der_zelk_integer_cmp(&n5, &n300), -1},
      {"OIDs: OpenSSL compares DER bytes (1.2.128 vs 1.2.3.4)",
       OidCmp("1.2.128", "1.2.3.4"), 1, der_zelk_oid_cmp(&x1, &x2), -1},
      // Ours compares arcs as they lie in memory: the first byte of 256 is
      // 0 and of 1 it is 1 on a little-endian host.
      {"OIDs: OpenSSL compares DER length first (1.2.256 vs 1.2.1)",
       OidCmp("1.2.256", "1.2.1"), 1, der_zelk_oid_cmp(&x3, &x4),
       LittleEndian() ? -1 : 1},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(Sign(r.peer), r.peer_sign);
    EXPECT_EQ(Sign(r.ours), r.ours_sign);
  }
}

}  // namespace
