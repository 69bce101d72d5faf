#!/usr/bin/env bash
# The unit tests and the fuzz corpus replay on a 32-bit host (32-bit
# size_t): built with Debian's i686 cross compiler (GoogleTest from source),
# linked statically and run directly. DerCmpHost.SizeTHasExpectedWidth
# fails unless size_t really has 32 bits.
set -euo pipefail
scripts/install-deps cmake make g++-i686-linux-gnu googletest
b=build-i386
rm -rf "$b" && mkdir -p "$b"
cmake -S . -B "$b" -DCMAKE_TOOLCHAIN_FILE=cmake/i686-linux-gnu.cmake \
  -DDERCMP_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DDERCMP_EXPECT_SIZE_T_BITS=32 -DDERCMP_WERROR=ON
cmake --build "$b" -j "${JOBS:-2}" >"$b/build.log" || { cat "$b/build.log"; exit 1; }
# The packaging tests (20-packaging) build and run consumers on the build
# host; they are not for a cross build.
(cd "$b" && ctest --output-on-failure -j "${JOBS:-2}" -LE packaging)
