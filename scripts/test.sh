#!/usr/bin/env bash
# The whole test suite: installs what is missing, builds, and runs every test through CTest.
#   1. build/main    the Linux build: core, app, engine, plugins, host; unit and end-to-end tests
#   2. build/asan    app_core, the screens and their tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   3. build/fuzz    the libFuzzer targets of tests/fuzz (clang), each run for a few seconds
#   4. build/windows the Win32 host cross-compiled with MinGW-w64, its tests run under Wine
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh --wine

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

echo "== Linux build and tests"
cmake -S . -B build/main -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/main -j "$jobs"
ctest --test-dir build/main -j "$jobs" --timeout 300

echo "== Core and screen tests under ASan + UBSan"
cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DDAYVANE_SANITIZE=ON -DDAYVANE_BUILD_BENCH=OFF >/dev/null
cmake --build build/asan -j "$jobs"
export ASAN_OPTIONS="halt_on_error=1:abort_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan.supp:print_suppressions=0"
ctest --test-dir build/asan -j "$jobs" --timeout 300
unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS

echo "== Fuzz targets, a few seconds each from their seed corpora"
scripts/fuzz.sh 5

if [[ -f host/windows/CMakeLists.txt && -x scripts/test-windows.sh ]]; then
  echo "== Windows host under Wine"
  scripts/test-windows.sh
fi
echo "All tests passed."
