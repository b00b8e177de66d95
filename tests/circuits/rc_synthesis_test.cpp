/*
 * Checks the choice of base values, the synthesis of Tow-Thomas and Akerberg-Mossberg stages, and
 * the analysis that turns parts back into coefficients. Most tests make a round trip: OneStage
 * describes a stage, synthesis fills its R and C slots, AnalyzeRcStages overwrites K0 to K2, Q and
 * Wo from those parts, and ExpectNear compares them with what was asked for. Analysis needs the
 * parts of an earlier synthesis, and since it writes into the same DesignState, the expected
 * numbers are kept outside it.
 */
#include "circuits/rc_synthesis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace talverne {
namespace {

constexpr double kPi = std::numbers::pi;

DesignState OneStage(CircuitType circuit, int order, double K2, double K1, double K0, double Q, double Wo) {
  DesignState d;
  d.CircuitType = circuit;
  d.StageCount = 1;
  d.StageOrder[1] = static_cast<std::int16_t>(order);
  d.K2[1] = K2;
  d.K1[1] = K1;
  d.K0[1] = K0;
  d.Q[1] = Q;
  d.Wo[1] = Wo;
  return d;
}

void SynthesizeAll(DesignState& d) {
  // One memory serves the whole cascade, in stage order, because a stage whose Wo lies outside the
  // table takes over the capacitor chosen before it.
  RcBaseMemory memory;
  for (int i = 1; i <= d.StageCount; ++i) {
    const RcBaseValues base = ChooseRcBaseValues(d, i, memory);
    SynthesizeRcStage(d, i, base.R, base.R, base.C);
  }
}

// Relative to the value, or to `scale` (the size the coefficient has in this stage) for a 0.
void ExpectNear(double actual, double expected, const char* what, double scale = 0.0) {
  // With scale 0 an expected 0 would need an exact match. For K1 at Wo = 6283 the scale allows an
  // error of 6.3e-9, still far below a K1 of 5e-6 that should have been dropped.
  EXPECT_NEAR(actual, expected, 1e-12 * (std::fabs(expected) + scale)) << what;
}

// The lower bound of a range belongs to it: 99 still takes 1e-5 while 100 takes 1e-7, and 999
// stays at 1e-7 while 1e3 takes 1e-8. Some decades share a capacitor, as 1 and 99 do. R then
// follows as 1/(Wo C): at Wo = 100 it is 1/(100 * 1e-7) = 100 kohm.
TEST(ChooseRcBaseValues, CapacitorFollowsTheDecadeOfWo) {
  struct Case {
    double wo;
    double C;
  };
  const Case kCases[] = {
      {0.5, 1e-5}, {1.0, 1e-5}, {99.0, 1e-5},  {100.0, 1e-7}, {150.0, 1e-7},   {999.0, 1e-7},
      {1e3, 1e-8}, {5e4, 1e-8}, {1e5, 1e-9},   {1e6, 1e-10},  {9.9e8, 1e-10},  {1e9, 1e-11},
  };
  for (const Case& c : kCases) {
    DesignState d = OneStage(CircuitType::TowThomas, 2, 0, 0, 1, 1, c.wo);
    RcBaseMemory memory;
    const RcBaseValues base = ChooseRcBaseValues(d, 1, memory);
    EXPECT_EQ(base.C, c.C) << "Wo " << c.wo;
    ExpectNear(base.R, 1 / (c.wo * c.C), "R");
  }
}

TEST(ChooseRcBaseValues, WoOutsideTheTableReusesTheLastChoice) {
  DesignState d;
  d.StageCount = 3;
  d.Wo[1] = 150.0;   // 1e-7
  d.Wo[2] = 0.05;    // below the table
  d.Wo[3] = 2e10;    // above it
  RcBaseMemory memory;
  EXPECT_EQ(ChooseRcBaseValues(d, 1, memory).C, 1e-7);
  EXPECT_EQ(ChooseRcBaseValues(d, 2, memory).C, 1e-7);
  EXPECT_EQ(ChooseRcBaseValues(d, 3, memory).C, 1e-7);
  // Only C is reused; R still comes from the stage's own Wo, here 1/(2e10 * 1e-7) = 5e-4 ohm.
  ExpectNear(ChooseRcBaseValues(d, 3, memory).R, 1 / (2e10 * 1e-7), "R");
}

// Each case starts with a fresh memory, since a choice left by the case before would be reused in
// place of the nearest end of the table.
TEST(ChooseRcBaseValues, WoOutsideTheTableFirstTakesTheNearestDecade) {
  DesignState d;
  d.StageCount = 1;
  d.Wo[1] = 0.05;
  RcBaseMemory low;
  EXPECT_EQ(ChooseRcBaseValues(d, 1, low).C, 1e-5);
  d.Wo[1] = 3e10;
  RcBaseMemory high;
  EXPECT_EQ(ChooseRcBaseValues(d, 1, high).C, 1e-11);
  d.Wo[1] = 0.0;  // no decade at all; still no failure
  RcBaseMemory none;
  EXPECT_EQ(ChooseRcBaseValues(d, 1, none).C, 1e-5);
}

// Synthesis then analysis gives back the stage: what a coefficient below the floor, or one
// the topology cannot realize, comes back as is in the expected columns.
struct RoundTrip {
  const char* name;
  CircuitType circuit;
  int order;
  double K2, K1, K0, Q, Wo;
  double expectK2, expectK1, expectK0;
};

const double kW1 = 2 * kPi * 1000;
const double kW2 = 2 * kPi * 2.5e5;
// A coefficient of exactly 1e-5 still counts as zero, as the last case shows, so a part is fitted
// only above it. kW1, about 6283, and kW2, about 1.57e6, fall in ranges with different capacitors,
// 1e-8 and 1e-10.
const RoundTrip kRoundTrips[] = {
    {"TT low pass", CircuitType::TowThomas, 2, 0, 0, kW1 * kW1, 0.707, kW1, 0, 0, kW1 * kW1},
    {"TT low pass, Wo 150", CircuitType::TowThomas, 2, 0, 0, 2 * 150.0 * 150.0, 4.5, 150.0, 0, 0, 2 * 150.0 * 150.0},
    // No s^2 feed-in: R4 alone carries K1, with the opposite sign.
    {"TT band pass", CircuitType::TowThomas, 2, 0, kW2 / 8, 0, 8.0, kW2, 0, -kW2 / 8, 0},
    {"TT high pass", CircuitType::TowThomas, 2, 1.5, 0, 0, 1.2, kW2, 1.5, 0, 0},
    {"TT notch", CircuitType::TowThomas, 2, 1, 0, 2 * kW1 * kW1, 12.0, kW1, 1, 0, 2 * kW1 * kW1},
    {"TT all pass", CircuitType::TowThomas, 2, 1, -kW1 / 0.6, kW1 * kW1, 0.6, kW1, 1, -kW1 / 0.6, kW1 * kW1},
    {"TT general", CircuitType::TowThomas, 2, 0.3, 2 * kW2, 5 * kW2 * kW2, 2.0, kW2, 0.3, 2 * kW2, 5 * kW2 * kW2},
    {"TT K2 below the floor", CircuitType::TowThomas, 2, 5e-6, 0, kW1 * kW1, 1.0, kW1, 0, 0, kW1 * kW1},
    {"AM low pass", CircuitType::AkerbergMossberg, 2, 0, 0, kW1 * kW1, 0.707, kW1, 0, 0, kW1 * kW1},
    {"AM band pass", CircuitType::AkerbergMossberg, 2, 0, kW2 / 8, 0, 8.0, kW2, 0, kW2 / 8, 0},
    {"AM high pass", CircuitType::AkerbergMossberg, 2, 1.5, 0, 0, 1.2, kW2, 1.5, 0, 0},
    {"AM notch", CircuitType::AkerbergMossberg, 2, 1, 0, 2 * kW1 * kW1, 12.0, kW1, 1, 0, 2 * kW1 * kW1},
    // A negative K1 feeds in through R5 and the inverter.
    {"AM all pass", CircuitType::AkerbergMossberg, 2, 1, -kW1 / 0.6, kW1 * kW1, 0.6, kW1, 1, -kW1 / 0.6, kW1 * kW1},
    {"AM all pass, high Q", CircuitType::AkerbergMossberg, 2, 1, -kW2 / 9, kW2 * kW2, 9.0, kW2, 1, -kW2 / 9, kW2 * kW2},
    {"AM band pass, negative", CircuitType::AkerbergMossberg, 2, 0, -kW2 / 8, 0, 8.0, kW2, 0, -kW2 / 8, 0},
    {"AM K1 below the floor", CircuitType::AkerbergMossberg, 2, 1, -5e-6, kW1 * kW1, 1.0, kW1, 1, 0, kW1 * kW1},
    {"AM general", CircuitType::AkerbergMossberg, 2, 0.3, 2 * kW2, 5 * kW2 * kW2, 2.0, kW2, 0.3, 2 * kW2, 5 * kW2 * kW2},
    {"AM K0 below the floor", CircuitType::AkerbergMossberg, 2, 1, 0, 5e-6, 1.0, kW1, 1, 0, 0},
    {"TT first-order low pass", CircuitType::TowThomas, 1, 0, 0, 3 * kW1, 0, kW1, 0, 0, 3 * kW1},
    {"TT first-order high pass", CircuitType::TowThomas, 1, 0, 1, 0, 0, kW1, 0, 1, 0},
    // Wo = 0, an integrator: R2 is left open, never infinite.
    {"AM first-order integrator", CircuitType::AkerbergMossberg, 1, 0, 0, 3 * kW1, 0, 0, 0, 0, 3 * kW1},
    {"AM first-order general", CircuitType::AkerbergMossberg, 1, 0, 0.5, 2 * kW2, 0, kW2, 0, 0.5, 2 * kW2},
    {"AM first-order K1 at the floor", CircuitType::AkerbergMossberg, 1, 0, 1e-5, kW1, 0, kW1, 0, 0, kW1},
};

TEST(RcSynthesis, AnalysisGivesBackTheSynthesizedStage) {
  for (const RoundTrip& c : kRoundTrips) {
    DesignState d = OneStage(c.circuit, c.order, c.K2, c.K1, c.K0, c.Q, c.Wo);
    SynthesizeAll(d);
    EXPECT_EQ(d.StageSchematic[1], c.order) << c.name;
    // Parts left out must hold the finite open marker: a division by a zero coefficient, or by Wo
    // = 0 in the integrator case, would otherwise leave an infinity in the design.
    for (const Slots<double>* r : {&d.R1, &d.R2, &d.R3, &d.R4, &d.R5, &d.R6, &d.R7, &d.R8}) {
      EXPECT_TRUE(std::isfinite((*r)[1])) << c.name;
    }
    AnalyzeRcStages(d);
    SCOPED_TRACE(c.name);
    ExpectNear(d.K2[1], c.expectK2, "K2", 1.0);
    ExpectNear(d.K1[1], c.expectK1, "K1", c.Wo);
    ExpectNear(d.K0[1], c.expectK0, "K0", c.Wo * c.Wo);
    // A first-order stage has no Q, and analysis reports it as 0.
    ExpectNear(d.Q[1], c.order == 1 ? 0.0 : c.Q, "Q");
    ExpectNear(d.Wo[1], c.Wo, "Wo");
  }
}

// The base values need not suit Wo: 1/(Wo C) is about 48.2 kohm here while Ra is 4.7 kohm, and Rb
// differs again. The remaining parts have to make up the difference for the coefficients to come
// back.
TEST(RcSynthesis, ResizedBaseValuesRealizeTheSameStage) {
  for (CircuitType circuit : {CircuitType::TowThomas, CircuitType::AkerbergMossberg}) {
    DesignState d = OneStage(circuit, 2, 0.3, 2 * kW1, 5 * kW1 * kW1, 2.0, kW1);
    SynthesizeRcStage(d, 1, 4.7e3, 22e3, 3.3e-9);
    AnalyzeRcStages(d);
    ExpectNear(d.K2[1], 0.3, "K2");
    ExpectNear(d.K1[1], 2 * kW1, "K1");
    ExpectNear(d.K0[1], 5 * kW1 * kW1, "K0");
    ExpectNear(d.Q[1], 2.0, "Q");
    ExpectNear(d.Wo[1], kW1, "Wo");
  }
}

// Ra and Rb differ so that a swapped pair would show. The comparison is exact because base values
// are stored as given, not computed.
TEST(RcSynthesis, BaseValuesLandWhereTheTopologyPutsThem) {
  DesignState tt = OneStage(CircuitType::TowThomas, 2, 0, 0, 1e6, 1, 1e3);
  SynthesizeRcStage(tt, 1, 1e3, 2e3, 1e-8);
  EXPECT_EQ(tt.R3[1], 1e3);
  EXPECT_EQ(tt.R7[1], 2e3);
  EXPECT_EQ(tt.R8[1], 2e3);
  EXPECT_EQ(tt.C1[1], 1e-8);
  EXPECT_EQ(tt.C2[1], 1e-8);
  DesignState am = OneStage(CircuitType::AkerbergMossberg, 2, 0, 0, 1e6, 1, 1e3);
  SynthesizeRcStage(am, 1, 1e3, 2e3, 1e-8);
  EXPECT_EQ(am.R7[1], 1e3);
  EXPECT_EQ(am.R1[1], 2e3);
  EXPECT_EQ(am.R2[1], 2e3);
  EXPECT_EQ(am.R5[1], kOpenResistor);
}

TEST(RcSynthesis, UnrealizedPartsAreOpenOrAbsent) {
  DesignState tt = OneStage(CircuitType::TowThomas, 2, 0, 0, 1e6, 1, 1e3);
  tt.C3[1] = 42.0;
  SynthesizeAll(tt);
  EXPECT_EQ(tt.R4[1], kOpenResistor);
  EXPECT_EQ(tt.R6[1], kOpenResistor);
  EXPECT_EQ(tt.C3[1], 42.0);  // Tow-Thomas leaves C3 alone

  DesignState am = OneStage(CircuitType::AkerbergMossberg, 2, 0, 0, 1e6, 1, 1e3);
  SynthesizeAll(am);
  EXPECT_EQ(am.R4[1], kOpenResistor);
  EXPECT_EQ(am.C3[1], kAbsentCapacitor);

  // A first-order stage uses only R1, R2 and C2; the other slots must hold the marker of a part
  // that is not there.
  DesignState first = OneStage(CircuitType::AkerbergMossberg, 1, 0, 0, 1e3, 0, 1e3);
  SynthesizeAll(first);
  EXPECT_EQ(first.C1[1], kAbsentCapacitor);
  EXPECT_EQ(first.C3[1], kAbsentCapacitor);
  for (double r : {first.R3[1], first.R4[1], first.R5[1], first.R6[1], first.R7[1], first.R8[1]}) {
    EXPECT_EQ(r, kOpenResistor);
  }
}

TEST(RcSynthesis, TowThomasBandPassRealizesK1ThroughR4) {
  // With K2 = 0 there is no R6, and R4 has K1 to itself: 1/(1e-8 * 200) = 500 kohm.
  DesignState d = OneStage(CircuitType::TowThomas, 2, 0, 200.0, 0, 5.0, 1e3);
  SynthesizeRcStage(d, 1, 1e5, 1e5, 1e-8);
  EXPECT_EQ(d.R6[1], kOpenResistor);
  ExpectNear(d.R4[1], 1 / (1e-8 * 200.0), "R4 = 1/(C K1)");
}

TEST(RcSynthesis, TowThomasBandPassSurvivesAResizeAfterAnalysis) {
  DesignState d = OneStage(CircuitType::TowThomas, 2, 0, 200.0, 0, 5.0, 1e3);
  SynthesizeRcStage(d, 1, 1e5, 1e5, 1e-8);
  AnalyzeRcStages(d);  // as after a Round: K1 now reads -200
  // K1 goes in as -200 and must come out as -200, so R4 has to follow its size and not its sign:
  // 1/(4.7e-8 * 200), about 106 kohm. Otherwise each resize after an analysis would turn the sign
  // over.
  SynthesizeRcStage(d, 1, 2e4, 3e4, 4.7e-8);
  AnalyzeRcStages(d);
  ExpectNear(d.K1[1], -200.0, "K1", 1e3);
  ExpectNear(d.Q[1], 5.0, "Q");
}

TEST(RcSynthesis, BandPassRoundedAsTowThomasStillPassesAsAkerbergMossberg) {
  DesignState d = OneStage(CircuitType::TowThomas, 2, 0, 200.0, 0, 5.0, 1e3);
  SynthesizeAll(d);
  AnalyzeRcStages(d);  // K1 now reads -200
  // Akerberg-Mossberg realizes the sign of K1, so the -200 needs the path through R5. Were R5 left
  // open, the band pass would lose its only numerator term.
  d.CircuitType = CircuitType::AkerbergMossberg;
  SynthesizeAll(d);
  EXPECT_FALSE(IsOpenResistor(d.R5[1]));
  AnalyzeRcStages(d);
  ExpectNear(d.K1[1], -200.0, "K1", 1e3);
  ExpectNear(d.Q[1], 5.0, "Q");
}

TEST(RcSynthesis, AkerbergMossbergNegativeK1FeedsInThroughR5WithR4Open) {
  DesignState d = OneStage(CircuitType::AkerbergMossberg, 2, 1, -2e3, 1e6, 0.5, 1e3);
  SynthesizeRcStage(d, 1, 1e5, 2e5, 1e-8);
  EXPECT_EQ(d.R4[1], kOpenResistor);
  ExpectNear(d.R5[1], d.R2[1] / (d.R3[1] * d.C2[1] * 2e3), "R5 = R2/(R3 C2 |K1|)");
  // The same stage is synthesized again with the sign turned. R5 must go back to open as R4 takes
  // over with 1/(1e-8 * 2e3) = 50 kohm, because a leftover R5 would feed in against it.
  d.K1[1] = 2e3;
  SynthesizeRcStage(d, 1, 1e5, 2e5, 1e-8);
  EXPECT_EQ(d.R5[1], kOpenResistor);
  ExpectNear(d.R4[1], 1 / (1e-8 * 2e3), "R4 = 1/(C K1)");
}

TEST(RcSynthesis, TowThomasZeroR4DenominatorLeavesR4Open) {
  // Rb = C K1 t Q Ra R6 when K1 = K2 Wo / Q: no current is wanted through R4.
  const double Wo = 1e3, Q = 2.0, K2 = 1.0;
  // K1 = 1 * 1000 / 2 = 500 is what the K2 path yields by itself. R4 would have to be infinite, so
  // it gets the open marker, and analysis still reads 500.
  DesignState d = OneStage(CircuitType::TowThomas, 2, K2, K2 * Wo / Q, 0, Q, Wo);
  SynthesizeRcStage(d, 1, 1e5, 1e5, 1e-8);
  EXPECT_EQ(d.R4[1], kOpenResistor);
  AnalyzeRcStages(d);
  ExpectNear(d.K1[1], K2 * Wo / Q, "K1");
}

// Orders 2, 1, 2 in one cascade show that each stage is analysed by its own order and not by that
// of its neighbour.
TEST(AnalyzeRcStages, CoversEveryStageOfAMixedCascade) {
  DesignState d;
  d.CircuitType = CircuitType::TowThomas;
  d.StageCount = 3;
  const double K0[] = {kW1 * kW1, 2 * kW1, 4 * kW2 * kW2};
  const double Wo[] = {kW1, 2 * kW1, kW2};
  for (int i = 1; i <= 3; ++i) {
    d.StageOrder[i] = i == 2 ? 1 : 2;
    d.K0[i] = K0[i - 1];
    d.Q[i] = i == 2 ? 0 : 0.9;
    d.Wo[i] = Wo[i - 1];
  }
  SynthesizeAll(d);
  // Wo and K0 are wiped so that the values compared below can only have come from the parts.
  for (int i = 1; i <= 3; ++i) d.Wo[i] = d.K0[i] = 0;
  AnalyzeRcStages(d);
  for (int i = 1; i <= 3; ++i) {
    ExpectNear(d.Wo[i], Wo[i - 1], "Wo");
    ExpectNear(d.K0[i], K0[i - 1], "K0");
  }
}

}  // namespace
}  // namespace talverne
