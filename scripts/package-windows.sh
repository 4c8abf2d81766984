#!/usr/bin/env bash
# Makes the till package, build-windows/package/pos-services-windows-x64.zip, from the
# Windows build (scripts/build-windows.sh first), and checks that it holds exactly the files
# in packaging/windows-package-files.txt: the five programs and what they read, no test
# helper. Then, unless POS_WINE_TESTS=0, every command README.txt shows is run under wine
# in an unpacked copy at C:\POS, in a prefix of its own, and its first reply checked.
set -euo pipefail
cd "$(dirname "$0")/.."
readme=$PWD/packaging/README-windows.txt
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
# The README's C:\POS is the unpacked folder itself.
mv "$scratch/pos-services-windows-x64" "$WINEPREFIX/drive_c/POS"
cd "$WINEPREFIX/drive_c/POS"
# An unreachable print server, so that no printer of this machine reaches the lists; a
# fresh prefix has no COM port and no PIN pad.
export CUPS_SERVER=$scratch/no-print-server
# The certificate the README's certutil line adds.
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$scratch/ca.key" -out ca.crt -days 1 \
  -subj "/CN=POS till test CA" >/dev/null 2>&1

# Every command the README shows is run as the admin types it (through cmd, in C:\POS),
# and each must be one of these, with the first reply it gives in a fresh prefix (certutil
# only its exit status: wine's prints nothing). A command added to the README without its
# reply here, or one left here but gone from the README, fails the check.
declare -A expected=(
  ['echo {"action":"getPrinters","mid":"1"} | labelsvc.exe']='{"status":"success","devices":[]}'
  ['echo {"action":"getDevices","mid":"1"} | periphsvc.exe']='{"status":"success","devices":[],"mid":"1"}'
  ['echo {"action":"check","mid":"1"} | pinpadsvc.exe']='{"status":"Error: 0x10006 Invalid handle.","mid":"1"}'
  ['echo {"action":"init","port":"3","baudRate":"9600","mid":"2"} | pinpadsvc.exe']='{"status":"Error: 0x10002 File not found.","mid":"2"}'
  ['echo {"action":"shutdown","mid":"1"} | dbfeeder.exe']='{"status":"success","mid":"1"}'
  ['echo {"action":"initialize","folder":"C:\POS\tables","errorFolder":"C:\POS\errors","database":"C:\POS\pos.db","key":"my secret","mid":"1"} | dbfeeder.exe']='{"status":"success","mid":"1"}'
  ['echo {"action":"initialize","streamFolder":"C:\\POS","saveFolder":"C:\\POS","mid":"1"} | fetchsvc.exe']='{"status":"success","mid":"1"}'
  ['certutil -addstore -f Root C:\POS\ca.crt']=''
)
# A batch file takes the line literally; wine's command line would escape its quotes.
batch="Z:${scratch//\//\\}\\check.bat"
failed=0
declare -A seen=()
while IFS= read -r command; do
  seen[$command]=1
  if [ -z "${expected[$command]+set}" ]; then
    echo "package-windows: the README shows a command with no expected reply here: $command" >&2
    failed=1
    continue
  fi
  printf '@echo off\r\n%s\r\n' "$command" > "$scratch/check.bat"
  status=0
  reply=$(timeout 60 "$wine_dir/wine64" cmd /c "$batch" </dev/null 2>/dev/null) || status=$?
  reply=${reply%%$'\r'*}
  if [ "$status" != 0 ] || [ "$reply" != "${expected[$command]}" ]; then
    echo "package-windows: '$command' answered $(printf '%q' "$reply") (exit $status), expected $(printf '%q' "${expected[$command]}")" >&2
    failed=1
  fi
done < <(sed -n 's/\r$//; s/^  \(\(echo .* | [a-z]*\.exe\)\|\(certutil .*\)\)$/\1/p' "$readme")
for command in "${!expected[@]}"; do
  if [ -z "${seen[$command]+set}" ]; then
    echo "package-windows: the README no longer shows: $command" >&2
    failed=1
  fi
done
[ "$failed" = 0 ] || exit 1
echo "$zip_file"
