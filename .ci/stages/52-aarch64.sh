#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The unit tests, the example and the fuzz corpus replay on aarch64:
# preset aarch64 (Debian's aarch64 cross compiler, GoogleTest from source),
# run under qemu-aarch64 through ctest.
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++-aarch64-linux-gnu qemu-user googletest libclang-rt-14-dev
run_preset aarch64
