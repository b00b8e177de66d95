#!/usr/bin/env python3
"""Gain of a switched-capacitor Korvex netlist at a few frequencies, by ngspice transient.

    tools/sc_gain.py NETLIST.CIR CLOCK_HZ FREQ_HZ [FREQ_HZ ...] [--periods N]

Runs the recipe of docs/simulating.md in a scratch directory: share/FILTER.LIB (and FILTER4.LIB for
a netlist of the transistor switch model, as its FILTER pins show) beside the netlist, two non-overlapping clocks at
CLOCK_HZ, one filter instance per frequency fed a sine held over each period, and prints
the gain in dB of each: the amplitude of the output read at the end of every CLK1, fitted
over the last 40 periods. The run lasts --periods clock periods (default 400); high-Q
designs at a high clock ratio need more for their start-up to die away, and a gain that
still moves between the last two spans of 40 periods is flagged as not settled.
"""

import argparse
import math
import os
import shutil
import subprocess
import sys
import tempfile

SHARE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "share")
FITTED = 40


def bench(netlist, clock_hz, freqs, periods, transistor):
    lines = ["SC transient of " + netlist]
    if transistor:
        lines.append(".include FILTER4.LIB")
    lines += [
        ".include " + netlist,
        ".param T=%.12g GAP={T/20} EDGE={T/1000}" % (1.0 / clock_hz),
        "VCLK2 clk2 0 PULSE(0 1 {GAP} {EDGE} {EDGE} {T/2-2*GAP-2*EDGE} {T})",
        "VCLK1 clk1 0 PULSE(0 1 {T/2+GAP} {EDGE} {EDGE} {T/2-2*GAP-2*EDGE} {T})",
    ]
    clocks = "clk1 clk2"
    if transistor:
        lines += [
            "VCLK1N clk1n 0 PULSE(1 0 {T/2+GAP} {EDGE} {EDGE} {T/2-2*GAP-2*EDGE} {T})",
            "VCLK2N clk2n 0 PULSE(1 0 {GAP} {EDGE} {EDGE} {T/2-2*GAP-2*EDGE} {T})",
        ]
        clocks = "clk1 clk1n clk2 clk2n"
    for k, f in enumerate(freqs):
        lines.append("B%d in%d 0 V=sin(2*pi*%.12g*T*floor(time/T))" % (k, k, f))
        lines.append("XF%d in%d out%d 0 %s FILTER" % (k, k, k, clocks))
    lines += [
        ".tran {T/20} {%d*T}" % periods,
        ".control",
        "run",
        "wrdata out.txt " + " ".join("v(out%d)" % k for k in range(len(freqs))),
        ".endc",
        ".end",
    ]
    return "\n".join(lines) + "\n"


def pin_set_is_transistor(netlist):
    """Whether the netlist's FILTER has the transistor switch model's pins (CLK1N, CLK2N):
    the default Preferences write those."""
    with open(netlist) as f:
        for line in f:
            words = line.upper().split()
            if words[:2] == [".SUBCKT", "FILTER"]:
                return "CLK1N" in words
    sys.exit("%s holds no .SUBCKT FILTER line: not a Korvex netlist" % netlist)


def solve3(m, v):
    """Gaussian elimination of a 3 x 3 system."""
    a = [row[:] + [v[i]] for i, row in enumerate(m)]
    for p in range(3):
        pivot = max(range(p, 3), key=lambda r: abs(a[r][p]))
        a[p], a[pivot] = a[pivot], a[p]
        for r in range(p + 1, 3):
            f = a[r][p] / a[p][p]
            for c in range(p, 4):
                a[r][c] -= f * a[p][c]
    x = [0.0] * 3
    for p in (2, 1, 0):
        x[p] = (a[p][3] - sum(a[p][c] * x[c] for c in range(p + 1, 3))) / a[p][p]
    return x


def amplitude(times, values, period, hz, last):
    """Amplitude of a cos + b sin + c fitted to the samples at the ends of CLK1 of the
    FITTED periods before period `last`."""
    m = [[0.0] * 3 for _ in range(3)]
    v = [0.0] * 3
    j = 0
    for n in range(last - FITTED, last):
        t = n * period + period - period / 20 - period / 1000  # CLK1 starts to fall
        while j < len(times) - 1 and times[j] < t - 1e-6 * period:
            j += 1
        phase = 2 * math.pi * hz * n * period
        basis = (math.cos(phase), math.sin(phase), 1.0)
        for a in range(3):
            for b in range(3):
                m[a][b] += basis[a] * basis[b]
            v[a] += basis[a] * values[j]
    x = solve3(m, v)
    return math.hypot(x[0], x[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("netlist")
    parser.add_argument("clock_hz", type=float)
    parser.add_argument("freqs", type=float, nargs="+")
    parser.add_argument("--periods", type=int, default=400)
    parser.add_argument("--transistor", action="store_true",
                        help="expect the transistor switch model's pins (read from the netlist anyway)")
    args = parser.parse_args()
    if args.periods < 2 * FITTED:
        sys.exit("--periods must be at least %d" % (2 * FITTED))
    transistor = pin_set_is_transistor(args.netlist)
    if args.transistor and not transistor:
        sys.exit("%s has the ideal switch model's pins (CLK1 CLK2), not the transistor model's" % args.netlist)
    if shutil.which("ngspice") is None:
        sys.exit("ngspice not found")
    with tempfile.TemporaryDirectory() as work:
        name = os.path.basename(args.netlist)
        shutil.copy(args.netlist, os.path.join(work, name))
        for library in ("FILTER.LIB", "FILTER4.LIB"):
            shutil.copy(os.path.join(SHARE, library), work)
        with open(os.path.join(work, ".spiceinit"), "w") as f:
            f.write("set ngbehavior=ps\n")
        with open(os.path.join(work, "bench.cir"), "w") as f:
            f.write(bench(name, args.clock_hz, args.freqs, args.periods, transistor))
        run = subprocess.run(["ngspice", "-b", "bench.cir"], cwd=work, capture_output=True, text=True)
        data = os.path.join(work, "out.txt")
        log = run.stdout + run.stderr
        # A run that lost its time step says "aborted" but no "Error", and leaves a short file.
        if "Error" in log or "aborted" in log or not os.path.exists(data):
            sys.exit(log)
        times, columns = [], [[] for _ in args.freqs]
        with open(data) as f:
            for line in f:
                fields = [float(x) for x in line.split()]
                if len(fields) < 2 * len(args.freqs):
                    continue
                times.append(fields[0])
                for k in range(len(args.freqs)):
                    columns[k].append(fields[2 * k + 1])
    period = 1.0 / args.clock_hz
    print("%12s %10s" % ("Hz", "gain dB"))
    unsettled = False
    for k, hz in enumerate(args.freqs):
        now = amplitude(times, columns[k], period, hz, args.periods)
        before = amplitude(times, columns[k], period, hz, args.periods - FITTED)
        # About 0.01 dB, or 1e-5 of the 1 V input deep in a stop band.
        moving = not abs(now - before) < 1e-3 * max(now, before) + 1e-5
        unsettled = unsettled or moving
        gain = 20 * math.log10(now) if now > 0 else float("-inf")
        print("%12.6g %10.4f%s" % (hz, gain, "  not settled" if moving else ""))
    if unsettled:
        sys.exit("not settled: run again with --periods %d" % (2 * args.periods))


if __name__ == "__main__":
    main()
