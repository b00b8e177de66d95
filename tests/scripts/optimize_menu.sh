#!/usr/bin/env bash
# From the menu: a non-standard design from bounds, then its delay equalized and appended.
# Usage: optimize_menu.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
runner="$build/talverne-headless"
[ -x "$runner" ] || { echo "no $runner"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

cat > design.keys <<'KEYS'
Esc Alt-S N
# 2 stages; 0.1 and 1 kHz within 1 dB, 30 dB down at 3 kHz
"2" Enter Enter "0.1" Enter "1" Enter Enter "1" Enter "1" Enter Enter "3" Enter Enter "30" F4 snap
Esc Alt-S D
Ctrl-Y "3" Enter Ctrl-Y "0.1" Enter Ctrl-Y "1" F1 Ctrl-Y "3" snap
F3 Alt-S D snap Esc
Alt-F q
KEYS
"$runner" --keys design.keys --snap snaps 2>err.txt
rc=$?
[ "$rc" -eq 0 ] || fail "exit $rc, expected 0: $(cat err.txt)"
grep -q "Non-Standard Functions" snaps/001.txt || fail "no Non-Standard window"
grep -q "feasible solution found" snaps/001.txt || fail "no feasible design"
grep -q "Delay Equalize" snaps/002.txt || fail "no Delay Equalize window"
grep -q "Function: Non-Standard" snaps/002.txt || fail "no gain spec"
grep -q "Final Difference:  *[0-9]" snaps/002.txt || fail "no final delays"
grep -q "Initial Difference:  0.00e+00" snaps/003.txt || fail "results not reset on opening"
exit 0
