#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's quick start, verbatim; then the suite with clang as a shared
# library (preset clang-shared; its packaging tests run in 20-packaging)
# and under AddressSanitizer and UndefinedBehaviorSanitizer with g++
# (sanitize, the SSE2 code) and with clang (sanitize-clang, the codec's
# portable code alone, as hosts without SSE2 build it: one build for both,
# so that the stage stays short on two cores).
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++ clang libclang-rt-14-dev libgtest-dev pkg-config libssl-dev

echo "--- quick start (README)"
# set -e does not stop at a failure inside an && list: check the list.
scripts/install-deps && cmake -S . -B build && cmake --build build -j && build/examples/sort_values ||
  { echo "--- quick start: FAILED"; exit 1; }
ctest --test-dir build --output-on-failure

run_preset clang-shared -LE packaging
run_preset sanitize
run_preset sanitize-clang
