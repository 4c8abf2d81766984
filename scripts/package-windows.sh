#!/usr/bin/env bash
# Makes the till package, build-windows/package/pos-services-windows-x64.zip, from the
# Windows build (scripts/build-windows.sh first), and checks that it holds exactly the files
# in packaging/windows-package-files.txt: the five programs and what they read, no test
# helper. Then, unless POS_WINE_TESTS=0, each program of an unpacked copy answers a first
# request under wine, in a prefix of its own (about 20 s).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
# A changed README.txt is written by the build's configure step, which cpack does not run.
cmake --build "$build" >/dev/null
(cd "$build" && cpack -G ZIP --config CPackConfig.cmake >/dev/null)
zip_file=$(realpath "$build/package/pos-services-windows-x64.zip")
if ! diff -u packaging/windows-package-files.txt <(unzip -Z1 "$zip_file" | grep -v '/$' | LC_ALL=C sort); then
  echo "package-windows: $zip_file does not hold the expected files" >&2
  exit 1
fi
if [ "${POS_WINE_TESTS:-1}" = 0 ]; then
  echo "$zip_file"
  exit 0
fi

wine_dir=${POS_WINE_DIR:-/usr/lib/wine}
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
cleanup() {
  "$wine_dir/wineserver64" -k 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
mkdir -p "$WINEPREFIX"
# Persistent, so its output is not ours and the programs start quickly.
"$wine_dir/wineserver64" -p </dev/null >/dev/null 2>&1
"$wine_dir/wine64" wineboot -i </dev/null >/dev/null 2>&1
unzip -q "$zip_file" -d "$scratch"
cd "$scratch/pos-services-windows-x64"
# An unreachable print server, so that no printer of this machine reaches the lists; a
# fresh prefix has no COM port and no PIN pad.
export CUPS_SERVER=$scratch/no-print-server
failed=0
check() {
  local program=$1 request=$2 expected=$3 reply
  reply=$(printf '%s\r\n' "$request" | timeout 60 "$wine_dir/wine64" "./$program.exe" 2>/dev/null) || true
  if [ "$reply" != "$expected" ]; then
    echo "package-windows: $program.exe answered $(printf '%q' "$reply"), expected $(printf '%q' "$expected")" >&2
    failed=1
  fi
}
check labelsvc '{"action":"getPrinters","mid":"1"}' $'{"status":"success","devices":[]}\r'
check periphsvc '{"action":"getDevices","mid":"1"}' $'{"status":"success","devices":[],"mid":"1"}\r'
check pinpadsvc '{"action":"check","mid":"1"}' $'{"status":"Error: 0x10006 Invalid handle.","mid":"1"}\r'
check dbfeeder '{"action":"shutdown","mid":"1"}' $'{"status":"success","mid":"1"}\r'
check fetchsvc '{"action":"initialize","streamFolder":"C:\\windows\\temp","saveFolder":"C:\\windows\\temp","mid":"1"}' \
  $'{"status":"success","mid":"1"}\r'
[ "$failed" = 0 ] || exit 1
echo "$zip_file"
