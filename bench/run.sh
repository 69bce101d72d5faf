#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds and runs the benchmarks, counts instructions under callgrind and
# writes the tables and the plot under BUILD_DIR/results (bench/README.md).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
smoke=0 docs=()
for arg in "$@"; do
  case $arg in
    --smoke) smoke=1 ;;
    --update-docs) docs=(--docs "$root/docs") ;;
    *) echo "usage: $0 [--smoke] [--update-docs]" >&2; exit 2 ;;
  esac
done
bash "$root/scripts/install-deps" cmake make g++ libbenchmark-dev libssl-dev \
  valgrind binutils python3 util-linux

# Preset bench: Release, shared, as a distribution ships it (the PLT check).
mkdir -p "$build"
{ (cd "$root" && cmake --preset bench -B "$build") &&
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target dercmp_bench dercmp_e2e; } \
  >"$build/build.log" 2>&1 || { cat "$build/build.log"; exit 1; }
out=$build/results bin=$build/bench
rm -rf "$out" && mkdir -p "$out/callgrind"

if [ $smoke = 1 ]; then
  export DERCMP_BENCH_COUNT=20000
  args=(--benchmark_min_time=0.001) pin=() what="smoke run, not pinned"
else
  # The last CPU this process may run on (under taskset, one of the given).
  last=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')
  reps=${REPS:-5} cpu=${BENCH_CPU-$last}
  pin=() && [ -n "$cpu" ] && pin=(taskset -c "$cpu")
  args=(--benchmark_repetitions="$reps" --benchmark_min_time="${MIN_TIME:-0.05}"
    --benchmark_enable_random_interleaving=true
    --benchmark_report_aggregates_only=true)
  what="$reps repetitions of ${MIN_TIME:-0.05} s, randomly interleaved, pinned to CPU ${cpu:-none}"
fi
echo "== benchmarks ($what)"
load=$(cut -d' ' -f1-3 /proc/loadavg)
"${pin[@]}" "$bin/dercmp_bench" "${args[@]}" --benchmark_out="$out/bench.json" \
  --benchmark_out_format=json >"$out/bench.txt" 2>"$out/bench.err" \
  || { cat "$out/bench.err"; exit 1; }
"${pin[@]}" "$bin/dercmp_e2e" "${args[@]}" --benchmark_out="$out/e2e.json" \
  --benchmark_out_format=json >"$out/e2e.txt" 2>"$out/e2e.err" \
  || { cat "$out/e2e.err"; exit 1; }
# The same job in Go with cryptobyte, where Debian's golang-go and
# golang-golang-x-crypto-dev are installed: timed, reported, never judged.
gocrypto=/usr/share/gocode/src/golang.org/x/crypto/cryptobyte
if command -v go >/dev/null && [ -d "$gocrypto" ]; then
  (cd "$root/bench/go" && GO111MODULE=off GOPATH=/usr/share/gocode \
    GOCACHE="$build/gocache" go build -o "$build/go-e2e" e2e.go) &&
    "${pin[@]}" "$build/go-e2e" "$root" >"$out/go.txt"
fi
echo "Run: $(date -u '+%Y-%m-%d %H:%M UTC'), $what; load average $load" \
  "before and $(cut -d' ' -f1-3 /proc/loadavg) after." >"$out/run.txt"

echo "== instruction counts (callgrind)"
# Collected inside each exported function but the hashes, named one by one:
# the hashes count from their callers in (a nested match would turn the
# count off inside them), and callgrind keeps one pattern per prefix, so
# 'der_*_cmp' and 'der_*_decode' would not both hold.
toggles=()
while read -r name; do
  case $name in '#'* | *_hash) ;; *) toggles+=(--toggle-collect="$name") ;; esac
done <"$root/abi/exports.txt"
valgrind --tool=callgrind "${toggles[@]}" --toggle-collect='floor_*' \
  --toggle-collect='d2i_*' --toggle-collect='*hash_std*' --toggle-collect='*hash_ours*' \
  --toggle-collect='*set_probe*' \
  --callgrind-out-file="$out/callgrind/cg.out" "$bin/dercmp_bench" --instr \
  >"$out/cg.log" 2>&1 || { cat "$out/cg.log"; exit 1; }
# The document layer's walks: only walk_* toggled, so that the library's
# calls inside them (der_*, which a second toggle would switch off) and
# the caller's code between them are all counted.
valgrind --tool=callgrind --toggle-collect='*walk_*' \
  --callgrind-out-file="$out/callgrind/cg.out.doc" "$bin/dercmp_bench" --instr-doc \
  >"$out/cg-doc.log" 2>&1 || { cat "$out/cg-doc.log"; exit 1; }

# The writer's drivers, the same way: its functions call the encoders.
valgrind --tool=callgrind --toggle-collect='*writer_bench_*' \
  --callgrind-out-file="$out/callgrind/cg.out.writer" "$bin/dercmp_bench" \
  --instr-writer >"$out/cg-writer.log" 2>&1 || { cat "$out/cg-writer.log"; exit 1; }

valgrind --tool=callgrind --toggle-collect='*e2e_job_*' \
  --callgrind-out-file="$out/callgrind/e2e.out" "$bin/dercmp_e2e" --instr \
  >"$out/e2e-cg.log" 2>&1 || { cat "$out/e2e-cg.log"; exit 1; }

python3 "$root/bench/report.py" "$out" "$build" "${docs[@]}"
echo "tables: $out/performance.md, plot: $out/ns-per-call.svg"
