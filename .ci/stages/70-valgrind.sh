#!/usr/bin/env bash
# The tests under valgrind memcheck (ctest -T memcheck); any error, and any
# definite leak, fails its test and so the stage.
set -euo pipefail
scripts/install-deps cmake make g++ libgtest-dev valgrind
b=build-valgrind
rm -rf "$b" && mkdir -p "$b"
cmake -S . -B "$b" -DDERCMP_EXAMPLES=OFF -DDERCMP_WERROR=ON
cmake --build "$b" -j "${JOBS:-2}" >"$b/build.log" || { cat "$b/build.log"; exit 1; }
# The packaging tests (label packaging) run cmake scripts that install and
# build users of the library; 20-packaging runs them. Here: our programs.
(cd "$b" && ctest -T memcheck --output-on-failure -j "${JOBS:-2}" -LE packaging \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite MemoryCheckCommandOptions="--error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite")
# What memcheck said, per test log: every line must read "0 errors".
logs=("$b"/Testing/Temporary/MemoryChecker.*.log)
echo "memcheck logs: ${#logs[@]}"
grep -h "ERROR SUMMARY" "${logs[@]}" | sed 's/^==[0-9]*== //' | sort | uniq -c
