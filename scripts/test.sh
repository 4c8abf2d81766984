#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build (which also drives the
# Windows programs under wine), once under AddressSanitizer and UndefinedBehaviorSanitizer.
# Installs what it needs first.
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

# The Windows programs (mingw-w64) first: the normal build's suite also drives them under
# wine, held to the same bytes as the Linux programs.
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOS_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" >/dev/null
cmake --build build-windows -j "$jobs"
run_suite build -DPOS_WERROR=ON -DPOS_WINDOWS_BIN_DIR="$PWD/build-windows/bin"
# The sanitizer build uses clang, whose -Wthread-safety also checks the annotated locks.
CC=clang CXX=clang++ run_suite build-asan -DPOS_SANITIZE=ON -DPOS_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
