/*
 * Evaluates gain, phase and delay of single stages from closed formulas and combines them over a
 * cascade, gain as a product and the other two as sums. A plot starts from settings read out of
 * the design, lays out its frequencies, and converts each cascade value to decibels or wrapped
 * degrees. There are two routes to a curve: BodeSweep works point by point in extended precision,
 * while BodeCurve multiplies squared gains in double and falls back to the first route where
 * double runs out of range. The functions keep no state between calls. Stage numbers start at 1,
 * and frequencies enter in hertz and become rad/s inside.
 */
#include "numerics/response.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace talverne {
namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Added to a real part before its angle is taken, so the angle avoids an exact zero.
constexpr long double kPhaseBiasS = 1e-6L;
// Far below the rounding of a real part near 1, so it changes nothing there. It matters when the
// real part cancels to zero: with a zero imaginary part too, Angle2Pi then gives 2pi, as for the
// positive axis, instead of the 0 of the origin.
constexpr long double kPhaseBiasZ = 1e-20L;

// Cosine and sine of wT and 2wT depend on the frequency alone, so a cascade computes them once and
// passes them to each stage.
struct UnitCircleTerms {
  long double c1, s1, c2, s2;
};

UnitCircleTerms TermsAt(long double w, long double T) {
  const long double wT = w * T;
  return {std::cos(wT), std::sin(wT), std::cos(2 * wT), std::sin(2 * wT)};
}

// With z = e^(jwT), z^2 has the angle 2wT, so the real parts collect the cosines and the imaginary
// parts the sines. A first-order stage leaves N2 and D2 unread. A pole exactly on the unit circle
// at this frequency makes the divisor zero and the result not finite.
long double GainZ(const ZStage& z, const UnitCircleTerms& u) {
  long double reN, imN, reD, imD;
  if (IsFirstOrder(z.order)) {
    reN = z.N1 * u.c1 + z.N0;
    imN = z.N1 * u.s1;
    reD = z.D1 * u.c1 + z.D0;
    imD = z.D1 * u.s1;
  } else {
    reN = z.N2 * u.c2 + z.N1 * u.c1 + z.N0;
    imN = z.N2 * u.s2 + z.N1 * u.s1;
    reD = z.D2 * u.c2 + z.D1 * u.c1 + z.D0;
    imD = z.D2 * u.s2 + z.D1 * u.s1;
  }
  return std::sqrt((reN * reN + imN * imN) / (reD * reD + imD * imD));
}

// N2 and D2 are used whatever the order, unlike in GainZ, so they must be zero for a first-order
// stage. The difference of the two angles is not wrapped here; WrapDegrees does that for the sum.
long double PhaseZ(const ZStage& z, const UnitCircleTerms& u) {
  return Angle2Pi(z.N2 * u.s2 + z.N1 * u.s1, z.N2 * u.c2 + z.N1 * u.c1 + z.N0 + kPhaseBiasZ) -
         Angle2Pi(z.D2 * u.s2 + z.D1 * u.s1, z.D2 * u.c2 + z.D1 * u.c1 + z.D0 + kPhaseBiasZ);
}

// Rate of change with w of the angle of X2 z^2 + X1 z + X0 at z = e^(jwT).
long double AngleSlope(const UnitCircleTerms& u, long double T, long double X2, long double X1,
                       long double X0) {
  // A + jB is the polynomial's value; its derivatives with w are -E for A and C for B, and X0
  // drops out. The slope of atan(B / A) is then (A C + B E) / (A^2 + B^2). For the polynomial z
  // alone (X1 = 1, the others 0) this gives T, one sample period.
  const long double A = X2 * u.c2 + X1 * u.c1 + X0;
  const long double B = X2 * u.s2 + X1 * u.s1;
  const long double C = 2 * T * X2 * u.c2 + T * X1 * u.c1;
  const long double E = 2 * T * X2 * u.s2 + T * X1 * u.s1;
  return (A * C + B * E) / (A * A + B * B);
}

// The sample-and-hold input multiplies the gain by the square of the hold's sinc.
long double SampleHoldFactor(const CascadeOptions& o, long double w) {
  // At w = 0 the quotient below would be 0 / 0 while its limit is 1. The negated comparison also
  // turns away a NaN frequency. At half the hold frequency x is pi / 2, the sinc about 0.637 and
  // the factor about 0.405.
  if (!o.sampleHold || w == 0 || !(o.sampleHoldFreq > 0)) return 1;
  const long double x = w / (2 * o.sampleHoldFreq);
  const long double sinc = std::sin(x) / x;
  return sinc * sinc;
}

