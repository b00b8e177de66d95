#!/usr/bin/env bash
# talverne-cli and the interactive program share their files: a design written by the cli
# opens in talverne (through talverne-headless) with its specification, approximation and
# both stage tables, and the design talverne saves again exports to the same stages; the
# switched-capacitor netlists of both, resized alike, are the same bytes.
# Usage: cli_interactive.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
cli="$build/talverne-cli"
runner="$build/talverne-headless"
for p in "$cli" "$runner"; do [ -x "$p" ] || { echo "no $p"; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

"$cli" design --low-pass --pass 1k --stop 2k --ripple 1 --atten 40 --elliptic --sampled --clock 20k \
  -o LP.fil || fail "design"
printf '%s\n' 'Enter Alt-F o Ctrl-Y "LP.fil" Enter snap Esc' 'Alt-C s snap Esc Alt-C z snap Esc' \
  'Alt-F v Ctrl-Y "SAVED.fil" Enter Alt-F q' > open.keys
"$runner" --keys open.keys --snap snaps 2>err.txt || fail "headless: exit $? $(cat err.txt)"
grep -q "WARNING" snaps/00[1-3].txt && fail "a warning: $(grep -h -A3 WARNING snaps/00[1-3].txt)"
grep -q "Pass band cutoff    1.000 " snaps/001.txt || fail "the pass band edge is not shown"
grep -q "Stop band cutoff    2.000 " snaps/001.txt || fail "the stop band edge is not shown"
grep -q "20.00   kHz" snaps/001.txt || fail "the clock is not shown"
grep -q "OK   Elliptic" snaps/001.txt || fail "the elliptic design is not marked"

# The tables on screen hold the values the cli exports (to the screen's four or five digits).
"$cli" export LP.fil --format csv -o LP.csv || fail "export csv"
python3 - <<'PY' || fail "the tables on screen differ from the exported stages"
import csv, re
def cells(snap):  # the stage rows below the table header, right of the stage column
    rows = []
    for line in open(snap, encoding="utf-8").read().splitlines()[6:]:
        parts = line.split("\u2502")
        if len(parts) < 2 or not parts[1].strip():
            break
        rows.append([float(x) for x in re.findall(r"-?[0-9.]+(?:e-?[0-9]+)?", parts[1])])
    return rows
stages = list(csv.DictReader(open("LP.csv")))
ok = len(stages) == 2
for snap, names in (("snaps/002.txt", "K2 K1 K0 Q Wo"), ("snaps/003.txt", "N2 N1 N0 D2 D1 D0")):
    shown = cells(snap)
    ok &= len(shown) == len(stages)
    for row, stage in zip(shown, stages):
        for value, name in zip(row, names.split()):
            exported = float(stage[name])
            if abs(value - exported) > 2e-3 * max(abs(exported), 1e-2):
                print(f"{snap} {name}: shown {value}, exported {exported}")
                ok = False
raise SystemExit(0 if ok else 1)
PY

[ -f SAVED.fil ] || fail "talverne did not save"
for f in csv sos zpk; do
  "$cli" export SAVED.fil --format $f -o saved.$f || fail "export of the saved design as $f"
  "$cli" export LP.fil --format $f -o lp.$f || fail "export as $f"
  cmp -s saved.$f lp.$f || fail "the saved design exports other $f stages"
done
"$cli" show SAVED.fil | grep -q "^SAVED.fil: low-pass, elliptic, order 4" || fail "show of the saved design"

# --unit-cap 1p is the SC window's Resize to 1e-12: both netlists as talverne writes them.
"$cli" design --low-pass --pass 1k --stop 2k --ripple 1 --atten 40 --elliptic --sampled --clock 8k \
  -o SC.fil || fail "design SC"
printf '%s\n' 'Enter Alt-F o Ctrl-Y "SC.fil" Enter Esc' 'Alt-I S Ctrl-Y "1e-12" F1 Esc Esc' \
  'Alt-F n k Ctrl-Y "SC.CIR" Enter Esc' 'Alt-F n s Ctrl-Y "SC.SWC" Enter Esc' 'Alt-F q' > sc.keys
"$runner" --keys sc.keys 2>err.txt || fail "headless SC: exit $? $(cat err.txt)"
for f in SC.CIR SC.SWC; do [ -f $f ] || fail "talverne wrote no $f"; done
for ext in CIR SWC; do
  "$cli" circuit SC.fil --switched-capacitor --unit-cap 1p --netlist cli.$ext > /dev/null || fail "circuit --unit-cap 1p"
  cmp -s SC.$ext cli.$ext || fail "--unit-cap 1p: the $ext netlist differs: $(diff SC.$ext cli.$ext | head -5)"
done
grep -q "C1VAL=  10.000e-13" cli.CIR || fail "the Korvex netlist is not in picofarads"
echo "cli and talverne: ok"
