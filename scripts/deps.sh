#!/usr/bin/env bash
# Installs the Debian packages Dayvane needs to build, run and test.
# Idempotent: packages already present are skipped, so a second run costs a few seconds.
#   scripts/deps.sh          build + run + Linux tests
#   scripts/deps.sh --wine   also the MinGW-w64 cross compiler and Wine for the Windows host
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qcoro-qt6-dev
  libsqlitecpp-dev libsqlite3-dev nlohmann-json3-dev
  libical-dev libical3  # calendar files (.ics): libical-dev to build, libical3 at run time
  libgtest-dev libgmock-dev googletest libbenchmark-dev  # tests and benchmarks only (BUILD_TESTING=OFF needs none)
  libxcb1-dev libfontconfig-dev  # fontconfig: the host loads the font configuration early
  xvfb xauth x11-utils x11-xserver-utils xdotool imagemagick
  dbus dbus-x11 dunst libnotify-bin
  systemd  # busctl: `dunstctl history` reads the notification history through it
  fonts-roboto fonts-noto-color-emoji fonts-material-design-icons-iconfont
  tzdata xdg-utils
  at-spi2-core python3-pyatspi  # the screen-reader test: AT-SPI bus and a pyatspi client
  openbox  # a real window manager (frames, gravity) for the window placement end-to-end test
  clang libclang-rt-14-dev  # libFuzzer and the sanitizer runtimes for the fuzz targets (build/fuzz)
  sqlite3  # the storage failure test holds a lock from another process, as another program would
  libfaketime  # the wall clock moved inside the running program (sleep and midnight end-to-end tests)
  dpkg-dev file  # the Debian package: dpkg-shlibdeps computes its Depends, CPack finds binaries with file
  lintian desktop-file-utils appstream  # the package test's validators
  qtkeychain-qt6-dev  # the sync password in the desktop's keyring (Secret Service)
  radicale  # the CalDAV server the sync tests and the sync benchmark run on a loopback port
  gnome-keyring libsecret-tools libglib2.0-bin  # a Secret Service on the sync tests' private bus; secret-tool and gdbus to check and wait for it
  openssl  # the self-signed certificate of the sync tests' HTTPS server
  vdirsyncer curl  # the sync benchmark: its point of comparison, and curl to wait for its server
)
if [[ "${1:-}" == "--wine" ]]; then
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [[ $(id -u) -ne 0 ]]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
