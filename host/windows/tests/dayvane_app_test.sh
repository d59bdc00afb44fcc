#!/usr/bin/env bash
# The real dayvane.exe (Qt engine, data\app.dll) under Wine, as a user meets it:
#   1. it shows the calendar (app_driver reads the screen's regions);
#   2. the store is dayvane.db below the working directory, with its table (read with the build
#      machine's sqlite3), and an appointment typed into the editor from the keyboard lands there;
#   3. a move is written to HKCU\Software\dayvane, closing exits with 0, and the next start opens
#      the window where it was left.
# Usage: dayvane_app_test.sh DAYVANE_EXE APP_DRIVER_EXE WORK_FOLDER (run by CTest inside
# scripts/test-windows.sh, which provides the Wine prefix, its server and the display).
set -euo pipefail
exe=$1
driver=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cd "$work"
database=$work/.dayvane/storage/databases/dayvane.db

source "$(dirname "$0")/wine_test_support.sh"

# No placement from an earlier run: the first start uses the default.
wine reg delete 'HKCU\Software\dayvane' /f >/dev/null 2>&1 || true

echo "== first start: the calendar"
wine "$exe" > run1.out 2> run1.err &
program_pid=$!
wine "$driver" calendar "$work/calendar.bmp" || fail "the calendar is not on the screen"
[[ -f $database ]] || fail "no dayvane.db below the working directory"
[[ $(sqlite3 "$database" "PRAGMA user_version") == 1 ]] || fail "dayvane.db has no schema version 1"
sqlite3 "$database" "SELECT count(*) FROM appointments" >/dev/null || fail "dayvane.db has no appointments table"

echo "== an appointment typed into the editor (Enter on the selected day, Ctrl+Enter saves) is stored"
wine "$driver" type enter "Dentist at nine" ctrl+enter || fail "could not open the editor and type into it"
stored() { [[ $(sqlite3 "$database" "SELECT text FROM appointments") == "Dentist at nine" ]]; }
crashed() { has_line run1.err "Unhandled"; }
stored_or_crashed() { stored || crashed; }
wait_for 30 stored_or_crashed && ! crashed || fail "the typed appointment is not in dayvane.db (rows: $(sqlite3 "$database" "SELECT id, datum, text FROM appointments" 2>&1))"
kill -0 "$program_pid" 2>/dev/null || fail "dayvane.exe is gone after the editor was used"

echo "== a move is saved; closing exits with 0"
wine "$driver" move 240 160 || fail "could not move the window"
wait_for 20 has_line run1.out "=== WINDOW SAVED TO REGISTRY === left=240 top=160" || fail "the move was not saved"
read -r _ left top width height < <(wine "$driver" rect | tr -d '\r')
wine "$driver" close || fail "could not close the window"
code=0
wait "$program_pid" || code=$?
program_pid=""
[[ $code == 0 ]] || fail "dayvane.exe exited with $code after its window was closed"
wine reg query 'HKCU\Software\dayvane' /v windowLeft | tr -d '\r' | grep -q '0xf0$' || fail "windowLeft is not 240 in the registry"

echo "== the next start opens where the window was left"
wine "$exe" > run2.out 2> run2.err &
program_pid=$!
wine "$driver" wait || fail "no window at the second start"
has_line run2.out "=== WINDOW LOADED FROM REGISTRY === left=240 top=160 width=$width height=$height" \
  || fail "the stored placement was not loaded"
read -r _ left2 top2 width2 height2 < <(wine "$driver" rect | tr -d '\r')
[[ "$left2 $top2 $width2 $height2" == "240 160 $width $height" ]] \
  || fail "the window opened at $left2,$top2 ${width2}x$height2, not 240,160 ${width}x$height"
wine "$driver" close || fail "could not close the window"
code=0
wait "$program_pid" || code=$?
program_pid=""
[[ $code == 0 ]] || fail "dayvane.exe exited with $code at the second close"
echo "dayvane.exe under Wine: calendar shown, store below the working directory, placement kept, exit 0"