// Delay is minus the slope of the phase, and the phase is numerator angle minus denominator angle,
// so the denominator comes first here.
long double DelayZ(const ZStage& z, const UnitCircleTerms& u, long double T) {
  return AngleSlope(u, T, z.D2, z.D1, z.D0) - AngleSlope(u, T, z.N2, z.N1, z.N0);
}

}  // namespace

// Works on squared magnitudes and takes one root at the end. A first-order stage is (K1 s + K0) /
// (s + Wo) and reads neither K2 nor Q.
long double StageGainS(const SStage& s, long double w) {
  long double squared;
  if (IsFirstOrder(s.order)) {
    squared = (s.K0 * s.K0 + (s.K1 * w) * (s.K1 * w)) / (w * w + s.Wo * s.Wo);
  } else {
    // With s = jw the squared terms turn real and negative. At w = Wo reD vanishes and Wo^2 / Q
    // alone bounds the gain: with K2 = K1 = 0 and K0 = Wo^2 the result is Q.
    const long double reN = s.K0 - s.K2 * w * w;
    const long double reD = s.Wo * s.Wo - w * w;
    const long double imD = s.Wo * w / s.Q;
    squared = (reN * reN + (s.K1 * w) * (s.K1 * w)) / (reD * reD + imD * imD);
  }
  return std::sqrt(squared);
}

// The result can differ from the customary phase by a full turn. A first-order low pass (K1 = 0,
// K0 > 0) at w = Wo gives 2pi - pi/4, that is 315 degrees, which WrapDegrees turns into -45.
// Scaling the second-order denominator by Q avoids a division and keeps its angle as long as Q is
// positive.
long double StagePhaseS(const SStage& s, long double w) {
  if (IsFirstOrder(s.order)) return Angle2Pi(s.K1 * w, s.K0 + kPhaseBiasS) - Angle2Pi(w, s.Wo);
  // The denominator's angle is taken of the denominator times Q.
  return Angle2Pi(s.K1 * w, s.K0 - s.K2 * w * w + kPhaseBiasS) -
         Angle2Pi(s.Wo * w, (s.Wo * s.Wo - w * w + kPhaseBiasS) * s.Q);
}

// These are exact derivatives of the two angles, so no step width enters. The first term comes
// from the denominator, the subtracted one from the numerator.
long double StageDelayS(const SStage& s, long double w) {
  const long double Wo = s.Wo, K1 = s.K1, K0 = s.K0, K2 = s.K2;
  if (IsFirstOrder(s.order)) return Wo / (Wo * Wo + w * w) - K1 * K0 / ((K1 * w) * (K1 * w) + K0 * K0);
  const long double reD = (Wo * Wo - w * w) * s.Q;
  const long double reN = K0 - K2 * w * w;
  // Where K1 is 0 and the numerator vanishes, at a notch frequency, the added bias makes the last
  // term 0 instead of 0 / 0.
  return s.Q * Wo * (Wo * Wo + w * w) / ((Wo * w) * (Wo * w) + reD * reD) -
         K1 * (K0 + K2 * w * w) / ((K1 * w) * (K1 * w) + reN * reN + kPhaseBiasS);
}

// The numerator turns by the same angle as the denominator in the opposite direction, so the delay
// is twice the denominator term of StageDelayS. With Q = 0.5 and Wo = 1000 it is 4 ms at w = 0 and
// 2 ms at w = Wo.
long double AllPassDelayS(long double Q, long double Wo, long double w) {
  const long double reD = (Wo * Wo - w * w) * Q;
  return 2 * Q * Wo * (Wo * Wo + w * w) / ((Wo * w) * (Wo * w) + reD * reD);
}

long double StageGainZ(const ZStage& z, long double w, long double T) { return GainZ(z, TermsAt(w, T)); }

long double StagePhaseZ(const ZStage& z, long double w, long double T) { return PhaseZ(z, TermsAt(w, T)); }

long double StageDelayZ(const ZStage& z, long double w, long double T) { return DelayZ(z, TermsAt(w, T), T); }

