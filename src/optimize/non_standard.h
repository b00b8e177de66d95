#pragma once
// Non-standard design: up to six frequency points, each with an optional maximum and
// minimum attenuation, met by a cascade of second-order stages found by the optimizer
// (magnitude model, mode 1). The window (NonStandardDesign) reads the texts and shows
// the messages; this file does the checks and the computation.

#include <array>
#include <cstdint>
#include <string>

#include "core/design_state.h"
#include "numerics/s_to_z.h"
#include "optimize/optimizer.h"

namespace talverne {

inline constexpr int kMaxNsStages = 15;
inline constexpr int kMaxNsPoints = 21;  // six points after two interpolation passes

// The texts of the window's specification rows (1..6), as typed.
struct NsRowTexts {
  Slots<std::string, kSpecPoints> freq, maxAtten, minAtten;
};

// A point the optimizer sees: frequency in hertz (prewarped for sampled data) and the
// limits on the gain in dB (Min = -max attenuation, Max = -min attenuation).
struct NsPoint {
  long double freqHz = 0.0L;
  bool hasMin = false, hasMax = false;
  long double min = 0.0L, max = 0.0L;
};

struct NsPointList {
  int count = 0;
  std::array<NsPoint, kMaxNsPoints + 1> point{};  // 1-based
};

// One pass: m points become 2m - 1, the new ones midway with the mean limits of two
// neighbours that both have one.
void InterpolatePoints(NsPointList& list);

enum class NsCheck {
  Ok,
  BadStageCount,    // "Invalid number of stages"
  BadSpecCount,     // "Invalid number of spec frequencies"
  BadFrequency,     // "Bad frequency"
  NotAscending,     // "Frequencies must be in ascending order"
  BadClock,         // "Bad clock frequency"
  BadLimits,        // "Invalid  min/max limits"
};
const char* NsCheckMessage(NsCheck c);

// What the checks found, ready for the optimizer.
struct NsPlan {
  NsCheck check = NsCheck::Ok;
  int stageCount = 0;                       // n
  int specCount = 0;                        // m before interpolation
  double clockHz = 0.0;                     // the clock the design takes (sampled data)
  bool prewarped = false;                   // sampled data: warped[1..m] are to be shown
  Slots<double, kSpecPoints> warpedHz;      // the prewarped frequencies, hertz
  NsPointList points;                       // after interpolation
  long double r = 1.0L;                     // the frequency scale: the second point, hertz
};

// Checks the requirement in the order the window reports them; reads the design's data
// type, unit and interpolation mode and changes nothing. The stage count and clock come
// from the texts given, or from NsStageText and NsClockText.
NsPlan CheckNonStandard(const DesignState& d, const NsRowTexts& rows, const std::string& stageText,
                        const std::string& clockText);
NsPlan CheckNonStandard(const DesignState& d, const NsRowTexts& rows);

struct [[nodiscard]] NsOutcome {
  std::uint8_t status = kOptNotRun;  // the optimizer's
  TransformResult transform;         // a sampled design's z rows
};

// Runs the optimizer from the previous stages (when usable) and writes the plan's counts
// and clock, the stages, the order and the four limit fields; sampled designs get their z
// rows. A stage that cannot be transformed leaves everything but OptStatusByte as it was.
NsOutcome ComputeNonStandard(DesignState& d, const NsPlan& plan, OptCounters* counters = nullptr);

// The message area text for an optimizer status.
std::string NsStatusText(std::uint8_t status);

}  // namespace talverne
