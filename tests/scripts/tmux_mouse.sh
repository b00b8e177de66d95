#!/usr/bin/env bash
# The mouse in a real terminal: clicks as the terminal reports them (SGR mouse sequences
# under TERM=xterm-256color) open a menu title, choose a drop-down item, reach a field and
# press a key label; the keyboard goes on as before.
# Usage: tmux_mouse.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: skipped"
  exit 0
fi
source "$(dirname "$0")/tmux_common.bash" "$1"
# A left click (press and release) on 1-based ROW COL.
click() {
  raw $'\e[<0;'"$2;$1M"
  raw $'\e[<0;'"$2;$1m"
  sleep 0.3  # beyond the time that would make the next click a double click
}

tm -f /dev/null new-session -d -s tv -x 80 -y 25 \
  "TERM=xterm-256color TALVERNE_PRINTER= timeout --foreground 120 '$program'; echo \$? > '$work/rc'; sleep 30"
tm set -s escape-time 0 >/dev/null
wait_for "Version 4.04" || fail "no title"
keys Escape

click 2 8
wait_for "│ Low Pass       │" || fail "a click on Specify did not open its drop-down"
click 4 10
wait_for "Standard Functions" || fail "a click on Low Pass did not open the window"
# The second field by a click, then typing goes there.
click 11 26
keys 7
wait_for "Stop band cutoff    7 " || fail "a click on the stop band field did not move the editor"
# "Exit (ESC)" on the bar is Esc.
click 2 72
wait_for -n "Standard Functions" || fail "a click on Exit (ESC) did not close the window"
keys M-f
wait_for "│ Print Summary │" || fail "Alt+F did not open File after the clicks"
click 10 4
[ "$(exit_status)" = "0" ] || fail "a click on Quit did not end with status 0"
echo "tmux mouse: ok"
