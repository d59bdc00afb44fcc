#!/usr/bin/env bash
# First sync of a 10,000-event CalDAV calendar and a sync with nothing changed, for vdirsyncer
# (Debian's, into a local folder) and dayvane-ics (into a fresh database), against the same local
# Radicale in the same run: wall time and the number of HTTP requests the server answered.
#   bench/sync_bench.sh [events]         DAYVANE_ICS=path/to/dayvane-ics to use another build
# Needs radicale, vdirsyncer, curl and dayvane-ics built (cmake --build build/main --target
# dayvane-ics); without `dayvane-ics sync` its rows are skipped with a note. Works in a temporary
# folder; touches nothing else.
set -euo pipefail
count=${1:-10000}
root="$(cd "$(dirname "$0")/.." && pwd)"
ics=${DAYVANE_ICS:-$root/build/main/out/dayvane-ics}
user=alice
password='s3cret word'
work=$(mktemp -d)
server_pid=
cleanup() {
  if [[ -n $server_pid ]]; then kill "$server_pid" 2>/dev/null || true; wait "$server_pid" 2>/dev/null || true; fi
  if [[ -n ${KEEP_WORK:-} ]]; then echo "kept $work" >&2; else rm -rf "$work"; fi
}
trap cleanup EXIT

# The calendar, written straight into Radicale's storage while no server runs: the collection is
# a folder with its properties in .Radicale.props and one file per event, named by its href.
calendar_dir="$work/storage/collection-root/$user/cal"
mkdir -p "$calendar_dir"
/usr/bin/python3 - "$calendar_dir" "$count" <<'PY'
import datetime, json, os, sys
folder, count = sys.argv[1], int(sys.argv[2])
with open(os.path.join(folder, ".Radicale.props"), "w") as props:
    json.dump({"tag": "VCALENDAR", "D:displayname": "Bench",
               "C:supported-calendar-component-set": "VEVENT"}, props)
start = datetime.datetime(2026, 1, 5, 8, 0)
for i in range(count):
    # Spread over about three years, at varied times; every tenth repeats weekly, every third has
    # a reminder, every seventh a description: the mix of an ordinary calendar.
    when = start + datetime.timedelta(days=i % 1100, minutes=15 * (i % 40))
    lines = ["BEGIN:VCALENDAR", "VERSION:2.0", "PRODID:-//Dayvane bench//EN", "BEGIN:VEVENT",
             f"UID:bench-{i:05d}@dayvane.test", "DTSTAMP:20260101T000000Z",
             f"DTSTART:{when:%Y%m%dT%H%M%S}Z",
             f"DTEND:{when + datetime.timedelta(minutes=45):%Y%m%dT%H%M%S}Z",
             f"SUMMARY:Appointment number {i}"]
    if i % 10 == 0: lines.append("RRULE:FREQ=WEEKLY;COUNT=20")
    if i % 7 == 0: lines.append(f"DESCRIPTION:Notes for appointment {i}\\, with a comma")
    if i % 3 == 0: lines += ["BEGIN:VALARM", "ACTION:DISPLAY", "DESCRIPTION:Reminder",
                             "TRIGGER:-PT15M", "END:VALARM"]
    lines += ["END:VEVENT", "END:VCALENDAR"]
    with open(os.path.join(folder, f"bench-{i:05d}.ics"), "w", newline="") as item:
        item.write("\r\n".join(lines) + "\r\n")
PY

