#!/usr/bin/env bash
# The keys of a real terminal reach the line editor and the windows: under TERM=xterm-256color
# tmux sends Home and End as "\e[1~" and "\e[4~", which that description does not list; the
# other keys as raw bytes of common terminals (xterm, rxvt, the Linux console).
# Usage: tmux_keys.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: skipped"
  exit 0
fi
source "$(dirname "$0")/tmux_common.bash" "$1"
# The Pass band cutoff field, row 10 of the screen.
field() { screen | sed -n 10p | sed -E 's/.*cutoff    (.{10}).*/\1/; s/ *$//'; }
field_is() { [ "$(field)" = "$1" ]; }
expect_field() { wait_until field_is "$1" || fail "after $2 the field holds \"$(field)\", not \"$1\""; }

tm -f /dev/null new-session -d -s tv -x 80 -y 25 \
  "TERM=xterm-256color TALVERNE_PRINTER= timeout --foreground 120 '$program'; echo \$? > '$work/rc'; sleep 30"
tm set -s escape-time 0 >/dev/null
wait_for "Version 4.04" || fail "no title"
keys Enter Escape Escape s l
wait_for "Standard Functions" || fail "no Standard Functions window"

keys 1 2 3 4 5 Home 9 End 7
expect_field 9123457 "Home and End from tmux"
keys Left Left DC Home Right BSpace
expect_field 12347 "Left, Del, Home, Right and Backspace"
raw $'\eOH'; keys 6; raw $'\e[F'; keys 8
expect_field 6123478 "Home \\eOH and End \\e[F"
raw $'\e[7~'; keys 5; raw $'\e[8~'; keys 4
expect_field 561234784 "Home \\e[7~ and End \\e[8~"
keys C-y 2
expect_field 2 "Ctrl-Y"

# F1 (rxvt's "\e[11~") moves the unit marker to MHz, F2 (the Linux console's "\e[[B") to
# Sampled: neither may leak characters into the field.
raw $'\e[11~'
wait_for "(F1)     ► MHz" || fail "F1 as \\e[11~ did not change the unit"
raw $'\e[[B'
wait_for "(F2)     ► Sampled" || fail "F2 as \\e[[B did not choose sampled data"
expect_field 2 "F1 and F2"

# Esc leaves the window at once; Alt+F opens File, q quits.
keys Escape
wait_for -n "Standard Functions" || fail "Esc did not close the window"
keys M-f
wait_for "│ Print Summary │" || fail "Alt+F did not open File"
keys q
[ "$(exit_status)" = "0" ] || fail "no exit status 0 after Quit"
echo "tmux keys: ok"
