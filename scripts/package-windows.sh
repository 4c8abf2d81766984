#!/usr/bin/env bash
# Makes the till package, build-windows/package/pos-services-windows-x64.zip, from the
# Windows build (scripts/build-windows.sh first), and checks that it holds exactly the files
# in packaging/windows-package-files.txt: the five programs and what they read, no test
# helper.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
(cd "$build" && cpack -G ZIP --config CPackConfig.cmake >/dev/null)
zip_file=$build/package/pos-services-windows-x64.zip
if ! diff -u packaging/windows-package-files.txt <(unzip -Z1 "$zip_file" | grep -v '/$' | LC_ALL=C sort); then
  echo "package-windows: $zip_file does not hold the expected files" >&2
  exit 1
fi
echo "$zip_file"
