#!/usr/bin/env bash
# Build the Windows (x86_64, MinGW-w64) SDK: Qt 6.4.2 (Core, Gui, Widgets, Network) plus sqlite3,
# SQLiteCpp, libical, QCoro core and nlohmann-json, all from Debian source packages, on Debian 12.
#
# Usage: build.sh [PREFIX]          (default: ~/.cache/dayvane/windows-sdk-qt6.4.2)
#
# Environment (all optional):
#   WINSDK_WORK=DIR      work folder (apt lists, sources, build trees). Default: a new folder
#                        /tmp/winsdk-work.XXXXXX. Reusing one resumes: finished steps are skipped
#                        (stamp files in DIR/stamps; delete one to redo that step).
#   WINSDK_SOURCES=D1:D2 folders holding already-downloaded Debian source files (*.dsc,
#                        *.orig.tar.*, *.debian.tar.*). They are copied into the download folder
#                        first; apt-get source then checks their hashes and skips downloading them.
#   WINSDK_JOBS=N        parallel build jobs (default: nproc)
#   WINSDK_NICE=N        niceness for compilers (default: 5)
#   WINSDK_SKIP_APT_INSTALL=1   do not install host packages (fail later if one is missing)
#   WINSDK_UNTIL=STEP    stop after that step (for example "unpack": sources fetched and patched)
#
# Needs root (or sudo) only for installing missing host packages. Source packages are fetched with
# private apt lists inside the work folder; the system's apt configuration is not touched.
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
PREFIX=${1:-$HOME/.cache/dayvane/windows-sdk-qt6.4.2}
mkdir -p "$PREFIX"
PREFIX=$(cd "$PREFIX" && pwd)
if [[ -n ${WINSDK_WORK:-} ]]; then WORK=$WINSDK_WORK; mkdir -p "$WORK"; else WORK=$(mktemp -d /tmp/winsdk-work.XXXXXX); fi
WORK=$(cd "$WORK" && pwd)
chmod 755 "$WORK"   # lets apt's _apt sandbox user read the private lists
JOBS=${WINSDK_JOBS:-$(nproc)}
NICE=${WINSDK_NICE:-5}
TRIPLE=x86_64-w64-mingw32
TC=$PREFIX/mingw-w64.cmake
DL=$WORK/dl
SRC=$WORK/src
BLD=$WORK/build
STAMPS=$WORK/stamps
mkdir -p "$DL" "$SRC" "$BLD" "$STAMPS"

QT_VERSION=6.4.2
QT_FLAGS=(
  -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_TESTS=OFF -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_network=ON -DFEATURE_schannel=ON -DFEATURE_openssl=OFF
  -DFEATURE_sql=OFF -DFEATURE_dbus=OFF -DFEATURE_testlib=OFF
  -DFEATURE_printsupport=OFF -DFEATURE_xml=OFF -DFEATURE_concurrent=OFF
  -DFEATURE_opengl=OFF -DFEATURE_vulkan=OFF -DFEATURE_direct2d=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_jpeg=OFF -DFEATURE_gif=OFF
  -DFEATURE_zstd=OFF
)
HOST_PKGS=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev cmake ninja-build gcc make tcl perl patch xz-utils
  qt6-base-dev qt6-base-dev-tools nlohmann-json3-dev wine wine64)

declare -a TIMES=()
T0=$(date +%s)
log() { printf '[%(%H:%M:%S)T] %s\n' -1 "$*"; }
# step NAME FUNCTION: run FUNCTION once (stamp file), print its duration
step() {
  local name=$1 fn=$2 t
  if [[ -e $STAMPS/$name ]]; then log "== $name: already done ($(cat "$STAMPS/$name")), skipped"; return; fi
  log "== $name: start"
  t=$(date +%s)
  "$fn"
  t=$(( $(date +%s) - t ))
  echo "${t}s" > "$STAMPS/$name"
  TIMES+=("$name ${t}s")
  log "== $name: done in ${t}s ($(( t / 60 ))m$(( t % 60 ))s)"
  if [[ ${WINSDK_UNTIL:-} == "$name" ]]; then log "stopping after $name (WINSDK_UNTIL)"; exit 0; fi
}
run() { nice -n "$NICE" "$@"; }
as_root() { if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi; }

