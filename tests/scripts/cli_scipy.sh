#!/usr/bin/env bash
# Exported sections checked by scipy: sosfreqz on `export --format sos` and freqs per row
# on `--format sos-analog` against the program's own gain from `response`, to 1e-9
# relative, for every type and approximation, continuous and sampled, odd orders and an
# equalized design. Skips (and says so) when /usr/bin/python3 has no scipy.
# Usage: cli_scipy.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
build="$(cd "$1" && pwd)"
cli="$build/talverne-cli"
[ -x "$cli" ] || { echo "no $cli"; exit 1; }
python=/usr/bin/python3
if ! "$python" -c 'import scipy' 2>/dev/null; then
  echo "SKIPPED: $python has no scipy; the exported sections were not checked by scipy"
  exit 0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*"; exit 1; }

specs=(
  '--low-pass --pass 1k --stop 2k'
  '--high-pass --pass 2k --stop 1k'
  '--band-pass --stop-low 500 --pass-low 1k --pass-high 2k --stop-high 4k'
  '--band-reject --stop-low 1k --pass-low 500 --pass-high 4k --stop-high 2k'
)
n=0
for spec in "${specs[@]}"; do
  for approx in --butterworth --chebyshev --inverse-chebyshev --elliptic; do
    for data in continuous sampled; do
      n=$((n + 1))
      sampled=''
      [ "$data" = sampled ] && sampled='--sampled --clock 20k'
      # shellcheck disable=SC2086  # the option lists are meant to split
      "$cli" design $spec $approx --ripple 1 --atten 40 $sampled -o d$n.fil || fail "design $spec $approx $data"
      echo "d$n.fil $data $spec $approx" >> designs.txt
    done
  done
done
# An equalized sampled band pass of odd order.
"$cli" design --band-pass --stop-low 500 --pass-low 1k --pass-high 2k --stop-high 4k --chebyshev \
  --ripple 1 --atten 30 --sampled --clock 20k -o eq0.fil || fail "design for the equalizer"
"$cli" equalize eq0.fil --sections 2 --from 1.1k --to 1.9k -o eq.fil >/dev/null || fail "equalize"
echo "eq.fil sampled equalized band pass" >> designs.txt

while read -r file data label; do
  "$cli" export "$file" --format sos-analog -o "$file.analog" || fail "$label: sos-analog"
  "$cli" response "$file" --from 0 --to 40k --points 2001 --domain s --csv -o "$file.s.csv" || fail "$label: s response"
  if [ "$data" = sampled ]; then
    "$cli" export "$file" --format sos -o "$file.sos" || fail "$label: sos"
    "$cli" response "$file" --from 0 --to 10k --points 2001 --domain z --csv -o "$file.z.csv" || fail "$label: z response"
  fi
done < designs.txt

"$python" - <<'PY' || fail "scipy disagrees with the program"
import numpy as np
from scipy import signal

def program_gain(path):
    t = np.genfromtxt(path, delimiter=",", names=True)
    return t["frequency_hz"], 10.0 ** (t["gain_db"] / 20.0)

def check(label, expected, got):
    zero = expected == 0
    bad = np.abs(got[zero]) > 1e-12
    rel = np.abs(got[~zero] - expected[~zero]) / expected[~zero]
    worst = rel.max() if rel.size else 0.0
    if bad.any() or worst > 1e-9:
        print(f"{label}: worst relative error {worst:.3g}")
        return False
    return True

ok, odd, count = True, False, 0
for line in open("designs.txt"):
    name, data, label = line.split(maxsplit=2)
    label = label.strip()
    f, g = program_gain(name + ".s.csv")
    rows = np.loadtxt(name + ".analog", ndmin=2)
    h = np.ones_like(f, dtype=complex)
    for r in rows:
        _, hr = signal.freqs(r[:3], r[3:], worN=2 * np.pi * f)
        h *= hr
    ok &= check(label + " sos-analog", g, np.abs(h))
    # a2 is 1 in a second-order row, 0 in a first-order one
    odd |= sum(2 if r[3] else 1 for r in rows) % 2 == 1
    if data == "sampled":
        f, g = program_gain(name + ".z.csv")
        sos = np.loadtxt(name + ".sos", ndmin=2)
        _, h = signal.sosfreqz(sos, worN=f, fs=20000)
        ok &= check(label + " sos", g, np.abs(h))
        signal.sosfilt(sos, np.ones(8))  # usable as is by the filter too
    count += 1
print(f"{count} designs checked by scipy")
if not odd:
    print("no design of odd order")
    ok = False
raise SystemExit(0 if ok else 1)
PY
echo "cli scipy: ok"
