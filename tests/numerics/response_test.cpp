/*
 * Checks the gain, phase and delay of filter stages against closed forms and against numerical
 * slopes of the phase, then builds up to whole cascades, plot values and frequency sweeps. Single
 * stages are tested first, in s and in z, and their functions then serve as the reference for the
 * cascade tests. The z coefficients of the sampled designs come from TransformSToZ, so a fault in
 * that transformation shows up here as well. The cascade and plot tests start from one common
 * design, which each test receives as its own copy and may change freely.
 */
#include "numerics/response.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "numerics/s_to_z.h"

namespace talverne {
namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

TEST(StageResponseS, KnownValues) {
  // The braces below give order, K2, K1, K0, Q and Wo. The frequency argument is in radians per
  // second, not Hz.
  const long double Wo = 2 * kPi * 1000;
  const long double Q = 2.5;
  // Second-order low pass: 1 at DC, Q at the pole frequency.
  EXPECT_NEAR(StageGainS({2, 0, 0, Wo * Wo, Q, Wo}, 0), 1.0L, 1e-15);
  // At s = jWo the s^2 and Wo^2 terms of the denominator cancel. What remains is Wo^2 / (Wo^2 / Q)
  // = Q, here 2.5.
  EXPECT_NEAR(StageGainS({2, 0, 0, Wo * Wo, Q, Wo}, Wo), Q, 1e-12);
  // First order: 1/sqrt(2) and a delay of 1/(2 Wo) at Wo.
  EXPECT_NEAR(StageGainS({1, 0, 0, Wo, 0, Wo}, Wo), 1 / std::sqrt(2.0L), 1e-15);
  // The delay of a first-order low pass is Wo / (Wo^2 + w^2), which at w = Wo is 1 / (2 Wo).
  EXPECT_NEAR(StageDelayS({1, 0, 0, Wo, 0, Wo}, Wo), 1 / (2 * Wo), 1e-18);
  // An all-pass section delays twice as much as its poles alone, and at DC the poles give 1 / (Q
  // Wo).
  EXPECT_NEAR(AllPassDelayS(Q, Wo, 0), 2 / (Q * Wo), 1e-15);
  // Low pass at Wo lags by 90 degrees, a first-order one by 45.
  EXPECT_NEAR(WrapDegrees(StagePhaseS({2, 0, 0, Wo * Wo, Q, Wo}, Wo)), -90.0L, 1e-6);
  EXPECT_NEAR(WrapDegrees(StagePhaseS({1, 0, 0, Wo, 0, Wo}, Wo)), -45.0L, 1e-6);
  // High pass at Wo leads by 90 degrees.
  EXPECT_NEAR(WrapDegrees(StagePhaseS({2, 1, 0, 0, Q, Wo}, Wo)), 90.0L, 1e-4);
}

// The closed-form delays are the negative slope of the phase.
TEST(StageResponseS, DelayIsTheNegativePhaseSlope) {
  struct Stage {
    int order;
    long double K2, K1, K0, Q, Wo;
  };
  const long double W = 2 * kPi * 2000;
  // Beside plain low-pass and band-pass rows the table holds numerators with mixed terms, whose
  // own phase adds to the delay.
  const Stage kStages[] = {
      {2, 0, 0, W * W, 0.8, W},      {2, 0, W / 4, 0, 4, W},   {2, 1, 0, 0.5 * W * W, 7, W},
      {2, 0.2, 300, 2 * W * W, 1.3, W}, {1, 0, 0, W, 0, W},      {1, 0.0, 0.5, 3 * W, 0, W},
  };
  for (const Stage& s : kStages) {
    for (long double f : {300.0L, 1700.0L, 2000.0L, 5100.0L}) {
      const long double w = 2 * kPi * f;
      // The step is a millionth of w, so the slope is equally fine at each frequency.
      const long double h = w * 1e-6L;
      // A central difference, turned from degrees to radians so that the slope comes out in
      // seconds. A jump of 360 degrees between the two points would ruin it, so stages and
      // frequencies must keep clear of the wrap at 180.
      const long double slope = (WrapDegrees(StagePhaseS({s.order, s.K2, s.K1, s.K0, s.Q, s.Wo}, w + h)) -
                                 WrapDegrees(StagePhaseS({s.order, s.K2, s.K1, s.K0, s.Q, s.Wo}, w - h))) *
                                kPi / 180 / (2 * h);
      const long double delay = StageDelayS({s.order, s.K2, s.K1, s.K0, s.Q, s.Wo}, w);
      // The small absolute part carries the comparison where the delay itself is close to zero.
      EXPECT_NEAR(delay, -slope, 1e-6L * std::fabs(delay) + 1e-12L) << "order " << s.order << " f " << f;
    }
  }
}

TEST(StageResponseZ, FirstOrderFormulaMatchesTheSecondOrderOne) {
  const long double T = 1.0L / 48000;
  for (long double f : {0.0L, 1000.0L, 11000.0L}) {
    const long double w = 2 * kPi * f;
    // With N2 and D2 at zero the second-order formula reduces to the first-order one, so the same
    // coefficients must give the same gain under either order.
    EXPECT_NEAR(StageGainZ({1, 0, 0.3, 0.2, 0, 1.4, -0.6}, w, T),
                StageGainZ({2, 0, 0.3, 0.2, 0, 1.4, -0.6}, w, T), 1e-15);
  }
}

// Under the bilinear transformation the z gain at f equals the s gain at the prewarped f,
// and the z delay is the negative slope of the z phase.
TEST(StageResponseZ, AgreesWithTheSDomainThroughTheBilinearMap) {
  DesignState d;
  d.DataType = DataType::Sampled;
  d.ClockFreq = 40000;
  d.SToZMethod = SToZMethod::Bilinear;
  d.StageCount = 2;
  const double W = 2 * std::numbers::pi * 3000;
  // The first stage has all three numerator terms; the second is a first-order low pass at the
  // same frequency.
  d.StageOrder[1] = 2, d.K2[1] = 0.5, d.K1[1] = 0.1 * W, d.K0[1] = 0.8 * W * W, d.Q[1] = 4, d.Wo[1] = W;
  d.StageOrder[2] = 1, d.K2[2] = 0, d.K1[2] = 0, d.K0[2] = W, d.Q[2] = 0, d.Wo[2] = W;
  ASSERT_TRUE(TransformSToZ(d).ok);
  const long double T = 1.0L / d.ClockFreq;
  for (int i = 1; i <= 2; ++i) {
    // The frequencies stay below half the clock, 20 kHz, where the tangent of the map runs off to
    // infinity.
    for (long double f : {200.0L, 2900.0L, 9000.0L, 17000.0L}) {
      const long double w = 2 * kPi * f;
      // At 9000 Hz, w T / 2 is 0.707 and its tangent 0.854, so the matching s frequency is about
      // 10,875 Hz.
      const long double warped = 2 / T * std::tan(w * T / 2);
      EXPECT_NEAR(StageGainZ(ZStageAt(d, i), w, T),
                  StageGainS(SStageAt(d, i), warped), 1e-12)
          << "stage " << i << " f " << f;

      // Returns radians, so that dividing by a difference in rad/s gives seconds. The difference
      // is taken over w and not over the warped frequency, since the z delay belongs to the real
      // frequency.
      auto phase = [&](long double x) {
        return WrapDegrees(StagePhaseZ(ZStageAt(d, i), x, T)) * kPi / 180;
      };
      const long double h = w * 1e-6L;
      const long double slope = (phase(w + h) - phase(w - h)) / (2 * h);
      const long double delay = StageDelayZ(ZStageAt(d, i), w, T);
      EXPECT_NEAR(delay, -slope, 1e-6L * std::fabs(delay) + 1e-12L) << "stage " << i << " f " << f;
    }
  }
}

TEST(Angle2Pi, Quadrants) {
  struct Case {
    long double y, x, angle;
  };
  // The arguments come in the order y, x, as for atan2, but the result runs up to 2 pi instead of
  // turning negative below the axis. The origin has no direction and gives 0.
  const Case kCases[] = {
      {0, 1, 2 * kPi},  // the positive real axis is 2pi, not 0
      {1, 1, kPi / 4},   {0, -1, kPi},         {-1, 1, 7 * kPi / 4},
      {1, -1, 3 * kPi / 4}, {-1, -1, 5 * kPi / 4}, {1, 0, kPi / 2}, {-1, 0, 3 * kPi / 2},
      {0, 0, 0},
  };
  for (const Case& c : kCases) {
    EXPECT_NEAR(Angle2Pi(c.y, c.x), c.angle, 1e-15) << c.y << ", " << c.x;
  }
}

TEST(WrapDegrees, EdgeCases) {
  struct Case {
    long double radians, degrees;
  };
  // Results lie above -180 and up to 180 inclusive. So 270 degrees becomes -90, and 13 pi, or 2340
  // degrees, loses six turns and becomes 180.
  const Case kCases[] = {
      {3 * kPi / 2, -90}, {-3 * kPi / 2, 90}, {5 * kPi / 2, 90}, {-7 * kPi / 2, 90},
      {kPi, 180},          {-kPi, 180},        {0, 0},            {4 * kPi, 0},
      {-kPi / 3, -60},     {13 * kPi, 180},
  };
  for (const Case& c : kCases) {
    EXPECT_NEAR(WrapDegrees(c.radians), c.degrees, 1e-12) << c.radians;
  }
  // Both ends of the range must land on exactly 180, without a rounding error that could tip one
  // over to -180.
  EXPECT_EQ(WrapDegrees(kPi), 180.0L);
  EXPECT_EQ(WrapDegrees(-kPi), 180.0L);
}

// Builds a sampled design of two low-pass stages with one equalizer row behind them, with s and z
// coefficients filled in for all three rows.
DesignState TwoStagesAndAnEqualizer() {
  DesignState d;
  d.DataType = DataType::Sampled;
  d.ClockFreq = 50000;
  d.SToZMethod = SToZMethod::Bilinear;
  d.StageCount = 2;
  d.EqStageCount = 1;
  const double W = 2 * std::numbers::pi * 1000;
  d.StageOrder[1] = 2, d.K0[1] = W * W, d.Q[1] = 1.3, d.Wo[1] = W;
  d.StageOrder[2] = 1, d.K0[2] = 2 * W, d.Wo[2] = 2 * W;
  // The all-pass row of the equalizer, s and z.
  d.StageOrder[3] = 2, d.K2[3] = 1, d.K1[3] = -1.5 * W / 0.9, d.K0[3] = 2.25 * W * W, d.Q[3] = 0.9,
  d.Wo[3] = 1.5 * W;
  // TransformSToZ works through StageCount rows. The count is raised to 3 so that the equalizer
  // row gets z coefficients too, then put back so that the cascade proper has two stages.
  d.StageCount = 3;
  EXPECT_TRUE(TransformSToZ(d).ok);
  d.StageCount = 2;
  return d;
}

TEST(CascadeResponse, CombinesTheStages) {
  const DesignState d = TwoStagesAndAnEqualizer();
  const long double f = 1300;
  const long double w = 2 * kPi * f;
  const long double T = 1.0L / d.ClockFreq;
  // These give one stage at a time; the cascade must equal the product of their gains and the sum
  // of their delays.
  auto gS = [&](int i) { return StageGainS(SStageAt(d, i), w); };
  auto dS = [&](int i) { return StageDelayS(SStageAt(d, i), w); };
  auto gZ = [&](int i) {
    return StageGainZ(ZStageAt(d, i), w, T);
  };
  auto dZ = [&](int i) {
    return StageDelayZ(ZStageAt(d, i), w, T);
  };

  CascadeOptions s{ResponseDomain::S, 2, false, 0, 0};
  EXPECT_NEAR(CascadeResponse(d, s, ResponseQuantity::Gain, f), gS(1) * gS(2), 1e-15);
  EXPECT_NEAR(CascadeResponse(d, s, ResponseQuantity::Delay, f), dS(1) + dS(2), 1e-15);
  s.stageCount = 1;
  EXPECT_NEAR(CascadeResponse(d, s, ResponseQuantity::Gain, f), gS(1), 1e-15);
  s.stageCount = 2;
  s.equalizerRows = 1;  // the all-pass row adds delay only
  EXPECT_NEAR(CascadeResponse(d, s, ResponseQuantity::Gain, f), gS(1) * gS(2), 1e-15);
  EXPECT_NEAR(CascadeResponse(d, s, ResponseQuantity::Delay, f),
              dS(1) + dS(2) + AllPassDelayS(d.Q[3], d.Wo[3], w), 1e-15);
  // Ties the all-pass formula to the general delay formula on the same row. This holds because K0
  // is Wo^2 and K1 is -Wo / Q.
  EXPECT_NEAR(AllPassDelayS(d.Q[3], d.Wo[3], w), dS(3), 1e-12);  // the row is all-pass

  CascadeOptions z{ResponseDomain::Z, 2, false, 0, 0};
  EXPECT_NEAR(CascadeResponse(d, z, ResponseQuantity::Gain, f), gZ(1) * gZ(2), 1e-15);
  z.equalizerRows = 1;
  EXPECT_NEAR(CascadeResponse(d, z, ResponseQuantity::Delay, f), dZ(1) + dZ(2) + dZ(3), 1e-15);
  EXPECT_NEAR(CascadeResponse(d, z, ResponseQuantity::Gain, f), gZ(1) * gZ(2), 1e-15);

  // Sample and hold: the square of the sinc, none at DC, a null at the hold frequency.
  z.sampleHold = true;
  z.sampleHoldFreq = 10000;
  // x equals pi times f over the hold frequency. At 1300 Hz with a hold of 10 kHz it is 0.408, the
  // sinc is 0.972 and its square about 0.946.
  const long double x = w / (2 * z.sampleHoldFreq);
  const long double sinc = std::sin(x) / x;
  EXPECT_NEAR(CascadeResponse(d, z, ResponseQuantity::Gain, f), sinc * sinc * gZ(1) * gZ(2), 1e-15);
  // At DC the quotient sin(x) / x is 0 / 0, so the limit 1 has to be supplied. At 10 kHz x is pi
  // and the sine vanishes.
  EXPECT_NEAR(CascadeResponse(d, z, ResponseQuantity::Gain, 0), 1.0L, 1e-12);
  EXPECT_NEAR(CascadeResponse(d, z, ResponseQuantity::Gain, 10000), 0.0L, 1e-15);
}

TEST(BodeValue, FollowsThePlotSettings) {
  DesignState d = TwoStagesAndAnEqualizer();
  d.PlotStageCount = 2;
  // PlotQuantity 0, 1 and 2 select gain, phase and delay, and a PlotGainScale of 1 asks for
  // decibels. The settings are read anew after each change to these fields.
  d.PlotQuantity = 0;
  d.PlotGainScale = 1;
  BodeSettings b = BodeSettingsOf(d);
  const CascadeOptions s{ResponseDomain::S, 2, false, 0, 0};
  EXPECT_NEAR(BodeValue(d, b, 0), 20 * std::log10(CascadeResponse(d, s, ResponseQuantity::Gain, 0)), 1e-12);

  d.PlotQuantity = 1;  // phase in degrees, wrapped
  b = BodeSettingsOf(d);
  const long double phase = BodeValue(d, b, 4000);
  // The range is open at -180 and closed at 180, as for WrapDegrees.
  EXPECT_GT(phase, -180);
  EXPECT_LE(phase, 180);
  EXPECT_NEAR(phase, WrapDegrees(CascadeResponse(d, s, ResponseQuantity::Phase, 4000)), 1e-12);

  d.PlotQuantity = 2;
  // The equalizer is switched on for the plot and has one stage, so one equalizer row must reach
  // the cascade options.
  d.EqPlotActive = 1;
  d.EqStageCount = 1;
  b = BodeSettingsOf(d);
  EXPECT_EQ(b.cascade.equalizerRows, 1);
  d.PlotDomain = 1;
  d.SampleHoldInput = 1;
  d.SampleHoldFreq = 50000;
  b = BodeSettingsOf(d);
  EXPECT_EQ(b.cascade.domain, ResponseDomain::Z);
  EXPECT_TRUE(b.cascade.sampleHold);
  EXPECT_EQ(b.quantity, ResponseQuantity::Delay);
}

TEST(GainDb, ZeroGainIsFiniteAndBelowAnyPlot) {
  // The logarithm of zero is minus infinity, which could not be placed on a plot, so a fixed
  // finite value stands in.
  EXPECT_EQ(GainDb(0), kZeroGainDb);
  EXPECT_TRUE(std::isfinite(GainDb(0)));
  EXPECT_NEAR(GainDb(10), 20.0L, 1e-15);
  EXPECT_NEAR(GainDb(0.001L), -60.0L, 1e-12);
}

TEST(PlotFrequencyHz, LinearAndLogSteps) {
  EXPECT_EQ(PlotFrequencyHz(false, 0, 1500, 0), 0.0L);
  // The axis has 150 steps, so 0 to 1500 Hz advances by 10 Hz per step.
  EXPECT_NEAR(PlotFrequencyHz(false, 0, 1500, 1), 10.0L, 1e-12);
  EXPECT_NEAR(PlotFrequencyHz(false, 0, 1500, 150), 1500.0L, 1e-12);
  for (int j = 1; j <= 150; ++j) {
    // Three decades over 150 steps give a constant ratio of 10^0.02, about 1.047, between
    // neighbours.
    EXPECT_NEAR(PlotFrequencyHz(true, 10, 10000, j) / PlotFrequencyHz(true, 10, 10000, j - 1),
                std::pow(10.0L, 3.0L / 150), 1e-12);
  }
  EXPECT_NEAR(PlotFrequencyHz(true, 10, 10000, 150), 10000.0L, 1e-9);
}

// The recurrence of a sweep of any length keeps to the power per point: the ends exactly,
// every point between to 1e-15.
TEST(FillSweepFrequenciesHz, FollowsThePowerPerPoint) {
  struct Case {
    bool logAxis;
    long double from, to;
    int points;
  };
  // The smallest sweep has two points, both of them ends. The one of 200001 points gives rounding
  // errors of a recurrence room to pile up.
  const Case cases[] = {{true, 100, 10000, 2},   {true, 100, 10000, 5},    {true, 10, 10000, kPlotPoints},
                        {true, 1, 1e6L, 200001}, {false, 0, 5000, 10001}, {true, 0.5L, 0.75L, 3000}};
  for (const Case& c : cases) {
    std::vector<long double> f(static_cast<std::size_t>(c.points));
    FillSweepFrequenciesHz(c.logAxis, c.from, c.to, f);
    const int steps = c.points - 1;
    // The ends are compared for equality, since they must not carry any drift from the steps
    // between.
    EXPECT_EQ(f.front(), SweepFrequencyHz(c.logAxis, c.from, c.to, 0, steps));
    EXPECT_EQ(f.back(), SweepFrequencyHz(c.logAxis, c.from, c.to, steps, steps));
    long double worst = 0;
    for (int j = 0; j <= steps; ++j) {
      const long double direct = SweepFrequencyHz(c.logAxis, c.from, c.to, j, steps);
      // A linear sweep from 0 has a point at 0, where a relative error cannot be formed.
      if (direct != 0) worst = std::max(worst, std::abs(f[static_cast<std::size_t>(j)] / direct - 1));
    }
    EXPECT_LE(worst, 1e-15L) << c.points;
  }
}

TEST(BodeSweep, GivesTheCurveOfTheSettings) {
  DesignState d = TwoStagesAndAnEqualizer();
  d.PlotStageCount = 2;
  d.PlotFreqMin = 100;
  d.PlotFreqMax = 20000;
  d.PlotFreqAxis = 1;
  const auto values = BodeSweep(d);
  const BodeSettings b = BodeSettingsOf(d);
  // Index 0 is the lower plot limit and index 150 the upper one, matching the 150 steps of
  // PlotFrequencyHz.
  EXPECT_EQ(values[0], BodeValue(d, b, 100));
  EXPECT_EQ(values[150], BodeValue(d, b, PlotFrequencyHz(true, 100, 20000, 150)));
  EXPECT_LT(values[150], values[0] / 100);  // a low pass
}

}  // namespace
}  // namespace talverne