long double Angle2Pi(long double y, long double x) {
  if (x == 0) {
    if (y > 0) return kPi / 2;
    if (y < 0) return 3 * kPi / 2;
    return 0;
  }
  // The arctangent knows just the quotient, so the signs of x and y must restore the quadrant, x
  // first. For y = -1, x = -1 it gives pi/4, and adding pi makes 5pi/4; for y = -1, x = 1 it gives
  // -pi/4, and adding 2pi makes 7pi/4.
  const long double a = std::atan(y / x);
  if (x < 0) return a + kPi;
  if (y > 0) return a;
  return a + 2 * kPi;  // below the axis, and the positive real axis itself
}

long double WrapDegrees(long double radians) {
  long double d = radians * 180 / kPi;
  if (d >= 360) d = std::fmod(d, 360.0L);
  if (d <= -360) d = std::fmod(d, 360.0L);
  // The order of these two tests matters: exactly 180 becomes -180 in the first and returns to 180
  // in the second, which keeps -180 out of the result.
  if (d >= 180) d -= 360;
  if (d <= -180) d += 360;
  return d;
}

long double CascadeResponse(const DesignState& d, const CascadeOptions& o, ResponseQuantity q,
                            long double freqHz) {
  const long double w = 2 * kPi * freqHz;
  // The clamp keeps the stage loops inside the slots of the design; a count of 0 leaves the
  // neutral value, 1 for gain (times any hold factor) and 0 for the sums.
  const int n = std::clamp(o.stageCount, 0, kMaxStages);
  // The equalizer's all-pass rows follow the design's own stages.
  const int eqFirst = d.StageCount + 1;
  // With StageCount 4 and two equalizer rows the range is 5 to 6. Without rows the last index lies
  // below the first, so the loops do not run.
  const int eqLast = std::min(d.StageCount + std::max(o.equalizerRows, 0), kMaxStages);

  if (o.domain == ResponseDomain::S) {
    long double value = q == ResponseQuantity::Gain ? 1 : 0;
    for (int i = 1; i <= n; ++i) {
      const SStage s = SStageAt(d, i);
      switch (q) {
        case ResponseQuantity::Gain: value *= StageGainS(s, w); break;
        case ResponseQuantity::Phase: value += StagePhaseS(s, w); break;
        case ResponseQuantity::Delay: value += StageDelayS(s, w); break;
      }
    }
    if (q == ResponseQuantity::Delay) {
      for (int k = std::max(eqFirst, 1); k <= eqLast; ++k) value += AllPassDelayS(d.Q[k], d.Wo[k], w);
    }
    return value;
  }

  // ClockFreq must not be zero in this domain, since an infinite T leaves the cosines and sines
  // undefined.
  const long double T = 1.0L / d.ClockFreq;
  const UnitCircleTerms u = TermsAt(w, T);
  switch (q) {
    case ResponseQuantity::Gain: {
      // The hold acts on the input once, so its factor starts the product instead of entering per
      // stage.
      long double gain = SampleHoldFactor(o, w);
      for (int i = 1; i <= n; ++i) gain *= GainZ(ZStageAt(d, i), u);
      return gain;
    }
    case ResponseQuantity::Phase: {
      long double phase = 0;
      for (int i = 1; i <= n; ++i) phase += PhaseZ(ZStageAt(d, i), u);
      return phase;
    }
    case ResponseQuantity::Delay: {
      long double delay = 0;
      auto add = [&](int i) { delay += DelayZ(ZStageAt(d, i), u, T); };
      for (int i = 1; i <= n; ++i) add(i);
      // Here an equalizer row is evaluated from its z coefficients like a design stage, whereas
      // the s domain needs just its Q and Wo.
      for (int k = std::max(eqFirst, 1); k <= eqLast; ++k) add(k);
      return delay;
    }
  }
  return 0;
}

long double GainDb(long double gain) {
  // Written as a negation so that NaN takes this branch as well as zero and negative gains.
  if (!(gain > 0)) return kZeroGainDb;
  return 20 * std::log10(gain);
}

