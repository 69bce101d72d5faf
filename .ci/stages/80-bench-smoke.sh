#!/usr/bin/env bash
# Keeps the benchmarks from rotting: builds them (Release, shared library),
# runs every one of them once and briefly on small sort workloads, checks
# that each comparator ran beside its floor, raw memcmp and the peer, then
# checks what the README says of OpenSSL's order, and runs the
# instruction-count and PLT check. No timing is judged here; the
# instruction counts are exact, so their target is.
set -euo pipefail
JOBS="${JOBS:-$(nproc)}"
scripts/install-deps cmake make g++ libbenchmark-dev libssl-dev valgrind binutils

dir=build-ci/bench
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DDERCMP_BENCH=ON -DDERCMP_WERROR=ON -DDERCMP_TESTS=OFF \
  -DDERCMP_EXAMPLES=OFF >/dev/null
cmake --build "$dir" -j "$JOBS"

echo "--- every benchmark once, briefly"
out="$dir/smoke.json"
DERCMP_BENCH_SORT_COUNT=20000 "$dir/bench/dercmp_bench" \
  --benchmark_min_time=0.001 --benchmark_format=json >"$out"
missing=0
for type in octet printable ia5 oid bmp universal bit integer; do
  for shape in lastdiff equal countdiff; do
    impls="ours floor peer"
    [ "$shape" = countdiff ] || impls="$impls memcmp"
    for impl in $impls; do
      if ! grep -q "\"name\": \"$type/$shape/$impl/1\"" "$out"; then
        echo "missing: $type/$shape/$impl"
        missing=1
      fi
    done
  done
done
for sort in oid serial; do
  for impl in ours floor ours-ptr peer; do
    grep -Eq "\"name\": \"sort/$sort/$impl[/\"]" "$out" ||
      { echo "missing: sort/$sort/$impl"; missing=1; }
  done
done
echo "benchmarks run: $(grep -c '"name": ' "$out")"
[ "$missing" -eq 0 ]

echo "--- where OpenSSL orders differently (what the README says)"
"$dir/bench/dercmp_peer_order"

echo "--- instruction counts and the PLT check"
bash bench/instr-count.sh "$dir"
