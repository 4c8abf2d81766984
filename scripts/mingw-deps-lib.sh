# What the scripts that build a library for mingw-w64 from Debian's source packages share
# (build-sqlcipher-mingw.sh, build-zint-mingw.sh): the toolchain, fetching a source package,
# and the cache of finished builds. Sourced by those scripts, not run.
#
# The cache root is $POS_DEPS_CACHE, by default ~/.cache/pos-windows-deps; a build is kept
# there in a folder keyed by its source versions and `recipe` (the build script's text and
# this file's, so that changing either builds again), and marked by a file `done` once
# complete.

cache_root=${POS_DEPS_CACHE:-$HOME/.cache/pos-windows-deps}
jobs=${POS_JOBS:-2}
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar
ranlib=x86_64-w64-mingw32-ranlib
deps_name=$(basename "$0" .sh)
recipe=$(cat "$0" "${BASH_SOURCE[0]}" | sha256sum | cut -c1-12)
started=$SECONDS

log() { echo "$deps_name: $*" >&2; }

# The versions of source package $1 to build, newest first.
source_versions() {
  apt-cache showsrc --only-source "$1" | awk '/^Version:/ {print $2}' | sort -Vru
}

# Prints the first of the folders given that holds a finished build; fails when none does.
cached_build() {
  local prefix
  for prefix in "$@"; do
    if [ -f "$prefix/done" ]; then
      echo "$prefix"
      return 0
    fi
  done
  return 1
}

# Fetches and unpacks package $1 into folder $2 and prints the version taken: the newest
# whose files the mirror serves (the security archive may hold binaries only).
fetch_source() {
  local package=$1 into=$2 version
  mkdir -p "$into"
  for version in $(source_versions "$package"); do
    if (cd "$into" && apt-get source -qq "$package=$version" >/dev/null 2>&1); then
      echo "$version"
      return 0
    fi
    log "$package $version: sources not served, trying an older version"
  done
  log "no source of $package could be fetched (is the deb-src entry of scripts/setup.sh there?)"
  return 1
}

# Moves the finished build in folder $1 into the cache as folder $2, marks it done and
# prints it.
store_build() {
  local staging=$1 prefix=$2
  mkdir -p "$cache_root"
  rm -rf "$prefix"
  mv "$staging" "$prefix"
  touch "$prefix/done"
  log "built in $((SECONDS - started)) s"
  echo "$prefix"
}
