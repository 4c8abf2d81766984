#!/usr/bin/env bash
# Formats the C++ sources with the project's .clang-format.
#   scripts/format.sh            every tracked .cc and .h file
#   scripts/format.sh FILE...    only these files
#   scripts/format.sh --check    name files that would change; exit 1 if any
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || { echo "clang-format is missing: apt-get install clang-format" >&2; exit 2; }
check=0
if [[ "${1:-}" == "--check" ]]; then check=1; shift; fi
if (($#)); then files=("$@"); else mapfile -t files < <(git ls-files '*.cc' '*.h'); fi
if ((check)); then
  # A few clang-format processes for all the files (one per file takes minutes on a busy
  # machine); each names the first line of a file that it would change.
  printf '%s\0' "${files[@]}" |
    xargs -0 -n 100 -P "$(nproc)" clang-format --dry-run --Werror --ferror-limit=1 || exit 1
  exit 0
fi
clang-format -i "${files[@]}"
