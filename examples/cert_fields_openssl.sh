#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# cert_fields_openssl.sh CERTIFICATE.der: prints what examples/cert_fields
# prints for the certificate, but taken from OpenSSL alone, so that the two
# can be compared on any certificate:
#
#   diff <(examples/cert_fields_openssl.sh c.der) <(build/examples/cert_fields c.der)
#
# The serial from `openssl x509 -serial`, the issuer's PrintableString
# attributes from `openssl x509 -issuer` with the attribute types as OIDs,
# the signature algorithm and the public key's BIT STRING located by
# `openssl asn1parse` (the key's bytes cut from the file at the place it
# gives), and the algorithm's name turned into its OID by OpenSSL's own
# table through Python's ssl module. tests/data/cert_fields.txt was made
# with it from tests/data/cert.der.
set -euo pipefail
cert=$1

serial=$(openssl x509 -inform DER -in "$cert" -noout -serial)
echo "serial: ${serial#serial=}"

parse=$(openssl asn1parse -inform DER -in "$cert")
# The first OBJECT at depth 3 is the algorithm of tbsCertificate's
# signature field (the version's INTEGER is the only element before it at
# that depth).
name=$(awk '/d=3 .*prim: OBJECT/ { sub(/.*:/, ""); print; exit }' <<<"$parse")
oid=$(python3 -c 'import ssl, sys; print(ssl._ASN1Object.fromname(sys.argv[1]).oid)' "$name")
echo "signature algorithm: $oid"

openssl x509 -inform DER -in "$cert" -noout -issuer \
  -nameopt sep_multiline,oid,show_type |
  sed 's/ + /\n/g' | sed -n 's/^ *\([0-9.]*\)=PRINTABLESTRING:\(.*\)$/issuer \1: \2/p'

# The only BIT STRING at depth 3 is subjectPublicKeyInfo's key; its content
# is the unused-bit count, then the bytes.
read -r offset header length < <(sed -En \
  's/^ *([0-9]+):d=3 +hl=([0-9]+) +l= *([0-9]+) +prim: BIT STRING.*/\1 \2 \3/p' \
  <<<"$parse" | head -n 1)
unused=$(od -An -tu1 -j $((offset + header)) -N 1 "$cert" | tr -d ' ')
echo "public key: $(((length - 1) * 8 - unused)) bits"
od -An -v -tx1 -j $((offset + header + 1)) -N $((length - 1)) "$cert" |
  tr -d ' \n' | tr a-f A-F | fold -w 64 | sed 's/^/  /'
echo