BodeSettings BodeSettingsOf(const DesignState& d) {
  BodeSettings b;
  b.cascade.domain = d.PlotDomain == 1 ? ResponseDomain::Z : ResponseDomain::S;
  b.cascade.stageCount = d.PlotStageCount;
  // Stays off in the s domain: BodeCurve applies the hold factor without looking at the domain, so
  // this condition keeps it in step with CascadeResponse.
  b.cascade.sampleHold = d.PlotDomain == 1 && d.SampleHoldInput == 1;
  b.cascade.sampleHoldFreq = d.SampleHoldFreq;
  b.cascade.equalizerRows = d.EqPlotActive == 1 ? d.EqStageCount : 0;
  b.quantity = d.PlotQuantity == 1   ? ResponseQuantity::Phase
               : d.PlotQuantity == 2 ? ResponseQuantity::Delay
                                     : ResponseQuantity::Gain;
  b.decibel = d.PlotGainScale == 1;
  return b;
}

long double BodeValue(const DesignState& d, const BodeSettings& b, long double freqHz) {
  const long double v = CascadeResponse(d, b.cascade, b.quantity, freqHz);
  switch (b.quantity) {
    case ResponseQuantity::Gain: return b.decibel ? GainDb(v) : v;
    case ResponseQuantity::Phase: return WrapDegrees(v);
    case ResponseQuantity::Delay: return v;
  }
  return v;
}

// Needs steps other than 0, and for the logarithmic axis positive limits. From 10 to 1000 in 2
// steps, the middle point is 505 on the linear axis and 10 * 10^(2 * 1 / 2) = 100 on the
// logarithmic one.
long double SweepFrequencyHz(bool logAxis, long double fMinHz, long double fMaxHz, int j, int steps) {
  if (!logAxis) return fMinHz + j * (fMaxHz - fMinHz) / steps;
  return fMinHz * std::pow(10.0L, std::log10(fMaxHz / fMinHz) * j / steps);
}

long double PlotFrequencyHz(bool logAxis, long double fMinHz, long double fMaxHz, int j) {
  return SweepFrequencyHz(logAxis, fMinHz, fMaxHz, j, kPlotPoints - 1);
}

void FillSweepFrequenciesHz(bool logAxis, long double fMinHz, long double fMaxHz, std::span<long double> f) {
  if (f.empty()) return;
  const int steps = static_cast<int>(f.size()) - 1;
  // A single frequency has no interval, and the step formulas below would divide by zero.
  if (steps == 0) {
    f[0] = fMinHz;
    return;
  }
  if (!logAxis) {
    for (int j = 0; j <= steps; ++j) f[static_cast<std::size_t>(j)] = SweepFrequencyHz(false, fMinHz, fMaxHz, j, steps);
    return;
  }
  // The ends exactly as SweepFrequencyHz has them, the points between by constant ratios,
  // restarted from a power every kRestart points so the rounding of the ratio cannot add
  // up over a long sweep (the 151 of a plot never restart).
  constexpr std::size_t kRestart = 1024;
  const long double step = std::pow(10.0L, std::log10(fMaxHz / fMinHz) / steps);
  f[0] = SweepFrequencyHz(true, fMinHz, fMaxHz, 0, steps);
  // The bound leaves out the last element, which is set from the exact formula afterwards; with
  // two frequencies the loop body never runs.
  for (std::size_t j = 1; j + 1 < f.size(); ++j) {
    f[j] = j % kRestart == 0 ? SweepFrequencyHz(true, fMinHz, fMaxHz, static_cast<int>(j), steps) : f[j - 1] * step;
  }
  f[f.size() - 1] = SweepFrequencyHz(true, fMinHz, fMaxHz, steps, steps);
}

std::array<long double, kPlotPoints> PlotFrequenciesHz(bool logAxis, long double fMinHz, long double fMaxHz) {
  std::array<long double, kPlotPoints> f{};
  FillSweepFrequenciesHz(logAxis, fMinHz, fMaxHz, f);
  return f;
}

