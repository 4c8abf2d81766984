#!/usr/bin/env bash
# Builds periphsvc.exe, pinpadsvc.exe, labelsvc.exe and fetchsvc.exe as native Windows x64
# programs with mingw-w64 into build-windows/bin (static runtimes: nothing else needs
# installing on the Windows machine). Extra arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" "$@" >/dev/null
cmake --build build-windows -j"${POS_JOBS:-2}"
