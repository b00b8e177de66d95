/*
 * Checks that part values are rounded to the E12, E24 and E96 series, first one value at a time,
 * then over whole stages. RoundedDesign chooses base values and synthesizes a two-stage cascade
 * with exact parts; the tests round it with RoundComponents and compare the result with a copy or
 * with figures derived again by AnalyzeRcStages. The order matters: rounding works on parts, so
 * synthesis comes first, and analysis comes last to bring Wo, Q and the K coefficients into line
 * with the rounded parts.
 */
#include "circuits/component_values.h"

#include <gtest/gtest.h>

#include <vector>

#include "circuits/rc_synthesis.h"

namespace talverne {
namespace {

// The whole list is compared, so a missing, extra or misplaced value fails as well as a wrong one.
// RoundToSeries picks by position, which makes the order as important as the numbers.
TEST(SeriesE96, IsThePublishedSeries) {
  const std::vector<int> kPublished = {
      100, 102, 105, 107, 110, 113, 115, 118, 121, 124, 127, 130, 133, 137, 140, 143, 147, 150, 154, 158,
      162, 165, 169, 174, 178, 182, 187, 191, 196, 200, 205, 210, 215, 221, 226, 232, 237, 243, 249, 255,
      261, 267, 274, 280, 287, 294, 301, 309, 316, 324, 332, 340, 348, 357, 365, 374, 383, 392, 402, 412,
      422, 432, 442, 453, 464, 475, 487, 499, 511, 523, 536, 549, 562, 576, 590, 604, 619, 634, 649, 665,
      681, 698, 715, 732, 750, 768, 787, 806, 825, 845, 866, 887, 909, 931, 953, 976};
  const std::span<const int> e96 = SeriesE96();
  EXPECT_EQ(std::vector<int>(e96.begin(), e96.end()), kPublished);
}

struct RoundCase {
  const char* name;
  double value;
  std::span<const int> series;
  PartKind kind;
  double expected;
};

// The expected values follow from rounding in the logarithm: with n steps a decade, the index is n
// log10(mantissa) rounded. 9.3 kohm in E12 gives 12 log10 9.3 = 11.62, so 12, one past 8.2 and
// therefore 1.0 of the next decade. Mantissa 8.3 gives 11.03, so 11, which is 8.2.
TEST(RoundToSeries, ChoosesTheStepOfTheIdealGrid) {
  const RoundCase kCases[] = {
      {"15.9 kohm at 10 %", 15.9e3, SeriesE12(), PartKind::Resistor, 15e3},
      {"9.3 kohm at 10 % goes to the next decade", 9.3e3, SeriesE12(), PartKind::Resistor, 10e3},
      {"4.8 nF at 5 %", 4.8e-9, SeriesE24(), PartKind::Capacitor, 4.7e-9},
      // The grid step 10^(10/24) is nearer than 2.4, although 2.4 is the nearer listed value.
      {"mantissa 2.5 in E24", 2.5e3, SeriesE24(), PartKind::Resistor, 2.7e3},
      {"mantissa 8.3 at 10 %", 8.3e5, SeriesE12(), PartKind::Resistor, 8.2e5},
      {"mantissa 8.3 at 5 %", 83.0, SeriesE24(), PartKind::Resistor, 82.0},
      {"capacitor mantissa 8.3 at 5 %", 8.3e-8, SeriesE24(), PartKind::Capacitor, 8.2e-8},
      {"1 % resistor", 15.9e3, SeriesE96(), PartKind::Resistor, 15.8e3},
      {"1 % resistor near the top", 9.7e4, SeriesE96(), PartKind::Resistor, 97.6e3},
      {"exact power of ten capacitor", 1e-9, SeriesE24(), PartKind::Capacitor, 1e-9},
      {"1 ohm", 1.0, SeriesE12(), PartKind::Resistor, 1.0},
      {"open resistor", kOpenResistor, SeriesE96(), PartKind::Resistor, kOpenResistor},
      {"absent capacitor", kAbsentCapacitor, SeriesE24(), PartKind::Capacitor, kAbsentCapacitor},
      // Outside the ranges the decade rule was made for, the value still lands on the series.
      {"below 1 ohm", 0.5, SeriesE12(), PartKind::Resistor, 0.47},
      {"2 farad", 2.0, SeriesE24(), PartKind::Capacitor, 2.0},
      // A Tow-Thomas R4 may come out negative; it keeps its sign.
      {"negative resistor", -15.9e3, SeriesE12(), PartKind::Resistor, -15e3},
  };
  for (const RoundCase& c : kCases) {
    EXPECT_DOUBLE_EQ(RoundToSeries(c.value, c.series, c.kind), c.expected) << c.name;
  }
}

// The parts come back as synthesized, not yet rounded, so each caller picks its own families.
// Stage 1 has K0, K1 and K2 all nonzero; stage 2 is first order and leaves several parts open or
// absent.
DesignState RoundedDesign(CircuitType circuit) {
  DesignState d;
  d.CircuitType = circuit;
  d.StageCount = 2;
  d.StageOrder[1] = 2;
  d.StageOrder[2] = 1;
  d.K2[1] = 0.5;
  d.K1[1] = 300;
  d.K0[1] = 3e6;
  d.Q[1] = 1.3;
  d.Wo[1] = 1234.5;
  d.K0[2] = 777;
  d.Wo[2] = 777;
  RcBaseMemory memory;
  for (int i = 1; i <= 2; ++i) {
    const RcBaseValues base = ChooseRcBaseValues(d, i, memory);
    SynthesizeRcStage(d, i, base.R, base.R, base.C);
  }
  return d;
}

TEST(RoundComponents, OnlyTheChosenKindsChange) {
  DesignState d = RoundedDesign(CircuitType::TowThomas);
  // The value is planted in both capacitors because synthesis does not write C3 for Tow-Thomas. 24
  // log10 1.234 = 2.19 rounds to step 2, so C1 must become 1.2 nF while C3 stays.
  d.C3[1] = 1.234e-9;
  d.C1[1] = 1.234e-9;
  const DesignState before = d;
  RoundComponents(d, kResistorsNone, kCapacitors5Percent);
  EXPECT_EQ(d.R1, before.R1);
  EXPECT_EQ(d.R8, before.R8);
  EXPECT_DOUBLE_EQ(d.C1[1], 1.2e-9);
  EXPECT_EQ(d.C3[1], 1.234e-9);  // not a Tow-Thomas part

  DesignState am = RoundedDesign(CircuitType::AkerbergMossberg);
  am.C3[1] = 1.234e-9;
  RoundComponents(am, kResistors10Percent, kCapacitorsNone);
  EXPECT_EQ(am.C3[1], 1.234e-9);
  // K1 is positive, so R5 is open; the marker must pass through the rounding untouched, or the gap
  // would turn into a real resistor.
  EXPECT_EQ(am.R5[1], kOpenResistor);
  RoundComponents(am, kResistorsNone, kCapacitors5Percent);
  EXPECT_DOUBLE_EQ(am.C3[1], 1.2e-9);
  EXPECT_EQ(am.C3[2], kAbsentCapacitor);
}

TEST(RoundComponents, AkerbergMossbergAllPassStaysAnAllPass) {
  DesignState d;
  d.CircuitType = CircuitType::AkerbergMossberg;
  d.StageCount = 1;
  d.StageOrder[1] = 2;
  d.Q[1] = 2.2;
  d.Wo[1] = 4321.0;
  d.K2[1] = 1.0;
  // K1 = -Wo/Q, about -1964 here, together with K2 = 1 and K0 = Wo^2 places the zeros as the
  // mirror image of the poles.
  d.K1[1] = -d.Wo[1] / d.Q[1];
  d.K0[1] = d.Wo[1] * d.Wo[1];
  RcBaseMemory memory;
  const RcBaseValues base = ChooseRcBaseValues(d, 1, memory);
  SynthesizeRcStage(d, 1, base.R, base.R, base.C);
  RoundComponents(d, kResistors1Percent, kCapacitors5Percent);
  AnalyzeRcStages(d);
  // Its zeros mirror its poles to within the 1 % steps; a notch would have K1 = 0.
  EXPECT_NEAR(d.K1[1] / (-d.Wo[1] / d.Q[1]), 1.0, 0.03);
  EXPECT_NEAR(d.K0[1] / (d.Wo[1] * d.Wo[1]), 1.0, 0.03);
}

// This holds because a listed value lies nearest its own grid step: 24 log10 2.7 = 10.35 gives
// step 10, which is 2.7 again. The comparison is exact, with no tolerance.
TEST(RoundComponents, RoundingTwiceGivesTheSameValues) {
  for (int family : {kResistors1Percent, kResistors5Percent, kResistors10Percent}) {
    DesignState d = RoundedDesign(CircuitType::AkerbergMossberg);
    RoundComponents(d, family, kCapacitors5Percent);
    const DesignState once = d;
    RoundComponents(d, family, kCapacitors5Percent);
    EXPECT_EQ(d.R1, once.R1);
    EXPECT_EQ(d.R3, once.R3);
    EXPECT_EQ(d.R6, once.R6);
    EXPECT_EQ(d.R8, once.R8);
    EXPECT_EQ(d.C3, once.C3);
  }
}

TEST(RoundComponents, AnalysisThenDescribesTheRoundedCircuit) {
  DesignState d = RoundedDesign(CircuitType::TowThomas);
  RoundComponents(d, kResistors10Percent, kCapacitors5Percent);
  AnalyzeRcStages(d);
  // Wo moves by at most the spread of the rounded parts, and is no longer the exact design.
  EXPECT_NE(d.Wo[1], 1234.5);
  EXPECT_NEAR(d.Wo[1], 1234.5, 0.15 * 1234.5);
  EXPECT_NEAR(d.Wo[2], 777, 0.15 * 777);
}

}  // namespace
}  // namespace talverne
