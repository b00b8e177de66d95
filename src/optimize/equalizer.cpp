#include "optimize/equalizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "core/numbers.h"
#include "numerics/response.h"
#include "numerics/s_to_z.h"
#include "optimize/least_squares.h"

namespace talverne {
namespace {

constexpr int kSweepPoints = 100;
// A section's pole frequency stays below kWoBound times the band's top in hertz (rad/s).
constexpr long double kWoBound = 6.28L;
constexpr long double kMinQ = 0.5774L;
constexpr double kFlatQ = 0.57735026918962576;  // 1/sqrt 3: the all-pass delay is maximally flat
constexpr long double kFlatPoleFactor = 1000.0L;
constexpr long double kRefineWoFactor = 3.0L;
constexpr double kRefineFloor = 0.001;
// The refinement's smallest Q: below it a section's slower pole falls towards 0 Hz (at Q =
// 0.002 a 0.02 rad/s pole beside a 4 krad/s one), a section no circuit builds well and one
// a switched-capacitor simulation waits minutes to settle.
constexpr double kRefineMinQ = 0.1;
constexpr long double kRetryBelow = 0.5L;  // a refined spread above this share of the design's tries again
constexpr int kMaxStartSteps = 100000;  // the start loops end long before this

// How much longer a sampled design delays than its s-domain stages at the prewarped
// frequency fp: the bilinear mapping's d fp / d f = 1 + (pi fp / fc)^2. The sampled
// design's delay is what it has to flatten; the s-domain delay alone is no measure of it.
long double WarpStretch(const DesignState& d, long double fpHz) {
  if (d.DataType != DataType::Sampled || !(d.ClockFreq > 0.0)) return 1.0L;
  if (d.SToZMethod != SToZMethod::Bilinear && d.SToZMethod != SToZMethod::ModifiedBilinear) return 1.0L;
  const long double x = 3.14159265358979323846L * fpHz / d.ClockFreq;
  return 1.0L + x * x;
}

// The 100-point sweep of one band. The design's delay is summed once per frequency; each
// section adds its delay in row order, exactly as a sweep from scratch would.
class DelaySweep {
 public:
  DelaySweep(const DesignState& d, long double fl, long double fh) : d_(d) {
    for (int i = 1; i <= kSweepPoints; ++i) {
      freq_[i] = fl + i * (fh - fl) / kSweepPoints;
      stretch_[i] = WarpStretch(d, freq_[i]);
      const long double w = kRadPerHz * freq_[i];
      long double D = 0.0L;
      for (int s = 1; s <= d.StageCount; ++s) {
        D += StageDelayS(SStageAt(d, s), w);
      }
      total_[i] = D * stretch_[i];
    }
  }

  // Adds the section of the next row to the running totals.
  void AddSection() {
    const int row = d_.StageCount + ++sections_;
    for (int i = 1; i <= kSweepPoints; ++i) total_[i] += Stretch(i) * AllPassDelayS(d_.Q[row], d_.Wo[row], Omega(i));
  }

