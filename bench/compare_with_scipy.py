#!/usr/bin/python3
"""Times the standard designs of talverne-bench beside scipy.signal's, in one run.

Usage: bench/compare_with_scipy.py [BUILD_DIR] [ROUNDS]

Each round runs the talverne benchmarks once and then times the scipy counterparts, so
both sides meet the same load; every figure is the minimum over the rounds (12 by default).
The specification is the band pass of the benchmarks: 1, 2, 4, 5 kHz, 0.5 dB ripple, 80 dB
attenuation, continuous. Needs scipy for /usr/bin/python3; says so and stops without it.
"""

import json
import os
import subprocess
import sys
import timeit

try:
    import numpy as np
    from scipy import signal
except ImportError:
    print("scipy is not installed for /usr/bin/python3: the comparison with scipy is skipped")
    sys.exit(0)

TWO_PI = 2 * np.pi
PASS = [TWO_PI * 2e3, TWO_PI * 4e3]
STOP = [TWO_PI * 1e3, TWO_PI * 5e3]
RIPPLE, ATTEN = 0.5, 80.0


def elliptic_order():
    return signal.ellipord(PASS, STOP, RIPPLE, ATTEN, analog=True)


def elliptic(order):
    return signal.ellip(order[0], RIPPLE, ATTEN, order[1], "bandpass", analog=True, output="zpk")


def chebyshev_order():
    return signal.cheb1ord(PASS, STOP, RIPPLE, ATTEN, analog=True)


def chebyshev(order):
    return signal.cheby1(order[0], RIPPLE, order[1], "bandpass", analog=True, output="zpk")


def inverse_order():
    return signal.cheb2ord(PASS, STOP, RIPPLE, ATTEN, analog=True)


def inverse(order):
    return signal.cheby2(order[0], ATTEN, order[1], "bandpass", analog=True, output="zpk")


# The Butterworth order of the band pass is above 30 here: the order-30 low pass instead
# (1 kHz / 1.2 kHz, 1 dB / 40.5 dB), as in BM_ButterworthLowPassOrder30.
def butterworth_order():
    return signal.buttord(TWO_PI * 1e3, TWO_PI * 1.2e3, 1.0, 40.5, analog=True)


def butterworth(order):
    return signal.butter(order[0], order[1], analog=True, output="zpk")


# The orders and edges as the order functions give them, for the "design alone" rows.
INVERSE_ORDER = inverse_order()
BUTTERWORTH_ORDER = butterworth_order()

SWEEP_W = TWO_PI * np.logspace(2, 5, 151)
ELLIPTIC_ZPK = elliptic(elliptic_order())


def sweep():
    _, h = signal.freqs_zpk(*ELLIPTIC_ZPK, worN=SWEEP_W)
    return 20 * np.log10(np.abs(h))


WINDOW = "BM_WindowF3Design/lowpass:"

# (label, talverne benchmark or None, scipy callable or None)
CASES = [
    ("Elliptic band pass: order + design", "BM_BandPassElliptic",
     lambda: elliptic(elliptic_order())),
    ("Elliptic band pass: design alone", None, lambda: elliptic((7, PASS))),
    ("Chebyshev band pass: order + design", "BM_BandPassChebyshev",
     lambda: chebyshev(chebyshev_order())),
    ("Chebyshev band pass: design alone", None, lambda: chebyshev((10, PASS))),
    ("Inverse Chebyshev band pass: order + design", "BM_BandPassInverseChebyshev",
     lambda: inverse(inverse_order())),
    ("Inverse Chebyshev band pass: design alone", None, lambda: inverse(INVERSE_ORDER)),
    ("Butterworth low pass 30: order + design", "BM_ButterworthLowPassOrder30",
     lambda: butterworth(butterworth_order())),
    ("Butterworth low pass 30: design alone", None, lambda: butterworth(BUTTERWORTH_ORDER)),
    ("Order estimation of the band pass (F3)", "BM_BandPassFindOrder", elliptic_order),
    ("Elliptic prototype, order 7", "BM_EllipticPrototype/refined:0",
     lambda: signal.ellipap(7, RIPPLE, ATTEN)),
    ("Elliptic prototype, former construction", "BM_EllipticPrototype/refined:1", None),
    ("Gain scaling of the band pass, double", "BM_ScaleStageGains/extended:0", None),
    ("Gain scaling of the band pass, extended", "BM_ScaleStageGains/extended:1", None),
    ("151-point gain sweep (dB) of the band pass", "BM_BandPassBodeSweep/plotted:1", sweep),
    ("151-point gain sweep, extended precision", "BM_BandPassBodeSweep/plotted:0", None),
    ("Window: opened over the band pass", WINDOW + "0/key:0", None),
    ("Window: opened over the low pass 30", WINDOW + "1/key:0", None),
    ("Achieved figures of the band pass", "BM_MeasureAchievedBandPass/sampled:0/extended:0", None),
    ("Achieved figures, extended evaluation", "BM_MeasureAchievedBandPass/sampled:0/extended:1", None),
    ("Achieved figures, sampled at 50 kHz", "BM_MeasureAchievedBandPass/sampled:1/extended:0", None),
    ("Achieved figures, sampled, extended", "BM_MeasureAchievedBandPass/sampled:1/extended:1", None),
]


