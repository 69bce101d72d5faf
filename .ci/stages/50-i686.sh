#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The unit tests, the example and the fuzz corpus replay on a 32-bit host
# (32-bit size_t and pointers): preset i686 (Debian's i686 cross compiler,
# GoogleTest from source), linked statically and run directly.
# DerCmpHost.SizeTHasExpectedWidth fails unless size_t really has 32 bits.
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++-i686-linux-gnu googletest libclang-rt-14-dev
run_preset i686
