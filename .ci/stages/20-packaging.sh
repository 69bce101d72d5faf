#!/usr/bin/env bash
# Builds the shared library with the tests and runs them all: the unit tests
# against the shared library, and the packaging tests (install static and
# shared into temporary prefixes, then find_package, add_subdirectory,
# pkg-config, and the exported names and SONAME of the shared library).
set -euo pipefail
scripts/install-deps cmake make g++ libgtest-dev pkg-config binutils
rm -rf build/shared
cmake --preset shared
cmake --build --preset shared -j "${JOBS:-$(nproc)}"
ctest --preset shared -j "${JOBS:-$(nproc)}" | tee build/shared/ctest.log
# A packaging test that could not run (no pkg-config) is a failure here.
if grep -q 'Disabled' build/shared/ctest.log; then
  echo "some tests did not run"
  exit 1
fi
