/*
 * Checks the conversion of filter stages between s and z coefficients under four methods:
 * bilinear, modified bilinear, forward Euler and backward Euler. A common table of stages goes to
 * z and back, and the z form is also compared with the s form on the unit circle, so that two
 * matching errors cannot hide each other. Further tests pin down the scaling of the coefficients,
 * the numerators of the modified form and the limits at which it applies. The last group feeds in
 * stages that cannot be converted and requires a named stage and untouched tables.
 */
#include "numerics/s_to_z.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <numbers>
#include <optional>
#include <vector>

#include "numerics/stage.h"

namespace talverne {
namespace {

constexpr double kPi = std::numbers::pi;

// One row of test data in s. A second-order stage is (K2 s^2 + K1 s + K0) / (s^2 + Wo/Q s + Wo^2);
// a first-order one is (K1 s + K0) / (s + Wo) and carries a Q of 0.
struct Stage {
  const char* name;
  int order;
  double K2, K1, K0, Q, Wo;
};

// Low pass, high pass, band pass, notch and first order, with Q below, at and above 3.
std::vector<Stage> StageTable() {
  const double w1 = 2 * kPi * 1000.0;
  const double w2 = 2 * kPi * 4500.0;
  std::vector<Stage> stages;
  // Three Q values on both sides of the change of scaling near 3 and on it, so the conversions run
  // through both forms.
  for (double q : {0.7071, 3.0, 8.5}) {
    stages.push_back({"low pass", 2, 0.0, 0.0, w1 * w1, q, w1});
    stages.push_back({"high pass", 2, 1.0, 0.0, 0.0, q, w2});
    stages.push_back({"band pass", 2, 0.0, w2 / q, 0.0, q, w2});
    // K0 of 1.7 times w1^2 puts the notch at about 1.30 times the pole frequency, near 1304 Hz, so
    // zeros and poles do not coincide.
    stages.push_back({"notch", 2, 1.0, 0.0, 1.7 * w1 * w1, q, w1});
    stages.push_back({"general", 2, 0.3, 0.2 * w2, 0.9 * w2 * w2, q, w2});
  }
  stages.push_back({"first-order low pass", 1, 0.0, 0.0, w1, 0.0, w1});
  stages.push_back({"first-order high pass", 1, 0.0, 1.0, 0.0, 0.0, w2});
  stages.push_back({"first-order shelf", 1, 0.0, 0.5, 2.0 * w1, 0.0, w1});
  return stages;
}

// Fills just the s side of the design; the z coefficients are left for the transformation under
// test.
DesignState SampledDesign(const std::vector<Stage>& stages, SToZMethod method, double clockHz) {
  DesignState d;
  d.DataType = DataType::Sampled;
  d.ClockFreq = clockHz;
  d.SToZMethod = method;
  d.StageCount = static_cast<std::int16_t>(stages.size());
  for (int i = 1; i <= d.StageCount; ++i) {
    // The vector counts from 0 and the tables of the design from 1.
    const Stage& s = stages[static_cast<std::size_t>(i - 1)];
    d.StageOrder[i] = static_cast<std::int16_t>(s.order);
    PutSStage(d, i, {s.order, s.K2, s.K1, s.K0, s.Q, s.Wo});
  }
  return d;
}

// 1e-12 relative to the value, or to the stage's own scale for a coefficient that is 0.
void ExpectClose(double got, double want, double scale, const char* what, const Stage& s,
                 SToZMethod method) {
  // An expected value of 0 would leave no tolerance at all, so the scale takes over there. For K0
  // it is Wo^2, the size that K0 has in a low pass.
  EXPECT_NEAR(got, want, 1e-12 * std::max(std::fabs(want), scale))
      << what << " of " << s.name << " Q " << s.Q << " method " << static_cast<int>(method);
}

TEST(TransformSToZ, EveryMethodRoundTripsTheStageTable) {
  const std::vector<Stage> stages = StageTable();
  for (SToZMethod method : {SToZMethod::Bilinear, SToZMethod::ModifiedBilinear,
                            SToZMethod::ForwardEuler, SToZMethod::BackwardEuler}) {
    // Two clocks, because the coefficients depend on Wo T: the 4.5 kHz stages sit much closer to
    // the limit at 48 kHz.
    for (double clock : {100000.0, 48000.0}) {
      DesignState d = SampledDesign(stages, method, clock);
      ASSERT_TRUE(TransformSToZ(d).ok);
      // Clear the s table so the inverse really rebuilds it.
      for (int i = 1; i <= d.StageCount; ++i) d.K2[i] = d.K1[i] = d.K0[i] = d.Q[i] = d.Wo[i] = 0;
      ASSERT_TRUE(TransformZToS(d).ok);
      for (int i = 1; i <= d.StageCount; ++i) {
        const Stage& s = stages[static_cast<std::size_t>(i - 1)];
        // The scales follow the dimensions: K2 and Q are plain numbers, K1 and Wo go with
        // frequency and K0 with its square.
        ExpectClose(d.K2[i], s.K2, 1.0, "K2", s, method);
        ExpectClose(d.K1[i], s.K1, s.Wo, "K1", s, method);
        ExpectClose(d.K0[i], s.K0, s.Wo * s.Wo, "K0", s, method);
        ExpectClose(d.Q[i], s.Q, 1.0, "Q", s, method);
        ExpectClose(d.Wo[i], s.Wo, s.Wo, "Wo", s, method);
      }
    }
  }
}

// Each z stage is its s stage under the method's own substitution for s, checked on the
// unit circle independently of the inverse (a slip made alike in both directions would
// survive the round trip). The modified bilinear numerators keep the gain at DC only.
TEST(TransformSToZ, ZStagesAreTheSStagesUnderTheSubstitution) {
  using Cx = std::complex<double>;
  const std::vector<Stage> stages = StageTable();
  const double clock = 48000.0;
  const double T = 1.0 / clock;
  struct Method {
    SToZMethod method;
    // The substitution for s as a function of z. The lambdas below capture nothing, so they
    // convert to this plain function pointer.
    Cx (*s)(Cx z, double T);
    bool dcOnly;
  };
  const Method kMethods[] = {
      {SToZMethod::Bilinear, [](Cx z, double T) { return 2.0 / T * (z - 1.0) / (z + 1.0); }, false},
      {SToZMethod::ForwardEuler, [](Cx z, double T) { return (z - 1.0) / T; }, false},
      {SToZMethod::BackwardEuler, [](Cx z, double T) { return (z - 1.0) / (T * z); }, false},
      {SToZMethod::ModifiedBilinear, [](Cx z, double T) { return 2.0 / T * (z - 1.0) / (z + 1.0); }, true},
  };
  for (const Method& m : kMethods) {
    DesignState d = SampledDesign(stages, m.method, clock);
    ASSERT_TRUE(TransformSToZ(d).ok);
    for (int i = 1; i <= d.StageCount; ++i) {
      const Stage& st = stages[static_cast<std::size_t>(i - 1)];
      for (double theta : {0.0, 0.05, 0.7, 2.0}) {
        // The modified numerators match the s stage at z = 1, where s is 0, so other angles are
        // left out for that method.
        if (m.dcOnly && theta != 0.0) continue;
        // The angle is w T: 2.0 at 48 kHz corresponds to about 15.3 kHz. It must stay short of pi,
        // where z + 1 is zero and the bilinear substitution divides by it.
        const Cx z = std::polar(1.0, theta);
        // A common factor in the six coefficients cancels in this quotient, so the check does not
        // depend on how a stage is normalized.
        const Cx hz = (d.N2[i] * z * z + d.N1[i] * z + d.N0[i]) / (d.D2[i] * z * z + d.D1[i] * z + d.D0[i]);
        const Cx s = m.s(z, T);
        const Cx hs = st.order == 1 ? (st.K1 * s + st.K0) / (s + st.Wo)
                                    : (st.K2 * s * s + st.K1 * s + st.K0) /
                                          (s * s + st.Wo / st.Q * s + st.Wo * st.Wo);
        // The tolerance is relative for gains above 1 and absolute below, which keeps the zeros of
        // the notch and high pass from asking for an exact match.
        EXPECT_LT(std::abs(hz - hs), 1e-9 * std::max(std::abs(hs), 1.0))
            << st.name << " Q " << st.Q << " method " << static_cast<int>(m.method) << " theta " << theta;
      }
    }
  }
}

TEST(TransformSToZ, FirstOrderLowPassUnderBothBilinearForms) {
  const double Wo = 2 * kPi * 1000.0;
  const double T = 1.0 / 100000.0;
  // a is about 0.0628 here, so N1 and N0 are 0.0324 and D1 is 1.0649.
  const double a = Wo * T;
  const std::vector<Stage> stage = {{"first-order low pass", 1, 0.0, 0.0, Wo, 0.0, Wo}};

  DesignState plain = SampledDesign(stage, SToZMethod::Bilinear, 100000.0);
  ASSERT_TRUE(TransformSToZ(plain).ok);
  EXPECT_EQ(plain.N2[1], 0.0);
  EXPECT_EQ(plain.D2[1], 0.0);
  EXPECT_EQ(plain.D0[1], -1.0);
  EXPECT_NEAR(plain.N1[1], Wo * T / (2 - a), 1e-15);
  EXPECT_NEAR(plain.N0[1], Wo * T / (2 - a), 1e-15);
  EXPECT_NEAR(plain.D1[1], (2 + a) / (2 - a), 1e-15);
  // The gain at DC is the quotient of the sums at z = 1: 0.0649 over 1.0649 - 1, which is 1.
  EXPECT_NEAR((plain.N1[1] + plain.N0[1]) / (plain.D1[1] + plain.D0[1]), 1.0, 1e-12);

  DesignState modified = SampledDesign(stage, SToZMethod::ModifiedBilinear, 100000.0);
  ASSERT_TRUE(TransformSToZ(modified).ok);
  // The modified form gathers the numerator in N1, twice the plain value, and leaves N0 at 0. The
  // sum, and with it the gain at DC, stays the same.
  EXPECT_NEAR(modified.N1[1], 2 * Wo * T / (2 - a), 1e-15);
  EXPECT_EQ(modified.N0[1], 0.0);
  EXPECT_NEAR((modified.N1[1] + modified.N0[1]) / (modified.D1[1] + modified.D0[1]), 1.0, 1e-12);
}

TEST(TransformSToZ, NormalizationFollowsQ) {
  const double Wo = 2 * kPi * 2000.0;
  struct Case {
    SToZMethod method;
    double Q;
    // Tells which end of the denominator is scaled to 1.
    bool d2IsOne;  // else D0 is 1
  };
  // The change comes just above 3 for the bilinear and forward Euler methods, but backward Euler
  // already changes at 3 itself.
  const Case kCases[] = {
      {SToZMethod::Bilinear, 3.0, false},      {SToZMethod::Bilinear, 3.0001, true},
      {SToZMethod::ForwardEuler, 3.0, false},  {SToZMethod::ForwardEuler, 3.0001, true},
      {SToZMethod::BackwardEuler, 2.999, false}, {SToZMethod::BackwardEuler, 3.0, true},
  };
  for (const Case& c : kCases) {
    DesignState d = SampledDesign({{"low pass", 2, 0.0, 0.0, Wo * Wo, c.Q, Wo}}, c.method, 50000.0);
    ASSERT_TRUE(TransformSToZ(d).ok);
    if (c.d2IsOne) {
      EXPECT_EQ(d.D2[1], 1.0) << static_cast<int>(c.method) << " Q " << c.Q;
      // The other end must differ from 1, or the case would not show which of the two was chosen.
      EXPECT_NE(d.D0[1], 1.0);
    } else {
      EXPECT_EQ(d.D0[1], 1.0) << static_cast<int>(c.method) << " Q " << c.Q;
      EXPECT_NE(d.D2[1], 1.0);
    }
  }
}

TEST(TransformSToZ, ModifiedBilinearChangesOnlyNumeratorsWithoutAnS2Term) {
  const double Wo = 2 * kPi * 3000.0;
  for (double q : {1.2, 6.0}) {
    for (const Stage& s : {Stage{"high pass", 2, 1.0, 0.0, 0.0, q, Wo},
                           Stage{"band pass", 2, 0.0, Wo / q, 0.0, q, Wo}}) {
      DesignState plain = SampledDesign({s}, SToZMethod::Bilinear, 80000.0);
      DesignState modified = SampledDesign({s}, SToZMethod::ModifiedBilinear, 80000.0);
      ASSERT_TRUE(TransformSToZ(plain).ok);
      ASSERT_TRUE(TransformSToZ(modified).ok);
      // The modification concerns zeros alone, so the denominators must be equal to the last bit.
      EXPECT_EQ(plain.D2[1], modified.D2[1]);
      EXPECT_EQ(plain.D1[1], modified.D1[1]);
      EXPECT_EQ(plain.D0[1], modified.D0[1]);
      const bool same = plain.N2[1] == modified.N2[1] && plain.N1[1] == modified.N1[1] &&
                        plain.N0[1] == modified.N0[1];
      // The high pass has an s^2 term and keeps its numerator, while the band pass has none and
      // must get a different one.
      EXPECT_EQ(same, s.K2 > 0) << s.name << " Q " << q;
    }
  }
}

// The modified forms drop the numerator term of an absent s^2 (or, first order, s) term:
// below 1e-8 up to Q = 3, only at 0 or below for a higher Q, whose form divides by M2.
TEST(ToZ, ModifiedBilinearBoundsOnAnAbsentTerm) {
  const long double Wo = 2 * kPi * 3000.0;
  const long double T = 1.0L / 80000;
  struct Case {
    int order;
    long double K2, K1, Q;
    bool modified;  // the numerator's z^0 (low Q, first order) or z^2 (high Q) term is gone
  };
  // At low Q and for first order a coefficient of exactly 1e-8 still counts as absent and 2e-8
  // does not. Q = 3 belongs to the low side; at 3.01 even 1e-8 is kept as a real term.
  const Case cases[] = {
      {2, 0.0L, 1000, 1.2, true},   {2, 5e-9L, 1000, 1.2, true},  {2, 1e-8L, 1000, 1.2, true},
      {2, 2e-8L, 1000, 1.2, false}, {2, 1e-8L, 1000, 3.0, true},  {2, 0.0L, 1000, 6.0, true},
      {2, -1e-9L, 1000, 6.0, true}, {2, 5e-9L, 1000, 6.0, false}, {2, 1e-8L, 1000, 3.01, false},
      {1, 0.0L, 5e-9L, 0.0, true},  {1, 0.0L, 1e-8L, 0.0, true},  {1, 0.0L, 2e-8L, 0.0, false},
  };
  for (const Case& c : cases) {
    const SStage s{c.order, c.K2, c.K1, Wo * Wo, c.Q, Wo};
    const std::optional<ZStage> plain = ToZ(s, SToZMethod::Bilinear, T);
    const std::optional<ZStage> z = ToZ(s, SToZMethod::ModifiedBilinear, T);
    // ToZ returns an empty optional for a stage it cannot convert, so both must hold a value
    // before they are read.
    ASSERT_TRUE(plain && z);
    // Decides which coefficient should have gone: N2 in the high-Q form, N0 otherwise.
    const bool highQ = c.order == 2 && c.Q > 3.0;
    const long double dropped = highQ ? z->N2 : z->N0;
    EXPECT_EQ(dropped == 0, c.modified) << "order " << c.order << " K2 " << c.K2 << " K1 " << c.K1 << " Q " << c.Q;
    // The plain form must have the coefficient, or a zero in the modified form would prove
    // nothing.
    EXPECT_NE(highQ ? plain->N2 : plain->N0, 0) << "order " << c.order << " K2 " << c.K2 << " Q " << c.Q;
    EXPECT_EQ(z->D1, plain->D1);  // the poles stay
  }
}

// A divisor of zero or a negative root: the stage is named and nothing is written.
TEST(TransformSToZ, BadStageLeavesTheTableAsItWas) {
  const double clock = 65536.0;  // a power of two, so Wo T is exact
  struct Case {
    const char* what;
    SToZMethod method;
    Stage bad;
  };
  // With Wo at 2 * clock, Wo T is exactly 2 and the bilinear divisor 2 - Wo T exactly 0; forward
  // Euler reaches its zero at Wo = clock.
  const Case kCases[] = {
      {"bilinear 2 - Wo T = 0", SToZMethod::Bilinear, {"", 1, 0.0, 0.0, 1.0, 0.0, 2 * clock}},
      {"forward Euler 1 - Wo T = 0", SToZMethod::ForwardEuler, {"", 1, 0.0, 0.0, 1.0, 0.0, clock}},
      {"second order with Q = 0", SToZMethod::ModifiedBilinear, {"", 2, 0.0, 0.0, 1.0, 0.0, 1.0}},
      {"backward Euler with Q = 0", SToZMethod::BackwardEuler, {"", 2, 0.0, 0.0, 1.0, 0.0, 1.0}},
  };
  for (const Case& c : kCases) {
    const double w = 2 * kPi * 1000.0;
    // The sound stage comes first. It converts without trouble, so the check below shows that its
    // results are held back too when a later stage fails.
    DesignState d = SampledDesign({{"good", 2, 0.0, 0.0, w * w, 0.7, w}, c.bad}, c.method, clock);
    // A marker value that lets a stray write to either row be noticed.
    for (int i = 1; i <= 2; ++i) d.N2[i] = d.N1[i] = d.N0[i] = d.D2[i] = d.D1[i] = d.D0[i] = 42.0;
    const DesignState before = d;
    const TransformResult r = TransformSToZ(d);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.badStage, 2) << c.what;
    EXPECT_TRUE(d.N2 == before.N2 && d.N1 == before.N1 && d.N0 == before.N0 &&
                d.D2 == before.D2 && d.D1 == before.D1 && d.D0 == before.D0)
        << c.what;
  }
}

TEST(TransformZToS, BadStageLeavesTheTableAsItWas) {
  struct Case {
    const char* what;
    SToZMethod method;
    int order;
    double N2, N1, N0, D2, D1, D0;
  };
  // The bad denominators are traced by hand. For the bilinear root, D2 + D1 + D0 is -1 and D2 - D1
  // + D0 is 5, so Wo^2 would be negative. For the poles at z = 1, 1 - 1.5 + 0.5 is 0, which makes
  // Wo zero.
  const Case kCases[] = {
      {"bilinear D2 = D0", SToZMethod::Bilinear, 2, 0.5, 1, 1, 1, 0, 1},
      {"bilinear negative root", SToZMethod::ModifiedBilinear, 2, 0.5, 1, 1, 1, -3, 1},
      {"bilinear D1 = D0", SToZMethod::Bilinear, 1, 0, 1, 1, 0, -1, -1},
      {"forward Euler D2 = 0", SToZMethod::ForwardEuler, 2, 0.5, 1, 1, 0, 1, 0.5},
      {"forward Euler 2 D2 + D1 = 0", SToZMethod::ForwardEuler, 2, 0.5, 1, 1, 1, -2, 1.5},
      {"backward Euler D0 = 0", SToZMethod::BackwardEuler, 1, 0, 1, 1, 0, 1, 0},
      {"backward Euler negative root", SToZMethod::BackwardEuler, 2, 1, 1, 1, 1, -3, 1},
      // Poles at z = 1 and z = 0.5 read back as Wo = 0 and Q = 0.
      {"bilinear pole at z = 1", SToZMethod::Bilinear, 2, 0.5, 1, 1, 1, -1.5, 0.5},
      {"modified bilinear pole at z = 1", SToZMethod::ModifiedBilinear, 2, 0, 1, 0, 1, -1.5, 0.5},
      {"forward Euler pole at z = 1", SToZMethod::ForwardEuler, 2, 0.5, 1, 1, 1, -1.5, 0.5},
      {"backward Euler pole at z = 1", SToZMethod::BackwardEuler, 2, 0.5, 1, 1, 1, -1.5, 0.5},
  };
  for (const Case& c : kCases) {
    DesignState d;
    d.DataType = DataType::Sampled;
    d.ClockFreq = 10000.0;
    d.SToZMethod = c.method;
    d.StageCount = 2;
    d.StageOrder[1] = 2;  // a sound stage first
    // These coefficients convert under each method in the table, so a failure can come from the
    // second stage alone.
    d.N2[1] = 0.5, d.N1[1] = 1, d.N0[1] = 1, d.D2[1] = 1, d.D1[1] = 1, d.D0[1] = 0.5;
    d.StageOrder[2] = static_cast<std::int16_t>(c.order);
    d.N2[2] = c.N2, d.N1[2] = c.N1, d.N0[2] = c.N0, d.D2[2] = c.D2, d.D1[2] = c.D1, d.D0[2] = c.D0;
    // The s side gets a marker value here, since this direction writes K2 to Wo.
    for (int i = 1; i <= 2; ++i) d.K2[i] = d.K1[i] = d.K0[i] = d.Q[i] = d.Wo[i] = 7.0;
    const DesignState before = d;
    const TransformResult r = TransformZToS(d);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.badStage, 2) << c.what;
    EXPECT_TRUE(d.K2 == before.K2 && d.K1 == before.K1 && d.K0 == before.K0 && d.Q == before.Q &&
                d.Wo == before.Wo)
        << c.what;
  }
}

