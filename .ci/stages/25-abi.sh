#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The shared library's ABI against the baseline in abi/ (abidw, abidiff):
# any change fails. abi/README.md says how to update it on purpose.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make g++ binutils abigail-tools
bash abi/abi.sh check
