#include "optimize/equalizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>

#include "coefficients/s_to_z.h"
#include "core/numbers.h"
#include "plots/response.h"

namespace talverne {
namespace {

constexpr long double kTwoPi = 6.283185307179586476925L;
constexpr long double kModelTwoPi = 6.2831853L;  // as the model's frequencies take it
constexpr int kSweepPoints = 100;
constexpr int kModelFreqs = 32;
constexpr long double kMinQ = 0.5774L;
constexpr int kMaxStartSteps = 100000;  // the start loops end long before this

// The 100-point sweep of one band. The design's delay is summed once per frequency; each
// section adds its delay in row order, exactly as a sweep from scratch would.
class DelaySweep {
 public:
  DelaySweep(const DesignState& d, long double fl, long double fh) : d_(d) {
    for (int i = 1; i <= kSweepPoints; ++i) {
      freq_[i] = fl + i * (fh - fl) / kSweepPoints;
      const long double w = kTwoPi * freq_[i];
      long double D = 0.0L;
      for (int s = 1; s <= d.StageCount; ++s) {
        D += StageDelayS(d.StageOrder[s], d.K2[s], d.K1[s], d.K0[s], d.Q[s], d.Wo[s], w);
      }
      total_[i] = D;
    }
  }

  // Adds the section of the next row to the running totals.
  void AddSection() {
    const int row = d_.StageCount + ++sections_;
    for (int i = 1; i <= kSweepPoints; ++i) total_[i] += AllPassDelayS(d_.Q[row], d_.Wo[row], kTwoPi * freq_[i]);
  }

  DelayRange Range() const {
    DelayRange r;
    for (int i = 1; i <= kSweepPoints; ++i) {
      const long double D = total_[i];
      if (i == 1) {
        r.minDelay = r.maxDelay = D;
        r.minFreqHz = r.maxFreqHz = freq_[i];
        continue;
      }
      if (D >= r.maxDelay) {
        r.maxDelay = D;
        r.maxFreqHz = freq_[i];
      }
      if (D <= r.minDelay) {
        r.minDelay = D;
        r.minFreqHz = freq_[i];
      }
    }
    return r;
  }

