/*
 * Computes the optimizer's outputs at a vector x: either the cascade's gain in dB at each
 * frequency, or the spread between the largest and smallest total delay. Load picks the model and
 * copies its data, and must succeed before the rest is used. Full then evaluates everything and
 * keeps each stage's gains or each section's delays. Perturbed recomputes just the stage or
 * section that reads variable i and takes the others from those kept rows, so Full must have run
 * last at the same x.
 */
#include "optimize/opt_model.h"

#include <cmath>
#include <limits>

#include "numerics/response.h"
#include "numerics/special_functions.h"

namespace talverne::opt {
namespace {

constexpr long double kDelayUnit = 1e4L;  // seconds -> units of 100 us

long double Decibels(long double g) {
  if (std::isnan(g)) return g;
  // A zero gain becomes minus infinity, which is below any finite minimum limit.
  if (g <= 0.0L) return -std::numeric_limits<long double>::infinity();
  return 20.0L * Log10(g);
}

}  // namespace

bool Model::Load(const OptProblem& p) {
  model_ = p.OptModel;
  outputs_ = p.OutputCount;
  if (p.VarCount < 0 || p.VarCount > kMaxOptVars || outputs_ < 0 || outputs_ > kMaxOptVars) return false;
  if (model_ == 1) {
    const MagnitudeModel& m = p.magnitude;
    r_ = m.r;
    // Five variables make a stage; a remainder is dropped, so 12 variables give 2 stages and
    // variables 11 and 12 go unread.
    stages_ = p.VarCount / 5;
    for (int j = 1; j <= outputs_; ++j) freqW_[j] = m.w[j];
    return true;
  }
  if (model_ == 2) {
    const DelaySpreadModel& m = p.delay;
    sections_ = m.sections;
    freqs_ = m.freqCount;
    if (m.designStages < 0 || m.designStages > kMaxOptDesignStages) return false;
    // SpreadOutput writes out[1] unconditionally and needs at least one frequency to replace its
    // starting extremes.
    if (sections_ < 0 || sections_ > kMaxSections || freqs_ < 1 || freqs_ > kMaxOptVars || outputs_ < 1) return false;
    r_ = m.r;
    for (int t = 1; t <= freqs_; ++t) {
      omega_[t] = m.w[t];
      long double D = 0.0L;
      // The design's own delay does not depend on x, so it is summed once here.
      for (int i = 1; i <= m.designStages; ++i) D += StageDelayS(m.design[i], omega_[t]) * kDelayUnit;
      designDelay_[t] = D;
    }
    return true;
  }
  return false;
}

// Gains of one stage at every output frequency; variable i of x reads as xi.
void Model::StageGains(const Vector& x, int s, int i, long double xi, Row& gains) const {
  // With i = 0 nothing matches and x is read unchanged. The scaling by r_ below reverses the
  // division ComputeNonStandard applies to its starting values.
  auto v = [&](int k) { return k == i ? xi : x[k]; };
  // Every stage counts as second order, whatever its coefficients.
  const SStage stage{2, v(5 * s - 4), v(5 * s - 3) * r_, v(5 * s - 2) * r_ * r_, v(5 * s - 1), v(5 * s) * r_};
  for (int j = 1; j <= outputs_; ++j) gains[j] = StageGainS(stage, freqW_[j]);
}

void Model::MagnitudeOutputs(int changedStage, const Row* changedGains, Vector& out) const {
  for (int j = 1; j <= outputs_; ++j) {
    long double G = 1.0L;
    // Stage 0 matches no s, so Full can pass a null row.
    for (int s = 1; s <= stages_; ++s) G *= (s == changedStage ? (*changedGains)[j] : gain_[s][j]);
    out[j] = Decibels(G);
  }
}

void Model::SectionDelays(const Vector& x, int sec, int i, long double xi, Row& delays) const {
  const long double Q = (2 * sec - 1 == i) ? xi : x[2 * sec - 1];
  const long double Wo = ((2 * sec == i) ? xi : x[2 * sec]) * r_;
  for (int t = 1; t <= freqs_; ++t) delays[t] = AllPassDelayS(Q, Wo, omega_[t]) * kDelayUnit;
}

void Model::SpreadOutput(int changedSection, const Row* changedDelays, Vector& out) const {
  long double lo = 1e20L;
  long double hi = -1e20L;
  bool finite = true;
  for (int t = 1; t <= freqs_; ++t) {
    long double D = designDelay_[t];
    for (int j = 1; j <= sections_; ++j) D += (j == changedSection ? (*changedDelays)[t] : sectionDelay_[j][t]);
    if (!std::isfinite(D)) finite = false;
    if (D > hi) hi = D;
    if (D < lo) lo = D;
  }
  // A delay that is not a number would slip past the comparisons and fake a small spread.
  out[1] = finite ? hi - lo : std::numeric_limits<long double>::quiet_NaN();
  for (int j = 2; j <= outputs_; ++j) out[j] = 0.0L;
}

void Model::Full(const Vector& x, Vector& out) {
  if (model_ == 1) {
    for (int s = 1; s <= stages_; ++s) StageGains(x, s, 0, 0.0L, gain_[s]);
    MagnitudeOutputs(0, nullptr, out);
  } else {
    for (int j = 1; j <= sections_; ++j) SectionDelays(x, j, 0, 0.0L, sectionDelay_[j]);
    SpreadOutput(0, nullptr, out);
  }
}

void Model::Perturbed(const Vector& x, int i, long double xi, Vector& out) const {
  Row changed;
  if (model_ == 1) {
    // Variables 1 to 5 give stage 1, and 6 gives (6 + 4) / 5 = 2.
    const int s = (i + 4) / 5;
    if (s > stages_) {  // a variable the model does not read
      MagnitudeOutputs(0, nullptr, out);
      return;
    }
    StageGains(x, s, i, xi, changed);
    MagnitudeOutputs(s, &changed, out);
  } else {
    // Sections hold Q then Wo, so variables 3 and 4 both give section 2.
    const int j = (i + 1) / 2;
    if (j > sections_) {
      SpreadOutput(0, nullptr, out);
      return;
    }
    SectionDelays(x, j, i, xi, changed);
    SpreadOutput(j, &changed, out);
  }
}

}  // namespace talverne::opt
