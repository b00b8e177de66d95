#pragma once
// The constrained optimizer: variables and model outputs kept between limits by exponential
// penalty terms, the penalized objective minimized by Polak-Ribiere conjugate gradients with
// a forward-difference gradient and a bracketed Brent line search. Two models are built in:
// the magnitude (dB) of a cascade of second-order stages and the delay spread of a design
// plus second-order all-pass sections.

#include <cstdint>
#include <numbers>

#include "core/slots.h"
#include "numerics/stage.h"

namespace talverne {

inline constexpr int kMaxOptVars = 100;
inline constexpr int kMaxOptDesignStages = 10;

// The models take their frequencies in rad/s, like the poles; their callers think in hertz.
inline constexpr long double kRadPerHz = 2 * std::numbers::pi_v<long double>;

// The magnitude model (OptModel 1): output j is the gain in dB, at w[j], of a cascade of
// VarCount / 5 second-order stages. Stage s reads variables 5s-4..5s as K2, K1 / r,
// K0 / r^2, Q and Wo / r; the outputs' limits are the gain bounds.
struct MagnitudeModel {
  double r = 1.0;                // the frequency scale of the variables
  Slots<double, kMaxOptVars> w;  // rad/s
};

// The delay-spread model (OptModel 2): output 1 is the spread (largest less smallest, in
// units of 100 us) over w[1..freqCount] of the delay of the design's stages plus that of
// the all-pass sections; section j reads variables 2j-1 and 2j as Q and Wo / r.
struct DelaySpreadModel {
  int designStages = 0;
  Slots<SStage, kMaxOptDesignStages> design;
  int sections = 0;
  int freqCount = 0;
  Slots<double, kMaxOptVars> w;  // rad/s
  double r = 1.0;                // the frequency scale of the variables
};

// Filled by the caller, one heap block (allocate it, fill it, Optimize, read, free).
// Arrays are indexed 1..100.
struct OptProblem {
  std::int16_t OptModel = 1;   // 1 magnitude model, 2 delay-spread model
  std::uint8_t Minimize = 1;   // mode 2: 1 minimize, 0 maximize the weighted outputs
  double Tolerance = 1e-5;     // fractional tolerance of the conjugate-gradient search
  MagnitudeModel magnitude;
  DelaySpreadModel delay;
  std::int16_t VarCount = 0;
  std::int16_t OutputCount = 0;
  Slots<double, kMaxOptVars> X;  // start point on entry, result on return
  Slots<std::uint8_t, kMaxOptVars> HasLower;
  Slots<double, kMaxOptVars> Lower;
  Slots<std::uint8_t, kMaxOptVars> HasUpper;
  Slots<double, kMaxOptVars> Upper;
  Slots<double, kMaxOptVars> Output;  // model outputs at the returned X
  Slots<std::uint8_t, kMaxOptVars> HasMin;
  Slots<double, kMaxOptVars> Min;
  Slots<std::uint8_t, kMaxOptVars> HasMax;
  Slots<double, kMaxOptVars> Max;
  Slots<double, kMaxOptVars> OutputWeight;
};

// OptStatus codes.
inline constexpr std::uint8_t kOptNormal = 0;           // search ended normally
inline constexpr std::uint8_t kOptLineFailed = 1;       // line search failed
inline constexpr std::uint8_t kOptDirectionFailed = 2;  // direction search failed
inline constexpr std::uint8_t kOptInfeasible = 3;
inline constexpr std::uint8_t kOptFeasible = 4;
inline constexpr std::uint8_t kOptOptimized = 5;
inline constexpr std::uint8_t kOptNotRun = 6;  // callers preset this; Optimize always overwrites it

// Modes.
inline constexpr int kModeCheck = 0;         // evaluate at X and check feasibility
// Search for a feasible point: the penalty search, then, if it ends infeasible, damped least
// squares on the limit violations from where it ended.
inline constexpr int kModeFindFeasible = 1;
inline constexpr int kModeOptimize = 2;      // optimize from a feasible point

// How much work a call did: full model evaluations (all stages at all frequencies),
// gradient components, each of which recomputes only the one stage its variable belongs to,
// and the steps of the damped least-squares stage that mode 1 adds when the
// conjugate-gradient search ends infeasible.
struct OptCounters {
  long modelEvaluations = 0;
  long gradientComponents = 0;
  long repairSteps = 0;
};

// A record whose counts do not fit its model (more than 100 variables or outputs, more
// design stages, sections or frequencies than the delay model holds) is not searched:
// status 3, X unchanged.
void Optimize(int mode, OptProblem& problem, std::uint8_t& status, OptCounters* counters = nullptr);

// Output[1..OutputCount] of the model at X[1..VarCount].
void EvaluateModel(OptProblem& problem);

// One penalty term of a variable at distance d inside its bound, and of an output at
// distance d inside its limit under penalty weight w.
long double BoundPenalty(long double d);
long double LimitPenalty(long double d, long double w);

}  // namespace talverne
