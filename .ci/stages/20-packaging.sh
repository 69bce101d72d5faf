#!/usr/bin/env bash
# The packaging tests, with pkg-config installed so that none is skipped:
# in a shared build (preset shared), install the library static and shared
# into temporary prefixes, then build and run users of it through
# find_package, add_subdirectory and pkg-config, and check the exported
# names, SONAME and needed libraries of the shared library. They need only
# the library built.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++ libgtest-dev pkg-config binutils
build_preset shared dercmp
test_preset shared -L packaging
# A packaging test that could not run is a failure here.
if grep -q 'Disabled' "$(preset_dir shared)/ci-test.log"; then
  echo "some packaging tests did not run"
  exit 1
fi
