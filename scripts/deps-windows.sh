#!/usr/bin/env bash
# Installs what the Windows build needs and makes the Windows SDK (Qt 6.4.2, SQLite, SQLiteCpp,
# libical, QCoro for x86_64 MinGW-w64) ready in a cache folder outside the clone.
#
#   scripts/deps-windows.sh             prints nothing on standard output but the SDK's folder
#
# The SDK comes, in this order of preference, from
#   1. the cache, when its stamp names the checksum of the tarball we would unpack (seconds);
#   2. the prebuilt tarball dayvane-windows-sdk-qt6.4.2-mingw-x64.tar.xz with its .sha256, in
#      $DAYVANE_WINDOWS_SDK_TARBALLS, else ../shared/windows-sdk beside the clone; unpacked only
#      when its SHA-256 matches;
#   3. scripts/windows-sdk/build.sh, which builds the same SDK from Debian's source packages
#      through private apt lists (35-70 minutes on two cores; Debian's security fixes for Qt
#      Network and QTextLayout included).
# Environment: DAYVANE_WINDOWS_SDK (the SDK's folder; default ~/.cache/dayvane/windows-sdk-qt6.4.2),
# DAYVANE_WINDOWS_SDK_TARBALLS (the tarball's folder). The machine's apt configuration is not changed.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

name=windows-sdk-qt6.4.2
tarball_name=dayvane-windows-sdk-qt6.4.2-mingw-x64.tar.xz
sdk=${DAYVANE_WINDOWS_SDK:-$HOME/.cache/dayvane/$name}
tarballs=${DAYVANE_WINDOWS_SDK_TARBALLS:-$root/../shared/windows-sdk}
stamp=$sdk/.dayvane-sdk-stamp
say() { echo "deps-windows: $*" >&2; }

# The cross compilers (posix threads), Wine, the host's Qt tools (moc, rcc, uic of the same Qt
# version), JSON headers, the fonts the app ships, NSIS for the installer, and what the tests
# under Wine use.
packages=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  wine wine64 cmake ninja-build qt6-base-dev qt6-base-dev-tools nlohmann-json3-dev
  fonts-roboto-unhinted fonts-material-design-icons-iconfont
  xvfb xauth imagemagick sqlite3 xz-utils nsis
  radicale curl  # the sync test under Wine: a CalDAV server on loopback, and curl as another client
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  say "installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq >&2
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

expected=""
if [[ -f $tarballs/$tarball_name && -f $tarballs/$tarball_name.sha256 ]]; then
  expected=$(awk '{print $1; exit}' "$tarballs/$tarball_name.sha256")
fi

if [[ -f $stamp && -n $expected && $(cat "$stamp") == "$expected" ]]; then
  echo "$sdk"
  exit 0
fi
if [[ -f $stamp && -z $expected ]]; then
  # No tarball here: whatever made the cache (a tarball or our build) is kept.
  echo "$sdk"
  exit 0
fi

mkdir -p "$(dirname "$sdk")"
if [[ -n $expected ]]; then
  actual=$(sha256sum "$tarballs/$tarball_name" | awk '{print $1}')
  if [[ $actual != "$expected" ]]; then
    say "$tarballs/$tarball_name does not match its checksum ($actual, expected $expected)"
    exit 1
  fi
  say "unpacking $tarball_name into $sdk"
  unpack=$(mktemp -d "$(dirname "$sdk")/.unpack.XXXXXX")
  tar -xJf "$tarballs/$tarball_name" -C "$unpack"
  rm -rf "$sdk"
  mv "$unpack/$name" "$sdk"
  rmdir "$unpack"
  echo "$expected" > "$stamp"
else
  say "no prebuilt SDK in $tarballs: building it from Debian's sources (this takes 35-70 minutes)"
  rm -rf "$sdk"
  WINSDK_JOBS=${WINSDK_JOBS:-$(nproc)} "$root/scripts/windows-sdk/build.sh" "$sdk" >&2
  echo "built-from-source" > "$stamp"
fi
echo "$sdk"
