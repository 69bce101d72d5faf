#!/usr/bin/env bash
# The tests built with ThreadSanitizer (DERCMP_SANITIZE=thread), among them
# DerCmpThreads, in which many threads compare the same records at once.
set -euo pipefail
scripts/install-deps cmake make g++ libgtest-dev
b=build-tsan
rm -rf "$b" && mkdir -p "$b"
cmake -S . -B "$b" -DDERCMP_SANITIZE=thread -DDERCMP_EXAMPLES=OFF \
  -DDERCMP_WERROR=ON
cmake --build "$b" -j "${JOBS:-2}" >"$b/build.log" || { cat "$b/build.log"; exit 1; }
(cd "$b" && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "${JOBS:-2}")
