#pragma once
// Switched-capacitor realization of a sampled design whose z-domain stages come from the
// modified bilinear transformation: a stage kind per stage and eight capacitor ratios,
// each op-amp's group scaled so that its smallest positive capacitor is the unit.

#include <cstdint>

#include "core/design_state.h"

namespace talverne {

// StageSchematic codes of the switched-capacitor stage kinds (4 is not used).
enum class ScKind : std::int16_t { LS = 1, LQ = 2, HQ = 3, LE = 5, HE = 6 };

// The kind of stage i: LS for a first-order stage; else Q > 3 gives the high-Q kinds and
// K1 < 0 the equalizer kinds.
ScKind ScStageKind(const DesignState& d, int stage);

// Ok, or the first stage whose ratios would divide by zero (D0, D2 or T = D2 + D1 + D0) or
// take the root of a negative number; the stage table is then left exactly as it was.
struct [[nodiscard]] ScSynthesisResult {
  bool ok = true;
  int badStage = 0;
};

// StageSchematic and C1..C6, Ca, Cb of stages 1..StageCount, as ratios to the unit 1.
ScSynthesisResult SynthesizeScStages(DesignState& d);

// Scales every capacitor of every stage so that the unit capacitor (the smallest positive
// value of stage 1) becomes `unit`. False, and nothing changes, when unit is not above 0 or
// would make a capacitor too large for a double.
bool ResizeUnitCapacitor(DesignState& d, double unit);

}  // namespace talverne
