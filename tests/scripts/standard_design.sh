#!/usr/bin/env bash
# Every filter type with every approximation, continuous and sampled, designed from the
# menu through talverne-headless: each ends with its "OK" mark and no warning.
# Usage: standard_design.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
runner="$build/talverne-headless"
[ -x "$runner" ] || { echo "no $runner"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

# menu key, then the edges in the window's field order (kHz)
specs=(
  'L "1" Enter "2" Enter'
  'H "2" Enter "1" Enter'
  'B "0.5" Enter "1" Enter "2" Enter "4" Enter'
  'R "1" Enter "0.5" Enter "4" Enter "2" Enter'
)
keys=(F4 F5 F6 F7)
names=("Butterworth" "Chebyshev" "Inv Chebyshev" "Elliptic")
n=0
for spec in "${specs[@]}"; do
  for data in continuous sampled; do
    for i in 0 1 2 3; do
      n=$((n + 1))
      clock='"" Enter'
      toggle=''
      if [ "$data" = sampled ]; then clock='"20" Enter'; toggle='F2'; fi
      printf 'Alt-S %s "1" Enter "40" Enter %s %s F3 %s snap Esc Alt-F q\n' \
        "$spec" "$clock" "$toggle" "${keys[$i]}" > run$n.keys
      "$runner" --keys run$n.keys --snap snaps$n 2>err.txt
      rc=$?
      [ "$rc" -eq 0 ] || fail "$spec $data ${names[$i]}: exit $rc"
      grep -q "WARNING" snaps$n/001.txt && fail "$spec $data ${names[$i]}: a warning"
      grep -q "OK   ${names[$i]}" snaps$n/001.txt || fail "$spec $data ${names[$i]}: no OK mark"
    done
  done
done
echo "standard design: $n designs ok"
