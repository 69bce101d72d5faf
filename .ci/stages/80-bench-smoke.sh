#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keeps the benchmarks from rotting (bench/README.md): builds them (preset
# bench, in build-bench or BUILD_DIR), runs every one once and briefly on
# small workloads, fails if any did not run, and enforces the instruction
# targets (comparators at their floor, the hash, the codec's decoders
# against OpenSSL's and per byte of 1 MiB) and the PLT check under
# callgrind. No timing is judged here; the instruction counts are exact, so
# their targets are. bench/run.sh installs what it needs.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bash bench/run.sh --smoke
