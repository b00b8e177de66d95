#!/usr/bin/env bash
# In a real terminal: design a low pass, open the Bode plot control, F7 shows the graphics
# screen, Esc brings the control window back intact, Quit ends with status 0.
# Usage: tmux_bode.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: skipped"
  exit 0
fi
source "$(dirname "$0")/tmux_common.bash" "$1"

tm -f /dev/null new-session -d -s tv -x 80 -y 25 \
  "TERM=xterm-256color TALVERNE_PRINTER= timeout --foreground 120 '$program'; echo \$? > '$work/rc'; sleep 30"
wait_for "Version 4.04" || fail "no title"

# Specify > Low Pass: 1 kHz / 2 kHz, 1 dB / 40 dB, Find Order, Butterworth.
keys s
wait_for "Low Pass" || fail "no Specify drop-down"
keys l
wait_for "Standard Functions" || fail "no Standard Functions window"
keys 1 Enter 2 Enter 1 Enter 40 Enter F3
wait_for "Butterworth      8" || fail "F3 showed no orders"
keys F4
wait_for "OK   Butterworth" || fail "F4 designed nothing"
keys Escape
wait_for -n "Standard Functions" || fail "the Standard Functions window stays"

# Plots > Bode, default limits, plot.
keys M-p
wait_for "Bode" || fail "no Plots drop-down"
keys b
wait_for "Bode Plot Control" || fail "no Bode Plot Control window"
wait_for "(F7) PLOT    (ESC) Exit" || fail "the Bode Plot Control window is not drawn whole"
before=$(screen)
keys F3
wait_for "Min : 0.50" || fail "F3 wrote no default limits"
keys F7
wait_for -n "Use Default Limits" || fail "F7 did not switch to the graphics screen"

# Esc leaves the plot: the control window is back as it was.
keys Escape
wait_for "Use Default Limits (both axes)" || fail "Esc did not bring back the control window"
for text in "Bode Plot Control" "Horizontal axis: frequency" "Vertical axis" "(F7) PLOT    (ESC) Exit" \
  "z domain (No S/H input)" "Plot of Stage No." "Min : 0.50" "Max : 3.00"; do
  wait_for "$text" || fail "after the plot the screen lacks \"$text\""
done
right_half() { echo "$1" | sed -n 4,17p | cut -c 50-80; }
same_right_half() { [ "$(right_half "$before")" = "$(right_half "$(screen)")" ]; }
wait_until same_right_half || fail "the right half of the control window changed"

# Esc closes the control, then File > Quit.
keys Escape
wait_for -n "Bode Plot Control" || fail "Esc did not close the control window"
keys M-f
wait_for "│ Quit" || fail "Alt+F did not open File"
keys q
wait_until test -s "$work/rc" || fail "the program did not end after Quit"
[ "$(cat "$work/rc")" = "0" ] || fail "exit status $(cat "$work/rc")"
echo "tmux Bode plot: ok"
