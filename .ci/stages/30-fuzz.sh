#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Fuzzing, for each of the targets: dercmp_fuzz (the comparators,
# fuzz/corpus), dercmp_codec_fuzz (the codec, fuzz/corpus-codec),
# dercmp_pem_fuzz (PEM, fuzz/corpus-pem) and dercmp_doc_fuzz (the cursor
# and UTF8String, fuzz/corpus-doc).
# 1. The seed corpora through the libFuzzer builds (clang, ASan and UBSan,
# stopping at the first finding) and through the plain replay mains.
# 2. Coverage builds of the replays: each corpus must reach every region,
# line and branch of its library source. 3. A fuzz run from each corpus,
# FUZZ_SECONDS (20) split between them; any finding fails the stage. The
# run is a check that fuzzing still works and finds nothing quickly; the
# long runs that grew the corpora are made by hand (docs/testing.md), so
# that the whole of CI stays within 8 minutes on two cores.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps cmake make clang libclang-rt-14-dev llvm
seconds="${FUZZ_SECONDS:-20}"
# target, corpus, the library sources it must cover
targets=("dercmp_fuzz fuzz/corpus lib/der_cmp.cpp"
         "dercmp_codec_fuzz fuzz/corpus-codec lib/der_codec.cpp"
         "dercmp_pem_fuzz fuzz/corpus-pem lib/der_pem.cpp"
         "dercmp_doc_fuzz fuzz/corpus-doc lib/der_doc.cpp lib/der_internal.h")

# Preset fuzz: the libFuzzer targets and the replays, clang,
# address,undefined; its tests run each corpus through both.
echo "--- corpus replay ($(ls fuzz/corpus | wc -l)," \
  "$(ls fuzz/corpus-codec | wc -l), $(ls fuzz/corpus-pem | wc -l) and" \
  "$(ls fuzz/corpus-doc | wc -l) seeds)"
run_preset fuzz
b=$(preset_dir fuzz)

# Preset fuzz-cov: the replays built for source-based coverage.
build_preset fuzz-cov dercmp_fuzz_replay dercmp_codec_fuzz_replay \
  dercmp_pem_fuzz_replay dercmp_doc_fuzz_replay
c=$(preset_dir fuzz-cov)
for t in "${targets[@]}"; do
  read -r name corpus source <<<"$t"
  echo "--- coverage of $source by $corpus"
  LLVM_PROFILE_FILE="$c/$name.profraw" "$c/fuzz/${name}_replay" "$corpus"
  llvm-profdata merge -o "$c/$name.profdata" "$c/$name.profraw"
  llvm-cov report "$c/fuzz/${name}_replay" -instr-profile="$c/$name.profdata" \
    -show-branch-summary $source | tee "$c/$name-report.txt"
  # TOTAL, then per kind: count, missed, cover (functions: count, missed,
  # executed). Fields 3, 6, 9 and 12 are the missed regions, functions,
  # lines and branches.
  awk '$1 == "TOTAL" { found = 1
         if ($3 != 0 || $6 != 0 || $9 != 0 || $12 != 0) bad = 1 }
       END { exit !(found && !bad) }' "$c/$name-report.txt" ||
    { echo "$corpus misses part of $source"; exit 1; }
  echo "coverage: every region, function, line and branch reached"
done

for t in "${targets[@]}"; do
  read -r name corpus source <<<"$t"
  echo "--- fuzz run of $name, $((seconds / ${#targets[@]})) s"
  work="$b/$name-corpus"
  mkdir -p "$work"
  cp "$corpus"/* "$work/"
  # New inputs go to the scratch copy; a crash is written under $b and fails
  # the stage through libFuzzer's exit status.
  "$b/fuzz/$name" -max_total_time="$((seconds / ${#targets[@]}))" -print_final_stats=1 \
    -artifact_prefix="$b/$name-" "$work" >"$b/$name-run.log" 2>&1 ||
    { tail -60 "$b/$name-run.log"; echo "fuzz run found a failure"; exit 1; }
  grep -E '^#[0-9]+.*DONE|^Done|stat::' "$b/$name-run.log"
done
