#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Keeps the benchmarks from rotting (bench/README.md): builds them (preset
# bench), runs every one once and briefly on small workloads and fails if
# any did not run, checks docs/peers.md against the linked OpenSSL, and
# enforces the instruction targets (comparators at their floor, the hash,
# the codec's decoders against OpenSSL's and per byte of 1 MiB) and the PLT
# check under callgrind. No
# timing is judged here; the instruction counts are exact, so their targets
# are. bench/run.sh installs what it needs with scripts/install-deps.
# bench/run.sh configures and builds preset bench in build-bench itself
# (BUILD_DIR may move it), the tree that run_preset would use.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
bash bench/run.sh --smoke