TEST(TransformSToZ, NoClockIsRefusedAndAnEmptyTableIsFine) {
  // A clock of 0 leaves no sampling period, so both directions must refuse.
  DesignState d = SampledDesign({{"low pass", 2, 0, 0, 1, 1, 1}}, SToZMethod::Bilinear, 0.0);
  EXPECT_FALSE(TransformSToZ(d).ok);
  EXPECT_FALSE(TransformZToS(d).ok);
  d.StageCount = 0;
  // The clock is still 0 here, but with no stages there is nothing to convert and the call
  // succeeds.
  EXPECT_TRUE(TransformSToZ(d).ok);
}

TEST(PrewarpFreq, MapsThroughTheTangent) {
  // The map is clock / pi * tan(pi f / clock). At a quarter of the clock the tangent is 1, so 25
  // kHz goes to about 31.8 kHz.
  EXPECT_NEAR(static_cast<double>(PrewarpFreq(25000.0L, 100000.0L)), 100000.0 / kPi, 1e-9);
  EXPECT_NEAR(static_cast<double>(PrewarpFreq(1000.0L, 100000.0L)),
              100000.0 / kPi * std::tan(kPi * 0.01), 1e-9);
  // The tangent exceeds its angle below half the clock: 1000 Hz at a 10 kHz clock becomes about
  // 1034 Hz.
  EXPECT_GT(PrewarpFreq(1000.0L, 10000.0L), 1000.0L);  // always stretched upwards
}

}  // namespace
}  // namespace talverne
