#pragma once
// Gain, phase and group delay of stages and of a whole cascade, in both domains. The one
// response evaluator for plots, gain scaling, optimizer models and tests.

#include <array>
#include <limits>
#include <span>

#include "core/design_state.h"
#include "numerics/stage.h"

namespace talverne {

// s domain; w in rad/s. Phase in radians within (-2pi, 2pi); delay in seconds.
long double StageGainS(const SStage& s, long double w);
long double StagePhaseS(const SStage& s, long double w);
long double StageDelayS(const SStage& s, long double w);
// The delay of the all-pass section (s^2 - s Wo / Q + Wo^2) / (s^2 + s Wo / Q + Wo^2).
long double AllPassDelayS(long double Q, long double Wo, long double w);

// |H(jw)|^2 of an s-domain stage in double as a numerator and a denominator, so a cascade
// can multiply each and divide once; w2 = w * w and WoOverQ = Wo / Q (not read for first
// order). Wo^2 - w^2 is formed as (Wo - w)(Wo + w), which keeps its relative accuracy near
// resonance.
// T is double, or a vector of doubles for several frequencies at once.
template <class T>
struct GainSquaresOf {
  T num, den;
};
using GainSquares = GainSquaresOf<double>;
// Always inlined and the frequencies by reference: a vector wider than the default
// registers (AVX, in a function compiled for it) must not cross a call by value.
template <class T>
[[gnu::always_inline]] inline GainSquaresOf<T> StageGainSquaresS(int order, double K2, double K1, double K0,
                                                                 double WoOverQ, double Wo, const T& w, const T& w2) {
  const T K1w = K1 * w;
  if (order == 1) return {K0 * K0 + K1w * K1w, w2 + Wo * Wo};
  const T reN = K0 - K2 * w2;
  const T reD = (Wo - w) * (Wo + w);
  const T imD = WoOverQ * w;
  return {reN * reN + K1w * K1w, reD * reD + imD * imD};
}
// What the gain scaling and the Bode sweep multiply stage by stage, within a few units in
// the last place of StageGainS squared.
inline double StageGainSquaredS(int order, double K2, double K1, double K0, double WoOverQ, double Wo, double w,
                                double w2) {
  const GainSquares g = StageGainSquaresS(order, K2, K1, K0, WoOverQ, Wo, w, w2);
  return g.num / g.den;
}

// |H(e^jwT)|^2 of a z-domain stage in double, likewise; c1 = cos(wT), s1 = sin(wT),
// c2 = cos(2wT), s2 = sin(2wT). A first-order stage does not read N2, D2.
inline GainSquares StageGainSquaresZ(int order, double N2, double N1, double N0, double D2, double D1, double D0,
                                     double c1, double s1, double c2, double s2) {
  if (order == 1) N2 = D2 = 0.0;
  const double reN = N2 * c2 + N1 * c1 + N0, imN = N2 * s2 + N1 * s1;
  const double reD = D2 * c2 + D1 * c1 + D0, imD = D2 * s2 + D1 * s1;
  return {reN * reN + imN * imN, reD * reD + imD * imD};
}
inline double StageGainSquaredZ(int order, double N2, double N1, double N0, double D2, double D1, double D0, double c1,
                                double s1, double c2, double s2) {
  const GainSquares g = StageGainSquaresZ(order, N2, N1, N0, D2, D1, D0, c1, s1, c2, s2);
  return g.num / g.den;
}

// z domain at z = e^(jwT); w in rad/s, T in seconds.
long double StageGainZ(const ZStage& z, long double w, long double T);
long double StagePhaseZ(const ZStage& z, long double w, long double T);
long double StageDelayZ(const ZStage& z, long double w, long double T);

// Angle of x + jy counter-clockwise from the positive real axis, in (0, 2pi]: the positive
// real axis itself gives 2pi. On the imaginary axis pi/2 or 3pi/2; the origin gives 0.
long double Angle2Pi(long double y, long double x);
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
// Gain: linear product; phase: radians (sum, not wrapped); delay: seconds (sum). f in Hz.
// The z domain takes T = 1 / ClockFreq. Equalizer rows never enter gain or phase.
long double CascadeResponse(const DesignState& d, const CascadeOptions& o, ResponseQuantity q,
                            long double freqHz);

// A gain of exactly zero in decibels: the lowest finite value, below every plot range
// however low its bottom, so the plot clamps it to the bottom instead of taking the
// logarithm of zero.
inline constexpr long double kZeroGainDb = std::numeric_limits<long double>::lowest();
long double GainDb(long double gain);

// What the Bode plot shows, read from the plot settings of the design: stages
// 1..PlotStageCount, PlotDomain, SampleHoldInput with SampleHoldFreq taken as hertz (the
// plot sets its own), PlotQuantity, PlotGainScale, and the equalizer rows while
// EqPlotActive = 1.
struct BodeSettings {
  CascadeOptions cascade;
  ResponseQuantity quantity = ResponseQuantity::Gain;
  bool decibel = false;
};
BodeSettings BodeSettingsOf(const DesignState& d);

// The value plotted at f Hz: gain linear or in dB, phase in degrees in (-180, 180], delay in
// seconds.
long double BodeValue(const DesignState& d, const BodeSettings& b, long double freqHz);

// Every curve has 150 intervals.
inline constexpr int kPlotPoints = 151;
// Frequency of plot point j = 0..150 in Hz, in equal or logarithmic steps from fMin to fMax.
long double PlotFrequencyHz(bool logAxis, long double fMinHz, long double fMaxHz, int j);
// The same spacing with `steps` intervals (j = 0..steps).
long double SweepFrequencyHz(bool logAxis, long double fMinHz, long double fMaxHz, int j, int steps);
// All f.size() frequencies of a sweep at once (f.size() - 1 intervals), the logarithmic
// steps by a recurrence rather than a power per point: the ends equal to SweepFrequencyHz,
// the points between within a few units in its last place.
void FillSweepFrequenciesHz(bool logAxis, long double fMinHz, long double fMaxHz, std::span<long double> f);
// The 151 of a plot.
std::array<long double, kPlotPoints> PlotFrequenciesHz(bool logAxis, long double fMinHz, long double fMaxHz);
// The whole curve over PlotFreqMin..PlotFreqMax taken as hertz, on PlotFreqAxis, of the
// design's own settings or of the given ones.
std::array<long double, kPlotPoints> BodeSweep(const DesignState& d);
std::array<long double, kPlotPoints> BodeSweep(const DesignState& d, const BodeSettings& b);
// What the plot draws: the values of BodeSweep, the gain taken as a product of squared
// magnitudes in double (to rounding the same, and the same pixels).
std::array<long double, kPlotPoints> BodeCurve(const DesignState& d);
std::array<long double, kPlotPoints> BodeCurve(const DesignState& d, const BodeSettings& b);
// Both over fMinHz..fMaxHz instead of the design's limits.
std::array<long double, kPlotPoints> BodeSweep(const DesignState& d, const BodeSettings& b, long double fMinHz,
                                               long double fMaxHz);
std::array<long double, kPlotPoints> BodeCurve(const DesignState& d, const BodeSettings& b, long double fMinHz,
                                               long double fMaxHz);

}  // namespace talverne
