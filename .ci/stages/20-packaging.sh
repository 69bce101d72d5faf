#!/usr/bin/env bash
# The packaging tests, with pkg-config installed so that none is skipped:
# in a shared build, install the library static and shared into temporary
# prefixes, then build and run users of it through find_package,
# add_subdirectory and pkg-config, and check the exported names, SONAME and
# needed libraries of the shared library. They need only the library built.
set -euo pipefail
JOBS="${JOBS:-$(nproc)}"
scripts/install-deps cmake make g++ libgtest-dev pkg-config binutils
rm -rf build/shared
cmake --preset shared
cmake --build --preset shared --target dercmp -j "$JOBS"
ctest --preset shared -L packaging -j "$JOBS" | tee build/shared/ctest.log
# A packaging test that could not run is a failure here.
if grep -q 'Disabled' build/shared/ctest.log; then
  echo "some packaging tests did not run"
  exit 1
fi
