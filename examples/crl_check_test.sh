#!/bin/sh
# SPDX-License-Identifier: MIT
# crl_check_test.sh DIR PROGRAM...: makes a CA with openssl in DIR and
# certificates of it with the serials 0, 0x7F, 0x80, a 20-byte one with its
# top bit set, -1, -128 and -129, some as PEM and some as DER; revokes 0,
# 0x80, the 20-byte one and -129 (`openssl ca -revoke`) and makes the CRL
# (`openssl ca -gencrl`, PEM, and a DER copy). Then it runs PROGRAM
# (crl_check, after the words of an emulator, if any) on each form of the
# CRL and all the certificates, and checks every line against
# `openssl verify -crl_check`: "revoked" where openssl says "certificate
# revoked", "not revoked" where it says OK. Last, a certificate given as the
# CRL must be refused.
set -eu
dir=$1
shift
rm -rf "$dir"
mkdir -p "$dir/pem"
cd "$dir"
key="-newkey ec -pkeyopt ec_paramgen_curve:P-256"
# shellcheck disable=SC2086 # $key is several options.
openssl req -x509 -nodes -days 1 -subj "/CN=crl_check CA" $key \
  -keyout ca.key -out ca.pem 2>/dev/null
: >index.txt
cat >ca.cnf <<CNF
[ca]
default_ca = test_ca
[test_ca]
database = index.txt
certificate = ca.pem
private_key = ca.key
default_md = sha256
default_crl_days = 1
CNF
certs=
make() { # NAME SERIAL FORM [revoked]
  # shellcheck disable=SC2086
  openssl req -x509 -nodes -days 1 -subj "/CN=$1" $key -keyout /dev/null \
    -CA ca.pem -CAkey ca.key -set_serial "$2" -out "pem/$1.pem" 2>/dev/null
  openssl x509 -in "pem/$1.pem" -outform "$3" -out "$1.$3"
  certs="$certs $1.$3"
  [ $# -lt 4 ] || openssl ca -config ca.cnf -revoke "pem/$1.pem" 2>/dev/null
}
make zero 0 DER revoked
make 7f 0x7F PEM
make 80 0x80 DER revoked
make top 0x8000000000000000000000000000000000000001 PEM revoked
make minus1 -1 DER
make minus128 -128 PEM
make minus129 -129 PEM revoked
openssl ca -config ca.cnf -gencrl -out crl.PEM 2>/dev/null
openssl crl -in crl.PEM -outform DER -out crl.DER

fail=0
for crl in crl.PEM crl.DER; do
  # shellcheck disable=SC2086 # $certs is the list of files.
  "$@" "$crl" $certs | tr -d '\r' >"$crl.out" ||
    { echo "FAILED: crl_check $crl exited $?"; fail=1; }
  cat "$crl.out"
  for cert in $certs; do
    name=${cert%.*}
    said=$(openssl verify -crl_check -CAfile ca.pem -CRLfile crl.PEM \
      "pem/$name.pem" 2>&1 || true)
    case $said in
    *"certificate revoked"*) want=revoked ;;
    *": OK") want="not revoked" ;;
    *) echo "FAILED: openssl verify $name.pem: $said"; fail=1; continue ;;
    esac
    serial=$(openssl x509 -in "pem/$name.pem" -noout -serial | sed 's/^serial=//')
    grep -qx "$cert: serial $serial: $want" "$crl.out" ||
      { echo "FAILED: $cert: openssl says serial $serial, $want"; fail=1; }
  done
  [ "$(grep -c ': revoked$' "$crl.out")" = 4 ] ||
    { echo "FAILED: $crl: not 4 certificates revoked"; fail=1; }
done
if "$@" ca.pem zero.DER >/dev/null 2>refused.err ||
  ! grep -q "ca.pem: byte [0-9]* (signature): " refused.err; then
  echo "FAILED: a certificate as the CRL: $(cat refused.err)"
  fail=1
fi
[ $fail = 0 ] && echo "crl_check: every certificate agrees with openssl verify"
exit $fail
