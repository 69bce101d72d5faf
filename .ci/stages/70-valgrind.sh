#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The tests under valgrind memcheck (preset valgrind, ctest -T memcheck);
# any error, and any definite leak, fails its test and so the stage. The
# packaging tests (20-packaging) run cmake scripts that install and build
# users of the library, and the header and documentation tests run the
# compilers; here: our own programs.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++ libgtest-dev valgrind libclang-rt-14-dev libssl-dev
# ctest's dashboard mode (-T) ignores the preset's build tree: --test-dir.
# Its settings (valgrind's options) are in the DartConfiguration.tcl that
# tests/CMakeLists.txt writes.
run_preset valgrind --test-dir "$(preset_dir valgrind)" -T memcheck
# What memcheck said, per test log: every line must read "0 errors".
logs=("$(preset_dir valgrind)"/Testing/Temporary/MemoryChecker.*.log)
echo "memcheck logs: ${#logs[@]}"
grep -h "ERROR SUMMARY" "${logs[@]}" | sed 's/^==[0-9]*== //' | sort | uniq -c
