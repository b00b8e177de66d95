#include "design/synthesis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "design/achieved.h"
#include "design/order_estimation.h"
#include "numerics/response.h"

namespace talverne {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

struct Spec {
  FilterType type;
  std::vector<std::string> texts;  // window field order in kHz, clock last
};

DesignState Specified(const Spec& s, DataType data) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = s.type;
  d.DataType = data;
  d.SToZMethod = SToZMethod::Bilinear;
  EXPECT_EQ(FindOrder(d, s.texts), OrderResult::Ok);
  return d;
}

DesignState Designed(const Spec& s, DataType data, Approximation a) {
  DesignState d = Specified(s, data);
  d.Approximation = a;
  EXPECT_EQ(DesignStandard(d, a).result, DesignResult::Ok);
  return d;
}

double GainDb(const DesignState& d, double freqHz) {
  CascadeOptions o;
  o.domain = d.DataType == DataType::Sampled ? ResponseDomain::Z : ResponseDomain::S;
  o.stageCount = d.StageCount;
  return 20.0 * std::log10(static_cast<double>(CascadeResponse(d, o, ResponseQuantity::Gain, freqHz)));
}

struct Band {
  double lowHz, highHz;
};

// Gains over a band, the edges included, on a logarithmic grid.
std::vector<double> Sweep(const DesignState& d, Band b, int points = 600) {
  std::vector<double> g;
  for (int i = 0; i <= points; ++i) {
    const double f = b.lowHz * std::pow(b.highHz / b.lowHz, static_cast<double>(i) / points);
    g.push_back(GainDb(d, f));
  }
  return g;
}

// Pass and stop bands as typed, in Hz; continuous designs are checked up to 100 times the
// top edge, sampled ones up to half the clock.
void Bands(const DesignState& d, std::vector<Band>& pass, std::vector<Band>& stop) {
  const double top = d.DataType == DataType::Sampled ? 0.4999 * d.ClockFreq : 0.0;
  auto upTo = [top](double f) { return top > 0 ? top : 100.0 * f; };
  switch (d.FilterType) {
    case FilterType::LowPass:
      pass = {{d.PassBandCutoff / 1000, d.PassBandCutoff}};
      stop = {{d.StopBandCutoff, upTo(d.StopBandCutoff)}};
      break;
    case FilterType::HighPass:
      pass = {{d.PassBandCutoff, upTo(d.PassBandCutoff)}};
      stop = {{d.StopBandCutoff / 1000, d.StopBandCutoff}};
      break;
    case FilterType::BandPass:
      pass = {{d.LowerPassBandCutoff, d.UpperPassBandCutoff}};
      stop = {{d.LowerStopBandCutoff / 1000, d.LowerStopBandCutoff}, {d.UpperStopBandCutoff, upTo(d.UpperStopBandCutoff)}};
      break;
    case FilterType::BandReject:
      pass = {{d.LowerPassBandCutoff / 1000, d.LowerPassBandCutoff}, {d.UpperPassBandCutoff, upTo(d.UpperPassBandCutoff)}};
      stop = {{d.LowerStopBandCutoff, d.UpperStopBandCutoff}};
      break;
    case FilterType::NonStandard:
      break;
  }
}

struct Measured {
  double ripple = 0, attenuation = 0;
};

// Ripple and attenuation relative to the pass-band maximum, as the window shows them.
Measured Measure(const DesignState& d) {
  const AchievedFigures a = MeasureAchieved(d);
  EXPECT_TRUE(a.measured);
  return {a.rippleDb, a.attenDb};
}

const Spec kSpecs[] = {
    {FilterType::LowPass, {"1", "2", "1", "40", "20"}},
    {FilterType::LowPass, {"1", "1.2", "0.5", "60", "20"}},
    {FilterType::HighPass, {"2", "1", "1", "40", "20"}},
    {FilterType::HighPass, {"1.5", "1", "0.1", "50", "20"}},
    {FilterType::BandPass, {"0.5", "1", "2", "4", "1", "40", "20"}},
    {FilterType::BandPass, {"0.9", "1", "1.2", "1.4", "0.5", "45", "20"}},
    {FilterType::BandReject, {"1", "0.5", "4", "2", "1", "40", "20"}},
    {FilterType::BandReject, {"1", "0.8", "1.6", "1.3", "0.5", "35", "20"}},
    // Symmetric as typed, not once prewarped to a clock of only 10 kHz.
    {FilterType::BandReject, {"1", "0.8", "2.5", "2", "0.5", "60", "10"}},
};
const Approximation kApproximations[] = {Approximation::Butterworth, Approximation::Chebyshev,
                                         Approximation::InverseChebyshev, Approximation::Elliptic};

