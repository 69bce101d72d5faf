#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The unit tests, the example and the fuzz corpus replay on a big-endian
# host: preset s390x (Debian's s390x cross compiler, GoogleTest from
# source), run under qemu-s390x through ctest. DerCmpHost.IsBigEndian fails
# unless the tests really run big-endian.
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++-s390x-linux-gnu qemu-user googletest libclang-rt-14-dev
run_preset s390x
