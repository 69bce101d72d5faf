# SPDX-License-Identifier: MIT
# Shared steps of the CI stages; a stage sources it:
#
#   . "$(dirname "$0")/../lib.sh"
#   scripts/install-deps PKG...
#   run_preset NAME [CTEST ARGS...]
#
# Every preset of CMakePresets.json builds in build-<preset> at the top of
# the checkout, and every step here starts from a fresh tree, so a stage
# does what `cmake --preset NAME && cmake --build build-NAME -j &&
# ctest --preset NAME` does on a fresh clone. JOBS (default: the number of
# cores) is the parallelism of the builds and of ctest.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
JOBS="${JOBS:-$(nproc)}"

# preset_dir NAME: the build tree of preset NAME.
preset_dir() {
  echo "build-$1"
}

# build_preset NAME [TARGET...]: configures preset NAME in a fresh tree and
# builds it (everything, or the targets named). The configure and build
# output goes to build-NAME/ci-build.log and is shown only on failure.
build_preset() {
  local name=$1
  shift
  local dir log start=$SECONDS
  dir=$(preset_dir "$name")
  log=$dir/ci-build.log
  rm -rf "$dir"
  mkdir -p "$dir"
  echo "--- $name: cmake --preset $name && cmake --build $dir${*:+ --target $*}"
  local build=(cmake --build "$dir" -j "$JOBS")
  [ $# -eq 0 ] || build+=(--target "$@")
  if ! { cmake --preset "$name" && "${build[@]}"; } >"$log" 2>&1; then
    cat "$log"
    echo "--- $name: configure or build FAILED (log: $log)"
    return 1
  fi
  echo "--- $name: built in $((SECONDS - start)) s"
}

# test_preset NAME [CTEST ARGS...]: runs ctest --preset NAME on the tree
# that build_preset made, with the arguments added; the output is shown and
# kept in build-NAME/ci-test.log.
test_preset() {
  local name=$1
  shift
  local dir start=$SECONDS
  dir=$(preset_dir "$name")
  echo "--- $name: ctest --preset $name $*"
  if ! ctest --preset "$name" -j "$JOBS" "$@" 2>&1 | tee "$dir/ci-test.log"; then
    echo "--- $name: tests FAILED"
    return 1
  fi
  echo "--- $name: tested in $((SECONDS - start)) s"
}

# run_preset NAME [CTEST ARGS...]: configure, build and test preset NAME.
run_preset() {
  build_preset "$1"
  test_preset "$@"
}

# all_ran NAME: fails when the last test_preset NAME left a test not run
# (ctest lists a disabled test, e.g. one whose tool is missing, as such).
all_ran() {
  if grep -q 'Disabled' "$(preset_dir "$1")/ci-test.log"; then
    echo "--- $1: some tests did not run"
    return 1
  fi
}
