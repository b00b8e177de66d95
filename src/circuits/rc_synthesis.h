#pragma once
// Active-RC realizations of the stage table: Tow-Thomas and Akerberg-Mossberg biquads and
// the first-order section, from coefficients to parts and back. Resistors in ohm,
// capacitors in farad, Wo in rad/s. CircuitType selects the topology.

#include "core/design_state.h"

namespace talverne {

// A coefficient at or below (first order) or below (second order) this is not realized.
inline constexpr double kCoefficientFloor = 1e-5;

// How the analysis and the windows recognise the markers kOpenResistor and kAbsentCapacitor.
inline bool IsOpenResistor(double r) { return r > 1e15; }
inline bool IsAbsentCapacitor(double c) { return c < 1e-15; }

// The base capacitor last chosen, reused for a stage whose Wo lies outside the decade table
// (0 = none chosen yet). Lives as long as the caller wants the choice to persist.
struct RcBaseMemory {
  double capacitor = 0.0;  // farad
};

struct RcBaseValues {
  double R;  // ohm, 1/(Wo C)
  double C;  // farad
};

// The base capacitor from the decade of the stage's Wo, and R = 1/(Wo C). A Wo outside the
// table reuses the remembered capacitor, or the nearest decade's when none was chosen yet.
RcBaseValues ChooseRcBaseValues(const DesignState& d, int stage, RcBaseMemory& memory);

// R1..R8, C1..C3 (C3 only for Akerberg-Mossberg) and StageSchematic of one stage from its
// K2, K1, K0, Q, Wo and the positive base values Ra, Rb (ohm) and C (farad).
void SynthesizeRcStage(DesignState& d, int stage, double Ra, double Rb, double C);

// Every stage 1..StageCount from its base values (Ra = Rb = R), as the RC command makes them.
void SynthesizeRcStages(DesignState& d, RcBaseMemory& memory);

// K2, K1, K0, Q, Wo of stages 1..StageCount from their parts: what the circuit really does.
void AnalyzeRcStages(DesignState& d);

}  // namespace talverne
