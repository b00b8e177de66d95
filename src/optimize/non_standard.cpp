#include "optimize/non_standard.h"

#include <cmath>
#include <memory>
#include <optional>
#include <string_view>

#include "core/numbers.h"
#include "numerics/response.h"
#include "numerics/s_to_z.h"
#include "optimize/equalizer.h"

namespace talverne {
namespace {

constexpr long double kPi = 3.14159265358979323846L;

bool IsBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// A limit text: empty clears the flag, otherwise the negated value. False on a parse error.
bool ReadLimit(const std::string& text, bool& has, long double& value) {
  has = false;
  if (IsBlank(text)) return true;
  double v = 0.0;
  std::uint8_t error = 0;
  ParseNumber(text, v, error);
  if (error != 0) return false;
  has = true;
  value = -static_cast<long double>(v);
  return true;
}

bool WithinRange(bool has, long double v) { return !has || (v > -200.0L && v < 200.0L); }

// A point's frequency as the magnitude model takes it (rad/s).
double ModelW(const NsPoint& pt) { return static_cast<double>(kRadPerHz * pt.freqHz); }

// Whether the stages as stored meet every limit at every point, as the magnitude model
// sees them (every stage second order).
bool StoredStagesMeetLimits(const DesignState& d, const NsPointList& list) {
  for (int j = 1; j <= list.count; ++j) {
    const NsPoint& pt = list.point[j];
    long double G = 1.0L;
    for (int s = 1; s <= d.StageCount; ++s) {
      G *= StageGainS({2, d.K2[s], d.K1[s], d.K0[s], d.Q[s], d.Wo[s]}, ModelW(pt));
    }
    const long double dB = GainDb(G);
    if (pt.hasMin && !(dB >= static_cast<double>(pt.min))) return false;
    if (pt.hasMax && !(dB <= static_cast<double>(pt.max))) return false;
  }
  return true;
}

// Whether the z-domain stages of a sampled design meet every limit at the frequencies as
// typed (the prewarping undone). Only the bilinear transformation keeps the s-domain gains
// there; the modified bilinear numerators and the Euler mappings move them. The slack only
// absorbs rounding between the two domains.
bool StoredZStagesMeetLimits(const DesignState& d, const NsPointList& list) {
  constexpr long double kSlackDb = 1e-6L;
  const long double fc = d.ClockFreq;
  for (int j = 1; j <= list.count; ++j) {
    const NsPoint& pt = list.point[j];
    const long double f = fc / kPi * std::atan(kPi * pt.freqHz / fc);
    long double G = 1.0L;
    for (int s = 1; s <= d.StageCount; ++s) {
      G *= StageGainZ(ZStageAt(d, s), 2.0L * kPi * f, 1.0L / fc);
    }
    const long double dB = GainDb(G);
    if (pt.hasMin && !(dB >= pt.min - kSlackDb)) return false;
    if (pt.hasMax && !(dB <= pt.max + kSlackDb)) return false;
  }
  return true;
}

}  // namespace

const char* NsCheckMessage(NsCheck c) {
  switch (c) {
    case NsCheck::BadStageCount: return "Invalid number of stages";
    case NsCheck::BadSpecCount: return "Invalid number of spec frequencies";
    case NsCheck::BadFrequency: return "Bad frequency";
    case NsCheck::NotAscending: return "Frequencies must be in ascending order";
    case NsCheck::BadClock: return "Bad clock frequency";
    case NsCheck::BadLimits: return "Invalid  min/max limits";
    case NsCheck::Ok: break;
  }
  return "";
}

void InterpolatePoints(NsPointList& list) {
  const int m = list.count;
  if (m < 1 || 2 * m - 1 > kMaxNsPoints) return;
  for (int j = m; j >= 1; --j) list.point[2 * j - 1] = list.point[j];
  list.count = 2 * m - 1;
  for (int i = 2; i < list.count; i += 2) {
    const NsPoint& a = list.point[i - 1];
    const NsPoint& b = list.point[i + 1];
    NsPoint& p = list.point[i];
    p = NsPoint{};
    p.freqHz = (a.freqHz + b.freqHz) / 2.0L;
    p.hasMin = a.hasMin && b.hasMin;
    if (p.hasMin) p.min = (a.min + b.min) / 2.0L;
    p.hasMax = a.hasMax && b.hasMax;
    if (p.hasMax) p.max = (a.max + b.max) / 2.0L;
  }
}

NsPlan CheckNonStandard(const DesignState& d, const NsRowTexts& rows) {
  return CheckNonStandard(d, rows, d.NsStageText, d.NsClockText);
}

NsPlan CheckNonStandard(const DesignState& d, const NsRowTexts& rows, const std::string& stageText,
                        const std::string& clockText) {
  NsPlan plan;
  auto refuse = [&plan](NsCheck c) {
    plan.check = c;
    return plan;
  };

  std::int16_t n = 0;
  std::uint8_t error = 0;
  ParseInteger(stageText, n, error);
  if (error != 0 || n < 1 || n > kMaxNsStages) return refuse(NsCheck::BadStageCount);
  plan.stageCount = n;

  int m = 0;
  while (m < kSpecPoints && !IsBlank(rows.freq[m + 1])) ++m;
  if (m < 2) return refuse(NsCheck::BadSpecCount);
  plan.specCount = m;

  Slots<long double, kSpecPoints> f;
  for (int i = 1; i <= m; ++i) {
    double v = 0.0;
    ParseNumber(rows.freq[i], v, error);
    if (error != 0) return refuse(NsCheck::BadFrequency);
    f[i] = v;
  }
  for (int i = 1; i < m; ++i) {
    if (!(f[i] < f[i + 1])) return refuse(NsCheck::NotAscending);
  }
  for (int i = 1; i < m; ++i) {
    if (f[i] < 0.0L) return refuse(NsCheck::BadFrequency);  // 0 is a valid first point
  }
  for (int i = 1; i <= m; ++i) f[i] *= d.FreqUnitScale;

  plan.clockHz = d.ClockFreq;
  if (d.DataType == DataType::Sampled) {
    double clock = 0.0;
    ParseNumber(clockText, clock, error);  // only the pi check is made
    plan.clockHz = clock * d.FreqUnitScale;
    if (!(kPi * f[m] <= plan.clockHz)) return refuse(NsCheck::BadClock);
    for (int i = 1; i <= m; ++i) {
      f[i] = PrewarpFreq(f[i], plan.clockHz);
      plan.warpedHz[i] = static_cast<double>(f[i]);
    }
    plan.prewarped = true;
  }

  NsPointList& list = plan.points;
  list.count = m;
  for (int i = 1; i <= m; ++i) {
    NsPoint& p = list.point[i];
    p.freqHz = f[i];
    if (!ReadLimit(rows.maxAtten[i], p.hasMin, p.min)) return refuse(NsCheck::BadLimits);
    if (!ReadLimit(rows.minAtten[i], p.hasMax, p.max)) return refuse(NsCheck::BadLimits);
  }
  for (int i = 1; i <= m; ++i) {
    const NsPoint& p = list.point[i];
    if (p.hasMin && p.hasMax && !(p.min < p.max)) return refuse(NsCheck::BadLimits);
  }
  for (int i = 1; i <= m; ++i) {
    const NsPoint& p = list.point[i];
    if (!WithinRange(p.hasMin, p.min) || !WithinRange(p.hasMax, p.max)) return refuse(NsCheck::BadLimits);
  }

  plan.r = f[2];
  const int passes = d.InterpolationMode == 1 ? 1 : d.InterpolationMode == 2 ? 2 : 0;
  for (int k = 1; k <= passes; ++k) InterpolatePoints(list);
  return plan;
}

NsOutcome ComputeNonStandard(DesignState& d, const NsPlan& plan, OptCounters* counters) {
  const int q = plan.stageCount;
  const NsPointList& list = plan.points;
  const long double r = plan.r;
  auto problem = std::make_unique<OptProblem>();
  OptProblem& p = *problem;
  p.OptModel = 1;
  p.Tolerance = 1e-5;
  p.VarCount = static_cast<std::int16_t>(5 * q);
  p.OutputCount = static_cast<std::int16_t>(list.count);
  p.magnitude.r = static_cast<double>(r);
  for (int j = 1; j <= list.count; ++j) {
    const NsPoint& pt = list.point[j];
    p.magnitude.w[j] = ModelW(pt);
    p.HasMin[j] = pt.hasMin ? 1 : 0;
    p.Min[j] = static_cast<double>(pt.min);
    p.HasMax[j] = pt.hasMax ? 1 : 0;
    p.Max[j] = static_cast<double>(pt.max);
  }
  for (int i = 1; i <= 5 * q; ++i) {
    p.HasLower[i] = 1;
    p.Lower[i] = 0.0;
    p.HasUpper[i] = 0;
  }

  // Start from the previous stages when they look like a design, else from 1, 2, 3, ...
  // A first-order row (Q = 0) is no second-order start: its infinite damping would fail
  // every line search and come back as a second-order stage with Q = 0.
  for (int s = 1; s <= q; ++s) {
    if (d.Wo[s] > 1.0 && d.Wo[s] < 1e12 && d.Q[s] > 0.0) {
      const long double k2 = d.K2[s];
      const long double k1 = d.K1[s] / r;
      const long double k0 = d.K0[s] / (r * r);
      p.X[5 * s - 4] = static_cast<double>(k2 < 0.001L ? s * 0.001L : k2);
      p.X[5 * s - 3] = static_cast<double>(k1 < 0.001L ? s * 0.003L : k1);
      p.X[5 * s - 2] = static_cast<double>(k0 < 0.001L ? s * 0.003L : k0);
      p.X[5 * s - 1] = d.Q[s];
      p.X[5 * s] = static_cast<double>(d.Wo[s] / r);
    } else {
      for (int i = 5 * s - 4; i <= 5 * s; ++i) p.X[i] = i;
    }
  }

  std::uint8_t status = kOptNotRun;
  d.OptStatusByte = kOptNotRun;
  Optimize(kModeFindFeasible, p, status, counters);
  d.OptStatusByte = status;

  // The stages as the table will hold them; a sampled design's z rows are made first, so a
  // stage that cannot be transformed leaves the design as it was.
  Slots<SStage, kMaxNsStages> stages;
  Slots<ZStage, kMaxNsStages> zStages;
  for (int s = 1; s <= q; ++s) {
    stages[s] = {2,
                 p.X[5 * s - 4],
                 static_cast<double>(p.X[5 * s - 3] * r),
                 static_cast<double>(p.X[5 * s - 2] * r * r),
                 p.X[5 * s - 1],
                 static_cast<double>(p.X[5 * s] * r)};
  }
  if (d.DataType == DataType::Sampled) {
    const long double T = plan.clockHz > 0 ? 1.0L / plan.clockHz : 0.0L;
    for (int s = 1; s <= q; ++s) {
      const std::optional<ZStage> z = ToZ(stages[s], d.SToZMethod, T);
      if (!z) return {status, {false, s}};
      zStages[s] = *z;
    }
  }

  d.Approximation = Approximation::User;
  d.StageCount = static_cast<std::int16_t>(q);
  d.NsSpecCount = static_cast<std::int16_t>(plan.specCount);
  if (d.DataType == DataType::Sampled) d.ClockFreq = plan.clockHz;
  for (int s = 1; s <= q; ++s) {
    d.StageOrder[s] = 2;
    PutSStage(d, s, stages[s]);
    if (d.DataType == DataType::Sampled) PutZStage(d, s, zStages[s]);
  }
  DropEqualizerSections(d);
  // Feasible only when the stages the design now holds really meet every limit.
  if (status == kOptFeasible && !StoredStagesMeetLimits(d, list)) status = kOptInfeasible;
  if (status == kOptFeasible && d.DataType == DataType::Sampled && !StoredZStagesMeetLimits(d, list)) {
    status = kOptInfeasible;
  }
  d.OptStatusByte = status;

  // The Bode plot's defaults: frequency from the first to the last point, gain in dB from
  // StopBandAtten up to PassBandRipple.
  d.Order = static_cast<std::int16_t>(2 * q);
  d.PassBandCutoff = static_cast<double>(list.point[1].freqHz);
  d.StopBandCutoff = static_cast<double>(list.point[list.count].freqHz);
  long double ripple = -100.0L;
  long double atten = 100.0L;
  for (int j = 1; j <= list.count; ++j) {
    const NsPoint& pt = list.point[j];
    if (pt.hasMax && pt.max > ripple) ripple = pt.max;
    if (pt.hasMin && pt.min < atten) atten = pt.min;
  }
  if (ripple < atten) ripple = atten + 10.0L;
  d.PassBandRipple = static_cast<double>(ripple);
  d.StopBandAtten = static_cast<double>(atten);
  return {status, {}};
}

std::string NsStatusText(std::uint8_t status) {
  switch (status) {
    case kOptLineFailed: return "optimizer error(1D)          ";
    case kOptDirectionFailed: return "optimizer error(dir)         ";
    case kOptInfeasible: return "cannot find feasible solution";
    case kOptFeasible: return "feasible solution found      ";
    default: return std::string(29, ' ');
  }
}

}  // namespace talverne
