#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over every project .cc file of a configured
# build (its compile_commands.json); fuzz entry points are left out. Fails on any finding.
#   bash scripts/tidy.sh [BUILD_DIR]     (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
command -v clang-tidy >/dev/null || { echo "clang-tidy is missing: apt-get install clang-tidy" >&2; exit 2; }
[ -f "$build/compile_commands.json" ] || { echo "no $build/compile_commands.json: configure first" >&2; exit 2; }
root=$PWD
mapfile -t files < <(python3 - "$build/compile_commands.json" "$root" <<'PY'
import json, os, sys
root = sys.argv[2] + "/"
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    if not path.startswith(root) or not path.endswith(".cc") or "_fuzz" in path:
        continue
    if path.startswith(root + "build") or path in seen:
        continue
    seen.add(path)
    print(path)
PY
)
# Test files get the cheap checks only: the path-sensitive analyzer costs five times as much
# on GoogleTest's macros and would make this run several minutes longer.
tests=() sources=()
for f in "${files[@]}"; do
  if [[ $f == *_test.cc ]]; then tests+=("$f"); else sources+=("$f"); fi
done
echo "clang-tidy: ${#sources[@]} sources, ${#tests[@]} test files"
status=0
printf '%s\0' "${sources[@]}" |
  xargs -0 -n 4 -P "$(nproc)" clang-tidy -p "$build" --quiet 2>/dev/null || status=1
printf '%s\0' "${tests[@]}" |
  xargs -0 -n 4 -P "$(nproc)" clang-tidy -p "$build" --quiet --checks='-clang-analyzer-*' \
    2>/dev/null || status=1
exit "$status"
