#!/usr/bin/env bash
# Builds SQLCipher (static, for mingw-w64 x64) from Debian's source package, with libtomcrypt
# from Debian's source package as its crypto provider, and prints the folder that holds
# include/sqlite3.h and lib/libsqlcipher.a, lib/libtomcrypt.a.
#
# A build is kept in the cache of scripts/mingw-deps-lib.sh, keyed by the two source versions
# and the recipe; a run that finds one cached only reads the sources' descriptions.
#
# SQLCipher gets the compile-time defaults of Debian's Linux build (debian/rules: its CFLAGS
# and the configure options --enable-threadsafe, --enable-tempstore), so a database is
# interchangeable with the Linux dbfeeder and the sqlcipher tool. Debian's patches come with
# the source package (its larger default page size limit among them).
set -euo pipefail
. "$(dirname "$0")/mingw-deps-lib.sh"

# A cached build of any listed pair of versions is taken without downloading anything.
cached=()
for sqlcipher_version in $(source_versions sqlcipher); do
  for tomcrypt_version in $(source_versions libtomcrypt); do
    cached+=("$cache_root/sqlcipher-${sqlcipher_version}_libtomcrypt-${tomcrypt_version}_${recipe}")
  done
done
cached_build "${cached[@]}" && exit 0

work=$(mktemp -d "${TMPDIR:-/tmp}/pos-sqlcipher.XXXXXX")
trap 'rm -rf "$work"' EXIT
sqlcipher_version=$(fetch_source sqlcipher "$work/src")
tomcrypt_version=$(fetch_source libtomcrypt "$work/src")
prefix=$cache_root/sqlcipher-${sqlcipher_version}_libtomcrypt-${tomcrypt_version}_${recipe}
log "building into $prefix"
staging=$work/prefix
mkdir -p "$staging/include" "$staging/lib"

# libtomcrypt: the library only. SQLCipher uses AES, SHA-1, HMAC, PBKDF2 and Fortuna, none of
# which needs a big-number provider, so the math descriptors Debian adds are left out.
tomcrypt_src=$(echo "$work"/src/libtomcrypt-*/)
make -C "$tomcrypt_src" -j"$jobs" -f makefile CC="$cc" AR="$ar" RANLIB="$ranlib" \
  CFLAGS="-O2" libtomcrypt.a >"$work/libtomcrypt.log" 2>&1 ||
  { tail -20 "$work/libtomcrypt.log" >&2; exit 1; }
cp "$tomcrypt_src/libtomcrypt.a" "$staging/lib/"

# SQLCipher: the amalgamation is generated with the host's tools (configure, tclsh), then
# compiled once with mingw.
sqlcipher_src=$(echo "$work"/src/sqlcipher-*/)
mkdir -p "$work/amalgamation"
(cd "$work/amalgamation" &&
  "$sqlcipher_src/configure" --with-crypto-lib=none --disable-tcl >configure.log 2>&1 &&
  make sqlite3.c >make.log 2>&1) ||
  { tail -20 "$work"/amalgamation/*.log >&2; exit 1; }

# debian/rules' CFLAGS, then what its configure options define.
debian_defines=(
  -DSQLITE_SECURE_DELETE -DSQLITE_ENABLE_COLUMN_METADATA
  -DSQLITE_ENABLE_FTS3 -DSQLITE_ENABLE_RTREE=1 -DSQLITE_SOUNDEX=1
  -DSQLITE_ENABLE_UNLOCK_NOTIFY -DSQLITE_OMIT_LOOKASIDE=1
  -DSQLITE_ENABLE_UPDATE_DELETE_LIMIT=1 -DSQLITE_MAX_SCHEMA_RETRY=25
  -DSQLITE_HAS_CODEC
  -DSQLITE_THREADSAFE=1 -DSQLITE_TEMP_STORE=2
)
"$cc" -c -O2 -fno-strict-aliasing "${debian_defines[@]}" -DSQLCIPHER_CRYPTO_LIBTOMCRYPT \
  -I"$tomcrypt_src/src/headers" "$work/amalgamation/sqlite3.c" -o "$work/sqlite3.o"
"$ar" rcs "$staging/lib/libsqlcipher.a" "$work/sqlite3.o"
cp "$work/amalgamation/sqlite3.h" "$staging/include/"

store_build "$staging" "$prefix"
