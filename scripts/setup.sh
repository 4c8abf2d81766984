#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the demo need. Idempotent and quiet:
# packages already present are left alone, so a second run costs a few seconds.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang clang-format clang-tidy libclang-rt-14-dev
  googletest libgtest-dev libgmock-dev
  libsqlcipher-dev sqlcipher
  libcups2-dev cups cups-client cups-ipp-utils cups-bsd
  libinih-dev
  libssl-dev openssl nginx-light curl
  libcairo2-dev libpango1.0-dev libfontconfig-dev fonts-dejavu-core libzint-dev zbar-tools libpng-dev
  printer-driver-dymo cups-filters ghostscript
  python3 file xxd unzip
  g++-mingw-w64-x86-64-posix wine64
)

# The Windows build compiles SQLCipher and its crypto provider from Debian's own source
# packages (there is no mingw build of them): `apt-get source` needs a deb-src entry, kept in
# its own file beside the distribution's.
deb_src=/etc/apt/sources.list.d/pos-deb-src.sources
src_added=0
if [ ! -f "$deb_src" ]; then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" tee "$deb_src" >/dev/null <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  src_added=1
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if ((src_added)) && ! ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
fi

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The distribution's cupsd may have been started by the package install; the tests and the
# demo run a private one, so the system one is not needed (and never touched otherwise).
