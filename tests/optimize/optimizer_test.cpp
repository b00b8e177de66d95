#include "optimize/optimizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "optimize/opt_model.h"

namespace talverne {
namespace {

// One second-order low-pass stage K0 = Wo^2 (normalized: r = 1000 Hz), gain in dB at the
// given frequencies.
std::unique_ptr<OptProblem> OneStageMagnitude(std::initializer_list<double> freqsHz) {
  auto p = std::make_unique<OptProblem>();
  p->OptModel = 1;
  p->VarCount = 5;
  p->magnitude.r = 1000.0;
  int j = 0;
  for (double f : freqsHz) p->magnitude.w[++j] = 6.2831853 * f;
  p->OutputCount = static_cast<std::int16_t>(j);
  const double wo = 6.2831853;  // Wo/r: pole at 1000 Hz
  const double x[] = {0.0, 0.0, wo * wo, 0.7071, wo};
  for (int i = 1; i <= 5; ++i) {
    p->X[i] = x[i - 1];
    p->HasLower[i] = 1;
    p->Lower[i] = 0.0;
  }
  return p;
}

TEST(Optimizer, PenaltyTermsAtTheirEdges) {
  EXPECT_EQ(BoundPenalty(0.25), 0.0);
  EXPECT_NEAR(BoundPenalty(0.1), std::exp(-20.0), 1e-20);
  EXPECT_EQ(BoundPenalty(0.0), 1.0);
  // Beyond the exponential range the penalty grows by one per unit of violation.
  EXPECT_NEAR(BoundPenalty(-1.115) - BoundPenalty(-0.115), 1.0, 1e-6);
  EXPECT_EQ(LimitPenalty(0.0, 30.0), 1.0);  // an output at its limit
  EXPECT_EQ(LimitPenalty(1.0, 23.0), 0.0);
  EXPECT_NEAR(LimitPenalty(-2.0, 100.0), std::exp(23.0) + 2.0, 1e-3);
}

TEST(Optimizer, MagnitudeModelIsTheSecondOrderGainInDecibels) {
  auto p = OneStageMagnitude({0.0, 1000.0});
  EvaluateModel(*p);
  EXPECT_NEAR(p->Output[1], 0.0, 1e-9);                       // low-pass: 0 dB at DC
  EXPECT_NEAR(p->Output[2], 20.0 * std::log10(0.7071), 1e-6);  // gain Q at Wo
}

TEST(Optimizer, ModeZeroOnlyChecks) {
  auto p = OneStageMagnitude({0.0, 1000.0});
  p->HasMax[2] = 1;
  p->Max[2] = -10.0;  // asks for 10 dB loss at the pole: not met
  std::uint8_t status = kOptNotRun;
  Optimize(kModeCheck, *p, status);
  EXPECT_EQ(status, kOptInfeasible);
  p->Max[2] = 0.0;
  Optimize(kModeCheck, *p, status);
  EXPECT_EQ(status, kOptFeasible);
}

TEST(Optimizer, FeasibleStartIsReturnedUnmovedInModeOne) {
  auto p = OneStageMagnitude({0.0, 1000.0, 5000.0});
  p->HasMin[1] = 1;
  p->Min[1] = -1.0;
  p->HasMax[3] = 1;
  p->Max[3] = -20.0;
  const OptProblem before = *p;
  std::uint8_t status = kOptNotRun;
  Optimize(kModeFindFeasible, *p, status);
  EXPECT_EQ(status, kOptFeasible);
  EXPECT_EQ(p->X, before.X);
}

TEST(Optimizer, VariablesOutsideTheirBoundsAreClampedInModeOne) {
  auto p = OneStageMagnitude({0.0, 1000.0});
  p->X[4] = -0.5;  // Q below its lower bound 0
  p->HasUpper[5] = 1;
  p->Upper[5] = 6.0;  // Wo/r above it
  std::uint8_t status = kOptNotRun;
  Optimize(kModeFindFeasible, *p, status);
  EXPECT_EQ(status, kOptFeasible);
  EXPECT_DOUBLE_EQ(p->X[4], 0.001);
  EXPECT_DOUBLE_EQ(p->X[5], 5.999);
}

TEST(Optimizer, ModeOneFindsAFeasiblePoint) {
  // 40 dB loss at 5 kHz from a pole at 1 kHz asks for a lower pole frequency.
  auto p = OneStageMagnitude({100.0, 5000.0});
  p->HasMin[1] = 1;
  p->Min[1] = -1.0;
  p->HasMax[2] = 1;
  p->Max[2] = -40.0;
  std::uint8_t status = kOptNotRun;
  OptCounters count;
  Optimize(kModeFindFeasible, *p, status, &count);
  EXPECT_EQ(status, kOptFeasible);
  EXPECT_EQ(count.repairSteps, 0);  // the penalty search alone got there
  EXPECT_GE(p->Output[1], -1.0);
  EXPECT_LE(p->Output[2], -40.0);
  OptProblem check = *p;
  EvaluateModel(check);
  EXPECT_EQ(check.Output, p->Output);  // the outputs belong to the returned X
}

TEST(Optimizer, ImpossibleLimitsEndInfeasibleAfterBothStages) {
  // At least 0 dB and at most -10 dB at the same frequency.
  auto p = OneStageMagnitude({1000.0, 1000.0});
  p->HasMin[1] = 1;
  p->Min[1] = 0.0;
  p->HasMax[2] = 1;
  p->Max[2] = -10.0;
  std::uint8_t status = kOptNotRun;
  OptCounters count;
  Optimize(kModeFindFeasible, *p, status, &count);
  EXPECT_EQ(status, kOptInfeasible);
  EXPECT_GT(count.repairSteps, 0);
  for (int i = 1; i <= 5; ++i) {
    EXPECT_TRUE(std::isfinite(p->X[i])) << i;
    EXPECT_GE(p->X[i], 0.0) << i;
  }
  OptProblem check = *p;
  EvaluateModel(check);
  EXPECT_EQ(check.Output, p->Output);  // the outputs belong to the returned X
  // The violations are shared out between the two limits, not left at one of them.
  EXPECT_LT(p->Output[1], 0.0);
  EXPECT_GT(p->Output[2], -10.0);
}

TEST(Optimizer, InfeasibleStartInModeTwoLeavesX) {
  auto p = OneStageMagnitude({0.0, 1000.0});
  p->HasMax[2] = 1;
  p->Max[2] = -30.0;
  p->OutputWeight[1] = 1.0;
  const OptProblem before = *p;
  std::uint8_t status = kOptNotRun;
  Optimize(kModeOptimize, *p, status);
  EXPECT_EQ(status, kOptInfeasible);
  EXPECT_EQ(p->X, before.X);
}

TEST(Optimizer, ModeTwoShrinksTheDelaySpreadOfOneSection) {
  // One all-pass section alone: its delay spread over a band, minimized, shrinks.
  auto p = std::make_unique<OptProblem>();
  p->OptModel = 2;
  p->delay.designStages = 0;
  p->delay.sections = 1;
  p->delay.freqCount = 8;
  p->delay.r = 1000.0;
  for (int t = 1; t <= 8; ++t) p->delay.w[t] = 500.0 + 100.0 * t;
  p->VarCount = 2;
  p->OutputCount = 1;
  p->X[1] = 2.0;
  p->X[2] = 0.9;
  for (int i = 1; i <= 2; ++i) {
    p->HasLower[i] = p->HasUpper[i] = 1;
    p->Upper[i] = 100.0;
  }
  p->OutputWeight[1] = 1.0;
  p->Minimize = 1;
  EvaluateModel(*p);
  const double start = p->Output[1];
  std::uint8_t status = kOptNotRun;
  OptCounters count;
  Optimize(kModeOptimize, *p, status, &count);
  EXPECT_EQ(status, kOptOptimized);
  EXPECT_LT(p->Output[1], 0.1 * start);
  EXPECT_GT(count.modelEvaluations, 0);
}

TEST(Optimizer, FlatObjectiveEndsTheSearch) {
  // No variable bounds and one loose output limit: once the loss at 5 kHz is far beyond
  // 40 dB the penalty is exactly zero in every direction, and the search must stop there.
  auto p = OneStageMagnitude({5000.0});
  for (int i = 1; i <= 5; ++i) p->HasLower[i] = 0;
  p->HasMax[1] = 1;
  p->Max[1] = -40.0;
  std::uint8_t status = kOptNotRun;
  Optimize(kModeFindFeasible, *p, status);
  EXPECT_EQ(status, kOptFeasible);
  EXPECT_LE(p->Output[1], -40.0);
}

TEST(Optimizer, ValuesThatAreNotNumbersFailTheLineSearch) {
  // Wo = 0 and Q = 0 make the gain 0/0 at DC: not a number, so the penalty search cannot
  // move. The least-squares stage keeps Q and Wo off 0, which already meets the limit.
  auto p = OneStageMagnitude({0.0, 1000.0});
  p->X[4] = 0.0;
  p->X[5] = 0.0;
  p->HasMin[1] = 1;
  p->Min[1] = -1.0;
  std::uint8_t status = kOptNotRun;
  Optimize(kModeFindFeasible, *p, status);
  EXPECT_EQ(status, kOptFeasible);
  EXPECT_GE(p->X[4], 0.001);
  EXPECT_GE(p->X[5], 0.001);
  EXPECT_GE(p->Output[1], -1.0);

  p->HasMin[1] = 0;
  p->OutputWeight[1] = 1.0;
  p->X[4] = 0.7071;
  p->X[5] = 6.2831853;
  p->Minimize = 0;  // maximizing a gain that grows without end
  Optimize(kModeOptimize, *p, status);
  EXPECT_TRUE(status == kOptLineFailed || status == kOptDirectionFailed || status == kOptOptimized);
}

TEST(Optimizer, ARecordTooLargeForItsModelIsNotSearched) {
  auto p = OneStageMagnitude({0.0, 1000.0});
  p->OutputCount = 101;  // more outputs than the record holds
  const OptProblem before = *p;
  std::uint8_t status = kOptNotRun;
  Optimize(kModeFindFeasible, *p, status);
  EXPECT_EQ(status, kOptInfeasible);
  EXPECT_EQ(p->X, before.X);
}

// The gradient's one-stage update must give exactly what a full evaluation gives.
TEST(OptimizerModel, OneStageUpdateEqualsAFullEvaluation) {
  auto mag = std::make_unique<OptProblem>();
  mag->OptModel = 1;
  mag->VarCount = 15;
  mag->OutputCount = 7;
  mag->magnitude.r = 2000.0;
  for (int j = 1; j <= 7; ++j) mag->magnitude.w[j] = 6.2831853 * 300.0 * j;
  for (int i = 1; i <= 15; ++i) mag->X[i] = 0.3 + 0.17 * i;

  auto del = std::make_unique<OptProblem>();
  del->OptModel = 2;
  del->delay.designStages = 1;
  del->delay.design[1] = {2, 0, 0, 4e6, 0.9, 2000.0};
  del->delay.sections = 3;
  del->delay.freqCount = 10;
  del->delay.r = 5000.0;
  for (int t = 1; t <= 10; ++t) del->delay.w[t] = 600.0 * t;
  del->VarCount = 6;
  del->OutputCount = 1;
  for (int i = 1; i <= 6; ++i) del->X[i] = 0.4 + 0.3 * i;

  // Edge cases of the cache: variables past the last whole stage (the model does not read
  // them), a stage whose gain is 0 at DC (-inf dB), and a first-order design stage.
  auto partial = std::make_unique<OptProblem>(*mag);
  partial->VarCount = 12;
  auto zero = std::make_unique<OptProblem>(*mag);
  zero->magnitude.w[1] = 0.0;
  for (int i = 6; i <= 8; ++i) zero->X[i] = 0.0;  // stage 2: K2 = K1 = K0 = 0
  auto firstOrder = std::make_unique<OptProblem>(*del);
  firstOrder->delay.designStages = 2;
  firstOrder->delay.design[2] = {1, 0, 0, 3000.0, 0, 3000.0};

  for (OptProblem* p : {mag.get(), del.get(), partial.get(), zero.get(), firstOrder.get()}) {
    auto model = std::make_unique<opt::Model>();
    ASSERT_TRUE(model->Load(*p));
    opt::Vector x, full, quick;
    for (int i = 1; i <= p->VarCount; ++i) x[i] = p->X[i];
    for (int i = 1; i <= p->VarCount; ++i) {
      model->Full(x, full);
      const long double moved = x[i] + 1e-7L;
      model->Perturbed(x, i, moved, quick);
      opt::Vector y = x;
      y[i] = moved;
      model->Full(y, full);
      for (int j = 1; j <= p->OutputCount; ++j) EXPECT_EQ(quick[j], full[j]) << "model " << p->OptModel << " var " << i;
    }
  }
}

}  // namespace
}  // namespace talverne
