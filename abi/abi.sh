#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The ABI of the shared library, as libabigail sees it, against the
# baseline abi/<soname>.abi (e.g. abi/libdercmp.so.0.abi).
#
#   abi/abi.sh check    build preset "abi" and fail on ANY difference
#   abi/abi.sh update   build preset "abi" and rewrite the baseline
#
# The baseline is made by g++ (Debian 12: g++ 12) with the paths in the
# debug information relative to the checkout (see preset "abi") and without
# the corpus path, the compilation directory or source locations, so the
# same tree gives the same file in any directory on any machine, and a
# comment moved in the header changes nothing. The library exports exactly
# the names of abi/exports.txt (checked here too, before any baseline is
# read or written), so what the dump holds is their signatures and the
# types they reach.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/../.ci/lib.sh"

mode=${1:-}
case "$mode" in
  check | update) ;;
  *) echo "usage: $0 check|update" >&2; exit 2 ;;
esac

build_preset abi dercmp
lib=$(preset_dir abi)/libdercmp.so
soname=$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
[ -n "$soname" ] || { echo "no SONAME in $lib"; exit 1; }
baseline=abi/$soname.abi
dump=$(preset_dir abi)/$soname.abi
abidw --no-corpus-path --no-comp-dir-path --no-show-locs \
  --out-file "$dump" "$(preset_dir abi)/$soname"
echo "ABI of $soname: $(grep -c '<elf-symbol ' "$dump") exported symbols"
if ! diff -u <(grep -v '^#' abi/exports.txt) \
  <(sed -n "s/^ *<elf-symbol name='\([^']*\)'.*/\1/p" "$dump" | LC_ALL=C sort); then
  echo "$soname does not export exactly the names of abi/exports.txt"
  exit 1
fi

if [ "$mode" = update ]; then
  # Baselines of other SONAMEs are for releases that are no longer made.
  for old in abi/*.abi; do
    [ "$old" = "$baseline" ] || [ ! -e "$old" ] || rm -v "$old"
  done
  cp "$dump" "$baseline"
  echo "wrote $baseline"
  exit 0
fi

if [ ! -e "$baseline" ]; then
  echo "no baseline $baseline for $soname: a new SONAME needs a new baseline" \
    "(abi/abi.sh update)"
  exit 1
fi
set +e
abidiff --no-corpus-path --fail-no-debug-info "$baseline" "$(preset_dir abi)/$soname"
rc=$?
set -e
# abidiff's exit status is a bit set: 1 error, 2 usage error, 4 the ABI
# changed, 8 the change is incompatible. Any bit fails the check.
if [ "$rc" -ne 0 ]; then
  what=()
  [ $((rc & 1)) -eq 0 ] || what+=("abidiff error")
  [ $((rc & 2)) -eq 0 ] || what+=("usage error")
  [ $((rc & 4)) -eq 0 ] || what+=("ABI changed")
  [ $((rc & 8)) -eq 0 ] || what+=("incompatible change: bump SOVERSION")
  echo "abidiff $baseline: exit $rc (${what[*]})"
  echo "if the change is meant, see abi/README.md"
  exit 1
fi
# abidiff leaves out changes it deems harmless (a typedef renamed, say);
# the dump must still be the baseline byte for byte.
if ! diff -u "$baseline" "$dump"; then
  echo "abidiff finds no harmful change, but the ABI dump differs from $baseline"
  echo "if the change is meant, see abi/README.md"
  exit 1
fi
echo "ABI of $soname: unchanged against $baseline"