TEST(DesignStandard, EveryDesignMeetsItsSpecification) {
  for (const Spec& s : kSpecs) {
    for (DataType data : {DataType::Continuous, DataType::Sampled}) {
      for (Approximation a : kApproximations) {
        DesignState d = Specified(s, data);
        d.Approximation = a;
        const DesignResult result = DesignStandard(d, a).result;
        if (d.Order > kMaxStandardOrder) {
          EXPECT_EQ(result, DesignResult::TooHigh);
          continue;
        }
        ASSERT_EQ(result, DesignResult::Ok);
        const Measured m = Measure(d);
        const std::string name = std::to_string(static_cast<int>(s.type)) + " " + s.texts[0] + " approx " +
                                 std::to_string(static_cast<int>(a)) + " data " +
                                 std::to_string(static_cast<int>(data)) + " order " + std::to_string(d.Order);
        EXPECT_LE(m.ripple, d.PassBandRipple + 0.01) << name;
        EXPECT_GE(m.attenuation, d.StopBandAtten - 0.01) << name;
      }
    }
  }
}

// Interior extremes of the pass band all touch the top and the bottom of the ripple.
void ExpectEquiripple(const DesignState& d, const std::string& name) {
  std::vector<Band> pass, stop;
  Bands(d, pass, stop);
  const Band b = pass.front();
  std::vector<double> g;
  const int points = 4000;
  for (int i = 0; i <= points; ++i) g.push_back(GainDb(d, b.lowHz + (b.highHz - b.lowHz) * i / points));
  const double top = *std::max_element(g.begin(), g.end());
  const double Ap = d.PassBandRipple;
  int minima = 0;
  for (int i = 1; i < points; ++i) {
    if (g[i] > g[i - 1] && g[i] >= g[i + 1]) {
      EXPECT_NEAR(g[i], top, 0.01) << name << " maximum at " << i;
    }
    if (g[i] < g[i - 1] && g[i] <= g[i + 1]) {
      EXPECT_NEAR(g[i], top - Ap, 0.01) << name << " minimum at " << i;
      ++minima;
    }
  }
  EXPECT_NEAR(g.back(), top - Ap, 0.01) << name << " at the edge";
  EXPECT_GE(minima, d.Order / 2 - 1) << name;
}

TEST(DesignStandard, EllipticPassBandIsEquiripple) {
  for (const Spec& s : kSpecs) {
    if (s.type != FilterType::LowPass) continue;
    for (DataType data : {DataType::Continuous, DataType::Sampled}) {
      const DesignState d = Designed(s, data, Approximation::Elliptic);
      ExpectEquiripple(d, s.texts[1] + " data " + std::to_string(static_cast<int>(data)));
    }
  }
}

// Every elliptic order up to the limit keeps its ripple (the root finder's accuracy).
TEST(DesignStandard, EllipticOrdersUpToTheLimitMeetTheirRipple) {
  struct Case {
    FilterType type;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {FilterType::LowPass, {"1", "1.2", "0.5", "40", ""}},
      {FilterType::LowPass, {"1", "1.02", "0.1", "40", ""}},
      {FilterType::LowPass, {"1", "2", "1", "40", ""}},
      // Close to 1 the refinement of the zeros settles slowly.
      {FilterType::LowPass, {"1", "1.001", "1", "40", ""}},
      {FilterType::LowPass, {"1", "1.003", "3", "40", ""}},
  };
  for (const Case& c : cases) {
    const DesignState specified = Specified({c.type, c.texts}, DataType::Continuous);
    for (int order = 1; order <= kMaxStandardOrder; ++order) {
      DesignState d = specified;
      d.EllipticOrder = static_cast<std::int16_t>(order);
      d.Approximation = Approximation::Elliptic;
      ASSERT_EQ(DesignStandard(d, Approximation::Elliptic).result, DesignResult::Ok) << c.texts[1] << " " << order;
      ASSERT_EQ(d.Order, order);
      const Measured m = Measure(d);
      EXPECT_LE(m.ripple, d.PassBandRipple + 0.01) << c.texts[1] << " order " << order;
      EXPECT_GE(m.ripple, d.PassBandRipple - 0.01) << c.texts[1] << " order " << order;
    }
  }
}