 private:
  const DesignState& d_;
  int sections_ = 0;
  std::array<long double, kSweepPoints + 1> freq_{};
  std::array<long double, kSweepPoints + 1> total_{};
};

// Pole frequency that puts an all-pass section's delay maximum at w0.
long double PeakAt(long double w0, long double Q) { return w0 / std::sqrt(std::sqrt(4.0L - 1.0L / (Q * Q)) - 1.0L); }

void WriteSection(DesignState& d, int row, long double Q, long double Wo) {
  d.StageOrder[row] = 2;
  d.Q[row] = static_cast<double>(Q);
  d.Wo[row] = static_cast<double>(Wo);
  d.K2[row] = 1.0;
  d.K1[row] = static_cast<double>(-Wo / Q);
  d.K0[row] = static_cast<double>(Wo * Wo);
}

}  // namespace

void StartingSection(long double w0, long double dD, long double& Q, long double& Wo) {
  Q = 1.0L;
  Wo = PeakAt(w0, Q);
  // No spread to fill (or none that is a number): the section starts at Q = 1 with its
  // peak at the delay minimum.
  if (!(dD > 0.0L) || !std::isfinite(dD)) return;
  long double peak = 0.0L;
  for (int k = 0; peak < dD && k < kMaxStartSteps; ++k) {
    Q = 1.02L * Q;
    Wo = PeakAt(w0, Q);
    peak = AllPassDelayS(Q, Wo, w0);
  }
  for (int k = 0; peak > dD && Q >= kMinQ && k < kMaxStartSteps; ++k) {
    Q = 0.98L * Q;
    if (Q < kMinQ) {
      Q = kMinQ;
      Wo = 1.02L * Wo;
    } else {
      Wo = PeakAt(w0, Q);
    }
    peak = AllPassDelayS(Q, Wo, w0);
  }
}

DelayRange DelayExtremes(const DesignState& d, long double flHz, long double fhHz, int count) {
  DelaySweep sweep(d, flHz, fhHz);
  for (int j = 1; j <= count; ++j) sweep.AddSection();
  return sweep.Range();
}

bool ReadEqualizerSpec(DesignState& d, const std::string& countText, const std::string& lowerText,
                       const std::string& upperText) {
  std::int16_t count = 0;
  double lower = 0.0, upper = 0.0;
  std::uint8_t e1 = 0, e2 = 0, e3 = 0;
  ParseInteger(countText, count, e1);
  ParseNumber(lowerText, lower, e2);
  ParseNumber(upperText, upper, e3);
  lower *= d.FreqUnitScale;
  upper *= d.FreqUnitScale;
  if (e1 != 0 || e2 != 0 || e3 != 0) return false;
  if (!(lower >= 0.0) || !(upper > 0.0) || !(upper > lower)) return false;
  if (count < 1 || count > kMaxEqSections) return false;
  // What the model and the stage table can hold.
  if (d.StageCount > kMaxEqDesignStages || d.StageCount + count > kMaxStages) return false;
  // The working band starts 0.1 Hz above f min and must not be empty; a sampled band must
  // stay below half the clock, where prewarping ends.
  if (!(upper > lower + 0.1)) return false;
  if (d.DataType == DataType::Sampled && !(2.0 * upper < d.ClockFreq)) return false;
  d.EqStageCount = count;
  d.EqLowerFreq = lower;
  d.EqUpperFreq = upper;
  return true;
}

void ComputeEqualizer(DesignState& d, double lowerHz, double upperHz, int p, OptCounters* counters) {
  if (p < 1 || p > kMaxEqSections || d.StageCount > kMaxEqDesignStages || d.StageCount + p > kMaxStages) return;
  const int q = d.StageCount;
  long double fl = lowerHz + 0.1L;
  long double fh = upperHz;
  if (d.DataType == DataType::Sampled) {
    fl = PrewarpFreq(fl, d.ClockFreq);
    fh = PrewarpFreq(fh, d.ClockFreq);
  }

  DelaySweep sweep(d, fl, fh);
  const DelayRange before = sweep.Range();
  d.EqResults[1] = static_cast<double>(before.minDelay * 1000.0L);
  d.EqResults[2] = static_cast<double>(before.maxDelay * 1000.0L);
  d.EqResults[3] = static_cast<double>((before.maxDelay - before.minDelay) * 1000.0L);

  auto problem = std::make_unique<OptProblem>();
  OptProblem& pr = *problem;
  pr.OptModel = 2;
  pr.Tolerance = 1e-5;
  pr.ConstCount = static_cast<std::int16_t>(6 * q + 36);
  pr.Const[1] = q;
  pr.Const[2] = p;
  pr.Const[3] = kModelFreqs;
  for (int i = 1; i <= q; ++i) {
    pr.Const[6 * i - 1] = d.StageOrder[i];
    pr.Const[6 * i] = d.K2[i];
    pr.Const[6 * i + 1] = d.K1[i];
    pr.Const[6 * i + 2] = d.K0[i];
    pr.Const[6 * i + 3] = d.Q[i];
    pr.Const[6 * i + 4] = d.Wo[i];
  }
  // 32 frequencies evenly on a log scale from fl up to, not including, fh.
  for (int t = 1; t <= kModelFreqs; ++t) {
    const long double f = std::exp(std::log(fl) + (t - 1) * std::log(fh / fl) / kModelFreqs);
    pr.Const[6 * q + 4 + t] = static_cast<double>(kModelTwoPi * f);
  }
  const long double r = pr.Const[6 * q + 4 + 16];
  pr.Const[4] = static_cast<double>(r);

  // Greedy start: each section fills the spread where the delay is smallest so far.
  for (int j = 1; j <= p; ++j) {
    const DelayRange range = sweep.Range();
    long double Q = 1.0L, Wo = 1.0L;
    StartingSection(kTwoPi * range.minFreqHz, range.maxDelay - range.minDelay, Q, Wo);
    const int row = q + j;
    d.Q[row] = static_cast<double>(Q);
    d.Wo[row] = static_cast<double>(Wo);
    sweep.AddSection();
    pr.X[2 * j - 1] = static_cast<double>(Q);
    pr.X[2 * j] = static_cast<double>(Wo / r);
  }

  pr.VarCount = static_cast<std::int16_t>(2 * p);
  for (int i = 1; i <= 2 * p; ++i) {
    pr.HasLower[i] = 1;
    pr.Lower[i] = 0.0;
    pr.HasUpper[i] = 1;
    pr.Upper[i] = (i % 2 == 1) ? 100.0 : static_cast<double>(6.28L * fh / r);
  }
  pr.OutputCount = 1;
  pr.OutputWeight[1] = 1.0;
  pr.Minimize = 1;

  std::uint8_t status = kOptNotRun;
  d.OptStatusByte = kOptNotRun;
  Optimize(kModeOptimize, pr, status, counters);
  d.OptStatusByte = status;

  for (int j = 1; j <= p; ++j) WriteSection(d, q + j, pr.X[2 * j - 1], pr.X[2 * j] * r);

  const DelayRange after = DelayExtremes(d, fl, fh, p);
  d.EqResults[4] = static_cast<double>(after.minDelay * 1000.0L);
  d.EqResults[5] = static_cast<double>(after.maxDelay * 1000.0L);
  d.EqResults[6] = static_cast<double>((after.maxDelay - after.minDelay) * 1000.0L);

  if (d.DataType == DataType::Sampled) {
    const std::int16_t saved = d.EqStageCount;
    d.EqStageCount = static_cast<std::int16_t>(p);
    TransformSectionsToZ(d);
    d.EqStageCount = saved;
  }
  d.EqSectionsKey = EqualizerKey(d, p);
  d.EqSectionsComputed = static_cast<std::int16_t>(p);
}

std::uint64_t EqualizerKey(const DesignState& d, int count) {
  std::uint64_t key = 14695981039346656037ull;  // FNV-1a
  auto mix = [&key](const auto& value) {
    unsigned char bytes[sizeof value];
    std::memcpy(bytes, &value, sizeof value);
    for (const unsigned char b : bytes) key = (key ^ b) * 1099511628211ull;
  };
  mix(d.StageCount);
  mix(d.DataType);
  mix(d.SToZMethod);
  mix(d.ClockFreq);
  const int last = std::clamp(d.StageCount + count, 0, kMaxStages);
  for (int i = 1; i <= last; ++i) {
    mix(d.StageOrder[i]);
    for (const double v : {d.K2[i], d.K1[i], d.K0[i], d.Q[i], d.Wo[i]}) mix(v);
  }
  return key;
}

bool SectionsComputedForDesign(const DesignState& d, int count) {
  return count >= 0 && count <= d.EqSectionsComputed && EqualizerKey(d, d.EqSectionsComputed) == d.EqSectionsKey;
}

bool SectionsUsable(const DesignState& d, int count) {
  if (count < 0 || d.StageCount + count > kMaxStages) return false;
  for (int row = d.StageCount + 1; row <= d.StageCount + count; ++row) {
    if (!(d.Q[row] > 0.0) || !(d.Wo[row] > 0.0) || !std::isfinite(d.Q[row]) || !std::isfinite(d.Wo[row])) return false;
  }
  return true;
}

void TransformSectionsToZ(DesignState& d) {
  const int count = d.EqStageCount;
  if (!SectionsUsable(d, count) || count == 0) return;
  // The transformation covers rows 1..StageCount; run it on a copy that holds only the
  // sections, so the design's own z coefficients stay exactly as they are.
  auto scratch = std::make_unique<DesignState>(d);
  scratch->StageCount = static_cast<std::int16_t>(count);
  for (int j = 1; j <= count; ++j) {
    const int row = d.StageCount + j;
    scratch->StageOrder[j] = 2;
    scratch->K2[j] = 1.0;
    scratch->K1[j] = -d.Wo[row] / d.Q[row];
    scratch->K0[j] = d.Wo[row] * d.Wo[row];
    scratch->Q[j] = d.Q[row];
    scratch->Wo[j] = d.Wo[row];
  }
  if (!TransformSToZ(*scratch).ok) return;
  for (int j = 1; j <= count; ++j) {
    const int row = d.StageCount + j;
    d.N2[row] = scratch->N2[j];
    d.N1[row] = scratch->N1[j];
    d.N0[row] = scratch->N0[j];
    d.D2[row] = scratch->D2[j];
    d.D1[row] = scratch->D1[j];
    d.D0[row] = scratch->D0[j];
  }
}

void AppendSections(DesignState& d, int count) {
  for (int j = 1; j <= count; ++j) {
    const int row = d.StageCount + j;
    d.StageOrder[row] = 2;
    d.StageSchematic[row] = d.Q[row] > 1.0 ? 6 : 5;  // HE above Q = 1, else LE
    d.K2[row] = 1.0;
    d.K1[row] = -d.Wo[row] / d.Q[row];
    d.K0[row] = d.Wo[row] * d.Wo[row];
  }
  d.Order = static_cast<std::int16_t>(d.Order + 2 * count);
  d.StageCount = static_cast<std::int16_t>(d.StageCount + count);
  d.EqStageCount = 0;
  if (d.DataType == DataType::Sampled) TransformSToZ(d);
  d.Approximation = Approximation::User;
  d.EqPlotActive = 0;
}

}  // namespace talverne
