#pragma once
// Standard design: the normalized low-pass prototype of each approximation, its stages
// sorted, transformed to the filter type at the real frequencies, and their gains scaled.

#include <string>

#include "core/design_state.h"

namespace talverne {

inline constexpr int kMaxStandardOrder = 30;

enum class DesignResult {
  Ok,
  NoOrder,         // no order estimated yet
  TooHigh,         // the chosen order is above 30
  NoConvergence,   // the root finder did not converge; nothing changed
  BadTransform,    // a stage could not be taken to the z domain; nothing changed
  OutOfRange,      // a stage value would not be a finite number; nothing changed
};
inline constexpr const char* kNoOrderText = "Find the order first";
inline constexpr const char* kTooHighText = "Exceeds max allowed order";
inline constexpr const char* kNoConvergenceText = "Root finder did not converge";
inline constexpr const char* kOutOfRangeText = "Design values out of range";

struct [[nodiscard]] DesignOutcome {
  DesignResult result = DesignResult::Ok;
  int badStage = 0;  // BadTransform: the stage the s-to-z transformation refused
};
// The warning for a failed outcome (empty for Ok).
std::string DesignFailureText(const DesignOutcome& outcome);

// Prototype stages 1..ceil(N/2): StageOrder, Q, Wo (rad/s for a pass band edge of 1 rad/s)
// and ZeroFreq (0 = no finite zero). apDb is the pass band ripple, ratio the normalized
// stop band edge.
void ButterworthPoles(DesignState& d, int N, long double apDb);
void ChebyshevPoles(DesignState& d, int N, long double apDb);
void InverseChebyshevPoles(DesignState& d, int N, long double ratio, long double apDb);
// Also sets StageCount. Poles and zeros in closed form through Jacobi elliptic functions, in
// double. False when the ratio or the ripple leave no design (d is then partly written;
// DesignStandard puts back what it had).
bool EllipticPoles(DesignState& d, int N, long double ratio, long double apDb);
// The same prototype by refining the zeros and finding the poles as polynomial roots in
// extended precision: the construction EllipticPoles replaced, kept as its reference. False
// when the root finder did not converge.
bool EllipticPolesByRefinement(DesignState& d, int N, long double ratio, long double apDb);

// Replaces the stage table with a design of the approximation, which Approximation then
// names. TooHigh leaves Order at the refused value; every other failure leaves the whole
// record as it was. elliptic builds the elliptic prototype.
using EllipticPrototype = bool (*)(DesignState& d, int N, long double ratio, long double apDb);
DesignOutcome DesignStandard(DesignState& d, Approximation approximation, EllipticPrototype elliptic = EllipticPoles);

// First-order stages first, then ascending Q; ZeroFreq stays where it is.
void SortPrototypeStages(DesignState& d);

// Prototype to final stages; referenceHz is ReferenceFreq, B the relative bandwidth.
void TransformPrototype(DesignState& d, FilterType type, int& stageCount, long double referenceHz,
                        long double B);

// Divides K2, K1, K0 so that the running product of the square roots of the stage gains
// peaks at 1 after every stage.
void ScaleStageGains(DesignState& d, long double clockHz, int stageCount);
// The same in extended precision at every point: what ScaleStageGains falls back on where
// the squared magnitudes leave the range of double, and its reference.
void ScaleStageGainsExtended(DesignState& d, long double clockHz, int stageCount);

}  // namespace talverne
