#!/usr/bin/env bash
# Builds the fuzz targets (build/fuzz, clang with libFuzzer, ASan and UBSan) and runs each one for
# a fixed time, starting from its committed seed corpus in tests/fuzz/corpus/<target>/.
#   scripts/fuzz.sh [duration-per-target] [target...]
# The duration is seconds ("600") or a number with a unit ("90s", "10m", "1h"); 10 s when not
# given, which is what CI runs. Long runs keep what they find: rerunning continues from it.
# New inputs go to build/fuzz/corpus/<target>/ (the committed seeds are only read); a crash stops
# the script with the fuzzer's report and leaves the input as build/fuzz/crash-<target>-*.
set -euo pipefail
cd "$(dirname "$0")/.."

duration=${1:-10}
shift || true
case "$duration" in
  *h) seconds=$(( ${duration%h} * 3600 )) ;;
  *m) seconds=$(( ${duration%m} * 60 )) ;;
  *s) seconds=${duration%s} ;;
  *) seconds=$duration ;;
esac
[[ "$seconds" =~ ^[0-9]+$ && "$seconds" -gt 0 ]] ||
  { echo "fuzz.sh: the duration must be seconds or a number with s, m or h, not '$duration'" >&2; exit 2; }
build=build/fuzz
jobs=$(nproc)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DDAYVANE_FUZZ=ON -DDAYVANE_BUILD_BENCH=OFF >/dev/null

targets=("$@")
if [[ ${#targets[@]} -eq 0 ]]; then
  for seeds in tests/fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export QT_QPA_PLATFORM=offscreen
# The file readers write a file per input; on a memory file system the commits cost no disk syncs.
[[ -d /dev/shm && -w /dev/shm ]] && export TMPDIR=/dev/shm
for target in "${targets[@]}"; do
  binary="$build/out/$target"
  [[ -x "$binary" ]] || { echo "fuzz target $target was not built" >&2; exit 1; }
  scratch="$build/corpus/$target"
  mkdir -p "$scratch"
  echo "== $target: ${seconds}s"
  "$binary" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/crash-$target-" "$scratch" "tests/fuzz/corpus/$target" 2>"$build/$target.log" ||
    { tail -n 60 "$build/$target.log" >&2; exit 1; }
  grep -E '^(#[0-9]+ +DONE|stat::number_of_executed_units|stat::new_units_added|stat::peak_rss_mb)' "$build/$target.log" || true
done
echo "All fuzz targets ran clean."
