#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suite built with clang++ -stdlib=libc++ (LLVM's C++ library) and
# GoogleTest built from source with it; every test but the packaging ones,
# which install the library and build users of it with the default
# settings.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make clang libc++-14-dev libc++abi-14-dev googletest \
  libclang-rt-14-dev libssl-dev
build_preset libcxx
# The test programs must really run on libc++, not on libstdc++.
dir=$(preset_dir libcxx)
ldd "$dir/tests/dercmp_test" | grep -q 'libc++\.so' ||
  { echo "dercmp_test is not linked to libc++"; ldd "$dir/tests/dercmp_test"; exit 1; }
if ldd "$dir/tests/dercmp_test" | grep -q 'libstdc++'; then
  echo "dercmp_test is linked to libstdc++"
  exit 1
fi
test_preset libcxx
