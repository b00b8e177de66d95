#!/usr/bin/env bash
# The Circuits commands from the menu through talverne-headless: an elliptic low pass
# realized as Tow-Thomas and Akerberg-Mossberg biquads (rounded and resized on the way),
# and as switched-capacitor biquads when sampled.
# Usage: circuits_menu.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
runner="$build/talverne-headless"
[ -x "$runner" ] || { echo "no $runner"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

# Continuous elliptic low pass, 1 kHz / 2 kHz, 1 dB, 40 dB: two biquads.
design='Alt-S L "1" Enter "2" Enter "1" Enter "40" Enter "" Enter F3 F7 Esc'
cat > rc.keys <<KEYS
$design
Alt-I R T snap
F1 F2 F2 F2 F1 snap
F2 "1" Enter "1e4" Enter "1e4" Enter "1e-8" F1 snap
Esc Alt-I R A snap Esc
Alt-F q
KEYS
"$runner" --keys rc.keys --snap rc 2>err.txt || fail "RC run: exit $? $(cat err.txt)"
grep -q "Tow - Thomas" rc/001.txt || fail "no Tow-Thomas window"
grep -q "║  2  2   ║" rc/001.txt || fail "Tow-Thomas: no second stage"
grep -q "WARNING" rc/00[1-4].txt && fail "RC: a warning"
# 10 % resistors: every shown resistor mantissa is an E12 value.
sed -n 7,8p rc/002.txt | grep -oE '[0-9]\.[0-9]{2}e\+0[0-9]' | cut -c1-4 | sort -u > mantissas.txt
grep -vqE '^(1\.00|1\.20|1\.50|1\.80|2\.20|2\.70|3\.30|3\.90|4\.70|5\.60|6\.80|8\.20)$' mantissas.txt &&
  fail "rounded resistors off the E12 series: $(tr '\n' ' ' < mantissas.txt)"
sed -n 7p rc/003.txt | grep -q "1.00e+04" || fail "resize: stage 1 R3 is not 10 kohm"
grep -q "Akerberg - Mossberg" rc/004.txt || fail "no Akerberg-Mossberg window"

cat > sc.keys <<KEYS
Alt-S L "1" Enter "2" Enter "1" Enter "40" Enter "20" Enter F2 F3 F7 Esc
Alt-I S snap
Ctrl-Y "1e-12" F1 snap
Ctrl-Y "0" F1 snap Esc Esc
Alt-F q
KEYS
"$runner" --keys sc.keys --snap sc 2>err.txt || fail "SC run: exit $? $(cat err.txt)"
grep -q " SC Biquads " sc/001.txt || fail "no SC window"
sed -n 7p sc/001.txt | grep -q "     1.000 " || fail "SC: stage 1 not scaled to the unit"
sed -n 7p sc/002.txt | grep -q "1.000e-12" || fail "SC: unit size 1e-12 not applied"
grep -q "Error in Unit Cap Size" sc/003.txt || fail "SC: unit size 0 accepted"
echo "circuits menu: ok"