TEST(DesignStandard, ButterworthWorkedStages) {
  // epsilon = 1 puts the poles on the unit circle: order 3.
  DesignState d = Designed({FilterType::LowPass, {"1", "2", "3.0103", "15", ""}}, DataType::Continuous,
                           Approximation::Butterworth);
  ASSERT_EQ(d.Order, 3);
  ASSERT_EQ(d.StageCount, 2);
  const double w0 = kTwoPi * 1000;
  EXPECT_EQ(d.StageOrder[1], 1);
  EXPECT_NEAR(d.Wo[1], w0, 1e-6 * w0);
  EXPECT_NEAR(d.K0[1], w0, 1e-6 * w0);
  EXPECT_EQ(d.StageOrder[2], 2);
  EXPECT_NEAR(d.Q[2], 1.0, 1e-9);
  EXPECT_NEAR(d.Wo[2], w0, 1e-6 * w0);
  EXPECT_NEAR(d.K0[2], w0 * w0, 1e-6 * w0 * w0);
  EXPECT_EQ(d.K2[2], 0.0);
  EXPECT_EQ(d.K1[2], 0.0);
  EXPECT_EQ(d.PlotStageCount, 2);
}

TEST(DesignStandard, ChebyshevWorkedStages) {
  DesignState d = Designed({FilterType::LowPass, {"1", "2", "1", "30", ""}}, DataType::Continuous,
                           Approximation::Chebyshev);
  ASSERT_EQ(d.Order, 4);
  ASSERT_EQ(d.StageCount, 2);
  const double w0 = kTwoPi * 1000;
  EXPECT_NEAR(d.Q[1], 0.7845, 1e-4);
  EXPECT_NEAR(d.Q[2], 3.559, 1e-3);
  EXPECT_NEAR(d.Wo[1] / w0, 0.5286, 1e-4);
  EXPECT_NEAR(d.Wo[2] / w0, 0.9932, 1e-4);
  // The scaling halves the peak in decibels: a 1 dB peak becomes about 0.5 dB.
  double peak = -1e300;
  for (double g : Sweep(d, {1.0, 10000.0}, 4000)) peak = std::max(peak, g);
  EXPECT_NEAR(peak, 0.5, 0.01);
}

TEST(DesignStandard, OddOrdersPutTheFirstOrderStageFirst) {
  for (Approximation a : kApproximations) {
    DesignState d = Specified({FilterType::LowPass, {"1", "2", "1", "40", ""}}, DataType::Continuous);
    d.ButterworthOrder = d.ChebyshevOrder = d.EllipticOrder = 5;
    d.Approximation = a;
    ASSERT_EQ(DesignStandard(d, a).result, DesignResult::Ok);
    ASSERT_EQ(d.StageCount, 3) << static_cast<int>(a);
    EXPECT_EQ(d.StageOrder[1], 1) << static_cast<int>(a);
    EXPECT_EQ(d.K2[1], 0.0);  // no zero on the first-order stage
    for (int i = 2; i <= d.StageCount; ++i) {
      EXPECT_EQ(d.StageOrder[i], 2);
      if (i > 2) {
        EXPECT_GE(d.Q[i], d.Q[i - 1]) << static_cast<int>(a);
      }
    }
  }
}