namespace {

// The squared gain of the cascade in double at w rad/s, without the sample-and-hold factor.
double CascadeGainSquared(const DesignState& d, const CascadeOptions& o, const Slots<double>& WoOverQ, double w) {
  const int n = std::clamp(o.stageCount, 0, kMaxStages);
  double p = 1.0;
  if (o.domain == ResponseDomain::S) {
    const double w2 = w * w;
    for (int i = 1; i <= n; ++i) p *= StageGainSquaredS(d.StageOrder[i], d.K2[i], d.K1[i], d.K0[i], WoOverQ[i], d.Wo[i], w, w2);
    return p;
  }
  // Dividing by the clock frequency gives the same wT that CascadeResponse forms with T.
  const double wT = w / d.ClockFreq;
  const double c1 = std::cos(wT), s1 = std::sin(wT), c2 = std::cos(2 * wT), s2 = std::sin(2 * wT);
  for (int i = 1; i <= n; ++i) {
    p *= StageGainSquaredZ(d.StageOrder[i], d.N2[i], d.N1[i], d.N0[i], d.D2[i], d.D1[i], d.D0[i], c1, s1, c2, s2);
  }
  return p;
}

}  // namespace

std::array<long double, kPlotPoints> BodeSweep(const DesignState& d, const BodeSettings& b, long double fMinHz,
                                               long double fMaxHz) {
  const std::array<long double, kPlotPoints> f = PlotFrequenciesHz(d.PlotFreqAxis == 1, fMinHz, fMaxHz);
  std::array<long double, kPlotPoints> values{};
  for (std::size_t j = 0; j < f.size(); ++j) values[j] = BodeValue(d, b, f[j]);
  return values;
}

std::array<long double, kPlotPoints> BodeCurve(const DesignState& d, const BodeSettings& b, long double fMinHz,
                                               long double fMaxHz) {
  // Only gain has the shortcut through squared magnitudes; phase and delay are sums and go through
  // BodeSweep.
  if (b.quantity != ResponseQuantity::Gain) return BodeSweep(d, b, fMinHz, fMaxHz);
  const std::array<long double, kPlotPoints> f = PlotFrequenciesHz(d.PlotFreqAxis == 1, fMinHz, fMaxHz);
  std::array<long double, kPlotPoints> values{};
  // The gain as a product of squared magnitudes in double, one square root per point.
  // Where that product leaves the normal range of double (an exact zero of the gain, say)
  // the point is evaluated in extended precision.
  Slots<double> WoOverQ{};
  // The quotient is independent of frequency, so it is formed once per stage ahead of the sweep.
  // First-order stages do not use it and get 0, which avoids dividing by their Q.
  for (int i = 1; i <= kMaxStages; ++i) WoOverQ[i] = d.StageOrder[i] == 1 ? 0.0 : d.Wo[i] / d.Q[i];
  for (std::size_t j = 0; j < f.size(); ++j) {
    const long double w = 2 * kPi * f[j];
    const double p = CascadeGainSquared(d, b.cascade, WoOverQ, static_cast<double>(w));
    // The negated range test also catches NaN. Squaring halves the usable exponent range: a gain
    // of 1e-160 is an ordinary double, but its square of 1e-320 lies below the normal range and
    // would have lost digits.
    if (!(p >= std::numeric_limits<double>::min() && p <= std::numeric_limits<double>::max())) {
      values[j] = BodeValue(d, b, f[j]);
      continue;
    }
    const long double hold = SampleHoldFactor(b.cascade, w);
    // Decibels of the square in double, where there is no hold factor: the extended
    // logarithm was half the sweep.
    if (b.decibel && hold == 1) {
      // Ten times the logarithm of the square equals twenty times that of the gain: 0.25 gives
      // about -6.02 dB, as does a gain of 0.5.
      values[j] = 10 * std::log10(p);
      continue;
    }
    // The product holds squared gain while the hold factor applies to plain gain, so the root has
    // to come before the multiplication.
    const long double gain = std::sqrt(static_cast<long double>(p)) * hold;
    values[j] = b.decibel ? GainDb(gain) : gain;
  }
  return values;
}

std::array<long double, kPlotPoints> BodeSweep(const DesignState& d, const BodeSettings& b) {
  return BodeSweep(d, b, d.PlotFreqMin, d.PlotFreqMax);
}

std::array<long double, kPlotPoints> BodeCurve(const DesignState& d, const BodeSettings& b) {
  return BodeCurve(d, b, d.PlotFreqMin, d.PlotFreqMax);
}

std::array<long double, kPlotPoints> BodeSweep(const DesignState& d) { return BodeSweep(d, BodeSettingsOf(d)); }

std::array<long double, kPlotPoints> BodeCurve(const DesignState& d) { return BodeCurve(d, BodeSettingsOf(d)); }

}  // namespace talverne
