#!/bin/sh
# SPDX-License-Identifier: MIT
# cert_index_test.sh PROGRAM DIR [CERT.der...]: makes certificates with
# openssl in DIR (serials 0, 256, -129, a 20-byte one with its top bit set,
# one serial in two files; PEM and DER; EC, Ed25519 and RSA signatures) and
# a bundle of two of them in one PEM file, next to copies of the CERTs given
# and a file that holds no certificate, runs
# PROGRAM (cert_index) on DIR, and checks its output against openssl's:
# every certificate's serial as `openssl x509 -serial` prints it, on the
# line of that serial with the file's name, and every algorithm's dotted OID
# named by openssl as the certificates it counts are.
set -eu
program=$1 dir=$2
shift 2
rm -rf "$dir" "$dir.out" "$dir.err" "$dir.algorithms"
mkdir -p "$dir"
make() { # NAME SERIAL FORM KEY-OPTIONS...
  name=$1 serial=$2 form=$3
  shift 3
  openssl req -x509 -nodes -days 1 -subj "/CN=$name" -keyout "$dir/$name.key" \
    -set_serial "$serial" -outform "$form" -out "$dir/$name" "$@" 2>/dev/null
  rm "$dir/$name.key"
}
ec="-newkey ec -pkeyopt ec_paramgen_curve:P-256"
# shellcheck disable=SC2086 # $ec is several options.
make zero.der 0 DER $ec
make two56.pem 256 PEM -newkey ed25519
make minus129.der -129 DER -newkey rsa:1024
make top.pem 0x8000000000000000000000000000000000000001 PEM $ec
make again.der 256 DER $ec
cat "$dir/two56.pem" "$dir/top.pem" >"$dir/bundle.crt"
for cert in "$@"; do cp "$cert" "$dir/"; done
echo "not a certificate" >"$dir/notes.txt"

out=$dir.out
"$program" "$dir" >"$out" 2>"$dir.err"
cat "$out"
fail=0
grep -q "notes.txt: no certificate" "$dir.err" || { echo "FAILED: notes.txt not reported"; fail=1; }
certs=0
for f in "$dir"/*; do
  name=${f##*/}
  [ "$name" = notes.txt ] || [ "$name" = bundle.crt ] && continue
  form=PEM
  case $name in *.der) form=DER ;; esac
  serial=$(openssl x509 -inform $form -in "$f" -noout -serial | sed 's/^serial=//')
  grep -q "^serial $serial:.* $name\( \|\$\)" "$out" ||
    { echo "FAILED: $name: openssl says serial=$serial"; fail=1; }
  openssl x509 -inform $form -in "$f" -noout -text |
    sed -n 's/^ *Signature Algorithm: //p' | head -1 >>"$dir.algorithms"
  certs=$((certs + 1))
done
# Every certificate of the bundle, under the bundle's name.
for part in two56.pem top.pem; do
  serial=$(openssl x509 -in "$dir/$part" -noout -serial | sed 's/^serial=//')
  grep -q "^serial $serial:.* bundle.crt\( \|\$\)" "$out" ||
    { echo "FAILED: bundle.crt: serial $serial of $part not indexed"; fail=1; }
  openssl x509 -in "$dir/$part" -noout -text |
    sed -n 's/^ *Signature Algorithm: //p' | head -1 >>"$dir.algorithms"
  certs=$((certs + 1))
done
# Each OID line: openssl's name for that OID, counted as many times.
counted=0
while read -r _ oid count; do
  oid=${oid%:}
  alg=$(openssl asn1parse -genstr "OID:$oid" | sed 's/.*OBJECT *://')
  want=$(grep -cx "$alg" "$dir.algorithms" || true)
  [ "$want" = "$count" ] ||
    { echo "FAILED: $oid ($alg): $count certificates, openssl counts $want"; fail=1; }
  counted=$((counted + count))
done <<LINES
$(grep '^algorithm ' "$out")
LINES
[ "$counted" = "$certs" ] || { echo "FAILED: $counted of $certs certificates counted"; fail=1; }
grep -q "^serial 0100: again.der bundle.crt two56.pem\$" "$out" ||
  { echo "FAILED: serial 256 not one key for two files"; fail=1; }
[ $fail = 0 ] && echo "cert_index: $certs certificates agree with openssl"
exit $fail
