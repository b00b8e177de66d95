#include "design/achieved.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "design/order_estimation.h"
#include "plots/response.h"

namespace talverne {

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// Grid points per stage over every band; a cascade has at most about two ripples per
// stage, so this leaves dozens of points on each.
constexpr int kPointsPerStage = 64;
// Golden-section steps that refine one extreme of the grid: the bracket of two grid steps
// shrinks to 1e-10 of itself, far below anything 0.01 dB can see.
constexpr int kRefineSteps = 48;
// A band reaching to infinite frequency (s domain) is searched up to this many times its
// finite edge; a stage's response there differs from its limit by far less than 1e-6 dB.
constexpr long double kInfiniteReach = 1e6L;

// A band of frequencies in Hz, walked by x in 0..1. With toInfinity the band is
// [loHz, infinity) and x = loHz / f, which spreads the stop band ripples of an elliptic or
// inverse Chebyshev design as evenly as f spreads those of the pass band.
struct Band {
  long double loHz, hiHz;
  bool toInfinity = false;
};

long double BandFreq(const Band& b, long double x) {
  if (b.toInfinity) return b.loHz / x;
  return b.loHz + x * (b.hiHz - b.loHz);
}

struct Extremes {
  long double max = 0;                                             // linear gain
  long double min = std::numeric_limits<long double>::infinity();  // linear gain
};

// The largest and least gain over a band. The grid is cosine spaced, densest at the band
// edges where the ripples of every approximation crowd; each local extreme it finds is
// refined between its two neighbours, so a peak between grid points is not under-read.
Extremes SearchBand(const DesignState& d, const CascadeOptions& o, const Band& b, bool wantMin) {
  const int M = kPointsPerStage * std::max(o.stageCount, 1);
  const long double xLow = b.toInfinity ? 1 / kInfiniteReach : 0;
  auto gainAt = [&](long double x) { return CascadeResponse(d, o, ResponseQuantity::Gain, BandFreq(b, x)); };

  std::vector<long double> x(static_cast<std::size_t>(M) + 1), g(x.size());
  for (int k = 0; k <= M; ++k) {
    const std::size_t i = static_cast<std::size_t>(k);
    x[i] = xLow + (1 - xLow) * (1 - std::cos(kPi * k / M)) / 2;
    g[i] = gainAt(x[i]);
  }

  Extremes e;
  auto take = [&e](long double gain) {
    e.max = std::max(e.max, gain);
    e.min = std::min(e.min, gain);
  };
  // Golden-section search for the largest (sign 1) or least (sign -1) gain in [a, c].
  auto refine = [&](long double a, long double c, int sign) {
    constexpr long double kGolden = 0.6180339887498948482L;
    long double p = c - kGolden * (c - a), q = a + kGolden * (c - a);
    long double gp = sign * gainAt(p), gq = sign * gainAt(q);
    for (int step = 0; step < kRefineSteps; ++step) {
      if (gp > gq) {
        c = q, q = p, gq = gp;
        p = c - kGolden * (c - a);
        gp = sign * gainAt(p);
      } else {
        a = p, p = q, gp = gq;
        q = a + kGolden * (c - a);
        gq = sign * gainAt(q);
      }
    }
    take(sign * std::max(gp, gq));
  };
  take(g.front());
  take(g.back());
  for (std::size_t i = 1; i < static_cast<std::size_t>(M); ++i) {
    take(g[i]);
    if (g[i] > g[i - 1] && g[i] >= g[i + 1]) refine(x[i - 1], x[i + 1], 1);
    if (wantMin && g[i] < g[i - 1] && g[i] <= g[i + 1]) refine(x[i - 1], x[i + 1], -1);
  }
  return e;
}

bool IsStandardType(FilterType t) {
  return t == FilterType::LowPass || t == FilterType::HighPass || t == FilterType::BandPass ||
         t == FilterType::BandReject;
}

}  // namespace

AchievedFigures MeasureAchieved(const DesignState& d) {
  AchievedFigures a;
  if (!IsStandardType(d.FilterType) || d.Approximation == Approximation::None) return a;
  if (d.StageCount < 1 || d.StageCount > kMaxStages) return a;
  // Edges that break the rules (the values of a refused Find Order) are no specification
  // to measure against.
  if (!CheckSpecification(d)) return a;
  const bool sampled = d.DataType == DataType::Sampled;
  if (sampled && !(d.ClockFreq > 0 && CheckClock(d))) return a;

  CascadeOptions o;
  o.domain = sampled ? ResponseDomain::Z : ResponseDomain::S;
  o.stageCount = d.StageCount;
  // Upwards the z domain ends at half the clock; the s domain never does.
  const long double nyquist = d.ClockFreq / 2.0L;
  auto upFrom = [&](long double edgeHz) { return sampled ? Band{edgeHz, nyquist} : Band{edgeHz, 0, true}; };

  std::vector<Band> pass, stop;
  switch (d.FilterType) {
    case FilterType::LowPass:
      pass = {{0, d.PassBandCutoff}};
      stop = {upFrom(d.StopBandCutoff)};
      break;
    case FilterType::HighPass:
      pass = {upFrom(d.PassBandCutoff)};
      stop = {{0, d.StopBandCutoff}};
      break;
    case FilterType::BandPass:
      pass = {{d.LowerPassBandCutoff, d.UpperPassBandCutoff}};
      stop = {{0, d.LowerStopBandCutoff}, upFrom(d.UpperStopBandCutoff)};
      break;
    case FilterType::BandReject:
      pass = {{0, d.LowerPassBandCutoff}, upFrom(d.UpperPassBandCutoff)};
      stop = {{d.LowerStopBandCutoff, d.UpperStopBandCutoff}};
      break;
    case FilterType::NonStandard:
      return a;
  }

  Extremes inPass, inStop;
  for (const Band& b : pass) {
    const Extremes e = SearchBand(d, o, b, true);
    inPass.max = std::max(inPass.max, e.max);
    inPass.min = std::min(inPass.min, e.min);
  }
  for (const Band& b : stop) inStop.max = std::max(inStop.max, SearchBand(d, o, b, false).max);

  // A pass band without gain, a stop band without any, or stages that give no number leave
  // nothing to measure.
  if (!(inPass.min > 0) || !(inStop.max > 0)) return a;
  const double ripple = static_cast<double>(GainDb(inPass.max) - GainDb(inPass.min));
  const double atten = static_cast<double>(GainDb(inPass.max) - GainDb(inStop.max));
  if (!std::isfinite(ripple) || !std::isfinite(atten)) return a;

  a.measured = true;
  a.rippleDb = ripple;
  a.attenDb = atten;
  a.rippleMet = a.rippleDb <= d.PassBandRipple + kAchievedToleranceDb;
  a.attenMet = a.attenDb >= d.StopBandAtten - kAchievedToleranceDb;
  return a;
}

}  // namespace talverne
