#pragma once
// The optimizer's two models. A full evaluation leaves every stage's (or section's) share
// of the outputs in a cache, so a gradient component, which moves one variable, recomputes
// only the stage that variable belongs to and recombines the cached shares in the same order:
// the outputs are bit for bit those of a full evaluation. Internal to the optimizer.

#include <array>

#include "optimize/optimizer.h"

namespace talverne::opt {

using Vector = Slots<long double, kMaxOptVars>;

class Model {
 public:
  // Reads the record's model; false when its counts do not fit the model.
  bool Load(const OptProblem& problem);
  int OutputCount() const { return outputs_; }
  // Whether variable i is a Q or a pole frequency: at 0 its stage (or section) is no
  // second-order stage at all.
  bool IsPoleVariable(int i) const { return model_ == 2 || i % 5 == 4 || i % 5 == 0; }

  // Outputs at x; remembers x's shares for Perturbed.
  void Full(const Vector& x, Vector& out);
  // Outputs at the point of the last Full with variable i replaced by xi.
  void Perturbed(const Vector& x, int i, long double xi, Vector& out) const;

 private:
  static constexpr int kMaxStages = kMaxOptVars / 5;    // magnitude model, five variables each
  static constexpr int kMaxSections = kMaxOptVars / 2;  // delay model, two variables each
  using Row = std::array<long double, kMaxOptVars + 1>;  // per frequency, 1-based

  void MagnitudeOutputs(int changedStage, const Row* changedGains, Vector& out) const;
  void StageGains(const Vector& x, int stage, int i, long double xi, Row& gains) const;
  void SpreadOutput(int changedSection, const Row* changedDelays, Vector& out) const;
  void SectionDelays(const Vector& x, int section, int i, long double xi, Row& delays) const;

  int model_ = 1;
  int outputs_ = 0;
  long double r_ = 1.0L;
  // magnitude model
  int stages_ = 0;
  Row freqW_{};  // rad/s per output
  std::array<Row, kMaxStages + 1> gain_{};
  // delay-spread model
  int sections_ = 0;
  int freqs_ = 0;
  Row omega_{};
  Row designDelay_{};  // the design's own delay, units of 100 us, fixed for the whole call
  std::array<Row, kMaxSections + 1> sectionDelay_{};
};

}  // namespace talverne::opt
