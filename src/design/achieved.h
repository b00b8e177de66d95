#pragma once
// What a standard design reaches: the pass-band ripple and stop-band attenuation measured
// on its own response, beside what its specification asked for.

#include "core/design_state.h"

namespace talverne {

// A design meets a figure when it is within this many dB of the specification.
inline constexpr double kAchievedToleranceDb = 0.01;

struct AchievedFigures {
  bool measured = false;   // false when the record holds no standard design to measure
  double rippleDb = 0.0;   // pass-band ripple reached, dB below the pass-band maximum
  double attenDb = 0.0;    // least stop-band attenuation reached, dB below that maximum
  bool rippleMet = false;  // rippleDb <= PassBandRipple + tolerance
  bool attenMet = false;   // attenDb >= StopBandAtten - tolerance
};

// Measured in the s domain for continuous designs and in the z domain (no sample-and-hold
// factor) at the typed edges for sampled ones, on a grid dense enough to find every ripple
// peak. Reads only the record. Any design of a low, high, band pass or band reject counts,
// edited ones (Approximation User) too; there is none to measure while Approximation is
// None, without stages, when the specified edges (or, sampled, the clock) break their
// rules, or when the pass or stop band has no gain at all.
AchievedFigures MeasureAchieved(const DesignState& d);
// The same with every point in extended precision and long refinements: slower, the
// reference MeasureAchieved is held to.
AchievedFigures MeasureAchievedExtended(const DesignState& d);

}  // namespace talverne
