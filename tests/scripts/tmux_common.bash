# Shared by the real-terminal tests (sourced, with BUILD_DIR as its argument): a private tmux
# server in a scratch directory, without the user's configuration, removed with everything
# in it when the test ends. Sets build, program, work and socket; defines tm, fail, screen,
# wait_for, wait_until, keys and raw. The session the tests start is called "tv". The tests
# may run beside each other on a loaded machine: they wait for what the screen shows, at
# most 20 s each time, and never take a pause for a finished step.

have_tmux() { command -v tmux >/dev/null 2>&1; }
build="$(cd "$1" && pwd)"
program="$build/talverne"
[ -x "$program" ] || { echo "FAIL: no $program"; exit 1; }
export LANG=C.UTF-8 LC_ALL=C.UTF-8
work=$(mktemp -d)
socket="$work/tmux.socket"
tm() { command tmux -u -S "$socket" "$@"; }
trap 'tm kill-server >/dev/null 2>&1; rm -rf "$work"' EXIT
cd "$work" || exit 1

fail() {
  echo "FAIL: $*"
  if [ -S "$socket" ]; then
    echo "--- screen:"
    tm capture-pane -p -t tv 2>/dev/null
  fi
  exit 1
}
screen() { tm capture-pane -p -t tv 2>/dev/null; }
# Waits until the screen shows (with -n: no longer shows) a fixed text, at most 20 s: the
# test may share the machine with many others.
wait_for() {
  local negate=0
  [ "$1" = "-n" ] && { negate=1; shift; }
  for _ in $(seq 200); do
    if screen | grep -qF -- "$1"; then
      [ $negate -eq 0 ] && return 0
    else
      [ $negate -eq 1 ] && return 0
    fi
    sleep 0.1
  done
  return 1
}
# Waits until a shell command succeeds, at most 20 s.
wait_until() {
  for _ in $(seq 200); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
keys() {
  for k in "$@"; do
    tm send-keys -t tv "$k"
    sleep 0.15
  done
}
# Bytes exactly as a terminal sends them, e.g. raw $'\eOH'.
raw() {
  # shellcheck disable=SC2046  # one argument per byte
  tm send-keys -t tv -H $(printf '%s' "$1" | od -An -tx1)
  sleep 0.1
}
# The program's exit status once the pane has written it to $work/rc (waits at most 20 s);
# empty while it runs.
exit_status() {
  wait_until test -s "$work/rc"
  cat "$work/rc" 2>/dev/null
}
