#!/usr/bin/env bash
# docs/simulating.md's switched-capacitor recipe as a user follows it: sampled designs made,
# resized and written through talverne-headless, simulated by tools/sc_gain.py, which must
# match the z-domain gain or say why it cannot (a run ngspice stopped, a start-up not over).
# Usage: sc_recipe.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
src="$(cd "$2" && pwd)"
runner="$build/talverne-headless"
cli="$build/talverne-cli"
[ -x "$runner" ] && [ -x "$cli" ] || { echo "no $runner or $cli"; exit 1; }
command -v ngspice >/dev/null || { echo "SKIP: ngspice not installed"; exit 0; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

# NAME TYPE FIELDS CLOCK APPROX PREFERENCES: design, SC Biquads resized to 1e-12, Korvex netlist.
make_netlist() {
  cat > "$1.keys" <<KEYS
Alt-S $2 $3 "$4" Enter F2 F3 $5 Esc
$6
Alt-I S Ctrl-Y "1e-12" F1 Esc Esc
Alt-F n k Ctrl-Y "$1" Enter Esc
Alt-F s Ctrl-Y "$1" Enter Esc
Alt-F q
KEYS
  "$runner" --keys "$1.keys" 2>err.txt || fail "$1: headless exit $? $(cat err.txt)"
  [ -f "$1.CIR" ] && [ -f "$1.fil" ] || fail "$1: no netlist or design file"
}
# The z-domain gain in dB at one frequency.
z_gain() {
  "$cli" response "$1.fil" --from "$2" --to "$(awk -v f="$2" 'BEGIN { printf "%.9g", f * 1.000001 }')" --points 2 --domain z --csv |
    sed -n 2p | cut -d, -f2
}

low='"1" Enter "2" Enter "1" Enter "40" Enter'
make_netlist LOWPASS L "$low" 8 F7 ""
make_netlist LOWPASS4 L "$low" 8 F7 "Alt-S p F3 F1"    # the other switch model
grep -q "CLK1N" LOWPASS.CIR || fail "transistor model: no CLK1N pin"
grep -q "CLK1N" LOWPASS4.CIR && fail "ideal switch model: a CLK1N pin"
# The pin set comes from the netlist, so the docs' command line serves both models.
for run in LOWPASS LOWPASS4; do
  set -- $run
  # 3000 Hz lies deep in the stop band: a gain that small is settled too.
  python3 "$src/tools/sc_gain.py" "$1.CIR" 8000 500 1000 1500 3000 > gain.txt 2>err.txt ||
    fail "$1: sc_gain exit $? $(cat gain.txt err.txt)"
  while read -r hz db rest; do
    [ "$hz" = Hz ] && continue
    expected=$(z_gain "$1" "$hz")
    echo "$db $expected" | awk '{ d = $1 - $2; exit !($2 < -40 || (d < 0.1 && d > -0.1)) }' ||
      fail "$1 at $hz Hz: simulated $db dB, z domain $expected dB"
  done < gain.txt
done
python3 "$src/tools/sc_gain.py" LOWPASS4.CIR 8000 500 --transistor > gain.txt 2>err.txt &&
  fail "--transistor on an ideal switch netlist passed"
grep -q "ideal switch model's pins" err.txt || fail "--transistor on CLK1 CLK2: $(cat err.txt)"

# A 5th-order Chebyshev low pass at a 100 kHz clock rings for more than 400 periods.
make_netlist SLOW L "$low" 100 F5 ""
python3 "$src/tools/sc_gain.py" SLOW.CIR 100000 1500 > gain.txt 2>err.txt &&
  fail "an unsettled start-up passed for a gain: $(cat gain.txt)"
grep -q "not settled: run again with --periods 800" err.txt || fail "unsettled: $(cat gain.txt err.txt)"

# A high pass whose first-order pole lies on the negative real axis has negative capacitors:
# ngspice cannot run it, and the tool must not print a gain for it.
make_netlist NEGATIVE H '"2" Enter "1" Enter "1" Enter "40" Enter' 20 F5 ""
grep -q "C1VAL=  -" NEGATIVE.CIR || fail "the high pass lost its negative capacitor"
python3 "$src/tools/sc_gain.py" NEGATIVE.CIR 20000 6000 > gain.txt 2>err.txt &&
  fail "a run ngspice stopped passed for a gain: $(cat gain.txt)"
grep -q "aborted" err.txt || fail "stopped run: $(cat gain.txt err.txt)"
echo "sc recipe: ok"
