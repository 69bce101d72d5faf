#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzing. 1. The seed corpus through the libFuzzer build (clang, ASan and
# UBSan, stopping at the first finding) and through the plain replay main.
# 2. A coverage build of the replay: the corpus must reach every region,
# line and branch of lib/der_cmp.cpp. 3. A fuzz run of FUZZ_SECONDS (60)
# seconds from the corpus; any finding fails the stage.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make clang libclang-rt-14-dev llvm
seconds="${FUZZ_SECONDS:-60}"

# Preset fuzz: the libFuzzer target and the replay, clang, address,undefined;
# its tests run the corpus through both.
echo "--- corpus replay ($(ls fuzz/corpus | wc -l) seeds)"
run_preset fuzz
b=$(preset_dir fuzz)

# Preset fuzz-cov: the replay built for source-based coverage.
build_preset fuzz-cov dercmp_fuzz_replay
c=$(preset_dir fuzz-cov)
echo "--- coverage of lib/der_cmp.cpp by the corpus"
LLVM_PROFILE_FILE="$c/replay.profraw" "$c/fuzz/dercmp_fuzz_replay" fuzz/corpus
llvm-profdata merge -o "$c/replay.profdata" "$c/replay.profraw"
llvm-cov report "$c/fuzz/dercmp_fuzz_replay" -instr-profile="$c/replay.profdata" \
  -show-branch-summary lib/der_cmp.cpp | tee "$c/report.txt"
# TOTAL, then per kind: count, missed, cover (functions: count, missed,
# executed). Fields 3, 6, 9 and 12 are the missed regions, functions, lines
# and branches.
awk '$1 == "TOTAL" { found = 1
       if ($3 != 0 || $6 != 0 || $9 != 0 || $12 != 0) bad = 1 }
     END { exit !(found && !bad) }' "$c/report.txt" ||
  { echo "the corpus misses part of lib/der_cmp.cpp"; exit 1; }
echo "coverage: every region, function, line and branch reached"

echo "--- fuzz run, ${seconds} s"
work="$b/fuzz-corpus"
mkdir -p "$work"
cp fuzz/corpus/* "$work/"
# New inputs go to the scratch copy; a crash is written under $b and fails
# the stage through libFuzzer's exit status.
"$b/fuzz/dercmp_fuzz" -max_total_time="$seconds" -print_final_stats=1 \
  -artifact_prefix="$b/" "$work" >"$b/fuzz-run.log" 2>&1 ||
  { tail -60 "$b/fuzz-run.log"; echo "fuzz run found a failure"; exit 1; }
grep -E '^#[0-9]+.*DONE|^Done|stat::' "$b/fuzz-run.log"
