#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Checks that every C and C++ source in the repository is formatted as
# .clang-format says.
set -euo pipefail
. "$(dirname "$0")/../lib.sh"
scripts/install-deps clang-format git
mapfile -t files < <(git ls-files '*.c' '*.h' '*.cc' '*.cpp' '*.hpp')
echo "clang-format $(clang-format --version | grep -o '[0-9][0-9.]*' | head -1):" \
  "checking ${#files[@]} files"
clang-format --dry-run --Werror "${files[@]}"
echo "formatting: ${#files[@]} files clean"
