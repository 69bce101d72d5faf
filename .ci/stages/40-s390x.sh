#!/usr/bin/env bash
# The unit tests and the fuzz corpus replay on a big-endian host: built
# with Debian's s390x cross compiler (GoogleTest from source) and run under
# qemu-s390x through ctest. DerCmpHost.IsBigEndian fails unless the tests
# really run big-endian.
set -euo pipefail
scripts/install-deps cmake make g++-s390x-linux-gnu qemu-user googletest
b=build-s390x
rm -rf "$b" && mkdir -p "$b"
cmake -S . -B "$b" -DCMAKE_TOOLCHAIN_FILE=cmake/s390x-linux-gnu.cmake \
  -DDERCMP_GTEST_SOURCE_DIR=/usr/src/googletest \
  -DDERCMP_EXPECT_BIG_ENDIAN=ON -DDERCMP_WERROR=ON
cmake --build "$b" -j "${JOBS:-2}" >"$b/build.log" || { cat "$b/build.log"; exit 1; }
# The packaging tests (20-packaging) build and run consumers on the build
# host; they are not for a cross build.
(cd "$b" && ctest --output-on-failure -j "${JOBS:-2}" -LE packaging)
