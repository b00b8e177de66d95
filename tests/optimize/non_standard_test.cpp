/*
 * Exercises the path from typed requirement rows to a stored filter design. CheckNonStandard
 * parses and validates the text into a plan without changing the design; ComputeNonStandard then
 * takes that plan and writes stages, status and limit fields into the DesignState. Losses are
 * typed as positive dB and become negative gains, so a maximum attenuation turns into a minimum
 * gain. Feasible results are verified independently by recomputing the gain of the stored stages
 * at the plan's points, in the s domain and, for sampled designs, also in the z domain.
 */
#include "optimize/non_standard.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "numerics/response.h"

namespace talverne {
namespace {

// One typed requirement: the frequency, the greatest loss allowed there and the least loss
// required there. A pass point uses the second, a stop point the third.
struct Row {
  const char* freq;
  const char* maxAtten;
  const char* minAtten;
};

NsRowTexts Rows(std::initializer_list<Row> rows) {
  NsRowTexts t;
  int i = 0;
  for (const Row& r : rows) {
    // Incremented before use because rows are counted from 1; entry 0 stays as constructed.
    ++i;
    t.freq[i] = r.freq;
    t.maxAtten[i] = r.maxAtten;
    t.minAtten[i] = r.minAtten;
  }
  return t;
}

DesignState Fresh(const char* stages) {
  DesignState d;
  ResetDesign(d);
  // The stage count is handed over as text and parsed by CheckNonStandard, so a test can also pass
  // unusable input such as 2x.
  d.NsStageText = stages;
  return d;
}

TEST(NonStandard, WorkedExampleTwoPointsOneStageThreePointInterpolation) {
  DesignState d = Fresh("1");
  // Mode 2 puts three points into the gap, 250 Hz apart, so 2 points become 5.
  d.InterpolationMode = 2;
  const NsPlan plan = CheckNonStandard(d, Rows({{"1", "1", ""}, {"2", "", "40"}}));
  ASSERT_EQ(plan.check, NsCheck::Ok);
  EXPECT_EQ(plan.specCount, 2);
  EXPECT_EQ(plan.stageCount, 1);
  EXPECT_EQ(plan.r, 2000.0L);
  ASSERT_EQ(plan.points.count, 5);
  const double freqs[] = {1000, 1250, 1500, 1750, 2000};
  for (int j = 1; j <= 5; ++j) EXPECT_EQ(plan.points.point[j].freqHz, freqs[j - 1]) << j;
  // The limits stay at the ends: each is given at only one of two neighbours.
  EXPECT_TRUE(plan.points.point[1].hasMin);
  EXPECT_EQ(plan.points.point[1].min, -1.0L);
  EXPECT_FALSE(plan.points.point[1].hasMax);
  EXPECT_TRUE(plan.points.point[5].hasMax);
  EXPECT_EQ(plan.points.point[5].max, -40.0L);
  EXPECT_FALSE(plan.points.point[5].hasMin);
  for (int j = 2; j <= 4; ++j) {
    EXPECT_FALSE(plan.points.point[j].hasMin) << j;
    EXPECT_FALSE(plan.points.point[j].hasMax) << j;
  }
}

TEST(NonStandard, InterpolationAveragesLimitsBothNeighboursHave) {
  NsPointList list;
  list.count = 2;
  // The order is frequency, hasMin, hasMax, min, max. The flags decide whether a limit counts, so
  // the 0.0 in the next point's last place is only filler.
  list.point[1] = {100.0L, true, true, -3.0L, -1.0L};
  list.point[2] = {300.0L, true, false, -5.0L, 0.0L};
  // One midpoint goes into the gap, and the old second point moves to index 3. The new minimum is
  // (-3 - 5) / 2 = -4; no maximum arises because only one neighbour has one.
  InterpolatePoints(list);
  ASSERT_EQ(list.count, 3);
  EXPECT_EQ(list.point[2].freqHz, 200.0L);
  EXPECT_TRUE(list.point[2].hasMin);
  EXPECT_EQ(list.point[2].min, -4.0L);
  EXPECT_FALSE(list.point[2].hasMax);
  EXPECT_EQ(list.point[3].freqHz, 300.0L);
}

TEST(NonStandard, EveryRefusalInItsOrder) {
  struct Case {
    const char* stages;
    NsRowTexts rows;
    bool sampled;
    const char* clock;
    NsCheck expected;
  };
  // The sampled rows pin the clock limit at pi times the highest frequency: 3.2 kHz needs 10.05
  // kHz, more than the 10 given, while 3 kHz needs 9.425, just under 9.43. Limits of 3 and 3, or 2
  // and 3, are refused because the greatest loss allowed has to exceed the least loss required.
  const Case cases[] = {
      {"16", Rows({{"1", "1", ""}, {"2", "", "40"}}), false, "", NsCheck::BadStageCount},
      {"0", Rows({{"1", "1", ""}, {"2", "", "40"}}), false, "", NsCheck::BadStageCount},
      {"", Rows({{"1", "1", ""}, {"2", "", "40"}}), false, "", NsCheck::BadStageCount},
      {"2x", Rows({{"1", "1", ""}, {"2", "", "40"}}), false, "", NsCheck::BadStageCount},
      {"1", Rows({{"1", "1", ""}}), false, "", NsCheck::BadSpecCount},
      {"1", Rows({{"", "1", ""}, {"2", "", "40"}}), false, "", NsCheck::BadSpecCount},
      {"1", Rows({{"1", "1", ""}, {"2q", "", "40"}}), false, "", NsCheck::BadFrequency},
      {"1", Rows({{"1", "1", ""}, {"1", "", "40"}}), false, "", NsCheck::NotAscending},
      {"1", Rows({{"2", "1", ""}, {"1", "", "40"}}), false, "", NsCheck::NotAscending},
      {"1", Rows({{"-1", "1", ""}, {"2", "", "40"}}), false, "", NsCheck::BadFrequency},
      {"1", Rows({{"1", "1", ""}, {"3.2", "", "40"}}), true, "10", NsCheck::BadClock},  // pi*3.2 > 10
      {"1", Rows({{"1", "1", ""}, {"3.2", "", "40"}}), true, "", NsCheck::BadClock},
      {"1", Rows({{"1", "1x", ""}, {"2", "", "40"}}), false, "", NsCheck::BadLimits},
      {"1", Rows({{"1", "3", "3"}, {"2", "", "40"}}), false, "", NsCheck::BadLimits},
      {"1", Rows({{"1", "2", "3"}, {"2", "", "40"}}), false, "", NsCheck::BadLimits},
      {"1", Rows({{"1", "200", ""}, {"2", "", "40"}}), false, "", NsCheck::BadLimits},
      {"1", Rows({{"1", "1", ""}, {"2", "", "-200"}}), false, "", NsCheck::BadLimits},
      // accepted: a first frequency of 0, a clock just fast enough
      {"1", Rows({{"0", "1", ""}, {"2", "", "40"}}), false, "", NsCheck::Ok},
      {"1", Rows({{"1", "1", ""}, {"3", "", "40"}}), true, "9.43", NsCheck::Ok},
  };
  for (const Case& c : cases) {
    DesignState d = Fresh(c.stages);
    d.Approximation = Approximation::Elliptic;  // a design of 7 stages, sampled at 50 kHz
    d.StageCount = 7;
    // No case types three frequencies, 7 stages or a 50 kHz clock, so a value written into the
    // design by the check would show up below.
    d.NsSpecCount = 3;
    d.ClockFreq = 50000.0;
    d.DataType = c.sampled ? DataType::Sampled : DataType::Continuous;
    d.NsClockText = c.clock;
    const NsPlan plan = CheckNonStandard(d, c.rows);
    EXPECT_EQ(plan.check, c.expected) << c.stages << " " << c.rows.freq[1] << " " << c.rows.freq[2];
    if (c.expected == NsCheck::Ok) {
      // The requested count lives in the plan while the design still holds 7.
      EXPECT_EQ(plan.stageCount, 1);
    }
    // The check only reads the design, whatever it finds.
    EXPECT_EQ(d.Approximation, Approximation::Elliptic) << NsCheckMessage(c.expected);
    EXPECT_EQ(d.StageCount, 7) << NsCheckMessage(c.expected);
    EXPECT_EQ(d.NsSpecCount, 3) << NsCheckMessage(c.expected);
    EXPECT_EQ(d.ClockFreq, 50000.0) << NsCheckMessage(c.expected);
  }
  EXPECT_STREQ(NsCheckMessage(NsCheck::BadLimits), "Invalid  min/max limits");
  EXPECT_STREQ(NsCheckMessage(NsCheck::BadSpecCount), "Invalid number of spec frequencies");
}

TEST(NonStandard, SampledFrequenciesArePrewarped) {
  DesignState d = Fresh("1");
  d.DataType = DataType::Sampled;
  d.NsClockText = "20";
  const NsPlan plan = CheckNonStandard(d, Rows({{"1", "1", ""}, {"4", "", "30"}}));
  ASSERT_EQ(plan.check, NsCheck::Ok);
  EXPECT_EQ(plan.clockHz, 20000.0);
  EXPECT_TRUE(plan.prewarped);
  // The angle is pi * 4000 / 20000 = 0.628, its tangent 0.7265, and 20000 / pi times that is about
  // 4625 Hz.
  EXPECT_NEAR(plan.warpedHz[2], 20000.0 / M_PI * std::tan(M_PI * 4000.0 / 20000.0), 1e-6);
  // Here r follows the last point's prewarped frequency, not the 4000 Hz typed.
  EXPECT_EQ(plan.r, plan.points.point[2].freqHz);
}

// Gain in dB of the stored cascade at f (hertz, as the model takes 2 pi).
double StoredGainDb(const DesignState& d, long double f) {
  // Gains of cascaded stages multiply, so the product is formed in linear gain and converted to dB
  // once at the end.
  long double G = 1.0L;
  for (int s = 1; s <= d.StageCount; ++s) G *= StageGainS({2, d.K2[s], d.K1[s], d.K0[s], d.Q[s], d.Wo[s]}, kRadPerHz * f);
  return static_cast<double>(20.0L * std::log10(G));
}

// At most 3 dB loss up to 1 kHz, at least 20, 30, 40 dB at 2, 4, 8 kHz.
const NsRowTexts kSixPointLowPass =
    Rows({{"0.2", "3", ""}, {"0.5", "3", ""}, {"1", "3", ""}, {"2", "", "20"}, {"4", "", "30"}, {"8", "", "40"}});

// The z-domain stages' gain (dB) at the frequency a prewarped point was typed as.
double ZGainDbAtTyped(const DesignState& d, long double prewarpedHz) {
  // The inverse of the prewarp: with a 20 kHz clock, 4625 Hz comes back as 4000. Undoing it for
  // the point itself also covers interpolated points, which have no typed text to look up.
  const long double f = d.ClockFreq / M_PI * std::atan(M_PI * prewarpedHz / d.ClockFreq);
  long double G = 1.0L;
  for (int s = 1; s <= d.StageCount; ++s) {
    // The z stage is evaluated at the angular frequency with the sample period, the inverse of the
    // clock.
    G *= StageGainZ(ZStageAt(d, s), 2.0L * M_PI * f, 1.0L / d.ClockFreq);
  }
  return static_cast<double>(GainDb(G));
}

// The returned status is not taken on trust: for each feasible case the gains are recomputed from
// the stages left in the design and compared with the bounds in the plan. The cases range from 1
// to 15 stages and include ones that the first search alone does not solve.
TEST(NonStandard, FeasibleResultsReallyMeetTheirBounds) {
  struct Case {
    const char* name;
    const char* stages;
    NsRowTexts rows;
    bool sampled;
    int interpolation;
  };
  const Case cases[] = {
      {"low pass", "1", Rows({{"1", "3", ""}, {"10", "", "40"}}), false, 0},
      {"low pass, 2 stages", "2", Rows({{"0", "3", ""}, {"1", "3", ""}, {"4", "", "20"}}), false, 0},
      {"band pass", "1", Rows({{"0.2", "", "20"}, {"1", "3", ""}, {"5", "", "20"}}), false, 1},
      {"band pass, 3 points", "2", Rows({{"0.5", "", "10"}, {"1", "3", ""}, {"2", "", "10"}}), false, 2},
      {"notch", "1", Rows({{"0.5", "3", ""}, {"1", "", "10"}, {"2", "3", ""}}), false, 0},
      {"notch, 2 stages", "2", Rows({{"0.2", "3", ""}, {"1", "", "20"}, {"5", "3", ""}}), false, 1},
      {"sampled low pass", "2", Rows({{"0.1", "1", ""}, {"1", "3", ""}, {"4", "", "20"}}), true, 0},
      {"sampled band pass", "1", Rows({{"0.5", "", "10"}, {"1.5", "3", ""}, {"4", "", "10"}}), true, 1},
      // The penalty search ends these far outside; the least-squares stage goes on from there.
      {"low pass, 6 stages", "6", kSixPointLowPass, false, 2},
      {"low pass, 15 stages", "15", kSixPointLowPass, false, 2},
      // The penalty search ends these in a basin the repair cannot leave; the repair from
      // the start point reaches them.
      {"low pass, 9 stages", "9", kSixPointLowPass, false, 0},
      {"low pass, 14 stages", "14", Rows({{"0.1", "1", ""}, {"1", "1", ""}, {"3", "", "40"}, {"5", "", "40"}}), false, 1},
      {"sampled low pass, 4 stages", "4",
       Rows({{"0.2", "1", ""}, {"0.5", "1", ""}, {"1", "3", ""}, {"2", "", "30"}, {"4", "", "50"}}), true, 2},
  };
  for (const Case& c : cases) {
    DesignState d = Fresh(c.stages);
    d.DataType = c.sampled ? DataType::Sampled : DataType::Continuous;
    // Only the sampled cases depend on this clock. Their highest frequency is 4 kHz, and pi * 4 =
    // 12.57 lies well below 20.
    d.NsClockText = "20";
    d.InterpolationMode = static_cast<std::uint8_t>(c.interpolation);
    const NsPlan plan = CheckNonStandard(d, c.rows);
    // ASSERT leaves the test at once, so a refused plan does not reach ComputeNonStandard.
    ASSERT_EQ(plan.check, NsCheck::Ok) << c.name;
    const std::uint8_t status = ComputeNonStandard(d, plan).status;
    EXPECT_EQ(status, kOptFeasible) << c.name;
    EXPECT_EQ(d.OptStatusByte, status);
    EXPECT_EQ(d.Order, 2 * d.StageCount);
    // The failure is already recorded above; going on would only add one more for each missed
    // bound.
    if (status != kOptFeasible) continue;
    for (int j = 1; j <= plan.points.count; ++j) {
      const NsPoint& p = plan.points.point[j];
      const double g = StoredGainDb(d, p.freqHz);
      if (p.hasMin) {
        // There is no tolerance in the s domain: the stored coefficients themselves have to meet
        // the bound.
        EXPECT_GE(g, p.min) << c.name << " point " << j;
      }
      if (p.hasMax) {
        EXPECT_LE(g, p.max) << c.name << " point " << j;
      }
    }
    for (int s = 1; s <= d.StageCount; ++s) {
      EXPECT_EQ(d.StageOrder[s], 2);
      EXPECT_GT(d.Q[s], 0.0) << c.name << " stage " << s;  // a second-order stage, not a degenerate one
      EXPECT_GT(d.Wo[s], 0.0) << c.name << " stage " << s;
    }
    if (!c.sampled) continue;
    // The z-domain stages meet the bounds at the frequencies as typed (the prewarping undone).
    for (int j = 1; j <= plan.points.count; ++j) {
      const NsPoint& p = plan.points.point[j];
      // The z-domain comparison allows a thousandth of a dB, since the frequency passes through
      // tan and atan and the coefficients through the s-to-z mapping.
      const double g = ZGainDbAtTyped(d, p.freqHz);
      if (p.hasMin) {
        EXPECT_GE(g, p.min - 1e-3) << c.name << " z point " << j;
      }
      if (p.hasMax) {
        EXPECT_LE(g, p.max + 1e-3) << c.name << " z point " << j;
      }
    }
  }
}

TEST(NonStandard, ASampledDesignIsFeasibleOnlyWhenItsZStagesMeetTheBounds) {
  // Near the clock limit the modified bilinear numerators and the Euler mappings move the
  // gains the s-domain stages had at the prewarped frequencies.
  const NsRowTexts rows =
      Rows({{"0.2", "1", ""}, {"0.5", "1", ""}, {"1", "1", ""}, {"2", "", "30"}, {"4", "", "40"}, {"8", "", "40"}});
  const SToZMethod methods[] = {SToZMethod::Bilinear, SToZMethod::ModifiedBilinear, SToZMethod::ForwardEuler,
                                SToZMethod::BackwardEuler};
  // The highest frequency, 8 kHz, needs a clock of at least pi * 8 = 25.13 kHz, so 26 is only just
  // accepted and 40 leaves more room.
  for (const char* clock : {"26", "40"}) {
    for (SToZMethod method : methods) {
      DesignState d = Fresh("6");
      d.DataType = DataType::Sampled;
      d.SToZMethod = method;
      d.NsClockText = clock;
      const NsPlan plan = CheckNonStandard(d, rows);
      ASSERT_EQ(plan.check, NsCheck::Ok);
      const std::uint8_t status = ComputeNonStandard(d, plan).status;
      EXPECT_EQ(d.OptStatusByte, status);
      // The bilinear transformation keeps what the s-domain stages reach.
      if (method == SToZMethod::Bilinear) {
        EXPECT_EQ(status, kOptFeasible) << clock;
      }
      // For the other three methods an infeasible status is an acceptable outcome. What must not
      // happen is a feasible status with a z-domain gain outside a bound.
      if (status != kOptFeasible) continue;
      for (int j = 1; j <= plan.points.count; ++j) {
        const NsPoint& p = plan.points.point[j];
        const double g = ZGainDbAtTyped(d, p.freqHz);
        const std::string where = std::string("clock ") + clock + " method " +
                                  std::to_string(static_cast<int>(method)) + " point " + std::to_string(j);
        if (p.hasMin) {
          EXPECT_GE(g, p.min - 1e-6) << where;
        }
        if (p.hasMax) {
          EXPECT_LE(g, p.max + 1e-6) << where;
        }
      }
    }
  }
}

TEST(NonStandard, TheSecondStageRunsOnlyWhenThePenaltySearchEndsInfeasible) {
  struct Case {
    const char* stages;
    NsRowTexts rows;
    int interpolation;
    bool repaired;
  };
  const Case cases[] = {
      {"1", Rows({{"1", "3", ""}, {"10", "", "40"}}), 0, false},
      {"2", Rows({{"0.2", "3", ""}, {"1", "", "20"}, {"5", "3", ""}}), 1, false},
      {"6", kSixPointLowPass, 2, true},
  };
  for (const Case& c : cases) {
    DesignState d = Fresh(c.stages);
    d.InterpolationMode = static_cast<std::uint8_t>(c.interpolation);
    const NsPlan plan = CheckNonStandard(d, c.rows);
    ASSERT_EQ(plan.check, NsCheck::Ok);
    OptCounters count;
    EXPECT_EQ(ComputeNonStandard(d, plan, &count).status, kOptFeasible) << c.stages;
    // The optional counters reveal which stage did the work: repairSteps stays 0 when the penalty
    // search was enough, and only the six-stage case is expected to need the repair.
    EXPECT_EQ(count.repairSteps > 0, c.repaired) << c.stages;
    // The text is padded with blanks to 29 characters, and the comparison includes them.
    EXPECT_EQ(NsStatusText(d.OptStatusByte), "feasible solution found      ");
  }
}

TEST(NonStandard, AnUnreachableRequirementIsReportedInfeasible) {
  // Pass, stop, pass, stop, pass: one stage's gain has at most one dip and one peak.
  DesignState d = Fresh("1");
  const NsPlan plan =
      CheckNonStandard(d, Rows({{"1", "1", ""}, {"2", "", "40"}, {"3", "1", ""}, {"4", "", "40"}, {"5", "1", ""}}));
  ASSERT_EQ(plan.check, NsCheck::Ok);
  EXPECT_EQ(ComputeNonStandard(d, plan).status, kOptInfeasible);
  EXPECT_EQ(d.OptStatusByte, kOptInfeasible);
  for (int s = 1; s <= d.StageCount; ++s) {
    // A failed search must still leave finite coefficients in the design, because a NaN or an
    // infinity would spread into every gain computed from them.
    for (double v : {d.K2[s], d.K1[s], d.K0[s], d.Q[s], d.Wo[s]}) EXPECT_TRUE(std::isfinite(v));
  }
}

TEST(NonStandard, LimitFieldsForThePlotDefaults) {
  DesignState d = Fresh("1");
  // Both rows give only a maximum attenuation, so the points carry minimum gains of -10 and -40 dB
  // and no maximum.
  const NsPlan plan = CheckNonStandard(d, Rows({{"1", "10", ""}, {"2", "40", ""}}));
  ASSERT_EQ(plan.check, NsCheck::Ok);
  // Only the transform has to succeed here; the test does not ask whether the search ended
  // feasible.
  ASSERT_TRUE(ComputeNonStandard(d, plan).transform.ok);
  EXPECT_EQ(d.PassBandCutoff, 1000.0);
  EXPECT_EQ(d.StopBandCutoff, 2000.0);
  EXPECT_EQ(d.StopBandAtten, -40.0);
  EXPECT_EQ(d.PassBandRipple, -30.0);  // no Max limit leaves -100, below -40
}

TEST(NonStandard, AFirstOrderStageOfTheEarlierDesignIsNoStartPoint) {
  // A 3rd-order standard design before: stage 1 first order (Q = 0), stage 2 second order.
  DesignState d = Fresh("2");
  d.Approximation = Approximation::Butterworth;
  // This equals the count requested above, so the count alone gives no reason to reject the stored
  // stages as a start. The first-order stage has to be recognised by itself.
  d.StageCount = 2;
  d.StageOrder[1] = 1;
  // K0 = Wo gives a first-order stage unity gain at zero frequency; the second-order stage below
  // needs K0 = Wo squared for the same.
  d.K0[1] = d.Wo[1] = 6283.0;
  d.StageOrder[2] = 2;
  d.Q[2] = 1.0;
  d.Wo[2] = 6283.0;
  d.K0[2] = 6283.0 * 6283.0;
  const NsPlan plan = CheckNonStandard(d, Rows({{"0.1", "1", ""}, {"1", "1", ""}, {"3", "", "30"}}));
  ASSERT_EQ(plan.check, NsCheck::Ok);
  EXPECT_EQ(ComputeNonStandard(d, plan).status, kOptFeasible);
  // A Q still at 0 would mean that the first-order stage had survived into the new design.
  for (int s = 1; s <= 2; ++s) EXPECT_GT(d.Q[s], 0.0) << s;
}

TEST(NonStandard, ARepeatedComputeStartsFromThePreviousStages) {
  DesignState d = Fresh("2");
  const NsRowTexts rows = Rows({{"0.1", "1", ""}, {"1", "1", ""}, {"3", "", "30"}});
  const NsPlan plan = CheckNonStandard(d, rows);
  ASSERT_EQ(ComputeNonStandard(d, plan).status, kOptFeasible);
  // Copied before the second call, which works on d again.
  const DesignState first = d;
  OptCounters count;
  ASSERT_EQ(ComputeNonStandard(d, plan, &count).status, kOptFeasible);
  EXPECT_EQ(count.gradientComponents, 0);  // already feasible: checked, not searched
  // Exact equality is intended: even a tiny further adjustment of a stage that already meets its
  // bounds would fail here.
  EXPECT_EQ(d.Wo, first.Wo);
}

}  // namespace
}  // namespace talverne
