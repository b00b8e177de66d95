#include "circuits/sc_synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "numerics/s_to_z.h"

namespace talverne {
namespace {

constexpr double kPi = std::numbers::pi;

// A sampled design of one stage per entry, transformed with the modified bilinear method.
struct SStage {
  int order;
  double K2, K1, K0, Q, Wo;
};

DesignState SampledDesign(std::initializer_list<SStage> stages, double clockHz = 100e3) {
  DesignState d;
  d.DataType = DataType::Sampled;
  d.SToZMethod = SToZMethod::ModifiedBilinear;
  d.ClockFreq = clockHz;
  for (const SStage& s : stages) {
    const int i = ++d.StageCount;
    d.StageOrder[i] = static_cast<std::int16_t>(s.order);
    d.K2[i] = s.K2;
    d.K1[i] = s.K1;
    d.K0[i] = s.K0;
    d.Q[i] = s.Q;
    d.Wo[i] = s.Wo;
  }
  EXPECT_TRUE(TransformSToZ(d).ok);
  return d;
}

const double kW = 2 * kPi * 3000;

TEST(ScStageKind, FollowsOrderQAndTheSignOfK1) {
  struct Case {
    SStage stage;
    ScKind kind;
  };
  const double aboveThree = std::nextafter(3.0, 4.0);
  const Case kCases[] = {
      {{2, 0, kW / 3, 0, 3.0, kW}, ScKind::LQ},               // Q exactly 3 is low Q
      {{2, 1, -kW / 3, kW * kW, 3.0, kW}, ScKind::LE},
      {{2, 0, kW / 3, 0, aboveThree, kW}, ScKind::HQ},        // just above 3 is high Q
      {{2, 1, -kW / 3, kW * kW, aboveThree, kW}, ScKind::HE},
      {{2, 0, 0, kW * kW, 0.7, kW}, ScKind::LQ},              // K1 = 0 is no equalizer
      {{2, 1, 0, kW * kW, 10.0, kW}, ScKind::HQ},
      {{1, 0, 0, kW, 0, kW}, ScKind::LS},
  };
  for (const Case& c : kCases) {
    const DesignState d = SampledDesign({c.stage});
    EXPECT_EQ(ScStageKind(d, 1), c.kind) << "Q " << c.stage.Q << " K1 " << c.stage.K1;
  }
}

// Hand-set z coefficients of a low-Q stage (D0 = 1): S = 0.7, T = 0.75, s = sqrt(0.75).
DesignState LowQStage() {
  DesignState d;
  d.StageCount = 1;
  d.StageOrder[1] = 2;
  d.Q[1] = 1.0;
  d.K1[1] = 0.5;
  d.N2[1] = 0.2;
  d.N1[1] = 0.4;
  d.N0[1] = 0.1;
  d.D2[1] = 1.25;
  d.D1[1] = -1.5;
  d.D0[1] = 1.0;
  return d;
}

TEST(SynthesizeScStages, LowQRatiosScaledPerOpAmp) {
  DesignState d = LowQStage();
  ASSERT_TRUE(SynthesizeScStages(d).ok);
  const double s = std::sqrt(0.75);
  const double m1 = 0.7 / s;  // smallest of C1, C2, Ca
  const double m2 = 0.1;      // smallest of C3..C6, Cb
  EXPECT_EQ(d.StageSchematic[1], 2);
  EXPECT_DOUBLE_EQ(d.C1[1], 1.0);
  EXPECT_DOUBLE_EQ(d.C2[1], s / m1);
  EXPECT_DOUBLE_EQ(d.Ca[1], 1.0 / m1);
  EXPECT_DOUBLE_EQ(d.C3[1], s / m2);
  EXPECT_DOUBLE_EQ(d.C4[1], 0.25 / m2);
  EXPECT_DOUBLE_EQ(d.C5[1], 0.1 / m2);
  EXPECT_DOUBLE_EQ(d.C6[1], 1.0);
  EXPECT_DOUBLE_EQ(d.Cb[1], 1.0 / m2);
}

TEST(SynthesizeScStages, EqualizerKindsTakeTheirOwnColumns) {
  DesignState d = LowQStage();
  d.K1[1] = -0.5;  // LE
  ASSERT_TRUE(SynthesizeScStages(d).ok);
  EXPECT_EQ(d.StageSchematic[1], 5);
  // C1 = S/T = 0.7/0.75 (not S/(D0 s) as in LQ) and C2 = s: C2 is the smaller.
  EXPECT_DOUBLE_EQ(d.C2[1], 1.0);
  EXPECT_DOUBLE_EQ(d.C1[1], (0.7 / 0.75) / std::sqrt(0.75));
  // C5 = (N0 - N2)/D0 is negative: no part in the minimum, but divided too.
  // Second group C3 = s, C4 = 0.25, C5 = -0.1, C6 = N2 = 0.2, Cb = 1: minimum 0.2.
  EXPECT_DOUBLE_EQ(d.C6[1], 1.0);
  EXPECT_DOUBLE_EQ(d.C5[1], -0.1 / 0.2);
  EXPECT_DOUBLE_EQ(d.C4[1], 0.25 / 0.2);
}

TEST(SynthesizeScStages, FirstOrderStage) {
  DesignState d = SampledDesign({{1, 0.2, 0, kW, 0, kW}});
  ASSERT_TRUE(SynthesizeScStages(d).ok);
  EXPECT_EQ(d.StageSchematic[1], 1);
  EXPECT_EQ(d.C4[1], 0.0);
  EXPECT_EQ(d.C5[1], 0.0);
  EXPECT_EQ(d.C6[1], 0.0);
  EXPECT_EQ(d.Cb[1], 0.0);
  // The smallest positive of C1 = -N0, C2 = D1 - 1, C3 = N1 + N0, Ca = 1 is 1.
  double smallest = 1e9;
  for (double v : {d.C1[1], d.C2[1], d.C3[1], d.Ca[1]}) {
    if (v > 0) smallest = std::min(smallest, v);
  }
  EXPECT_DOUBLE_EQ(smallest, 1.0);
  EXPECT_DOUBLE_EQ(d.C2[1] / d.Ca[1], d.D1[1] - 1);
}

TEST(SynthesizeScStages, EveryOpAmpGroupHasTheUnitAsItsSmallestPositiveCapacitor) {
  DesignState d = SampledDesign({
      {2, 0, 0, kW * kW, 0.8, kW},                  // LQ
      {2, 0, kW / 9, 0, 9.0, 1.3 * kW},             // HQ
      {2, 1, -kW / 2, kW * kW, 2.0, 0.7 * kW},      // LE
      {2, 1, -kW / 7, kW * kW, 7.0, 1.1 * kW},      // HE
      {1, 0, 0, kW, 0, kW},                         // LS
  });
  ASSERT_TRUE(SynthesizeScStages(d).ok);
  struct Group {
    int stage;
    std::vector<double> members;
  };
  const std::vector<Group> groups = {
      {1, {d.C1[1], d.C2[1], d.Ca[1]}}, {1, {d.C3[1], d.C4[1], d.C5[1], d.C6[1], d.Cb[1]}},
      {2, {d.C1[2], d.C2[2], d.C4[2], d.C5[2], d.Ca[2]}}, {2, {d.C3[2], d.C6[2], d.Cb[2]}},
      {3, {d.C1[3], d.C2[3], d.Ca[3]}}, {3, {d.C3[3], d.C4[3], d.C5[3], d.C6[3], d.Cb[3]}},
      {4, {d.C1[4], d.C2[4], d.C4[4], d.Ca[4]}}, {4, {d.C3[4], d.C5[4], d.C6[4], d.Cb[4]}},
      {5, {d.C1[5], d.C2[5], d.C3[5], d.Ca[5]}},
  };
  const std::int16_t kKinds[] = {2, 3, 5, 6, 1};
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(d.StageSchematic[i], kKinds[i - 1]) << "stage " << i;
  for (const Group& g : groups) {
    double smallest = 1e30;
    for (double v : g.members) {
      if (v > 0) smallest = std::min(smallest, v);
    }
    EXPECT_NEAR(smallest, 1.0, 1e-12) << "stage " << g.stage;
  }
}

TEST(SynthesizeScStages, ZeroDivisorIsRefusedAndNothingChanges) {
  struct Case {
    const char* name;
    double D2, D1, D0;
  };
  const Case kCases[] = {
      {"D0 = 0 in a low-Q stage", 1.25, -1.5, 0.0},
      {"T = 0", 1.25, -2.25, 1.0},
      {"T/D0 negative", 1.25, -3.0, 1.0},
  };
  for (const Case& c : kCases) {
    DesignState d = SampledDesign({{2, 0, 0, kW * kW, 0.8, kW}});
    d.StageCount = 2;
    d.StageOrder[2] = 2;
    d.Q[2] = 1.0;
    d.N2[2] = 0.2;
    d.D2[2] = c.D2;
    d.D1[2] = c.D1;
    d.D0[2] = c.D0;
    d.C1[1] = 123.0;
    const ScSynthesisResult result = SynthesizeScStages(d);
    EXPECT_FALSE(result.ok) << c.name;
    EXPECT_EQ(result.badStage, 2) << c.name;
    EXPECT_EQ(d.C1[1], 123.0) << c.name;
  }
  DesignState high = LowQStage();
  high.Q[1] = 5.0;
  high.D2[1] = 0.0;  // the high-Q kinds divide by D2
  EXPECT_FALSE(SynthesizeScStages(high).ok);
}

TEST(ResizeUnitCapacitor, ScalesFromTheCurrentUnit) {
  DesignState d = SampledDesign({{2, 0, 0, kW * kW, 0.8, kW}, {2, 0, kW / 9, 0, 9.0, 1.3 * kW}});
  ASSERT_TRUE(SynthesizeScStages(d).ok);
  const DesignState ratios = d;
  ASSERT_TRUE(ResizeUnitCapacitor(d, 1e-12));
  for (int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(d.C1[i], ratios.C1[i] * 1e-12);
    EXPECT_DOUBLE_EQ(d.C4[i], ratios.C4[i] * 1e-12);
    EXPECT_DOUBLE_EQ(d.Cb[i], ratios.Cb[i] * 1e-12);
  }
  ASSERT_TRUE(ResizeUnitCapacitor(d, 2e-12));
  for (int i = 1; i <= 2; ++i) {
    EXPECT_DOUBLE_EQ(d.C3[i], ratios.C3[i] * 2e-12);
    EXPECT_DOUBLE_EQ(d.Ca[i], ratios.Ca[i] * 2e-12);
  }
  const DesignState sized = d;
  EXPECT_FALSE(ResizeUnitCapacitor(d, 0.0));
  EXPECT_FALSE(ResizeUnitCapacitor(d, -1.0));
  EXPECT_EQ(d.C1, sized.C1);
  EXPECT_EQ(d.Cb, sized.Cb);
}

}  // namespace
}  // namespace talverne
