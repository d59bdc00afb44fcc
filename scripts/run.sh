#!/usr/bin/env bash
# Installs what is missing, builds Dayvane and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
cmake -S . -B build/main -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build/main -j "$(nproc)"
if [[ ! -x build/main/out/dayvane ]]; then
  echo "Built the core libraries; the dayvane program is not part of this build yet."
  exit 0
fi
exec build/main/out/dayvane "$@"