# The server as the sync tests run it: loopback, a free port, plain passwords, every request one
# "response status" line in its log.
printf '%s:%s\n' "$user" "$password" >"$work/users"
port=$(/usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
mkdir -p "$work/home"
HOME="$work/home" /usr/bin/python3 -m radicale --config= --server-hosts="127.0.0.1:$port" \
  --storage-filesystem-folder="$work/storage" --auth-type=htpasswd \
  --auth-htpasswd-filename="$work/users" --auth-htpasswd-encryption=plain --auth-delay=0 \
  --rights-type=owner_only --logging-level=info >"$work/radicale.log" 2>&1 &
server_pid=$!
base="http://127.0.0.1:$port"
url="$base/$user/cal/"
for ((tries = 0; ; tries++)); do
  curl -s -o /dev/null "$base/" && break
  if ((tries > 200)) || ! kill -0 "$server_pid" 2>/dev/null; then
    echo "Radicale did not start:" >&2; cat "$work/radicale.log" >&2; exit 1
  fi
  sleep 0.1
done

# Seconds since <start> (a `date +%s.%N`), to two decimals.
elapsed() { awk -v start="$1" -v now="$(date +%s.%N)" 'BEGIN { printf "%.2f", now - start }'; }

# Radicale parses every item once and keeps the result in its cache; that happens here, so that
# neither tool's first sync pays for it. A REPORT reads the items in one pass; a PROPFIND with
# Depth: 1 lists the collection's folder once per item, which is what makes it slow on this size.
warm_start=$(date +%s.%N)
curl -sf -o /dev/null -u "$user:$password" -X REPORT -H 'Depth: 1' -H 'Content-Type: application/xml' \
  --data '<C:calendar-query xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:caldav"><D:prop><D:getetag/><C:calendar-data/></D:prop><C:filter><C:comp-filter name="VCALENDAR"/></C:filter></C:calendar-query>' "$url"
warm_seconds=$(elapsed "$warm_start")

requests() { grep -c ' response status for ' "$work/radicale.log" || true; }
rows=()
# measure <tool> <case> <command...>: one table row; the command's output goes to a log file.
measure() {
  local tool=$1 case=$2 before start seconds
  shift 2
  before=$(requests)
  start=$(date +%s.%N)
  if ! "$@" >>"$work/$tool.log" 2>&1; then
    echo "$tool ($case) failed:" >&2; tail -20 "$work/$tool.log" >&2; exit 1
  fi
  seconds=$(elapsed "$start")
  rows+=("| $tool | $case | $seconds | $(($(requests) - before)) |")
}

# vdirsyncer: the collection itself (no discovery of others) into a folder of .ics files.
mkdir -p "$work/vdir" "$work/vdirsyncer-status"
cat >"$work/vdirsyncer.conf" <<EOF
[general]
status_path = "$work/vdirsyncer-status/"

[pair bench]
a = "bench_local"
b = "bench_remote"
collections = null

[storage bench_local]
type = "filesystem"
path = "$work/vdir/"
fileext = ".ics"

[storage bench_remote]
type = "caldav"
url = "$url"
username = "$user"
password = "$password"
EOF
export VDIRSYNCER_CONFIG="$work/vdirsyncer.conf"
measure vdirsyncer "discover" vdirsyncer discover
measure vdirsyncer "first sync" vdirsyncer sync
measure vdirsyncer "nothing changed" vdirsyncer sync
synced=$(find "$work/vdir" -name '*.ics' | wc -l)
if ((synced != count)); then echo "vdirsyncer holds $synced events, not $count" >&2; exit 1; fi

# dayvane-ics, from a fresh database; skipped while it has no sync command.
notes=()
if [[ ! -x $ics ]]; then
  notes+=("dayvane-ics not found at $ics: its rows are missing.")
elif probe=$("$ics" --database "$work/probe.db" sync </dev/null 2>&1); [[ $probe == *usage:* && $probe != *sync* ]]; then
  notes+=("$ics has no sync command yet: its rows are missing.")
else
  dayvane_sync() { printf '%s' "$password" | "$ics" --database "$work/dayvane.db" sync --url "$url" --user "$user" --password-stdin; }
  measure dayvane-ics "first sync" dayvane_sync
  measure dayvane-ics "nothing changed" dayvane_sync
  # A quick sync that brought nothing over would look good in the table: say what arrived.
  held=$("$ics" --database "$work/dayvane.db" export - | grep -c '^BEGIN:VEVENT' || true)
  notes+=("dayvane-ics holds $held of the $count events after its syncs (exported).")
fi

echo "$count events in one Radicale $(/usr/bin/python3 -m radicale --version) collection on loopback" \
     "(its cache filled beforehand in $warm_seconds s); vdirsyncer $(vdirsyncer --version | awk '{print $NF}')"
echo
echo "| tool | case | seconds | requests |"
echo "|---|---|---:|---:|"
printf '%s\n' "${rows[@]}"
if ((${#notes[@]})); then printf '\n%s\n' "${notes[@]}"; fi