// First-order stages first, then ascending Q with ties in index order, then Q from 1e8 up
// or not a number in index order; ZeroFreq stays in its rows.
TEST(SortPrototypeStages, FirstOrderThenRisingQThenTheRest) {
  DesignState d;
  ResetDesign(d);
  const std::int16_t order[] = {2, 1, 2, 2, 2, 1, 2, 2};
  const double q[] = {5.0, 0, 1e9, 0.7, std::numeric_limits<double>::quiet_NaN(), 0, 5.0, 2e8};
  d.StageCount = 8;
  for (int i = 1; i <= d.StageCount; ++i) {
    d.StageOrder[i] = order[i - 1];
    d.Q[i] = q[i - 1];
    d.Wo[i] = i;  // tells where each stage went
    d.ZeroFreq[i] = 10.0 * i;
  }
  SortPrototypeStages(d);
  const double expectedWo[] = {2, 6, 4, 1, 7, 3, 5, 8};
  for (int k = 1; k <= d.StageCount; ++k) {
    const int from = static_cast<int>(expectedWo[k - 1]);
    EXPECT_EQ(d.Wo[k], from) << k;
    EXPECT_EQ(d.StageOrder[k], order[from - 1]) << k;
    EXPECT_EQ(d.ZeroFreq[k], 10.0 * k) << k;
  }
}

TEST(DesignStandard, BandPassFromAThirdOrderPrototype) {
  DesignState d = Specified({FilterType::BandPass, {"0.5", "1", "2", "4", "1", "40", ""}}, DataType::Continuous);
  ASSERT_EQ(d.EllipticOrder, 6);
  d.Approximation = Approximation::Elliptic;
  ASSERT_EQ(DesignStandard(d, Approximation::Elliptic).result, DesignResult::Ok);
  EXPECT_EQ(d.Order, 6);
  EXPECT_EQ(d.StageCount, 3);
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(d.StageOrder[i], 2);
  // The pair's two stages sit geometrically symmetric about the centre.
  EXPECT_NEAR(d.Wo[2] * d.Wo[3], std::pow(kTwoPi * d.ReferenceFreq, 2), 1e-6 * d.Wo[2] * d.Wo[3]);
}

// The lowest-Q pole pair gets the highest zero, the highest-Q pair the zero nearest the
// stop band edge.
// Relative difference of two stage values; exact zeros compare equal.
double RelativeDifference(double a, double b) {
  if (a == b) return 0.0;
  return std::fabs(a - b) / std::max(std::fabs(a), std::fabs(b));
}

// Largest relative difference in K2..Wo between two stage tables of the same shape.
double StageDifference(const DesignState& a, const DesignState& b) {
  EXPECT_EQ(a.StageCount, b.StageCount);
  double worst = 0.0;
  for (int i = 1; i <= std::min(a.StageCount, b.StageCount); ++i) {
    EXPECT_EQ(a.StageOrder[i], b.StageOrder[i]) << "stage " << i;
    for (auto field : {&DesignState::K2, &DesignState::K1, &DesignState::K0, &DesignState::Q, &DesignState::Wo})
      worst = std::max(worst, RelativeDifference((a.*field)[i], (b.*field)[i]));
  }
  return worst;
}

// The double sweep of the gain scaling against the extended one at every point, on the
// stages of every approximation for every specification, continuous and sampled, and on the
// same stages before scaling (gains far from 1): the same divisors to 1e-12.
TEST(ScaleStageGains, DoubleSweepMatchesTheExtendedOne) {
  int compared = 0;
  for (const Spec& s : kSpecs) {
    for (DataType data : {DataType::Continuous, DataType::Sampled}) {
      for (Approximation a : kApproximations) {
        DesignState designed = Specified(s, data);
        designed.Approximation = a;
        if (DesignStandard(designed, a).result != DesignResult::Ok) continue;
        for (double unscaled : {1.0, 1e6}) {
          DesignState fast = designed;
          for (int i = 1; i <= fast.StageCount; ++i) {
            const double factor = std::pow(unscaled, i % 3 - 1);
            fast.K2[i] *= factor, fast.K1[i] *= factor, fast.K0[i] *= factor;
          }
          DesignState extended = fast;
          ScaleStageGains(fast, fast.ClockFreq, fast.StageCount);
          ScaleStageGainsExtended(extended, extended.ClockFreq, extended.StageCount);
          EXPECT_LE(StageDifference(fast, extended), 1e-12) << s.texts[1] << " " << static_cast<int>(a);
          ++compared;
        }
      }
    }
  }
  EXPECT_GE(compared, 100);
  // Edges low enough for squared magnitudes to leave the range of double: the extended
  // sweep takes over and gives what it always gave.
  DesignState tiny = Specified({FilterType::LowPass, {"1e-150", "2e-150", "1", "40", ""}}, DataType::Continuous);
  tiny.Approximation = Approximation::Butterworth;
  ButterworthPoles(tiny, 5, 1.0L);
  tiny.StageCount = 3;
  SortPrototypeStages(tiny);
  int count = 3;
  TransformPrototype(tiny, FilterType::LowPass, count, tiny.ReferenceFreq, tiny.RelativeBandwidth);
  DesignState extended = tiny;
  ScaleStageGains(tiny, 0, count);
  ScaleStageGainsExtended(extended, 0, count);
  for (int i = 1; i <= count; ++i) {
    EXPECT_TRUE(std::isfinite(tiny.K0[i]) && tiny.K0[i] > 0) << i;
    EXPECT_EQ(tiny.K0[i], extended.K0[i]) << i;
  }
}

