#!/bin/sh
# SPDX-License-Identifier: MIT
# make_name_test.sh MAKE_NAME DATA_DIR WORK_DIR: `openssl asn1parse` must
# read each PEM block that make_name prints as DATA_DIR/make_name_asn1parse.txt
# says. (Example.make_name checks the blocks against DATA_DIR/make_name.pem,
# and the C++ writer test decodes that file back with the cursor.)
set -eu
make_name=$1 data=$2 work=$3
rm -rf "$work"
mkdir -p "$work"
"$make_name" >"$work/make_name.pem"
# One file per block, each parsed on its own.
awk -v dir="$work" '/^-----BEGIN /{n++} {print > (dir "/block" n ".pem")}' \
  "$work/make_name.pem"
for block in "$work"/block*.pem; do
  openssl asn1parse -inform PEM -in "$block"
done >"$work/asn1parse.txt"
diff -u "$data/make_name_asn1parse.txt" "$work/asn1parse.txt"