# ---------------------------------------------------------------------------------------------
host_packages() {
  local missing=() p
  for p in "${HOST_PKGS[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  if [[ ${#missing[@]} -eq 0 ]]; then log "all host packages present"; return; fi
  if [[ ${WINSDK_SKIP_APT_INSTALL:-} == 1 ]]; then log "missing host packages: ${missing[*]}"; return; fi
  log "installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" \
    || { as_root apt-get update && as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"; }
}
check_host() {
  local v
  v=$(dpkg-query -W -f='${Version}' qt6-base-dev)
  [[ $v == $QT_VERSION* ]] || { echo "host qt6-base-dev is $v, need $QT_VERSION (moc/rcc/uic must match)"; exit 1; }
  command -v $TRIPLE-g++-posix >/dev/null
  $TRIPLE-g++-posix --version | head -1
}

# private apt lists: $WORK/apt-<suite>
apt_priv() { local d=$WORK/apt-$1 cmd=$2; shift 2
  $cmd -o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$d/sources.list.d" \
       -o Dir::State::Lists="$d/lists" -o Dir::Cache="$d/cache" "$@"; }
# The archive the machine already uses (the first URIs line of its deb822 sources, or the first
# "deb" line of sources.list); WINSDK_ARCHIVE overrides it.
archive_uri() {
  [[ -n ${WINSDK_ARCHIVE:-} ]] && { echo "$WINSDK_ARCHIVE"; return; }
  local u
  u=$(grep -h -m1 -E '^URIs:' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n1 | awk '{print $2}')
  [[ -n $u ]] || u=$(awk '$1=="deb"{for(i=2;i<=NF;i++) if($i ~ /^[a-z]+:\/\//){print $i; exit}}' /etc/apt/sources.list 2>/dev/null)
  [[ -n $u ]] || { echo "no apt archive configured (set WINSDK_ARCHIVE)" >&2; exit 1; }
  echo "$u"
}
apt_setup() { local suite=$1 d=$WORK/apt-$1
  mkdir -p "$d/sources.list.d" "$d/lists/partial" "$d/cache/archives/partial"
  cat > "$d/sources.list.d/src.sources" <<EOF
Types: deb-src
URIs: $(archive_uri)
Suites: $suite
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  apt_priv "$suite" apt-get -q update
}
# srcinfo SUITE NAME -> source package name and version, checked with apt-cache showsrc
srcinfo() { apt_priv "$1" apt-cache showsrc "$2" | awk '/^Package:/{p=$2} /^Version:/{print p, $2; exit}'; }
# fetch_src SUITE PKG VER: apt-get source --download-only. Only the upstream (orig) tarball(s)
# are required: the archive no longer holds some other files of these source packages
# (libical3_3.0.16-1.debian.tar.xz and trixie's qcoro_0.12.0-1+deb13u1.dsc answer 404), and
# they are not used here. The orig tarballs are then checked against the SHA-256 sums in the
# signed Sources index.
fetch_src() { local suite=$1 pkg=$2 ver=$3 f sum n=0
  apt_priv "$suite" apt-get -q source --download-only "$pkg=$ver" && return 0
  while read -r sum f; do
    n=$((n + 1))
    [[ -f $f ]] && echo "$sum  $f" | sha256sum -c --quiet - || { log "missing or bad: $f"; return 1; }
  done < <(apt_priv "$suite" apt-cache showsrc "$pkg" | awk -v v="$ver" '
      /^Package:/{rec=0} /^Version:/{rec=($2==v)}
      /^Checksums-Sha256:/{on=rec; next} /^[^ ]/{on=0}
      on && ($3 ~ /\.orig(-[^.]*)?\.tar\./){print $1, $3}')
  [[ $n -gt 0 ]] || { log "$pkg $ver: no orig tarball listed"; return 1; }
  log "$pkg $ver: $n upstream tarball(s) present and verified against the Sources index; other files of the package are missing from the archive (not needed)"
}
sources() {
  apt_setup bookworm
  apt_setup trixie
  local d
  IFS=: read -r -a cache_dirs <<< "${WINSDK_SOURCES:-}"
  for d in "${cache_dirs[@]}"; do
    [[ -d $d ]] || continue
    find "$d" -maxdepth 1 -type f \( -name 'qt6-base_*' -o -name 'sqlite3_*' -o -name 'sqlitecpp_*' \
      -o -name 'libical3_*' -o -name 'qcoro_*' \) -exec cp -n {} "$DL/" \;
  done
  cd "$DL"
  : > "$WORK/sources.txt"
  local want name pkg ver
  for want in qt6-base sqlite3 sqlitecpp libical-dev; do
    read -r pkg ver < <(srcinfo bookworm "$want")
    log "bookworm: $want -> source $pkg $ver"
    fetch_src bookworm "$pkg" "$ver"
    echo "$pkg $ver bookworm" >> "$WORK/sources.txt"
  done
  read -r pkg ver < <(srcinfo bookworm qcoro)
  log "bookworm: qcoro -> source $pkg $ver"
  if fetch_src bookworm "$pkg" "$ver"; then
    echo "$pkg $ver bookworm" >> "$WORK/sources.txt"
  else
    log "bookworm's $pkg $ver cannot be downloaded completely; using trixie's"
    read -r pkg ver < <(srcinfo trixie qcoro)
    log "trixie: qcoro -> source $pkg $ver"
    fetch_src trixie "$pkg" "$ver"
    echo "$pkg $ver trixie" >> "$WORK/sources.txt"
  fi
  cat "$WORK/sources.txt"
}

# unpack the upstream (orig) tarball of source package $1 at version $2; prints the folder
unpack_one() { local pkg=$1 ver=$2 upver orig top tmp
  upver=${ver#*:}; upver=${upver%-*}
  orig=$(ls "$DL/${pkg}_${upver}.orig.tar."* | head -1)
  tmp=$(mktemp -d "$SRC/.unpack.XXXXXX")
  tar xf "$orig" -C "$tmp"
  top=$(ls "$tmp")
  [[ $(echo "$top" | wc -l) -eq 1 ]] || { echo "$orig: expected one top-level folder"; exit 1; }
  rm -rf "${SRC:?}/$top"
  mv "$tmp/$top" "$SRC/$top"
  rmdir "$tmp"
  echo "$pkg $SRC/$top" >> "$WORK/srcdirs.txt"
  log "unpacked $orig -> $SRC/$top"
}
srcdir() { awk -v p="$1" '$1==p{d=$2} END{print d}' "$WORK/srcdirs.txt"; }
unpack() {
  : > "$WORK/srcdirs.txt"
  local pkg ver suite
  while read -r pkg ver suite; do unpack_one "$pkg" "$ver"; done < "$WORK/sources.txt"
  # Upstream sources, the two build fixes, and those of Debian's security fixes that touch code a
  # Windows build ships (Qt Network's HSTS parser, QTextLayout). The others of 6.4.2+dfsg-10 fix
  # the Unix DNS code and the ODBC driver, neither built here.
  (cd "$(srcdir qt6-base)" && patch -p1 --forward < "$HERE/qt-6.4.2-mingw.patch")
  qt_security_patches "$(srcdir qt6-base)"
}
# qt_security_patches QTBASE_DIR: applies Debian's cve-2023-32762.diff and cve-2023-32763.diff from
# the qt6-base source package's debian tarball; fails when either is missing or does not apply.
QT_SECURITY_PATCHES=(cve-2023-32762.diff cve-2023-32763.diff)
qt_security_patches() { local dir=$1 debian tmp p
  debian=$(ls "$DL"/qt6-base_*.debian.tar.* 2>/dev/null | head -1)
  [[ -n $debian ]] || { echo "qt6-base's debian tarball is missing from $DL: cannot apply its security patches"; exit 1; }
  tmp=$(mktemp -d "$WORK/.debian.XXXXXX")
  tar xf "$debian" -C "$tmp" "${QT_SECURITY_PATCHES[@]/#/debian/patches/}"
  for p in "${QT_SECURITY_PATCHES[@]}"; do
    (cd "$dir" && patch -p1 --forward < "$tmp/debian/patches/$p")
    log "applied Debian's $p"
  done
  rm -rf "$tmp"
}

toolchain() {
  cp "$HERE/mingw-w64.cmake" "$PREFIX/mingw-w64.cmake"
}

qt_configure() {
  rm -rf "$BLD/qtbase"
  run cmake -G Ninja -S "$(srcdir qt6-base)" -B "$BLD/qtbase" \
    -DCMAKE_TOOLCHAIN_FILE="$TC" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$PREFIX" "${QT_FLAGS[@]}" 2>&1 | tee "$WORK/qt-configure.log"
  [[ ${PIPESTATUS[0]} -eq 0 ]]
  grep -E '^ *(Qt Network|Schannel|SSL|OpenSSL|  Using system zlib)' "$WORK/qt-configure.log" || true
  grep -q 'QT_FEATURE_schannel:INTERNAL=ON' "$BLD/qtbase/CMakeCache.txt" \
    || { echo "FEATURE_schannel is not ON"; exit 1; }
  log "FEATURE_network and FEATURE_schannel are ON"
}
qt_build() { run ninja -C "$BLD/qtbase" -j"$JOBS"; }
qt_install() { run ninja -C "$BLD/qtbase" install > "$WORK/qt-install.log"; tail -1 "$WORK/qt-install.log"; }

sqlite3_dll() {
  local s a=$BLD/sqlite-amalg o=$BLD/sqlite3
  s=$(srcdir sqlite3)
  rm -rf "$a" "$o"; mkdir -p "$a" "$o"
  # Debian's sqlite3 source has no amalgamation: generate sqlite3.c on the host (needs tclsh)
  (cd "$a" && run "$s/configure" --disable-tcl > cfg.log && run make sqlite3.c > make.log)
  cd "$o"
  run $TRIPLE-gcc-posix -O2 -DNDEBUG -DSQLITE_ENABLE_COLUMN_METADATA=1 -DSQLITE_THREADSAFE=1 \
    '-DSQLITE_API=__declspec(dllexport)' -c "$a/sqlite3.c" -o sqlite3.o
  run $TRIPLE-gcc-posix -shared -o libsqlite3-0.dll sqlite3.o -Wl,--out-implib,libsqlite3.dll.a
  mkdir -p "$PREFIX/include" "$PREFIX/lib" "$PREFIX/bin"
  cp "$a/sqlite3.h" "$a/sqlite3ext.h" "$PREFIX/include/"
  cp libsqlite3.dll.a "$PREFIX/lib/"
  cp libsqlite3-0.dll "$PREFIX/bin/"
}

sqlitecpp() {
  rm -rf "$BLD/sqlitecpp"
  run cmake -G Ninja -S "$(srcdir sqlitecpp)" -B "$BLD/sqlitecpp" -DCMAKE_TOOLCHAIN_FILE="$TC" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DBUILD_SHARED_LIBS=OFF \
    -DSQLITECPP_INTERNAL_SQLITE=OFF -DSQLITECPP_RUN_CPPLINT=OFF -DSQLITECPP_RUN_CPPCHECK=OFF \
    -DSQLITECPP_BUILD_TESTS=OFF -DSQLITECPP_BUILD_EXAMPLES=OFF
  run ninja -C "$BLD/sqlitecpp" -j"$JOBS" install
}

libical() {
  rm -rf "$BLD/libical"
  run cmake -G Ninja -S "$(srcdir libical3)" -B "$BLD/libical" -DCMAKE_TOOLCHAIN_FILE="$TC" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DSHARED_ONLY=ON \
    -DWITH_CXX_BINDINGS=OFF -DICAL_GLIB=OFF -DICAL_BUILD_DOCS=OFF -DLIBICAL_BUILD_TESTING=OFF \
    -DGOBJECT_INTROSPECTION=OFF -DUSE_BUILTIN_TZDATA=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_ICU=ON -DCMAKE_DISABLE_FIND_PACKAGE_BDB=ON
  run ninja -C "$BLD/libical" -j"$JOBS" install
}

qcoro() {
  rm -rf "$BLD/qcoro"
  # static: the shared QCoro6Core.dll misses an exported nested class that co_await on a timer needs
  run cmake -G Ninja -S "$(srcdir qcoro)" -B "$BLD/qcoro" -DCMAKE_TOOLCHAIN_FILE="$TC" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$PREFIX" -DCMAKE_PREFIX_PATH="$PREFIX" \
    -DUSE_QT_VERSION=6 -DBUILD_SHARED_LIBS=OFF \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQCORO_BUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DQCORO_BUILD_TESTING=OFF \
    -DQCORO_WITH_QTDBUS=OFF -DQCORO_WITH_QTNETWORK=OFF -DQCORO_WITH_QTWEBSOCKETS=OFF \
    -DQCORO_WITH_QTQUICK=OFF -DQCORO_WITH_QML=OFF -DQCORO_WITH_QTTEST=OFF
  run ninja -C "$BLD/qcoro" -j"$JOBS" install
}

extras() {
  # nlohmann-json (header-only) from the host's nlohmann-json3-dev, with its CMake package
  rm -rf "$PREFIX/include/nlohmann" "$PREFIX/share/cmake/nlohmann_json"
  cp -a /usr/include/nlohmann "$PREFIX/include/"
  mkdir -p "$PREFIX/share/cmake"
  cp -a /usr/share/cmake/nlohmann_json "$PREFIX/share/cmake/"
  # MinGW runtime DLLs every program built with this toolchain needs beside its exe
  local f
  for f in libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll; do
    cp -L "$($TRIPLE-g++-posix -print-file-name=$f)" "$PREFIX/bin/"
  done
  cp "$HERE/mingw-w64.cmake" "$PREFIX/mingw-w64.cmake"
  cp "$WORK/sources.txt" "$PREFIX/SOURCES.txt"
}

relocate() {
  # Make text files that name the build-time prefix relocatable, then list what still names it.
  local f
  while IFS= read -r f; do
    case $f in
      */pkgconfig/*.pc)
        sed -i -e "s|^prefix=$PREFIX\$|prefix=\${pcfiledir}/../..|" -e "s|$PREFIX|\${prefix}|g" "$f" ;;
      */lib/cmake/Qt6/qt.toolchain.cmake)
        sed -i "s|\"$PREFIX/mingw-w64.cmake\"|\"\${CMAKE_CURRENT_LIST_DIR}/../../../mingw-w64.cmake\"|g; s|$PREFIX|\${CMAKE_CURRENT_LIST_DIR}/../../..|g" "$f" ;;
    esac
  done < <(grep -rIl -- "$PREFIX" "$PREFIX" || true)
  log "text files still naming $PREFIX:"
  grep -rIl -- "$PREFIX" "$PREFIX" || log "(none)"
  log "text files naming the work folder $WORK:"
  grep -rIl -- "$WORK" "$PREFIX" || log "(none)"
}

# ---------------------------------------------------------------------------------------------
log "prefix: $PREFIX"
log "work:   $WORK"
log "jobs:   $JOBS, nice $NICE"
step host-packages host_packages
check_host
step sources      sources
step unpack       unpack
step toolchain    toolchain
step qt-configure qt_configure
step qt-build     qt_build
step qt-install   qt_install
step sqlite3      sqlite3_dll
step sqlitecpp    sqlitecpp
step libical      libical
step qcoro        qcoro
step extras       extras
step relocate     relocate
log "== durations (this run):"
for t in "${TIMES[@]}"; do echo "   $t"; done
log "== durations (all steps, including earlier runs):"
for f in host-packages sources unpack toolchain qt-configure qt-build qt-install sqlite3 sqlitecpp libical qcoro extras relocate; do
  [[ -e $STAMPS/$f ]] && printf '   %-14s %s\n' "$f" "$(cat "$STAMPS/$f")"
done
log "total this run: $(( $(date +%s) - T0 ))s; prefix size: $(du -sh "$PREFIX" | cut -f1)"
