#!/usr/bin/env bash
# The wine prefix the Windows process tests run in: "start DIR [BIN]" makes a fresh prefix in
# DIR and leaves its server running (persistent, so each program start costs a fraction of a
# second, and wine's helpers do not hold the tests' pipes); "stop DIR" stops that server and
# removes the prefix.
set -euo pipefail
action=$1
prefix=$2
wine_dir=${POS_WINE_DIR:-/usr/lib/wine}
export WINEPREFIX=$prefix WINEDEBUG=-all
unset DISPLAY WAYLAND_DISPLAY
case $action in
  start)
    if [ -d "$prefix" ]; then "$wine_dir/wineserver64" -k 2>/dev/null || true; fi
    rm -rf "$prefix"
    mkdir -p "$prefix"
    # Its output must not be the caller's: ctest waits for those pipes to close.
    "$wine_dir/wineserver64" -p </dev/null >/dev/null 2>&1
    "$wine_dir/wine64" wineboot -i </dev/null >/dev/null 2>&1
    # Each program's first start in a prefix is slow and has lost a reply of a request
    # split across writes; start each once with no input before the tests do.
    for program in "${3:-}"/*.exe; do
      [ -f "$program" ] && "$wine_dir/wine64" "$program" </dev/null >/dev/null 2>&1 || true
    done
    ;;
  stop)
    "$wine_dir/wineserver64" -k 2>/dev/null || true
    rm -rf "$prefix"
    ;;
  *)
    echo "usage: $0 start|stop PREFIX" >&2
    exit 2
    ;;
esac
