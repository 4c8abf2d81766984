#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format.
#   scripts/format.sh            every tracked .cc and .h file
#   scripts/format.sh FILE...    only these files
#   scripts/format.sh --check    list files that would change; exit 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: apt-get install clang-format" >&2; exit 2; }
check=0
if [[ "${1:-}" == "--check" ]]; then check=1; shift; fi
if (($#)); then files=("$@"); else mapfile -t files < <(git ls-files '*.cc' '*.h'); fi
if ((check)); then
  changed=0
  for f in "${files[@]}"; do
    if ! clang-format "$f" | cmp -s - "$f"; then echo "$f"; changed=1; fi
  done
  exit "$changed"
fi
clang-format -i "${files[@]}"
