#!/usr/bin/env bash
# The README's quick start, verbatim; then the suite with clang as a shared
# library (preset clang-shared) and under AddressSanitizer and
# UndefinedBehaviorSanitizer with g++ and with clang (sanitize,
# sanitize-clang).
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++ clang libclang-rt-14-dev libgtest-dev pkg-config

echo "--- quick start (README)"
# set -e does not stop at a failure inside an && list: check the list.
scripts/install-deps && cmake -S . -B build && cmake --build build -j && build/examples/dercmp_example ||
  { echo "--- quick start: FAILED"; exit 1; }
ctest --test-dir build --output-on-failure

for preset in clang-shared sanitize sanitize-clang; do
  run_preset "$preset"
done
