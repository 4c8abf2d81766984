#!/usr/bin/env bash
# Builds zint's barcode library (static, for mingw-w64 x64) from Debian's source package for
# the Windows Labels.dll, and prints the folder that holds include/zint.h and lib/libzint.a.
#
# Only the library's C sources are compiled (the list of the package's own CMake build),
# without libpng: the label library draws the symbol's modules itself and never asks zint
# for a file. A build is kept in the cache of scripts/mingw-deps-lib.sh, keyed by the source
# version and the recipe; a run that finds one cached only reads the source's description.
set -euo pipefail
. "$(dirname "$0")/mingw-deps-lib.sh"

# A cached build of any listed version is taken without downloading anything.
cached=()
for version in $(source_versions zint); do
  cached+=("$cache_root/zint-${version}_${recipe}")
done
cached_build "${cached[@]}" && exit 0

work=$(mktemp -d "${TMPDIR:-/tmp}/pos-zint.XXXXXX")
trap 'rm -rf "$work"' EXIT
zint_version=$(fetch_source zint "$work")
prefix=$cache_root/zint-${zint_version}_${recipe}

log "building into $prefix"
backend=$(echo "$work"/zint-*/backend)
staging=$work/prefix
mkdir -p "$staging/include" "$staging/lib" "$work/obj"
# The library's sources as backend/CMakeLists.txt lists them (zint_SRCS).
sources=$(sed -n 's/^set(zint_[A-Z]*_SRCS \(.*\))$/\1/p' "$backend/CMakeLists.txt")
[ -n "$sources" ] || { log "no source list in backend/CMakeLists.txt"; exit 1; }
printf '%s\n' $sources |
  xargs -P "$jobs" -I{} sh -c \
    "'$cc' -c -O2 -DNO_PNG '$backend/{}' -o '$work/obj/{}.o'" ||
  { log "compiling failed"; exit 1; }
"$ar" rcs "$staging/lib/libzint.a" "$work"/obj/*.o
cp "$backend/zint.h" "$staging/include/"

store_build "$staging" "$prefix"
