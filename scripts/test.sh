#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build, once under AddressSanitizer
# and UndefinedBehaviorSanitizer. Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)
run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

run_suite build -DPOS_WERROR=ON
# The sanitizer build uses clang, whose -Wthread-safety also checks the annotated locks.
CC=clang CXX=clang++ run_suite build-asan -DPOS_SANITIZE=ON -DPOS_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
