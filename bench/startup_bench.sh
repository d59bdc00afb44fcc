#!/usr/bin/env bash
# Runs the start-up benchmark on the built program:
#   bench/startup_bench.sh [runs] [idle seconds] [sizes, e.g. 10000,100000]
# The runs' folders go below build/main (a real disk, like a user's home).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../build/main/out"
cd "$out/.."
exec dbus-run-session -- "$out/startup_bench" "$out/dayvane" "$out/bare_window" "$here/make_holiday_database.py" "$@"
