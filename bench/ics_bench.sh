#!/usr/bin/env bash
# Export and import of a 10,000-appointment database through dayvane-ics: wall time and peak RSS
# and CPU time of each run, and the medians. bench/ics_bench.sh [runs] [appointments]
# Needs make_bench_database and dayvane-ics built (cmake --build build/main --target
# make_bench_database dayvane-ics). Works in a temporary folder; touches nothing else.
set -euo pipefail
runs=${1:-5}
count=${2:-10000}
out="$(cd "$(dirname "$0")/.." && pwd)/build/main/out"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$out/make_bench_database" "$work/source.db" "$count" >/dev/null

# Runs the command and prints "<seconds> <peak RSS in MB> <CPU seconds>".
measure() {
  python3 - "$@" <<'PY'
import resource, subprocess, sys, time
start = time.monotonic()
subprocess.run(sys.argv[1:], check=True, stdout=subprocess.DEVNULL)
elapsed = time.monotonic() - start
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
print(f"{elapsed:.3f} {usage.ru_maxrss / 1024:.1f} {usage.ru_utime + usage.ru_stime:.3f}")
PY
}

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

: >"$work/export" ; : >"$work/import"
for ((i = 1; i <= runs; i++)); do
  rm -f "$work/calendar.ics" "$work/target.db"
  measure "$out/dayvane-ics" --database "$work/source.db" export "$work/calendar.ics" >>"$work/export"
  measure "$out/dayvane-ics" --database "$work/target.db" import "$work/calendar.ics" >>"$work/import"
done
size=$(stat -c %s "$work/calendar.ics")
echo "$count appointments, calendar file $((size / 1024)) KiB, $runs runs"
for what in export import; do
  echo "$what: median $(cut -d' ' -f1 "$work/$what" | median) s wall, $(cut -d' ' -f3 "$work/$what" | median) s CPU," \
       "peak RSS median $(cut -d' ' -f2 "$work/$what" | median) MB" \
       "(runs: $(cut -d' ' -f1 "$work/$what" | tr '\n' ' '))"
done
