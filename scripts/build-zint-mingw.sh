#!/usr/bin/env bash
# Builds zint's barcode library (static, for mingw-w64 x64) from Debian's source package for
# the Windows Labels.dll, and prints the folder that holds include/zint.h and lib/libzint.a.
#
# Only the library's C sources are compiled (the list of the package's own CMake build),
# without libpng: the label library draws the symbol's modules itself and never asks zint
# for a file. The result is kept in a cache folder keyed by the source version and this
# script's own text, so a second run only reads the source's description and returns at once.
# The cache root is $POS_DEPS_CACHE, by default ~/.cache/pos-windows-deps.
set -euo pipefail
cd "$(dirname "$0")/.."
script_dir=$PWD/scripts

cache_root=${POS_DEPS_CACHE:-$HOME/.cache/pos-windows-deps}
jobs=${POS_JOBS:-2}
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar

log() { echo "build-zint-mingw: $*" >&2; }

# The versions to build, newest first. A version whose files the mirror does not serve is
# passed over for the next one.
source_versions() {
  apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}' | sort -Vru
}

recipe=$(sha256sum "$script_dir/build-zint-mingw.sh" | cut -c1-12)
versions=$(source_versions zint)
[ -n "$versions" ] || { log "no zint source package (is the deb-src entry of scripts/setup.sh there?)"; exit 1; }
# A cached build of any listed version is taken without downloading anything.
for version in $versions; do
  prefix=$cache_root/zint-${version}_${recipe}
  if [ -f "$prefix/done" ]; then
    echo "$prefix"
    exit 0
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/pos-zint.XXXXXX")
trap 'rm -rf "$work"' EXIT
zint_version=
for version in $versions; do
  if (cd "$work" && apt-get source -qq "zint=$version" >/dev/null 2>&1); then
    zint_version=$version
    break
  fi
  log "zint $version: sources not served, trying an older version"
done
[ -n "$zint_version" ] || { log "no source of zint could be fetched"; exit 1; }
prefix=$cache_root/zint-${zint_version}_${recipe}

started=$SECONDS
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

mkdir -p "$cache_root"
rm -rf "$prefix"
mv "$staging" "$prefix"
touch "$prefix/done"
log "built in $((SECONDS - started)) s"
echo "$prefix"
