#!/usr/bin/env bash
# The program in a real terminal: tmux runs build/talverne in an 80 x 25 window; keys go in
# with send-keys and capture-pane shows the title, the menu, a drop-down and a warning;
# Quit ends the program with status 0.
# Usage: tmux_terminal.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: real-terminal test skipped"
  exit 0
fi
source "$(dirname "$0")/tmux_common.bash" "$1"

# Started too small, it asks for a larger terminal and stands still until it gets one: the
# title's 4 s wait has not run down meanwhile. The program is bounded by a timeout, so a
# killed test leaves nothing running.
tm -f /dev/null new-session -d -s tv -x 60 -y 20 \
  "timeout --foreground 120 \"$program\"; echo \$? > \"$work/status\"; sleep 60"
tm set -s escape-time 0 >/dev/null
wait_for "needs a terminal of at least 80 x 25" || fail "no message for a small terminal"
sleep 5
tm capture-pane -p -t tv | grep -qF "This one is 60 x 20." || fail "the small terminal's size is not shown"
tm resize-window -t tv -x 80 -y 25

wait_for "TALVERNE" || fail "no title"
wait_for "Version 4.04" || fail "no version line"
# The key that ends the title wait is the menu's first: Enter opens File.
keys Enter
wait_for "File  Specify  Coefficients  Circuits    Plots" || fail "no menu bar"
wait_for "│ Print Summary │" || fail "no File drop-down"
keys Escape Escape c s
wait_for "WARNING" || fail "no warning window"
wait_for "Nothing designed yet!" || fail "no warning text"
wait_for "press ESC to exit" || fail "no warning prompt"
keys Enter
sleep 0.3
tm capture-pane -p -t tv | grep -qF "Nothing designed yet!" || fail "the warning closed on Enter"
keys Escape
wait_for -n "WARNING" || fail "the warning did not close on Esc"
wait_for "│ S domain │" || fail "the Coefficients drop-down did not stay open"
# Arrow keys: Esc back to the bar, Right to Circuits, Down opens it.
keys Escape Right Down
wait_for "│ RC Biquads > │" || fail "arrow keys did not open the Circuits drop-down"
keys Escape M-f q
wait_until test -s "$work/status" || fail "Quit did not end the program"
status=$(cat "$work/status")
[ "$status" = "0" ] || fail "exit status $status after Quit"
echo "tmux terminal: ok"
