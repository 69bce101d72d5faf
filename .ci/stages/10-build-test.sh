#!/usr/bin/env bash
# The README's quick start, then the suite again with clang, as a shared
# library, and under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
JOBS="${JOBS:-$(nproc)}"
scripts/install-deps cmake make g++ clang libclang-rt-14-dev libgtest-dev pkg-config

echo "--- quick start (g++, static)"
scripts/install-deps && cmake -S . -B build -DDERCMP_WERROR=ON &&
  cmake --build build -j "$JOBS" && build/examples/dercmp_example
ctest --test-dir build --output-on-failure

run() {
  local dir=$1
  shift
  echo "--- $dir: $*"
  cmake -S . -B "$dir" -DDERCMP_WERROR=ON "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
  ctest --test-dir "$dir" --output-on-failure -j "$JOBS"
}
run build-ci/clang-shared -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DBUILD_SHARED_LIBS=ON
for cc in gcc clang; do
  cxx=g++
  [ "$cc" = clang ] && cxx=clang++
  run "build-ci/$cc-asan-ubsan" -DCMAKE_C_COMPILER=$cc -DCMAKE_CXX_COMPILER=$cxx \
    -DDERCMP_SANITIZE=address,undefined
done
