#!/usr/bin/env bash
# Writes the Windows program as build/windows/dayvane-windows-x64.zip (a folder that runs from
# wherever it is unpacked) and build/windows/dayvane-setup.exe (a per-user NSIS installer).
# Builds what is missing first (scripts/test-windows.sh --build-only: the same build folder and
# options as the Windows tests, and the toolchain from scripts/deps-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows

# --built: the Windows test stage has just built build/windows and asks only for the packages.
if [[ "${1:-}" != "--built" ]]; then
  "$root/scripts/test-windows.sh" --build-only
fi

out=$build/out
for f in dayvane.exe dayvane_engine.dll data/app.dll platforms/qwindows.dll; do
  [[ -f $out/$f ]] || { echo "package-windows: $out/$f was not built" >&2; exit 1; }
done

# The program folder: everything the build put beside dayvane.exe but the tests.
stage=$build/package
rm -rf "$stage"
mkdir -p "$stage/Dayvane"
(cd "$out" && find . -mindepth 1 -maxdepth 1 ! -name tests ! -name '*.log' -exec cp -a {} "$stage/Dayvane/" \;)

version=$(sed -n 's/^project(Dayvane VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
version=${version:-0.0.0}

rm -f "$build/dayvane-windows-x64.zip"
(cd "$stage" && cmake -E tar cf "$build/dayvane-windows-x64.zip" --format=zip Dayvane)

# The uninstaller removes exactly the files it installed (and then the folders they leave empty),
# never the whole folder: a user may have installed into a folder that holds other things.
nsh=$stage/files.nsh
{
  (cd "$stage/Dayvane" && find . -type f | sort) | while read -r f; do
    f=${f#./}; printf 'Delete "$INSTDIR\\%s"\n' "${f//\//\\}"
  done
  (cd "$stage/Dayvane" && find . -mindepth 1 -type d | sort -r) | while read -r d; do
    d=${d#./}; printf 'RMDir "$INSTDIR\\%s"\n' "${d//\//\\}"
  done
} >"$nsh"

makensis -V2 -INPUTCHARSET UTF8 \
  "-DSOURCE_DIR=$stage/Dayvane" "-DUNINSTALL_LIST=$nsh" \
  "-DOUT_FILE=$build/dayvane-setup.exe" "-DVERSION=$version" \
  "$root/host/windows/package/dayvane.nsi"

echo "Wrote $build/dayvane-windows-x64.zip"
echo "Wrote $build/dayvane-setup.exe"
