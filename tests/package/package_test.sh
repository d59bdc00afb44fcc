#!/usr/bin/env bash
# The Debian package, as a user gets it: made by CPack from this build, its control fields and
# contents checked against the install layout, lintian and the desktop validators run on it, then
# unpacked into a scratch root and started from there on a private desktop (own Xvfb display,
# session bus, HOME, XDG folders and working directory).
#
# Usage: package_test.sh <build dir> <version>
# Every wait has a deadline; the scratch folder and every process started here go at exit.
set -euo pipefail
build=$(cd "$1" && pwd)
version=$2
app_id=com.quenmoor.dayvane
work=$(mktemp -d "${TMPDIR:-/tmp}/dayvane-package.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
die() { echo "FAIL: $*" >&2; exit 1; }
step() { echo "== $* (at ${SECONDS}s)"; }

# wait_for <seconds> <what> <command...>: runs the command every 0.1 s until it succeeds.
wait_for() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$((SECONDS + seconds))
  until "$@"; do
    ((SECONDS < deadline)) || { echo "FAIL: no $what within ${seconds}s" >&2; return 1; }
    sleep 0.1
  done
}

step "Build the package"
# CPack (Ninja build) compiles nothing: it installs what this build made into its staging folder.
if ! (cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1); then
  cat "$work/cpack.log"
  die "cpack failed"
fi
deb="$work/out/dayvane_${version}_amd64.deb"
[[ -f $deb ]] || { ls "$work/out"; die "no $(basename "$deb")"; }

step "Control fields"
field() { dpkg-deb --field "$deb" "$1"; }
declare -A expected_fields=(
  [Package]=dayvane [Version]="$version" [Architecture]=amd64 [Section]=misc [Priority]=optional
)
for name in "${!expected_fields[@]}"; do
  [[ $(field "$name") == "${expected_fields[$name]}" ]] ||
    fail "$name is '$(field "$name")', expected '${expected_fields[$name]}'"
