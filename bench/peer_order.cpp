// SPDX-License-Identifier: MIT
// peer_order.cpp: where OpenSSL's comparators order values differently from
// ours, shown on small values and checked, so that what docs/peers.md says
// about the peer stays true for the OpenSSL that the benchmarks link.
// Prints one line per case, with both results; exits 1 if OpenSSL (or ours)
// does not give the sign the line expects.

#include <openssl/asn1.h>
#include <openssl/objects.h>

#include <cstdio>
#include <cstdlib>

#include "der_cmp.h"

namespace {

int g_failed = 0;

int sign(int v) { return (v > 0) - (v < 0); }

void show(const char *what, int peer, int peer_want, int ours, int ours_want) {
  bool ok = sign(peer) == peer_want && sign(ours) == ours_want;
  if (!ok) g_failed = 1;
  printf("%-4s %-52s OpenSSL %5d  ours %5d\n", ok ? "ok" : "FAIL", what, peer,
         ours);
}

ASN1_STRING *str(int type, const void *bytes, int n) {
  ASN1_STRING *s = ASN1_STRING_type_new(type);
  if (!s || !ASN1_STRING_set(s, bytes, n)) abort();
  return s;
}

ASN1_BIT_STRING *bits(unsigned char byte, int unused) {
  ASN1_BIT_STRING *s = ASN1_BIT_STRING_new();
  if (!s || !ASN1_BIT_STRING_set(s, &byte, 1)) abort();
  s->flags = ASN1_STRING_FLAG_BITS_LEFT | unused;
  return s;
}

ASN1_INTEGER *integer(long v) {
  ASN1_INTEGER *s = ASN1_INTEGER_new();
  if (!s || !ASN1_INTEGER_set(s, v)) abort();
  return s;
}

ASN1_OBJECT *oid(const char *text) {
  ASN1_OBJECT *o = OBJ_txt2obj(text, 1);
  if (!o) abort();
  return o;
}

}  // namespace

int main() {
  unsigned char ab[] = {'a', 'b'};
  zelk_octet_string o_ab = {2, ab};
  show("strings: same bytes, OCTET STRING vs IA5String",
       ASN1_STRING_cmp(str(V_ASN1_OCTET_STRING, ab, 2),
                       str(V_ASN1_IA5STRING, ab, 2)),
       -1, der_ia5_string_cmp(&o_ab, &o_ab), 0);

  unsigned char a0 = 0xa0, bf = 0xbf;
  zelk_bit_string b3 = {3, &a0}, b8 = {8, &a0}, b3x = {3, &bf};
  show("bit strings: 0xA0 as 3 bits vs 0xA0 as 8 bits",
       ASN1_STRING_cmp(bits(a0, 5), bits(a0, 0)), 0,
       der_zelk_bit_string_cmp(&b3, &b8), -1);
  show("bit strings: 3 bits 101, unused bits 00000 vs 11111",
       ASN1_STRING_cmp(bits(a0, 5), bits(bf, 5)), -1,
       der_zelk_bit_string_cmp(&b3, &b3x), 0);

  unsigned char m5 = 5, m300[] = {0x01, 0x2c};
  zelk_integer n5 = {1, &m5, 1}, n300 = {2, m300, 1};
  show("integers: -5 vs -300", ASN1_INTEGER_cmp(integer(-5), integer(-300)), 1,
       der_zelk_integer_cmp(&n5, &n300), -1);

  uint32_t a1[] = {1, 2, 128}, a2[] = {1, 2, 3, 4};
  uint32_t a3[] = {1, 2, 256}, a4[] = {1, 2, 1};
  zelk_oid x1 = {3, a1}, x2 = {4, a2}, x3 = {3, a3}, x4 = {3, a4};
  show("OIDs: 1.2.128 vs 1.2.3.4 (3 DER bytes each)",
       OBJ_cmp(oid("1.2.128"), oid("1.2.3.4")), 1, der_zelk_oid_cmp(&x1, &x2),
       -1);
  // Ours compares the arcs as they lie in memory: the low byte of 256 is
  // 0, of 1 it is 1, on a little-endian host.
  const uint16_t probe = 1;
  int le = *reinterpret_cast<const unsigned char *>(&probe) == 1;
  show("OIDs: 1.2.256 vs 1.2.1 (3 and 2 DER bytes)",
       OBJ_cmp(oid("1.2.256"), oid("1.2.1")), 1, der_zelk_oid_cmp(&x3, &x4),
       le ? -1 : 1);
  return g_failed;
}
