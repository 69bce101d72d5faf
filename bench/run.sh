#!/usr/bin/env bash
# Builds and runs the benchmarks, counts instructions per call, and writes
# the tables and the plot into bench/results (and the tables into README.md,
# between the bench:begin and bench:end markers).
#
# usage: bench/run.sh            (from anywhere)
# Environment:
#   BUILD_DIR   build directory (default: build-bench at the top)
#   BENCH_CPU   CPU to pin the benchmark to with taskset (default: the last
#               one; set it empty to not pin)
#   REPS        repetitions of each benchmark (default 5); medians are used
#   MIN_TIME    seconds per repetition of a per-call benchmark (default 0.05)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$root/build-bench}
results=$root/bench/results
reps=${REPS:-5}
min_time=${MIN_TIME:-0.05}
cpu=${BENCH_CPU-$(($(nproc) - 1))}

bash "$root/scripts/install-deps" cmake make g++ libbenchmark-dev libssl-dev \
  valgrind binutils gnuplot-nox python3 util-linux

# Release, and a shared library: the way a distribution ships it and the
# way the PLT check needs it. The floor is built the same way.
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DDERCMP_BENCH=ON -DDERCMP_TESTS=OFF -DDERCMP_EXAMPLES=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target dercmp_bench dercmp_instr
mkdir -p "$results"

pin=()
[ -n "$cpu" ] && pin=(taskset -c "$cpu")
echo "== benchmarks (${pin[*]:-not pinned}, $reps repetitions, ${min_time}s each)"
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
"${pin[@]}" "$build/bench/dercmp_bench" \
  --benchmark_repetitions="$reps" --benchmark_min_time="$min_time" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_out="$results/bench.json" --benchmark_out_format=json
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

echo "== instruction counts"
instr_status=0
bash "$root/bench/instr-count.sh" "$build" "$results/instr.md" \
  >"$results/instr.log" 2>&1 || instr_status=$?
cat "$results/instr.log"

flags=$(sed -n 's/^CMAKE_CXX_FLAGS_RELEASE:[A-Z]*=//p' "$build/CMakeCache.txt")
cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
{
  echo "Machine: $(lscpu | sed -n 's/^Model name: *//p' | head -n 1)," \
    "$(nproc) CPUs, $(uname -sr); pinned to CPU ${cpu:-none}."
  echo "Compiler: $("$cxx" --version | head -n 1), Release flags \`$flags\`," \
    "shared libraries (-fPIC, hidden visibility); libbenchmark" \
    "$(dpkg-query -W -f='${Version}' libbenchmark-dev), OpenSSL" \
    "$(dpkg-query -W -f='${Version}' libssl-dev)."
  echo "Run: $(date -u '+%Y-%m-%d %H:%M UTC'), $reps repetitions of" \
    "${min_time}s per benchmark, randomly interleaved; load average" \
    "$load_before before and $load_after after."
} >"$results/machine.md"

grep -E '^instructions per call within|^(ok|MISS) +sort ' "$results/instr.log" \
  >"$results/instr-summary.txt" || true
python3 "$root/bench/report.py" "$results/bench.json" "$results" \
  "$results/instr-summary.txt" >/dev/null
gnuplot -e "dat='$results/ns.dat'; png='$results/ns-per-call.png'" \
  "$root/bench/plot.gp"

# Put the tables into README.md between the markers, if it has them.
readme=$root/README.md
if [ -f "$readme" ] && grep -q '<!-- bench:begin -->' "$readme"; then
  python3 - "$readme" "$results/machine.md" "$results/summary.md" <<'PY'
import sys
readme, machine, summary = sys.argv[1:4]
text = open(readme).read()
head, rest = text.split("<!-- bench:begin -->", 1)
_, tail = rest.split("<!-- bench:end -->", 1)
body = open(machine).read().strip() + "\n\n" + open(summary).read().strip()
open(readme, "w").write(head + "<!-- bench:begin -->\n" + body + "\n<!-- bench:end -->" + tail)
PY
  echo "README.md: tables updated"
fi
cat "$results/machine.md" "$results/summary.md"
echo "plot: $results/ns-per-call.png"
exit "$instr_status"