# What a design key costs in the window beyond opening it: F3, the design, the achieved
# figures and the screen. (label, window benchmark, its opening, the scipy row to compare)
BEYOND_OPENING = [
    ("Window F3 + F7 (elliptic band pass)", WINDOW + "0/key:7", WINDOW + "0/key:0",
     "Elliptic band pass: design alone"),
    ("Window F3 + F5 (Chebyshev band pass)", WINDOW + "0/key:5", WINDOW + "0/key:0",
     "Chebyshev band pass: design alone"),
    ("Window F3 + F6 (inverse Chebyshev band pass)", WINDOW + "0/key:6", WINDOW + "0/key:0",
     "Inverse Chebyshev band pass: design alone"),
    ("Window F3 + F4 (Butterworth low pass 30)", WINDOW + "1/key:4", WINDOW + "1/key:0",
     "Butterworth low pass 30: design alone"),
]


COUNTS = {}


def scipy_microseconds(function):
    # The number of calls per timing is settled once (about 0.2 s), then kept for every round.
    timer = timeit.Timer(function)
    if function not in COUNTS:
        COUNTS[function] = timer.autorange()[0]
    count = COUNTS[function]
    return timer.timeit(number=count) / count * 1e6


def talverne_microseconds(bench, names):
    pattern = "^(" + "|".join(names) + ")$"
    out = subprocess.run([bench, "--benchmark_filter=" + pattern, "--benchmark_min_time=0.1",
                          "--benchmark_format=json"], check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3}[b["time_unit"]]
        times[b["name"]] = b["real_time"] * scale
    return times


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build"
    rounds = int(sys.argv[2]) if len(sys.argv) > 2 else 12
    bench = os.path.join(build, "talverne-bench")
    if not os.access(bench, os.X_OK):
        print(f"no {bench}: build the target talverne-bench first")
        return 1
    names = [c[1] for c in CASES if c[1]] + [b[1] for b in BEYOND_OPENING]
    best_t = {n: float("inf") for n in names}
    best_s = {c[0]: float("inf") for c in CASES if c[2]}
    for _ in range(rounds):
        for name, t in talverne_microseconds(bench, names).items():
            best_t[name] = min(best_t[name], t)
        for label, _, function in CASES:
            if function:
                best_s[label] = min(best_s[label], scipy_microseconds(function))
    import scipy
    print(f"Minimum of {rounds} interleaved rounds; microseconds per call; scipy {scipy.__version__}")
    print(f"{'':46} {'talverne':>10} {'scipy':>10} {'scipy/talverne':>15}")
    for label, name, function in CASES:
        t = best_t.get(name) if name else None
        s = best_s.get(label) if function else None
        ratio = f"{s / t:15.1f}" if t and s else ""
        print(f"{label:46} {t if t else float('nan'):10.2f} {s if s else float('nan'):10.2f} {ratio}")
    print("Beyond opening the window: the difference of the two minima")
    for label, keyed, opened, scipy_label in BEYOND_OPENING:
        t = best_t[keyed] - best_t[opened]
        s = best_s[scipy_label]
        print(f"{label:46} {t:10.2f} {s:10.2f} {s / t:15.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
