#!/usr/bin/env bash
# Fuzzing. 1. The seed corpus through the libFuzzer build (clang, ASan and
# UBSan, stopping at the first finding) and through the plain replay main.
# 2. A coverage build of the replay: the corpus must reach every region,
# line and branch of lib/der_cmp.cpp. 3. A fuzz run of FUZZ_SECONDS (60)
# seconds from the corpus; any finding fails the stage.
set -euo pipefail
scripts/install-deps cmake make clang libclang-rt-14-dev llvm
jobs="${JOBS:-2}"
seconds="${FUZZ_SECONDS:-60}"

b=build-fuzz
rm -rf "$b" && mkdir -p "$b"
echo "--- build: libFuzzer target and replay, clang, address,undefined"
CC=clang CXX=clang++ cmake -S . -B "$b" -DDERCMP_FUZZ=ON -DDERCMP_TESTS=OFF \
  -DDERCMP_EXAMPLES=OFF -DDERCMP_SANITIZE=address,undefined \
  -DDERCMP_WERROR=ON
cmake --build "$b" -j "$jobs" >"$b/build.log" || { cat "$b/build.log"; exit 1; }
echo "--- corpus replay ($(ls fuzz/corpus | wc -l) seeds)"
(cd "$b" && ctest --output-on-failure)

c=build-fuzz-cov
rm -rf "$c" && mkdir -p "$c"
echo "--- coverage of lib/der_cmp.cpp by the corpus"
flags="-fprofile-instr-generate -fcoverage-mapping"
CC=clang CXX=clang++ cmake -S . -B "$c" -DDERCMP_FUZZ=ON -DDERCMP_TESTS=OFF \
  -DDERCMP_EXAMPLES=OFF -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_CXX_FLAGS="$flags"
cmake --build "$c" -j "$jobs" --target dercmp_fuzz_replay >"$c/build.log" ||
  { cat "$c/build.log"; exit 1; }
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
