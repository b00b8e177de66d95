#!/usr/bin/env bash
# Starting and ending in a real terminal: without a usable terminal (no tty, TERM=dumb) the
# program says so and ends with status 1; Quit, Ctrl-C and Ctrl-\ give the terminal back as it was
# (line mode, echo, flow control, cursor, main screen).
# Usage: tmux_start_stop.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/tmux_common.bash" "$1"

timeout 20 "$program" </dev/null >"$work/out" 2>"$work/err"
status=$?
[ "$status" = "1" ] || fail "without a terminal: status $status"
grep -qF "TALVERNE needs a terminal it can use" "$work/err" || fail "without a terminal: no message"

if ! have_tmux; then
  echo "tmux is not installed: real-terminal part skipped"
  exit 0
fi
# The terminal's modes as stty lists them, the ones a curses program changes.
modes='stty -a | tr " " "\n" | grep -E "^-?(icanon|echo|ixon|icrnl|isig|opost)$" | tr "\n" " "'
# Runs the program in a fresh pane of TERM $1 under a shell that survives Ctrl-C, and writes
# the status and the modes after it to $work/after; the modes before it to $work/before.
run() {
  rm -f "$work/after" "$work/before"
  # The last run's server must be gone before the next starts on the same socket: a new
  # session sent to a server still shutting down dies with it.
  tm kill-server >/dev/null 2>&1
  for _ in $(seq 50); do
    tm list-sessions >/dev/null 2>&1 || break
    sleep 0.1
  done
  rm -f "$socket"
  cat >"$work/pane.sh" <<EOF
trap '' INT QUIT
ulimit -c 0
$modes > "$work/before"
(trap - INT QUIT; TERM=$1 TALVERNE_PRINTER= exec timeout --foreground 120 "$program")
status=\$?
echo "\$status \$($modes)" > "$work/after.tmp"; mv "$work/after.tmp" "$work/after"
sleep 30
EOF
  tm -f /dev/null new-session -d -s tv -x 80 -y 25 "bash $work/pane.sh"
  tm set -s escape-time 0 >/dev/null
}
ended() { wait_until test -s "$work/after"; }
restored() {
  local what="$1" want="$2"
  read -r status rest <"$work/after"
  [ "$status" = "$want" ] || fail "$what: status $status, not $want"
  [ "$rest" = "$(sed "s/ *$//" "$work/before")" ] || fail "$what: terminal modes \"$rest\", before \"$(cat "$work/before")\""
  [ "$(tm display -p -t tv '#{alternate_on} #{cursor_flag}')" = "0 1" ] ||
    fail "$what: the alternate screen is still on or the cursor hidden"
}

run dumb
ended || fail "TERM=dumb: the program did not end"
read -r status _ <"$work/after"
[ "$status" = "1" ] || fail "TERM=dumb: status $status"
wait_for "TALVERNE needs a terminal it can use (TERM=dumb)." || fail "TERM=dumb: no message"

run xterm-256color
wait_for "Version 4.04" || fail "no title"
tm send-keys -t tv Enter
wait_for "│ Quit          │" || fail "no File drop-down"
tm send-keys -t tv q
ended || fail "Quit did not end the program"
restored "Quit" 0

run xterm-256color
wait_for "Version 4.04" || fail "no title"
tm send-keys -t tv Enter Escape Escape s l
wait_for "Standard Functions" || fail "no Standard Functions window"
tm send-keys -t tv C-c
ended || fail "Ctrl-C did not end the program"
restored "Ctrl-C" 130

run xterm-256color
wait_for "Version 4.04" || fail "no title"
tm send-keys -t tv Enter Escape Escape s l
wait_for "Standard Functions" || fail "no Standard Functions window"
tm send-keys -t tv -H 1c
ended || fail "Ctrl-\\ did not end the program"
restored "Ctrl-\\" 131
echo "start and stop: ok"
