#!/usr/bin/env bash
# Instructions per call, ours against the floor, counted by callgrind; the
# same for a whole std::sort; and the check that the shared library's printable and IA5 comparators do not
# reach der_zelk_octet_string_cmp through the PLT.
#
# usage: bench/instr-count.sh [BUILD_DIR [OUT_FILE]]
#   BUILD_DIR  a build with DERCMP_BENCH=ON and BUILD_SHARED_LIBS=ON; it is
#              configured (Release) and built there if it is missing.
#   OUT_FILE   where the full table goes as Markdown (default: none).
# Fails when a workload costs more than 1.05 * floor + 3 instructions, or
# when the PLT check fails. Instruction counts do not depend on machine
# load, so this is safe to run in CI.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
out=${2:-}
bash "$root/scripts/install-deps" cmake make g++ valgrind binutils \
  libbenchmark-dev libssl-dev

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON -DDERCMP_BENCH=ON -DDERCMP_TESTS=OFF \
    -DDERCMP_EXAMPLES=OFF >/dev/null
fi
cmake --build "$build" --target dercmp_instr -j "${JOBS:-$(nproc)}" >/dev/null

lib=$(ls "$build"/libdercmp.so.*.*.* 2>/dev/null | head -n 1 || true)
if [ -z "$lib" ]; then
  echo "no libdercmp.so in $build: configure it with -DBUILD_SHARED_LIBS=ON" >&2
  exit 1
fi

fail=0

# --- PLT check -------------------------------------------------------------
echo "== PLT check on $(basename "$lib")"
dis=$(mktemp)
objdump -d --no-show-raw-insn "$lib" >"$dis"
for fn in der_printable_string_cmp der_ia5_string_cmp; do
  body=$(awk -v f="<$fn>:" '$2 == f {on = 1; next} on && NF == 0 {exit} on' "$dis")
  if [ -z "$body" ]; then
    echo "FAIL $fn: not found in the disassembly"
    fail=1
    continue
  fi
  # Every call or jump that leaves the function, with its target.
  out_calls=$(printf '%s\n' "$body" | grep -E '\s(call|jmp)\s' |
    grep -v "<$fn+" | sed -E 's/.*<([^>]+)>.*/\1/' | sort -u | tr '\n' ' ')
  if printf '%s\n' "$body" | grep -q 'der_zelk_octet_string_cmp@plt'; then
    echo "FAIL $fn calls der_zelk_octet_string_cmp through the PLT"
    fail=1
  else
    echo "ok   $fn: $(printf '%s\n' "$body" | wc -l) instructions, leaves only to: ${out_calls:-nothing}"
  fi
done
if grep -Eq '<der_[a-z0-9_]+@plt>' "$dis"; then
  echo "FAIL the library calls one of its own exported names through the PLT:"
  grep -E '<der_[a-z0-9_]+@plt>' "$dis" | sort -u | head
  fail=1
else
  echo "ok   no call in the library goes through the PLT to a der_* name"
fi
rm -f "$dis"

# --- instructions per call -------------------------------------------------
echo "== instructions per call (callgrind, ours against the floor)"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
valgrind --tool=callgrind --toggle-collect='der_*' --toggle-collect='baseline_*' \
  --callgrind-out-file="$tmp/cg.out" "$build/bench/dercmp_instr" \
  >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }

# Each dump is named type/shape/impl/count/calls; per call is the
# difference between the 2N and the N batch, divided by N.
awk '
  /^desc: Trigger: Client Request: / { name = $5 }
  /^summary: / { print name, $2 }
