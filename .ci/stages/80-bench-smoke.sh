#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keeps the benchmarks from rotting (bench/README.md): builds them (preset
# bench, in build-bench or BUILD_DIR), runs every one once and briefly on
# small workloads, fails if any did not run, and enforces under callgrind
# the instruction figures this project controls (comparators at their
# floor, the decoders per byte of 1 MiB, our counts under their committed
# ceilings) and the PLT check. The ratios to OpenSSL's and the standard
# library's counts are reported, and no timing is judged here. bench/run.sh installs what it needs.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bash bench/run.sh --smoke
