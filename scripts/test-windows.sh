#!/usr/bin/env bash
# The Windows part of the test suite: cross-compiles the Win32 host, its plugins, the test engine,
# the Qt engine and data\app.dll (against the Windows SDK that scripts/deps-windows.sh makes
# ready) and their tests with MinGW-w64 into build/windows, and runs the tests under Wine in a
# private prefix (build/windows/wineprefix) on a private Xvfb display. build/windows/out is the
# complete program: dayvane.exe with everything it needs beside it.
# scripts/test.sh calls this after the Linux suites; it can also run on its own, or with
# --build-only to build without packaging or testing (scripts/package-windows.sh uses that).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows

if [[ "${1:-}" != "--inside-display" ]]; then
  # The cross compilers, Wine and the Windows SDK (Qt and the app's libraries), once per machine.
  sdk=$(scripts/deps-windows.sh)
fi

export WINEPREFIX=$build/wineprefix
export WINEDEBUG=-all
# winemenubuilder would add menu entries and file associations to the user's desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d;winedbg.exe=d"
# Wine writes desktop integration files below HOME and the XDG folders: keep them in the build.
export HOME=$build/home
export XDG_CONFIG_HOME=$HOME/.config XDG_DATA_HOME=$HOME/.local/share XDG_CACHE_HOME=$HOME/.cache
mkdir -p "$HOME"
export WINEARCH=win64
export LC_ALL=C.UTF-8

if [[ "${1:-}" != "--inside-display" ]]; then
  # Release: no debug information, which makes MinGW objects large and slow to build.
  cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DDAYVANE_WINDOWS_SDK="$sdk" >/dev/null
  cmake --build "$build" -j "$(nproc)"
  [[ "${1:-}" == "--build-only" ]] && exit 0
  # The zip and the installer of what was just built (the installer test installs it).
  "$root/scripts/package-windows.sh" --built

  # A fresh prefix takes ~15-20 s; later runs reuse it.
  if [[ ! -f $WINEPREFIX/system.reg ]]; then
    echo "Creating the Wine prefix in $WINEPREFIX"
    DISPLAY= wineboot --init >/dev/null 2>&1 || true
    wineserver -w
  fi
  if ! DISPLAY= timeout 120 wine cmd /c exit 0 >/dev/null 2>&1; then
    echo "SKIPPED: the Windows stage's tests: Wine cannot run programs on this machine (the build above passed)"
    exit 0
  fi
  # The tests' server starts on the display below, not this one without a display.
  wineserver -w

  # Wine's X11 driver on a private Xvfb display: unlike the null driver it runs the desktop's
  # notification area, which the notifier plugin needs. The screen is large enough for the
  # default window at 150 %.
  exec xvfb-run -a -s "-screen 0 2560x1600x24 -noreset" "$root/scripts/test-windows.sh" --inside-display
fi

# Keep one Wine server and its services up for the whole run, or every test pays the start-up.
wineserver -p
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
wine reg delete 'HKCU\Software\Wine\Drivers' /v Graphics /f >/dev/null 2>&1 || true
# Xvfb runs no window manager; unmanaged windows spare each first ShowWindow a ~4 s wait for one.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# 100 % unless a test says otherwise (the DPI test restores it, unless it was interrupted).
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 96 /f >/dev/null 2>&1
wine wineboot >/dev/null 2>&1 || true

ctest --test-dir "$build" -j "$(nproc)" --timeout 300 --output-on-failure