done
[[ $(field Maintainer) =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is no name and address"
[[ $(field Homepage) == https://* ]] || fail "Homepage '$(field Homepage)' is no https address"
description=$(field Description)
[[ $(wc -l <<<"$description") -ge 3 ]] || fail "Description has no extended description"
# dpkg-shlibdeps' share (versioned) and what the program needs without linking it.
depends=$(field Depends)
for needed in "libc6 (>=" "libqt6core6 (>=" "libqt6gui6 (>=" "libqt6widgets6 (>=" "libqt6dbus6 (>=" \
  "libsqlite3-0 (>=" "libfontconfig1 (>=" "libstdc++6 (>=" libxcb1 \
  qt6-qpa-plugins fonts-roboto fonts-noto-color-emoji fonts-material-design-icons-iconfont; do
  [[ ", $depends" == *", $needed"* ]] || fail "Depends lacks '$needed': $depends"
done
[[ $(field Recommends) == *notification-daemon* ]] || fail "Recommends lacks a notification server"

step "Contents"
# Lines of: type+mode owner/group path [-> target]
dpkg-deb --contents "$deb" | awk '{ line = $1 " " $2 " " $6; if ($7 == "->") line = line " -> " $8; print line }' \
  >"$work/contents"
expect_entry() {
  grep -qxF -- "$1" "$work/contents" || fail "the package lacks '$1'"
}
expect_entry "lrwxrwxrwx root/root ./usr/bin/dayvane -> ../lib/dayvane/dayvane"
expect_entry "-rwxr-xr-x root/root ./usr/lib/dayvane/dayvane"
expect_entry "lrwxrwxrwx root/root ./usr/bin/dayvane-ics -> ../lib/dayvane/dayvane-ics"
expect_entry "-rwxr-xr-x root/root ./usr/lib/dayvane/dayvane-ics"
expect_entry "-rw-r--r-- root/root ./usr/share/man/man1/dayvane-ics.1.gz"
for library in libdayvane_engine.so libdayvane_notifier_plugin.so libdayvane_permission_plugin.so \
  libdayvane_url_launcher_plugin.so data/app.so; do
  expect_entry "-rw-r--r-- root/root ./usr/lib/dayvane/$library"
done
for file in applications/$app_id.desktop metainfo/$app_id.metainfo.xml \
  icons/hicolor/48x48/apps/$app_id.png icons/hicolor/128x128/apps/$app_id.png \
  icons/hicolor/256x256/apps/$app_id.png icons/hicolor/scalable/apps/$app_id.svg \
  man/man1/dayvane.1.gz doc/dayvane/copyright doc/dayvane/changelog.gz \
  doc/dayvane/screenshots/home.png; do
  expect_entry "-rw-r--r-- root/root ./usr/share/$file"
done
# Nothing outside the layout (no headers, tests, benchmarks or build paths), all owned by root.
while read -r mode owner path rest; do
  [[ $owner == root/root ]] || fail "$path is owned by $owner"
  case $path in
    ./ | ./usr/ | ./usr/bin/ | ./usr/bin/* | ./usr/lib/ | ./usr/lib/dayvane/ | ./usr/lib/dayvane/*) ;;
    ./usr/share/ | ./usr/share/applications/ | ./usr/share/applications/* | ./usr/share/metainfo/ | \
      ./usr/share/metainfo/* | ./usr/share/man/ | ./usr/share/man/man1/ | ./usr/share/man/man1/* | \
      ./usr/share/doc/ | ./usr/share/doc/dayvane/ | ./usr/share/doc/dayvane/* | ./usr/share/icons/ | \
      ./usr/share/icons/hicolor/ | ./usr/share/icons/hicolor/*) ;;
    *) fail "$path lies outside the install layout" ;;
  esac
  if [[ $mode == d* && $mode != drwxr-xr-x ]]; then fail "folder $path has mode $mode"; fi
done <"$work/contents"

step "Unpack"
root="$work/root"
dpkg-deb -x "$deb" "$root"
share="$root/usr/share"
for size in 48 128 256; do
  png="$share/icons/hicolor/${size}x${size}/apps/$app_id.png"
  [[ $(file -b "$png") == "PNG image data, $size x $size,"* ]] || fail "$png: $(file -b "$png")"
done

step "Desktop entry and metainfo"
desktop="$share/applications/$app_id.desktop"
metainfo="$share/metainfo/$app_id.metainfo.xml"
desktop-file-validate "$desktop" || fail "desktop-file-validate rejects $desktop"
appstreamcli validate --no-net "$metainfo" || fail "appstreamcli rejects $metainfo"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(entry Exec) == dayvane ]] || fail "Exec is '$(entry Exec)', expected the bare program"
[[ $(entry Icon) == "$app_id" ]] || fail "Icon is '$(entry Icon)', expected $app_id"
[[ $(entry Categories) == *Calendar\;* && $(entry Categories) == *Office\;* ]] || fail "Categories: $(entry Categories)"
for key in Comment Keywords StartupWMClass; do [[ -n $(entry $key) ]] || fail "no $key"; done
grep -qF "<id>$app_id</id>" "$metainfo" || fail "metainfo id is not $app_id"
grep -qF "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "$metainfo" || fail "metainfo launches no $app_id.desktop"
grep -qF "<release version=\"$version\"" "$metainfo" || fail "metainfo has no release $version"
grep -qF "<content_rating" "$metainfo" || fail "metainfo has no content rating"
for shot in $(sed -n 's|.*<image[^>]*>[^<]*/\([^/<]*\)</image>.*|\1|p' "$metainfo"); do
  [[ -f $share/doc/dayvane/screenshots/$shot ]] || fail "screenshot $shot is not shipped"
done
[[ $(zcat "$share/doc/dayvane/changelog.gz" | head -n1) == "dayvane ($version) "* ]] ||
  fail "changelog does not start with $version"
zcat "$share/man/man1/dayvane.1.gz" | grep -q '^\.SH ENVIRONMENT' || fail "man page has no ENVIRONMENT"

step "lintian"
# Errors fail the test; warnings and the rest are shown for the record.
if ! lintian --fail-on error --tag-display-limit 0 --display-info "$deb" >"$work/lintian.log" 2>&1; then
  fail "lintian reports errors"
fi
cat "$work/lintian.log"

step "Start the unpacked program on a private desktop"
# Nothing of this build or of the caller's desktop may leak in.
unset LD_LIBRARY_PATH LD_PRELOAD QT_PLUGIN_PATH QT_QPA_PLATFORM QT_SCALE_FACTOR GTK_THEME WAYLAND_DISPLAY
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data" \
  XDG_CACHE_HOME="$work/home/cache" XDG_STATE_HOME="$work/home/state" XDG_RUNTIME_DIR="$work/runtime"
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$work/cwd" "$work/bus"
mkdir -m 700 "$XDG_RUNTIME_DIR"

Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 1024x768x24 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
wait_for 20 "Xvfb display" test -s "$work/display" || die "Xvfb did not start"
export DISPLAY=":$(head -n1 "$work/display")"

cat >"$work/bus.conf" <<EOF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$work/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default"><allow send_destination="*"/><allow own="*"/></policy>
</busconfig>
EOF
dbus-daemon --config-file="$work/bus.conf" --nofork --print-address=1 >"$work/bus.address" 2>"$work/bus.log" &
pids+=($!)
wait_for 20 "session bus" test -s "$work/bus.address" || die "dbus-daemon did not start"
export DBUS_SESSION_BUS_ADDRESS=$(head -n1 "$work/bus.address")

cd "$work/cwd"
"$root/usr/bin/dayvane" >"$work/program.out" 2>"$work/program.err" &
program=$!
pids+=("$program")
show_program_output() { echo "-- program output:"; cat "$work/program.out" "$work/program.err"; }

# The window is mapped only once the engine has drawn its first frame.
window_shown() {
  kill -0 "$program" 2>/dev/null || { show_program_output; die "dayvane exited before showing its window"; }
  window=$(xdotool search --onlyvisible --pid "$program" 2>/dev/null | head -n1)
  [[ -n $window ]]
}
wait_for 60 "visible window" window_shown || { show_program_output; die "no window"; }
colours=$(import -window "$window" png:- | identify -format '%k' -) || colours=0
((colours > 50)) || fail "the window shows $colours colours: nothing drawn"

database="$work/cwd/.dayvane/storage/databases/dayvane.db"
wait_for 30 "database $database" test -s "$database" || fail "no database in the working directory"
[[ -f $database && $(head -c 15 "$database") == "SQLite format 3" ]] || fail "$database is no SQLite file"
[[ -z $(find "$root" -name .dayvane) ]] || fail "the program wrote below its installed place"

wm_class=$(xprop -id "$window" WM_CLASS)
[[ $wm_class =~ ^WM_CLASS\(STRING\)\ =\ \"([^\"]*)\",\ \"([^\"]*)\"$ ]] || fail "WM_CLASS: $wm_class"
[[ ${BASH_REMATCH[2]:-} == "$(entry StartupWMClass)" ]] ||
  fail "window class '${BASH_REMATCH[2]:-}' is not the desktop entry's StartupWMClass '$(entry StartupWMClass)'"
xprop -id "$window" _NET_WM_ICON | grep -q 'Icon (48 x 48)' || fail "the window has no 48 x 48 icon"

# The engine, the plugins and the app library come from the unpacked root, found from the
# program's own place.
for library in libdayvane_engine.so libdayvane_notifier_plugin.so libdayvane_permission_plugin.so \
  libdayvane_url_launcher_plugin.so data/app.so; do
  grep -qF " $root/usr/lib/dayvane/$library" "/proc/$program/maps" || fail "$library is not loaded from $root"
done
if grep -qF "$build" "/proc/$program/maps"; then fail "the program loaded files of the build folder"; fi

# SIGTERM closes the window like its close button: the program saves the placement and ends.
program_ended() {
  local state=Z
  [[ -r /proc/$program/stat ]] && read -r _ _ state _ <"/proc/$program/stat"
  [[ $state == Z ]]
}
kill -TERM "$program"
wait_for 20 "end of dayvane after SIGTERM" program_ended || kill -KILL "$program"
status=0
wait "$program" || status=$?
((status == 0)) || fail "dayvane ended with $status after SIGTERM"
[[ -s $XDG_CONFIG_HOME/dayvane/window-placement ]] || fail "no window placement in the sandboxed XDG_CONFIG_HOME"

if ((failures)); then
  show_program_output
  echo "$failures check(s) failed"
  exit 1
fi
echo "The package passed."
