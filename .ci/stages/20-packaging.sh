#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packaging tests, with pkg-config installed so that none is skipped, in
# a shared build with g++ (preset shared) and with clang (clang-shared):
# install the library static and shared into temporary prefixes, then build
# and run users of it through find_package, add_subdirectory and
# pkg-config (a C++20 program, the C99 test program, plugins built with
# hidden visibility), and check the exported names, SONAME and needed
# libraries of the shared library and of the plugins. They need only the
# library built.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++ clang libgtest-dev pkg-config binutils
for preset in shared clang-shared; do
  build_preset "$preset" dercmp
  test_preset "$preset" -L packaging
  # A packaging test that could not run is a failure here.
  all_ran "$preset"
done