  long double Omega(int i) const { return kRadPerHz * freq_[i]; }
  long double Total(int i) const { return total_[i]; }
  long double Stretch(int i) const { return stretch_[i]; }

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
  std::array<long double, kSweepPoints + 1> stretch_{};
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

// How many of the sweep's frequencies the model sees: fewer for a larger design, whose
// every evaluation costs more.
int ModelFrequencies(int designStages) { return designStages <= 7 ? 50 : 25; }

// A section as the table stores it.
struct Section {
  double Q = 1.0, Wo = 1.0;  // Wo in rad/s
};

// Delay spread (seconds) of the sweep's totals plus the sections, over the sweep's points.
long double SpreadWith(const DelaySweep& sweep, const std::vector<Section>& sections) {
  long double lo = 0.0L, hi = 0.0L;
  for (int i = 1; i <= kSweepPoints; ++i) {
    long double D = sweep.Total(i);
    for (const Section& s : sections) D += sweep.Stretch(i) * AllPassDelayS(s.Q, s.Wo, sweep.Omega(i));
    if (!std::isfinite(D)) return std::numeric_limits<long double>::infinity();
    if (i == 1 || D > hi) hi = D;
    if (i == 1 || D < lo) lo = D;
  }
  return hi - lo;
}

constexpr int kMinimaxRounds = 30;
constexpr int kStepsPerRound = 5;
constexpr double kSecondsToMs = 1e3;

// An all-pass section's delay (as AllPassDelayS gives it, in double) and its derivatives in
// Q and in Wo: delay = Nu / De with Nu = 2 Q Wo (Wo^2 + w^2), De = (Wo w)^2 + ((Wo^2 - w^2) Q)^2.
struct AllPassSlope {
  double delay, dQ, dWo;
};
AllPassSlope AllPassDelayWithSlope(double Q, double Wo, double w) {
  const double Wo2 = Wo * Wo, w2 = w * w;
  const double diff = Wo2 - w2;
  const double Nu = 2 * Q * Wo * (Wo2 + w2);
  const double De = Wo2 * w2 + diff * diff * Q * Q;
  const double dNuQ = 2 * Wo * (Wo2 + w2);
  const double dDeQ = 2 * Q * diff * diff;
  const double dNuWo = 2 * Q * (3 * Wo2 + w2);
  const double dDeWo = 2 * Wo * w2 + 4 * Q * Q * Wo * diff;
  return {Nu / De, (dNuQ * De - Nu * dDeQ) / (De * De), (dNuWo * De - Nu * dDeWo) / (De * De)};
}

// Minimax refinement of the sections on the sweep's points (those of the design alone in
// `design`): Lawson's iteratively reweighted least squares, every weighted fit of the total
// delay to a constant c made by a few damped least-squares steps. Each round weights a
// point by how far it lay from c, so the fits close in on the smallest largest deviation.
// Variables Q, Wo/r of each section (bounds 0.001..100, 0.001..woMax/r) and c (ms); the
// best sections seen are kept.
void RefineMinimax(const DelaySweep& design, long double r, long double woMax, std::vector<Section>& sections) {
  const int p = static_cast<int>(sections.size());
  const int n = 2 * p + 1;
  const int N = kSweepPoints;
  const double rs = static_cast<double>(r);
  std::vector<double> z(static_cast<std::size_t>(n));
  for (int j = 0; j < p; ++j) {
    z[2 * j] = std::max(sections[j].Q, kRefineMinQ);
    z[2 * j + 1] = std::max(static_cast<double>(sections[j].Wo / r), kRefineFloor);
  }
  std::vector<double> designMs(N), omega(N), toMs(N), weight(N, 1.0 / N), rootWeight(N, std::sqrt(1.0 / N));
  for (int i = 0; i < N; ++i) {
    designMs[i] = static_cast<double>(design.Total(i + 1)) * kSecondsToMs;
    omega[i] = static_cast<double>(design.Omega(i + 1));
    toMs[i] = static_cast<double>(design.Stretch(i + 1)) * kSecondsToMs;
  }
  auto totals = [&](const std::vector<double>& v, std::vector<double>& D) {
    for (int i = 0; i < N; ++i) {
      double t = 0.0;
      for (int j = 0; j < p; ++j) t += AllPassDelayWithSlope(v[2 * j], v[2 * j + 1] * rs, omega[i]).delay;
      D[i] = designMs[i] + t * toMs[i];
    }
  };

  LeastSquaresProblem ls;
  ls.residualCount = N;
  ls.maxIterations = kStepsPerRound;
  for (int j = 0; j < p; ++j) {
    // Q and Wo keep off 0, where a section is no all-pass section at all.
    ls.lower.insert(ls.lower.end(), {kRefineMinQ, kRefineFloor});
    ls.upper.insert(ls.upper.end(), {100.0, static_cast<double>(woMax / r)});
  }
  ls.lower.push_back(-std::numeric_limits<double>::infinity());
  ls.upper.push_back(std::numeric_limits<double>::infinity());
  std::vector<double> D(N);
  ls.residuals = [&](const std::vector<double>& v, std::vector<double>& res) {
    totals(v, D);
    for (int i = 0; i < N; ++i) {
      res[i] = rootWeight[i] * (D[i] - v[n - 1]);
      if (!std::isfinite(res[i])) return false;
    }
    return true;
  };
  // A section's two variables move only its own delays.
  ls.jacobian = [&](const std::vector<double>& v, const std::vector<double>&, std::vector<double>& J) {
    for (int j = 0; j < p; ++j) {
      for (int i = 0; i < N; ++i) {
        const AllPassSlope a = AllPassDelayWithSlope(v[2 * j], v[2 * j + 1] * rs, omega[i]);
        J[i * n + 2 * j] = rootWeight[i] * a.dQ * toMs[i];
        J[i * n + 2 * j + 1] = rootWeight[i] * a.dWo * rs * toMs[i];
      }
    }
    for (int i = 0; i < N; ++i) J[i * n + (n - 1)] = -rootWeight[i];
  };

  auto spread = [&](const std::vector<double>& v, double& mid) {
    totals(v, D);
    const auto [lo, hi] = std::minmax_element(D.begin(), D.end());
    mid = 0.5 * (*lo + *hi);
    return *hi - *lo;
  };
  double mid = 0.0;
  double best = spread(z, mid);
  std::vector<double> bestZ = z;
  z[n - 1] = mid;
  for (int round = 1; round <= kMinimaxRounds && std::isfinite(best); ++round) {
    DampedLeastSquares(ls, z);
    const double s = spread(z, mid);
    if (s < best) {
      best = s;
      bestZ = z;
    }
    // Lawson's update, with a floor so that no point drops out for good.
    double sum = 0.0;
    for (int i = 0; i < N; ++i) {
      weight[i] *= std::fabs(D[i] - z[n - 1]);
      sum += weight[i];
    }
    if (!(sum > 0.0) || !std::isfinite(sum)) break;
    for (int i = 0; i < N; ++i) {
      weight[i] = std::max(weight[i] / sum, 1e-6 / N);
      rootWeight[i] = std::sqrt(weight[i]);
    }
    z[n - 1] = mid;
  }
  for (int j = 0; j < p; ++j) {
    sections[j].Q = bestZ[2 * j];
    sections[j].Wo = static_cast<double>(bestZ[2 * j + 1] * r);
  }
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
  const int freqs = ModelFrequencies(q);
  DelaySpreadModel& model = pr.delay;
  model.designStages = q;
  for (int i = 1; i <= q; ++i) model.design[i] = SStageAt(d, i);
  model.sections = p;
  model.freqCount = freqs;
  // The model sees every second (or fourth, fifth) frequency of the window's sweep, so it
  // minimizes the spread the window reports, over the band itself.
  const int stride = kSweepPoints / freqs;
  for (int t = 1; t <= freqs; ++t) model.w[t] = static_cast<double>(kRadPerHz * (fl + t * stride * (fh - fl) / kSweepPoints));
  const long double r = model.w[(freqs + 1) / 2];
  model.r = static_cast<double>(r);

  // Greedy start: each section fills the spread where the delay is smallest so far.
  for (int j = 1; j <= p; ++j) {
    const DelayRange range = sweep.Range();
    long double Q = 1.0L, Wo = 1.0L;
    StartingSection(kRadPerHz * range.minFreqHz, (range.maxDelay - range.minDelay) / WarpStretch(d, range.minFreqHz), Q, Wo);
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
    pr.Upper[i] = (i % 2 == 1) ? 100.0 : static_cast<double>(kWoBound * fh / r);
    // A start outside the bounds would be returned unsearched.
    pr.X[i] = std::clamp(pr.X[i], pr.Lower[i], pr.Upper[i]);
  }
  pr.OutputCount = 1;
  pr.OutputWeight[1] = 1.0;
  pr.Minimize = 1;

  std::vector<Section> start(static_cast<std::size_t>(p)), searched(start.size());
  for (int j = 1; j <= p; ++j) start[j - 1] = {pr.X[2 * j - 1], static_cast<double>(pr.X[2 * j] * r)};

  std::uint8_t status = kOptNotRun;
  d.OptStatusByte = kOptNotRun;
  Optimize(kModeOptimize, pr, status, counters);
  d.OptStatusByte = status;

  // The minimax stage refines the better of the start and the search's result, measured
  // as the window measures them. It lets a pole frequency rise to three times the band's
  // top: a section just above the band, its delay falling across it, is what flattens the
  // rising delay of a low pass over a band where that delay is already nearly flat.
  const long double woMax = kRefineWoFactor * kWoBound * fh;
  const DelaySweep design(d, fl, fh);
  for (int j = 1; j <= p; ++j) searched[j - 1] = {pr.X[2 * j - 1], static_cast<double>(pr.X[2 * j] * r)};
  std::vector<Section> best = SpreadWith(design, searched) <= SpreadWith(design, start) ? searched : start;
  RefineMinimax(design, r, woMax, best);
  // The greedy start can lead the refinement into a poor local minimum (one side of an
  // arched delay filled too far, say). When it gains little, the refinement runs again
  // from sections spread evenly over the band, each filling a share of the spread.
  const long double initial = before.maxDelay - before.minDelay;
  if (!(SpreadWith(design, best) < kRetryBelow * initial)) {
    std::vector<Section> even(static_cast<std::size_t>(p));
    for (int j = 1; j <= p; ++j) {
      long double Q = 1.0L, Wo = 1.0L;
      StartingSection(kRadPerHz * (fl + (j - 0.5L) * (fh - fl) / p), initial / 2, Q, Wo);
      even[j - 1] = {static_cast<double>(Q), static_cast<double>(std::min(Wo, woMax))};
    }
    RefineMinimax(design, r, woMax, even);
    if (SpreadWith(design, even) < SpreadWith(design, best)) best = even;
  }
  // Sections that leave the delay less flat than the design alone are never offered; in
  // their place go sections whose delay is all but constant over the band: maximally flat
  // (Q = 1/sqrt 3) with their poles a thousand times above its top.
  if (!(SpreadWith(design, best) <= initial)) {
    for (Section& s : best) s = {kFlatQ, static_cast<double>(kFlatPoleFactor * kRadPerHz * fh)};
  }
  for (int j = 1; j <= p; ++j) WriteSection(d, q + j, best[j - 1].Q, best[j - 1].Wo);

  const DelayRange after = DelayExtremes(d, fl, fh, p);
  d.EqResults[4] = static_cast<double>(after.minDelay * 1000.0L);
  d.EqResults[5] = static_cast<double>(after.maxDelay * 1000.0L);
  d.EqResults[6] = static_cast<double>((after.maxDelay - after.minDelay) * 1000.0L);

  if (d.DataType == DataType::Sampled) (void)TransformSectionsToZ(d, p);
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

void DropEqualizerSections(DesignState& d) {
  if (d.EqStageCount <= 0) return;  // nothing computed waits there
  for (int row = std::max<int>(d.StageCount + 1, 1); row <= kMaxStages; ++row) d.Q[row] = 0, d.Wo[row] = 0;
  d.EqStageCount = 0;
  d.EqResultReady = 0;
}

TransformResult TransformSectionsToZ(DesignState& d, int count) {
  if (!SectionsUsable(d, count) || count == 0) return {};
  // Only the section rows: the design's own z coefficients stay exactly as they are.
  const long double T = PeriodOf(d);
  ZStage z[kMaxEqSections + 1];
  for (int j = 1; j <= count; ++j) {
    const int row = d.StageCount + j;
    const SStage section{2, 1.0, -d.Wo[row] / d.Q[row], d.Wo[row] * d.Wo[row], d.Q[row], d.Wo[row]};
    const std::optional<ZStage> t = ToZ(section, d.SToZMethod, T);
    if (!t) return {false, row};
    z[j] = *t;
  }
  for (int j = 1; j <= count; ++j) PutZStage(d, d.StageCount + j, z[j]);
  return {};
}

void TransformSectionsToZ(DesignState& d) { (void)TransformSectionsToZ(d, d.EqStageCount); }

TransformResult AppendSections(DesignState& d, int count) {
  count = std::clamp(count, 0, kMaxStages - StageSlotsInUse(d));
  const int last = d.StageCount + count;
  for (int row = d.StageCount + 1; row <= last; ++row) {
    d.StageOrder[row] = 2;
    d.StageSchematic[row] = d.Q[row] > 1.0 ? 6 : 5;  // HE above Q = 1, else LE
    d.K2[row] = 1.0;
    d.K1[row] = -d.Wo[row] / d.Q[row];
    d.K0[row] = d.Wo[row] * d.Wo[row];
  }
  // The rows behind the design are no part of it until the counts grow, so a refusal here
  // leaves the design as it was.
  if (d.DataType == DataType::Sampled) {
    const TransformResult t = TransformRowsSToZ(d, 1, last, d.SToZMethod, PeriodOf(d));
    if (!t.ok) return t;
  }
  d.Order = static_cast<std::int16_t>(d.Order + 2 * count);
  d.StageCount = static_cast<std::int16_t>(last);
  d.EqStageCount = 0;
  d.Approximation = Approximation::User;
  d.EqPlotActive = 0;
  return {};
}

}  // namespace talverne
