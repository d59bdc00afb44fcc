#!/usr/bin/env bash
# Runs the start-up benchmark on the built program: bench/startup_bench.sh [runs] [idle seconds]
set -euo pipefail
out="$(cd "$(dirname "$0")/.." && pwd)/build/main/out"
exec dbus-run-session -- "$out/startup_bench" "$out/dayvane" "$out/bare_window" "$out/make_bench_database" "$@"