// Texts of a specification whose stop band edges lie `spread` beyond its pass band edges.
Spec SpreadSpec(FilterType type, double spread, const char* ap, const char* clock) {
  auto text = [](double v) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.9g", v);
    return std::string(buffer);
  };
  switch (type) {
    case FilterType::LowPass: return {type, {"1", text(spread), ap, "40", clock}};
    case FilterType::HighPass: return {type, {text(spread), "1", ap, "40", clock}};
    case FilterType::BandPass: return {type, {text(1 / spread), "1", "2", text(2 * spread), ap, "40", clock}};
    default: return {type, {"1", text(1 / spread), text(2 * spread), "2", ap, "40", clock}};
  }
}

// The closed-form elliptic prototype against the construction it replaced (refined zeros,
// poles as polynomial roots in extended precision): the same stages in the same order, all
// orders, ratios near 1 and far from it, every filter type, both data types. The reference
// loses digits in proportion to Q (2e-15 Q at worst), the closed form does not (below).
TEST(DesignStandard, EllipticClosedFormMatchesTheRootFinder) {
  int compared = 0;
  for (FilterType type : {FilterType::LowPass, FilterType::HighPass, FilterType::BandPass, FilterType::BandReject}) {
    for (double spread : {1.0005, 1.01, 1.2, 2.0, 8.0, 40.0}) {
      for (const char* ap : {"0.01", "0.5", "3"}) {
        for (DataType data : {DataType::Continuous, DataType::Sampled}) {
          const DesignState specified = Specified(SpreadSpec(type, spread, ap, "2000"), data);
          const bool band = type == FilterType::BandPass || type == FilterType::BandReject;
          for (int order = band ? 2 : 1; order <= kMaxStandardOrder; order += band ? 2 : 1) {
            DesignState closed = specified, reference = specified;
            closed.EllipticOrder = reference.EllipticOrder = static_cast<std::int16_t>(order);
            const std::string name = std::to_string(static_cast<int>(type)) + " spread " + std::to_string(spread) +
                                     " Ap " + ap + " data " + std::to_string(static_cast<int>(data)) + " order " +
                                     std::to_string(order);
            const DesignResult old =
                DesignStandard(reference, Approximation::Elliptic, EllipticPolesByRefinement).result;
            const DesignResult now = DesignStandard(closed, Approximation::Elliptic).result;
            ASSERT_EQ(old, DesignResult::Ok) << name;
            ASSERT_EQ(now, DesignResult::Ok) << name;
            const double difference = StageDifference(closed, reference);
            DesignState prototype = specified;
            ASSERT_TRUE(EllipticPoles(prototype, band ? order / 2 : order, specified.SelectivityRatio, specified.PassBandRipple));
            double highestQ = 0;
            for (int i = 1; i <= prototype.StageCount; ++i) highestQ = std::max(highestQ, prototype.Q[i]);
            EXPECT_LE(difference, std::max(1e-12, 4e-15 * highestQ)) << name;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_EQ(compared, 3240);
}

// Prototype stages against a 40-digit evaluation of the same closed form, near a ratio of 1
// where the refinement drifts (its highest Q here is off by 2e-11).
TEST(EllipticPoles, PrototypeToFullDoublePrecision) {
  struct Case {
    int N;
    double ratio, apDb;
    int stage;
    double Q, Wo, zero;
  };
  const Case cases[] = {
      {28, 1.0005, 3, 1, 1.0409235801469676, 0.19700344651228266, 5.8437376153819378},
      {28, 1.0005, 3, 14, 29369.959471731163, 0.99998990288670021, 1.0005150949446811},
      {7, 1.05, 0.5, 1, 0, 0.44703682377335289, 0},
      {7, 1.05, 0.5, 4, 35.181286946251246, 1.0032074935814096, 1.0571287773685406},
  };
  for (const Case& c : cases) {
    DesignState d;
    ResetDesign(d);
    ASSERT_TRUE(EllipticPoles(d, c.N, c.ratio, c.apDb));
    ASSERT_EQ(d.StageCount, (c.N + 1) / 2);
    const std::string name = std::to_string(c.N) + " stage " + std::to_string(c.stage);
    EXPECT_EQ(d.StageOrder[c.stage], c.Q == 0 ? 1 : 2) << name;
    EXPECT_LE(RelativeDifference(d.Q[c.stage], c.Q), 4e-15) << name;
    EXPECT_LE(RelativeDifference(d.Wo[c.stage], c.Wo), 4e-15) << name;
    EXPECT_LE(RelativeDifference(d.ZeroFreq[c.stage], c.zero), 4e-15) << name;
  }
  // No design from a ratio that is not above 1 or a ripple that is not positive.
  DesignState d;
  ResetDesign(d);
  for (double ratio : {1.0, 0.5, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    EXPECT_FALSE(EllipticPoles(d, 5, ratio, 0.5)) << ratio;
  EXPECT_FALSE(EllipticPoles(d, 5, 1.2, 0.0));
}

TEST(DesignStandard, ZerosPairedInDescendingFrequencyWithRisingQ) {
  for (Approximation a : {Approximation::InverseChebyshev, Approximation::Elliptic}) {
    for (const char* ap : {"0.5", "1"}) {
      DesignState d = Designed({FilterType::LowPass, {"1", "1.2", ap, "60", ""}}, DataType::Continuous, a);
      ASSERT_GE(d.StageCount, 3);
      int previous = 0;
      for (int i = 1; i <= d.StageCount; ++i) {
        if (d.StageOrder[i] != 2) continue;
        if (previous > 0) {
          EXPECT_GT(d.Q[i], d.Q[previous]) << static_cast<int>(a);
          const double zeroHere = std::sqrt(d.K0[i] / d.K2[i]);
          const double zeroBefore = std::sqrt(d.K0[previous] / d.K2[previous]);
          EXPECT_LT(zeroHere, zeroBefore) << static_cast<int>(a) << " stage " << i;
        }
        previous = i;
      }
      // The highest-Q stage's zero lies just above the stop band edge.
      const double lastZeroHz = std::sqrt(d.K0[d.StageCount] / d.K2[d.StageCount]) / kTwoPi;
      EXPECT_GT(lastZeroHz, 1200.0 * (1 - 1e-9));
      EXPECT_LT(lastZeroHz, 1300.0);
    }
  }
}

// Everything a design writes is as it was in `before`.
void ExpectUntouched(const DesignState& d, const DesignState& before, const char* what) {
  EXPECT_EQ(d.Order, before.Order) << what;
  EXPECT_EQ(d.StageCount, before.StageCount) << what;
  EXPECT_EQ(d.PlotStageCount, before.PlotStageCount) << what;
  EXPECT_EQ(d.EqStageCount, before.EqStageCount) << what;
  EXPECT_EQ(d.EqResultReady, before.EqResultReady) << what;
  EXPECT_EQ(d.CircuitType, before.CircuitType) << what;
  EXPECT_EQ(d.Approximation, before.Approximation) << what;
  EXPECT_EQ(d.StageOrder, before.StageOrder) << what;
  for (auto column : {&DesignState::K2, &DesignState::K1, &DesignState::K0, &DesignState::Q, &DesignState::Wo,
                      &DesignState::ZeroFreq, &DesignState::N2, &DesignState::N1, &DesignState::N0, &DesignState::D2,
                      &DesignState::D1, &DesignState::D0})
    EXPECT_EQ(d.*column, before.*column) << what;
}

TEST(DesignStandard, RefusalsLeaveTheTableAlone) {
  DesignState d = Designed({FilterType::LowPass, {"1", "2", "1", "40", ""}}, DataType::Continuous,
                           Approximation::Elliptic);
  const DesignState before = d;

  // Nothing estimated: nothing changes.
  DesignState none = before;
  none.ButterworthOrder = none.ChebyshevOrder = none.EllipticOrder = 0;
  EXPECT_EQ(DesignStandard(none, Approximation::Butterworth).result, DesignResult::NoOrder);
  EXPECT_EQ(none.Order, before.Order);

  // Above 30: refused before anything is computed; Order keeps the refused value.
  DesignState high = before;
  high.ButterworthOrder = 31;
  EXPECT_EQ(DesignStandard(high, Approximation::Butterworth).result, DesignResult::TooHigh);
  EXPECT_EQ(high.Order, 31);
  EXPECT_EQ(high.StageCount, before.StageCount);
  EXPECT_EQ(high.K0, before.K0);
  EXPECT_EQ(high.Wo, before.Wo);

  // A root finder that cannot work leaves the whole record as it was.
  DesignState broken = before;
  broken.SelectivityRatio = std::numeric_limits<double>::quiet_NaN();
  broken.EllipticOrder = 6;
  EXPECT_EQ(DesignStandard(broken, Approximation::Elliptic).result, DesignResult::NoConvergence);
  broken.SelectivityRatio = before.SelectivityRatio;
  broken.EllipticOrder = before.EllipticOrder;
  ExpectUntouched(broken, before, "no convergence");

  // Edges at the bottom of the number range: where the scaled gains would not be numbers
  // the design is refused and nothing is stored; what is stored is finite.
  // The refusal comes after the stages were built, scaled and the circuit and equalizer
  // sections forgotten: the table, the circuit and the sections stay those of before.
  DesignState tiny = Specified({FilterType::LowPass, {"1e-250", "2e-250", "1", "40", ""}}, DataType::Continuous);
  tiny.StageCount = tiny.PlotStageCount = 2;
  tiny.EqStageCount = 1;
  tiny.EqResultReady = 1;
  tiny.CircuitType = CircuitType::TowThomas;
  for (int i = 1; i <= 3; ++i) tiny.StageOrder[i] = 2, tiny.Q[i] = 0.5 * i, tiny.Wo[i] = 100.0 * i, tiny.N1[i] = i;
  int refused = 0;
  for (Approximation a : kApproximations) {
    DesignState t = tiny;
    const DesignResult result = DesignStandard(t, a).result;
    if (result == DesignResult::OutOfRange) {
      ++refused;
      ExpectUntouched(t, tiny, "out of range");
      continue;
    }
    ASSERT_EQ(result, DesignResult::Ok);
    for (int i = 1; i <= t.StageCount; ++i) {
      for (double v : {t.K2[i], t.K1[i], t.K0[i], t.Q[i], t.Wo[i]}) EXPECT_TRUE(std::isfinite(v)) << static_cast<int>(a);
    }
  }
  EXPECT_GT(refused, 0);
}

TEST(DesignStandard, SampledDesignsGetZDomainStages) {
  DesignState d = Designed({FilterType::LowPass, {"1", "2", "1", "40", "20"}}, DataType::Sampled,
                           Approximation::Chebyshev);
  d.CircuitType = CircuitType::TowThomas;
  for (int i = 1; i <= d.StageCount; ++i) EXPECT_NE(d.D1[i], 0.0) << i;
  // A new design forgets the circuit.
  d.Approximation = Approximation::Butterworth;
  ASSERT_EQ(DesignStandard(d, Approximation::Butterworth).result, DesignResult::Ok);
  EXPECT_EQ(d.CircuitType, CircuitType::None);
}

}  // namespace
}  // namespace talverne
