#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Windows x86-64 with the library as a DLL: preset mingw-dll (Debian's
# mingw-w64 posix cross compiler, GoogleTest from source), everything
# through ctest under wine: the unit tests, the example, the fuzz corpus
# replay and the packaging tests (tests/packaging), which check that
# libdercmp.dll exports exactly the names of abi/exports.txt and needs no
# DLL of the compiler's runtime, and build users of the installed DLL and
# static library through find_package and pkg-config (and of the sources
# through add_subdirectory) that must call through dllimport and pass. None
# may be skipped.
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++-mingw-w64-x86-64-posix wine64 googletest \
  libclang-rt-14-dev pkg-config
run_preset mingw-dll
all_ran mingw-dll
