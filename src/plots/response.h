#pragma once
// Gain, phase and group delay of stages and of a whole cascade, in both domains. The one
// response evaluator for plots, gain scaling, optimizer models and tests.

#include "core/design_state.h"

namespace talverne {

// s domain; w in rad/s. Phase in radians within (-2pi, 2pi); delay in seconds.
long double StageGainS(int order, long double K2, long double K1, long double K0, long double Q,
                       long double Wo, long double w);
long double StagePhaseS(int order, long double K2, long double K1, long double K0, long double Q,
                        long double Wo, long double w);
long double StageDelayS(int order, long double K2, long double K1, long double K0, long double Q,
                        long double Wo, long double w);
long double AllPassDelayS(long double Q, long double Wo, long double w);

// z domain; c1 = cos(wT), s1 = sin(wT), c2 = cos(2wT), s2 = sin(2wT).
long double StageGainZ(int order, long double N2, long double N1, long double N0, long double D2,
                       long double D1, long double D0, long double w, long double T);
long double StagePhaseZ(long double c1, long double s1, long double c2, long double s2, long double N2,
                        long double N1, long double N0, long double D2, long double D1, long double D0);
long double StageDelayZ(long double c1, long double s1, long double c2, long double s2, long double T,
                        long double N2, long double N1, long double N0, long double D2, long double D1,
                        long double D0);

long double Angle2Pi(long double y, long double x);  // angle of x + jy in [0, 2pi)
long double WrapDegrees(long double radians);         // degrees in (-180, 180]

// A cascade as the Bode plot sees it.
enum class ResponseDomain { S = 0, Z = 1 };
enum class ResponseQuantity { Gain = 0, Phase = 1, Delay = 2 };
struct CascadeOptions {
  ResponseDomain domain = ResponseDomain::S;
  int stageCount = 0;             // stages 1..stageCount
  bool sampleHold = false;        // z domain: multiply by the sample-and-hold factor
  long double sampleHoldFreq = 0;  // Hz
  int equalizerRows = 0;          // delay: add the all-pass rows StageCount+1..StageCount+rows
};
// Gain: linear product; phase: radians (sum); delay: seconds (sum). f in Hz.
long double CascadeResponse(const DesignState& d, const CascadeOptions& o, ResponseQuantity q,
                            long double freqHz);

}  // namespace talverne
