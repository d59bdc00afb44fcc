#!/usr/bin/env bash
# The sync in the real dayvane.exe under Wine: a Radicale on the build machine's loopback holds an
# event that another program put there; dayvane.exe, whose dayvane.db names that calendar as its
# sync account and whose password is in Wine's Credential Manager, syncs after its first frame,
# and the event is then a row of its dayvane.db.
# Usage: sync_test.sh DAYVANE_EXE APP_DRIVER_EXE WORK_FOLDER (run by CTest inside
# scripts/test-windows.sh, which provides the Wine prefix, its server and the display).
set -euo pipefail
exe=$1
driver=$2
work=$3
rm -rf "$work"
mkdir -p "$work/storage"
cd "$work"
database=$work/.dayvane/storage/databases/dayvane.db

source "$(dirname "$0")/wine_test_support.sh"
server_pid=""
stop_all() {
  cleanup
  [[ -n $server_pid ]] && kill "$server_pid" 2>/dev/null || true
}
trap stop_all EXIT

echo "== a calendar on a local Radicale, with one event from another program"
password='s3cret word'
printf 'alice:%s\n' "$password" > users
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
/usr/bin/python3 -m radicale --config= --storage-filesystem-folder="$work/storage" \
  --server-hosts="127.0.0.1:$port" --auth-type=htpasswd --auth-htpasswd-filename="$work/users" \
  --auth-htpasswd-encryption=plain --auth-delay=0 --rights-type=owner_only > radicale.out 2> radicale.err &
server_pid=$!
base="http://127.0.0.1:$port"
wait_for 20 curl -sf -o /dev/null "$base/.web/" || fail "Radicale does not answer"
calendar="$base/alice/cal/"
[[ $(curl -s -o /dev/null -w '%{http_code}' -u "alice:$password" -X MKCALENDAR "$calendar") == 201 ]] \
  || fail "MKCALENDAR did not make the calendar"
when=$(date -d '+3 hours' +%Y%m%dT%H%M00)
printf 'BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Another//EN\r\nBEGIN:VEVENT\r\nUID:plumber@other\r\nDTSTAMP:20261201T000000Z\r\nDTSTART:%s\r\nSUMMARY:Plumber comes\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n' "$when" > event.ics
[[ $(curl -s -o /dev/null -w '%{http_code}' -u "alice:$password" -T event.ics -H 'Content-Type: text/calendar' "${calendar}plumber.ics") == 201 ]] \
  || fail "the event was not stored"

echo "== the account in dayvane.db, the password in the Credential Manager"
mkdir -p "$(dirname "$database")"
sqlite3 "$database" <<SQL
PRAGMA user_version = 1;
$(sed -n '/^CREATE TABLE appointments/,/^)/p' "$(dirname "$0")/../../../app/core/appointments_table.sql");
CREATE TABLE syncAccount (id INTEGER PRIMARY KEY CHECK (id = 1), serverUrl TEXT NOT NULL, calendarUrl TEXT NOT NULL,
  userName TEXT NOT NULL, calendarName TEXT, syncToken TEXT, ctag TEXT, lastSuccess TEXT, lastError TEXT);
CREATE TABLE syncItems (path TEXT PRIMARY KEY, uid TEXT NOT NULL, appointmentId INTEGER UNIQUE, etag TEXT, object BLOB,
  ignored INTEGER NOT NULL DEFAULT 0, baseDatum TEXT, baseWann TEXT, baseText TEXT, baseRepeats INTEGER,
  baseAlarm INTEGER, baseEarly INTEGER);
INSERT INTO syncAccount (id, serverUrl, calendarUrl, userName, calendarName) VALUES (1, '$base/', '$calendar', 'alice', 'cal');
SQL
wine "$driver" credential "Dayvane:alice@$calendar" "$password" || fail "could not store the password"

echo "== dayvane.exe syncs after its first frame"
wine "$exe" > run.out 2> run.err &
program_pid=$!
wine "$driver" wait || fail "no window"
wait_for 60 has_line run.out "[SYNC] Synced: 1 arrived" || fail "no sync line (server log: $(tail -5 radicale.err))"
[[ $(sqlite3 "$database" "SELECT text FROM appointments") == "Plumber comes" ]] || fail "the event is not in dayvane.db"
! grep -rqaF -- "$password" "$work/.dayvane" || fail "the password is in a file below the working folder"
wine "$driver" close || fail "could not close the window"
code=0
wait "$program_pid" || code=$?
program_pid=""
[[ $code == 0 ]] || fail "dayvane.exe exited with $code"
echo "dayvane.exe under Wine: synced with Radicale, the event stored, exit 0"
