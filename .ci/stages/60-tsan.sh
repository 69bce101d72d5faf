#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tests built with ThreadSanitizer (preset tsan), among them
# DerCmpThreads, in which many threads compare the same records at once;
# the first report stops the test (TSAN_OPTIONS=halt_on_error=1).
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++ libgtest-dev libclang-rt-14-dev libssl-dev
run_preset tsan
