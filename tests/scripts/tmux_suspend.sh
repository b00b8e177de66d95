#!/usr/bin/env bash
# Ctrl-Z and fg in a real terminal: the shell gets the terminal back while the program is
# stopped, and on fg a plot on the graphics screen is drawn again (curses alone would
# repaint only a blank screen) and a text screen is back as it was.
# Usage: tmux_suspend.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
if ! command -v tmux >/dev/null 2>&1; then
  echo "tmux is not installed: skipped"
  exit 0
fi
source "$(dirname "$0")/tmux_common.bash" "$1"
# Lines of the screen that are not blank.
drawn() { screen | grep -c '[^ ]'; }

# An interactive shell, so that Ctrl-Z stops the program as a job.
tm -f /dev/null new-session -d -s tv -x 80 -y 25 "env -i PATH='$PATH' HOME='$work' TERM=xterm-256color LANG=C.UTF-8 bash --norc --noprofile -i"
tm set -s escape-time 0 >/dev/null
prompt_shown() { [ "$(tm display -p -t tv '#{cursor_x}')" -gt 0 ]; }
wait_until prompt_shown || fail "the shell shows no prompt"
# Started straight from the shell, as a user would: a timeout wrapper would stay running
# while the program stops, and the shell would not see the job stop. Ending the tmux
# server on exit hangs up the program, so nothing is left running.
tm send-keys -t tv "TALVERNE_PRINTER= '$program'" Enter
wait_for "Version 4.04" || fail "no title"
keys Enter Escape Escape s l 1 Enter 2 Enter 1 Enter 40 Enter F3 F4 Escape
keys M-p b
wait_for "Bode Plot Control" || fail "no Bode Plot Control window"
keys F3 F7
wait_for -n "Use Default Limits" || fail "F7 showed no plot"
# The plot is drawn once more than 15 rows show and two looks a moment apart agree.
plot=0
settled() {
  local now
  now=$(drawn)
  [ "$now" -gt 15 ] && [ "$now" = "$plot" ] && return 0
  plot=$now
  return 1
}
wait_until settled || fail "the plot fills only $(drawn) rows"

keys C-z
wait_for "Stopped" || fail "Ctrl-Z did not stop the program"
keys fg Enter
redrawn() { [ "$(drawn)" -ge "$plot" ]; }
wait_until redrawn || fail "after fg the plot is not drawn again ($(drawn) rows)"

keys Escape
wait_for "Use Default Limits (both axes)" || fail "Esc did not bring back the control window"
keys C-z
# The shell's screen still holds the first stop's line: the second one makes two.
stopped_twice() { [ "$(screen | grep -c "Stopped")" -ge 2 ]; }
wait_until stopped_twice || fail "the second Ctrl-Z did not stop the program"
tm send-keys -t tv clear Enter
wait_for -n "Stopped" || fail "the shell did not clear the screen"
keys fg Enter
wait_for "Use Default Limits (both axes)" || fail "after fg the control window is not back"
wait_for "File  Specify  Coefficients  Circuits    Plots" || fail "after fg the menu bar is not back"
keys Escape Escape M-f q
tm send-keys -t tv 'echo "status=$?"' Enter
wait_for "status=0" || fail "no exit status 0 after Quit"
echo "tmux suspend: ok"