' $(ls -v "$tmp"/cg.out.*) >"$tmp/costs"
awk -v out="$out" '
  {
    split($1, p, "/")
    key = p[1] "/" p[2] "/" p[4]; impl = p[3]; calls = p[5] + 0
    cost[key, impl, calls] = $2
    if (!(key in seen)) { seen[key] = 1; order[++nk] = key }
    if (small == 0 || calls < small) small = calls
  }
  END {
    bad = 0; pass = 0; failed = 0
    if (out != "") {
      print "| workload | ours | floor | limit | ours - floor |" > out
      print "|---|---:|---:|---:|---:|" > out
    }
    for (i = 1; i <= nk; ++i) {
      k = order[i]
      o1 = cost[k, "ours", small]; o2 = cost[k, "ours", 2 * small]
      f1 = cost[k, "floor", small]; f2 = cost[k, "floor", 2 * small]
      o = (o2 - o1) / small; f = (f2 - f1) / small
      # The N batch must cost N times one call: nothing but calls counted.
      if (o1 != o * small || f1 != f * small) {
        printf "FAIL %s: counts are not linear in the number of calls\n", k
        bad = 1
      }
      limit = 1.05 * f + 3
      if (o <= limit) {
        status = "ok"; pass++
      } else {
        status = "MISS"; failed++
      }
      if (status != "ok" || ENVIRON["VERBOSE"] != "") {
        printf "%-5s %-26s ours %6d  floor %6d  limit %8.1f\n", status, k, o, f, limit
      }
      if (out != "") {
        printf "| %s | %d | %d | %.1f | %+d%s |\n", k, o, f, limit, o - f,
               status == "ok" ? "" : " (" status ")" > out
      }
    }
    printf "instructions per call within 1.05 * floor + 3: %d of %d workloads\n", pass, nk
    printf "instructions: %d passed, %d failed\n", pass, failed
    if (failed) bad = 1
    exit bad
  }' "$tmp/costs" || fail=1

# --- sorting ---------------------------------------------------------------
# The whole std::sort, its own code included, of 100000 generated OIDs and
# serial numbers: instructions and (simulated) mispredicted conditional
# branches, ours against the floor. Both sort in the same order, so they
# make the same comparisons; the target is the sort one, 5 %.
echo "== std::sort of 100000 values (callgrind --branch-sim=yes)"
mkdir "$tmp/sort"
valgrind --tool=callgrind --branch-sim=yes --callgrind-out-file="$tmp/sort/cg.out" \
  "$build/bench/dercmp_instr" sort 100000 >"$tmp/sort.log" 2>&1 ||
  { cat "$tmp/sort.log"; exit 1; }
awk '
  /^desc: Trigger: Client Request: / { name = $5 }
  /^events: / { for (i = 2; i <= NF; ++i) col[$i] = i }
  /^summary: / { print name, $(col["Ir"]), $(col["Bcm"]) }
' $(ls -v "$tmp"/sort/cg.out.*) |
  awk -v out="$out" '
  {
    split($1, p, "/"); ir[p[2], p[3]] = $2; bcm[p[2], p[3]] = $3
    if (!(p[2] in seen)) { seen[p[2]] = 1; order[++n] = p[2] }
  }
  END {
    bad = 0
    if (out != "") {
      print "" >> out
      print "| sort of 100000 | ours instructions | floor instructions | ours / floor | ours mispredicts | floor mispredicts |" >> out
      print "|---|---:|---:|---:|---:|---:|" >> out
    }
    for (i = 1; i <= n; ++i) {
      k = order[i]; r = ir[k, "ours"] / ir[k, "floor"]
      ok = r <= 1.05
      if (!ok) bad++
      printf "%-4s sort %-6s instructions ours %d floor %d (%.3f), mispredicted ours %d floor %d\n", ok ? "ok" : "MISS", k, ir[k, "ours"], ir[k, "floor"], r, bcm[k, "ours"], bcm[k, "floor"]
      if (out != "") printf "| %s | %d | %d | %.3f | %d | %d |\n", k, ir[k, "ours"], ir[k, "floor"], r, bcm[k, "ours"], bcm[k, "floor"] >> out
    }
    printf "sort: %d passed, %d failed\n", n - bad, bad
    exit bad > 0
  }' || fail=1

exit $fail
