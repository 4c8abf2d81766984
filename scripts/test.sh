#!/usr/bin/env bash
# Builds everything and runs every test: once in a normal build, once under AddressSanitizer
# and UndefinedBehaviorSanitizer; builds the Windows programs.
# Installs what it needs first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh

jobs=$(nproc)

# --- Habits: the sources are formatted (scripts/format.sh fixes what this lists). ---
bash scripts/format.sh --check || { echo "unformatted files above: run scripts/format.sh" >&2; exit 1; }
# --- end habits ---

run_suite() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" --timeout 600
}

# The Windows programs (mingw-w64) are always built, warnings as errors, so the shared
# sources keep building for both platforms, and the normal build's process tests drive them
# once more under wine (about 3 minutes; POS_WINE_TESTS=0 leaves that suite out).
# dbfeeder.exe's SQLCipher and Labels.dll's zint are built once per machine
# (scripts/build-sqlcipher-mingw.sh, scripts/build-zint-mingw.sh).
sqlcipher_dir=$(POS_JOBS=$jobs bash scripts/build-sqlcipher-mingw.sh)
zint_dir=$(POS_JOBS=$jobs bash scripts/build-zint-mingw.sh)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOS_WERROR=ON \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DPOS_SQLCIPHER_MINGW_DIR="$sqlcipher_dir" -DPOS_ZINT_MINGW_DIR="$zint_dir" >/dev/null
cmake --build build-windows -j "$jobs"
# The till package holds exactly the five programs and the files they read.
bash scripts/package-windows.sh >/dev/null
wine_suite=(-DPOS_WINDOWS_BIN_DIR="$PWD/build-windows/bin")
if [ "${POS_WINE_TESTS:-1}" = 0 ]; then
  wine_suite=(-DPOS_WINDOWS_BIN_DIR=)
fi
run_suite build -DPOS_WERROR=ON "${wine_suite[@]}"

# --- Habits: clang-tidy's short list of fault-finding checks (.clang-tidy) over the normal
# build's sources, and the threaded periphsvc code under ThreadSanitizer. ---
bash scripts/tidy.sh build
bash scripts/tsan.sh build-tsan
# --- end habits ---

# The sanitizer build uses clang, whose -Wthread-safety also checks the annotated locks.
CC=clang CXX=clang++ run_suite build-asan -DPOS_SANITIZE=ON -DPOS_WERROR=ON -DCMAKE_BUILD_TYPE=Debug
