#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The unit tests, the example and the fuzz corpus replay on Windows x86-64
# with the static library: preset mingw-static (Debian's mingw-w64 posix
# cross compiler, GoogleTest from source), run under wine through ctest.
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++-mingw-w64-x86-64-posix wine64 googletest libclang-rt-14-dev
run_preset mingw-static
