#!/usr/bin/env bash
# Installs what is missing, builds Dayvane and starts it.
# With a display (DISPLAY set) the program runs until its window is closed. Without one, a
# virtual X server (Xvfb) is started, the program runs for a few seconds, a screenshot of it is
# saved, and the screenshot's path and the program's output are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
# Only the program, its engine, plugins and data/app.so: no test frameworks, no tests, no benchmarks
# (the test command builds those in build/main).
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build/run -j "$(nproc)" --target dayvane
program=build/run/out/dayvane
if [[ ! -x $program ]]; then
  echo "Built the core libraries; the dayvane program is not part of this build yet."
  exit 0
fi
if [[ -n "${DISPLAY:-}" ]]; then
  exec "$program" "$@"
fi

seconds=${DAYVANE_RUN_SECONDS:-5}
work=$(mktemp -d /tmp/dayvane-run.XXXXXX)
exec 3>"$work/display"
Xvfb -displayfd 3 -noreset -screen 0 1280x1024x24 >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
cleanup() { kill "$xvfb_pid" 2>/dev/null || true; }
trap cleanup EXIT
for _ in $(seq 100); do [[ -s "$work/display" ]] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
if [[ -z "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$work/runtime"
  mkdir -m 700 "$XDG_RUNTIME_DIR"
fi

# A session bus for the notifications when none is running.
if [[ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]] && command -v dbus-run-session >/dev/null; then
  runner=(dbus-run-session --)
else
  runner=()
fi
set +e
timeout --signal=TERM "$seconds" "${runner[@]}" "$program" "$@" >"$work/output.txt" 2>&1 &
program_pid=$!
sleep "$((seconds - 1))"
import -window root "$work/screenshot.png"
wait "$program_pid"
set -e
echo "Screenshot: $work/screenshot.png"
echo "Program output ($work/output.txt):"
cat "$work/output.txt"
