#!/usr/bin/env bash
# The installer as a user meets it, under Wine: a silent per-user install (/S) puts the program
# below the user's local programs folder with a Start-menu entry and an entry in the "Apps" list;
# the installed dayvane.exe shows the calendar and exits with 0 when closed; the silent
# uninstaller removes what was installed and leaves a file the user put there.
# Usage: installer_test.sh SETUP_EXE APP_DRIVER_EXE WORK_FOLDER (run by CTest inside
# scripts/test-windows.sh, which provides the Wine prefix, its server and the display).
set -euo pipefail
setup=$1
driver=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
key='HKCU\Software\Microsoft\Windows\CurrentVersion\Uninstall\Dayvane'

source "$(dirname "$0")/wine_test_support.sh"
# windows_folder NAME: the Linux path of the Windows folder in %NAME%.
windows_folder() { winepath -u "$(wine cmd /c echo "%$1%" | tr -d '\r')"; }

[[ -f $setup ]] || fail "no installer at $setup (scripts/package-windows.sh writes it)"
programs=$(windows_folder LOCALAPPDATA)/Programs/Dayvane
menu="$(windows_folder APPDATA)/Microsoft/Windows/Start Menu/Programs/Dayvane.lnk"
# A stale install from an interrupted run would hide a failing one.
rm -rf "$programs" "$menu"
wine reg delete "$key" /f >/dev/null 2>&1 || true

echo "== silent install"
wine "$setup" /S > setup.out 2> setup.err || fail "the installer exited with $?"
for f in dayvane.exe dayvane_engine.dll data/app.dll platforms/qwindows.dll uninstall.exe; do
  [[ -f $programs/$f ]] || fail "$f is not installed in $programs"
done
[[ -f $menu ]] || fail "no Start-menu entry"
wine reg query "$key" /v UninstallString > reg.out 2>&1 || fail "no uninstall entry in the registry"

echo "== the installed program starts and closes"
wine "$programs/dayvane.exe" > run.out 2> run.err &
program_pid=$!
wine "$driver" calendar "$work/calendar.bmp" || fail "the installed program shows no calendar"
wine "$driver" close || fail "could not close the window"
code=0
wait "$program_pid" || code=$?
program_pid=""
[[ $code == 0 ]] || fail "the installed dayvane.exe exited with $code"

echo "== silent uninstall"
echo "mine" > "$programs/notes.txt"
wine "$programs/uninstall.exe" /S > uninstall.out 2> uninstall.err || fail "the uninstaller exited with $?"
# The uninstaller runs from a copy of itself and returns at once; wait for its work.
wait_for 60 test ! -e "$programs/dayvane.exe" || fail "dayvane.exe is still installed"
wait_for 30 test ! -e "$programs/data" || fail "the data folder is still installed"
[[ ! -e $menu ]] || fail "the Start-menu entry is still there"
! wine reg query "$key" >/dev/null 2>&1 || fail "the uninstall entry is still in the registry"
[[ $(cat "$programs/notes.txt") == mine ]] || fail "the uninstaller removed a file it did not install"
rm -rf "$programs"
wine reg delete 'HKCU\Software\dayvane' /f >/dev/null 2>&1 || true
echo "installer under Wine: silent install, Start-menu entry, program runs, silent uninstall"
