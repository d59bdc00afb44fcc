# Sourced by the shell tests that drive real Windows programs under Wine. Expects $work (the
# test's own folder, holding the programs' *.out/*.err captures). Sets the EXIT trap: a program
# whose pid is in $program_pid when the test ends is killed.

# fail MESSAGE: says why, shows the end of every captured output, and ends the test.
fail() {
  echo "FAILED: $*"
  for f in "$work"/*.out "$work"/*.err; do
    [[ -f $f ]] && { echo "--- $f"; tr -d '\r' < "$f" | tail -40; }
  done
  exit 1
}
# wait_for SECONDS COMMAND...: polls COMMAND every 0.2 s until it succeeds.
wait_for() {
  local deadline=$((SECONDS + $1))
  shift
  until "$@" >/dev/null 2>&1; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
# has_line FILE TEXT: FILE (Windows line ends allowed) holds TEXT.
has_line() { tr -d '\r' < "$1" | grep -qF -- "$2"; }

program_pid=""
cleanup() { [[ -n $program_pid ]] && kill "$program_pid" 2>/dev/null || true; }
trap cleanup EXIT
