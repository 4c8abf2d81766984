#!/usr/bin/env bash
# Builds dbfeeder.exe, periphsvc.exe, pinpadsvc.exe, labelsvc.exe and fetchsvc.exe as native
# Windows x64 programs with mingw-w64 into build-windows/bin, with Labels.dll, the label
# library labelsvc.exe loads (static runtimes: nothing else needs installing on the Windows
# machine). Extra arguments go to the configure step.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
# SQLCipher for dbfeeder.exe: built once, then taken from its cache folder.
sqlcipher_dir=$(bash scripts/build-sqlcipher-mingw.sh)
# zint for Labels.dll: likewise.
zint_dir=$(bash scripts/build-zint-mingw.sh)
cmake -S . -B build-windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64-x86_64.cmake" \
  -DPOS_SQLCIPHER_MINGW_DIR="$sqlcipher_dir" -DPOS_ZINT_MINGW_DIR="$zint_dir" "$@" >/dev/null
cmake --build build-windows -j"${POS_JOBS:-2}"
