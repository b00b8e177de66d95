#include "design/achieved.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "design/order_estimation.h"
#include "design/synthesis.h"

namespace talverne {
namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;

// A design as the window makes it: the texts in window field order (kHz, clock last).
DesignState Designed(FilterType type, const std::vector<std::string>& texts, DataType data, SToZMethod method,
                     Approximation a) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = type;
  d.DataType = data;
  d.SToZMethod = method;
  EXPECT_EQ(FindOrder(d, texts), OrderResult::Ok);
  d.Approximation = a;
  EXPECT_EQ(DesignStandard(d, a).result, DesignResult::Ok);
  return d;
}

// Complete elliptic integral of the first kind of modulus k, by the arithmetic-geometric mean.
long double K(long double k) {
  long double a = 1, b = std::sqrt(1 - k * k);
  for (int i = 0; i < 40; ++i) {
    const long double m = (a + b) / 2;
    b = std::sqrt(a * b);
    a = m;
  }
  return kPi / (2 * a);
}

// The least stop band attenuation (dB) of the ideal prototype of order N with ripple apDb
// over 0..1 and its stop band from `ratio`; all four reach exactly apDb at the pass edge.
double IdealAttenDb(Approximation a, int N, long double ratio, long double apDb) {
  const long double e2 = std::pow(10.0L, apDb / 10) - 1;
  switch (a) {
    case Approximation::Butterworth:
      return static_cast<double>(10 * std::log10(1 + e2 * std::pow(ratio, 2.0L * N)));
    case Approximation::Chebyshev:
    case Approximation::InverseChebyshev: {
      const long double c = std::cosh(N * std::acosh(ratio));
      return static_cast<double>(10 * std::log10(1 + e2 * c * c));
    }
    case Approximation::Elliptic: {
      // The degree equation through the nome: k1 from q1 = q^N.
      const long double k = 1 / ratio;
      const long double q1 = std::pow(std::exp(-kPi * K(std::sqrt(1 - k * k)) / K(k)), static_cast<long double>(N));
      long double product = 1;
      for (int m = 1; m < 30; ++m) product *= (1 + std::pow(q1, 2.0L * m)) / (1 + std::pow(q1, 2.0L * m - 1));
      const long double k1 = 4 * std::sqrt(q1) * std::pow(product, 4.0L);
      return static_cast<double>(10 * std::log10(1 + e2 / (k1 * k1)));
    }
    default: return 0;
  }
}

struct Case {
  const char* name;
  FilterType type;
  std::vector<std::string> texts;
  DataType data;
  Approximation a;
  bool firstOrderStage;  // the design has one, at stage 1
};

constexpr auto LP = FilterType::LowPass, HP = FilterType::HighPass, BP = FilterType::BandPass,
               BR = FilterType::BandReject;
constexpr auto kS = DataType::Continuous, kZ = DataType::Sampled;

// Sampled designs under the plain bilinear transformation: at the typed edges the z domain
// shows what the s domain shows at the prewarped ones, so the ideal figures hold for both.
const Case kCases[] = {
    {"elliptic even", LP, {"1", "2", "1", "40", ""}, kS, Approximation::Elliptic, false},
    {"elliptic odd", LP, {"1", "1.2", "0.5", "50", ""}, kS, Approximation::Elliptic, true},
    {"elliptic sampled", LP, {"1", "2", "1", "40", "20"}, kZ, Approximation::Elliptic, false},
    {"Butterworth", LP, {"1", "2", "1", "40", ""}, kS, Approximation::Butterworth, false},
    {"Chebyshev odd", LP, {"1", "2", "1", "40", ""}, kS, Approximation::Chebyshev, true},
    {"high pass Butterworth", HP, {"2", "1", "3", "15", ""}, kS, Approximation::Butterworth, true},
    {"high pass inverse Chebyshev", HP, {"1.5", "1", "0.1", "50", ""}, kS, Approximation::InverseChebyshev, true},
    {"high pass Chebyshev sampled", HP, {"2", "1", "0.5", "15", "20"}, kZ, Approximation::Chebyshev, true},
    {"band pass elliptic", BP, {"0.5", "1", "2", "4", "1", "40", ""}, kS, Approximation::Elliptic, false},
    {"band pass Butterworth", BP, {"0.9", "1", "1.2", "1.4", "0.5", "45", ""}, kS, Approximation::Butterworth, false},
    {"band pass inverse Chebyshev sampled", BP, {"0.5", "1", "2", "4", "1", "40", "20"}, kZ,
     Approximation::InverseChebyshev, false},
    {"band reject Chebyshev", BR, {"1", "0.5", "4", "2", "1", "40", ""}, kS, Approximation::Chebyshev, false},
    {"band reject elliptic sampled", BR, {"1", "0.8", "1.6", "1.3", "0.5", "35", "20"}, kZ, Approximation::Elliptic,
     false},
};

TEST(MeasureAchieved, FiguresOfTheIdealPrototype) {
  for (const Case& c : kCases) {
    const DesignState d = Designed(c.type, c.texts, c.data, SToZMethod::Bilinear, c.a);
    ASSERT_LE(d.Order, kMaxStandardOrder) << c.name;
    EXPECT_EQ(d.StageOrder[1] == 1, c.firstOrderStage) << c.name;
    const bool band = c.type == BP || c.type == BR;
    const int N = band ? d.Order / 2 : d.Order;
    const AchievedFigures f = MeasureAchieved(d);
    ASSERT_TRUE(f.measured) << c.name;
    // Far tighter than the 0.01 dB that counts: a peak read off the grid alone, unrefined,
    // falls short by up to 3e-4 dB.
    EXPECT_NEAR(f.rippleDb, d.PassBandRipple, 1e-6) << c.name;
    EXPECT_NEAR(f.attenDb, IdealAttenDb(c.a, N, d.SelectivityRatio, d.PassBandRipple), 1e-6) << c.name;
    EXPECT_TRUE(f.rippleMet) << c.name;
    EXPECT_TRUE(f.attenMet) << c.name;
  }
}

// |H| of a sampled cascade straight from its z table by complex arithmetic, at
// z = e^(j 2 pi f / fc).
double IndependentGainZ(const DesignState& d, double freqHz) {
  using C = std::complex<long double>;
  auto poly = [](long double c2, long double c1, long double c0, C z) { return (C(c2) * z + C(c1)) * z + C(c0); };
  const C z = std::polar(1.0L, 2 * kPi * freqHz / d.ClockFreq);
  C h = 1;
  for (int i = 1; i <= d.StageCount; ++i) h *= poly(d.N2[i], d.N1[i], d.N0[i], z) / poly(d.D2[i], d.D1[i], d.D0[i], z);
  return static_cast<double>(std::abs(h));
}

// Largest and least gain in dB over [loHz, hiHz] on a plain uniform grid.
std::pair<double, double> BruteForceDb(const DesignState& d, double loHz, double hiHz) {
  double top = -1e300, bottom = 1e300;
  constexpr int kSteps = 200000;
  for (int k = 0; k <= kSteps; ++k) {
    const double g = 20 * std::log10(IndependentGainZ(d, loHz + (hiHz - loHz) * k / kSteps));
    top = std::max(top, g);
    bottom = std::min(bottom, g);
  }
  return {top, bottom};
}

// The modified bilinear numerators keep the s-domain denominators but not the response: this
// sampled Chebyshev low pass misses both figures, while under the plain bilinear
// transformation it meets them.
TEST(MeasureAchieved, ModifiedBilinearLowPassMissesItsSpecification) {
  const std::vector<std::string> spec = {"1.783", "3.423", "0.11", "38.3", "11.85"};
  const DesignState d =
      Designed(LP, spec, kZ, SToZMethod::ModifiedBilinear, Approximation::Chebyshev);
  const AchievedFigures f = MeasureAchieved(d);
  ASSERT_TRUE(f.measured);
  const auto [passTop, passBottom] = BruteForceDb(d, 0, d.PassBandCutoff);
  const auto [stopTop, stopBottom] = BruteForceDb(d, d.StopBandCutoff, d.ClockFreq / 2);
  EXPECT_NEAR(f.rippleDb, passTop - passBottom, 1e-5);
  EXPECT_NEAR(f.attenDb, passTop - stopTop, 1e-5);
  EXPECT_NEAR(f.rippleDb, 4.93, 0.005);
  EXPECT_NEAR(f.attenDb, 30.0, 0.05);
  EXPECT_FALSE(f.rippleMet);
  EXPECT_FALSE(f.attenMet);

  const AchievedFigures plain = MeasureAchieved(Designed(LP, spec, kZ, SToZMethod::Bilinear, Approximation::Chebyshev));
  EXPECT_NEAR(plain.rippleDb, 0.11, 1e-6);
  EXPECT_GT(plain.attenDb, 38.3);
  EXPECT_TRUE(plain.rippleMet && plain.attenMet);
}

// Within 0.01 dB of the specification a figure still counts as met.
TEST(MeasureAchieved, ToleranceOfTheVerdict) {
  const DesignState designed =
      Designed(LP, {"1", "2", "1", "40", ""}, kS, SToZMethod::Bilinear, Approximation::Chebyshev);
  const AchievedFigures exact = MeasureAchieved(designed);
  struct Step {
    double rippleBy, attenBy;  // added to the specified figures
    bool rippleMet, attenMet;
  };
  const Step steps[] = {
      {-0.009, 0, true, true},
      {-0.011, 0, false, true},
      {0, exact.attenDb - 40 + 0.009, true, true},
      {0, exact.attenDb - 40 + 0.011, true, false},
  };
  for (const Step& s : steps) {
    DesignState d = designed;
    d.PassBandRipple = exact.rippleDb + s.rippleBy;
    d.StopBandAtten += s.attenBy;
    const AchievedFigures f = MeasureAchieved(d);
    EXPECT_EQ(f.rippleMet, s.rippleMet) << s.rippleBy;
    EXPECT_EQ(f.attenMet, s.attenMet) << s.attenBy;
  }
}

// The figures in double agree with the extended evaluation on every type and approximation,
// continuous and sampled under both transformations, low and high orders.
TEST(MeasureAchieved, AgreesWithTheExtendedEvaluation) {
  struct Spec {
    FilterType type;
    std::vector<std::string> texts;  // the clock, in kHz, is set per data type
  };
  const Spec specs[] = {
      {LP, {"1", "2", "1", "30", ""}},
      {LP, {"1", "1.1", "0.1", "90", ""}},
      // Butterworth order 30: a flat pass band and a stop band whose far tail leaves double
      {LP, {"1", "1.2", "1", "40.5", ""}},
      {HP, {"2", "1", "0.5", "20", ""}},
      {HP, {"1.05", "1", "0.05", "70", ""}},
      {BP, {"0.5", "1", "2", "4", "1", "30", ""}},
      {BP, {"1", "2", "4", "5", "0.5", "80", ""}},
      {BR, {"1", "0.5", "4", "2", "1", "30", ""}},
      {BR, {"1", "0.95", "1.3", "1.25", "0.2", "60", ""}},
  };
  const Approximation approximations[] = {Approximation::Butterworth, Approximation::Chebyshev,
                                          Approximation::InverseChebyshev, Approximation::Elliptic};
  struct Data {
    DataType data;
    SToZMethod method;
    const char* clock;
  };
  const Data datas[] = {{kS, SToZMethod::Bilinear, ""},
                        {kZ, SToZMethod::Bilinear, "50"},
                        {kZ, SToZMethod::ModifiedBilinear, "20"},
                        {kZ, SToZMethod::Bilinear, "400"}};
  int compared = 0, highOrders = 0;
  for (const Spec& spec : specs) {
    for (const Data& data : datas) {
      for (Approximation a : approximations) {
        DesignState d;
        ResetDesign(d);
        d.FilterType = spec.type;
        d.DataType = data.data;
        d.SToZMethod = data.method;
        std::vector<std::string> texts = spec.texts;
        texts.back() = data.clock;
        ASSERT_EQ(FindOrder(d, texts), OrderResult::Ok) << texts[0];
        d.Approximation = a;
        if (DesignStandard(d, a).result != DesignResult::Ok) continue;  // above the highest order
        const std::string name = texts[0] + " " + texts[1] + " clock " + data.clock + " approximation " +
                                 std::to_string(static_cast<int>(a)) + " order " + std::to_string(d.Order);
        const AchievedFigures fast = MeasureAchieved(d), extended = MeasureAchievedExtended(d);
        ASSERT_TRUE(extended.measured) << name;
        ASSERT_TRUE(fast.measured) << name;
        EXPECT_NEAR(fast.rippleDb, extended.rippleDb, 1e-9) << name;
        EXPECT_NEAR(fast.attenDb, extended.attenDb, 1e-9) << name;
        EXPECT_EQ(fast.rippleMet, extended.rippleMet) << name;
        EXPECT_EQ(fast.attenMet, extended.attenMet) << name;
        ++compared;
        if (d.Order >= 20) ++highOrders;
      }
    }
  }
  EXPECT_GE(compared, 100);
  EXPECT_GE(highOrders, 10);
}

TEST(MeasureAchieved, NothingToMeasure) {
  const DesignState designed =
      Designed(LP, {"1", "2", "1", "40", "20"}, kZ, SToZMethod::Bilinear, Approximation::Elliptic);
  ASSERT_TRUE(MeasureAchieved(designed).measured);
  struct Case {
    const char* name;
    void (*spoil)(DesignState&);
  };
  const Case cases[] = {
      {"not designed", [](DesignState& d) { d.Approximation = Approximation::None; }},
      {"no stages", [](DesignState& d) { d.StageCount = 0; }},
      {"stage count damaged", [](DesignState& d) { d.StageCount = 31; }},
      {"non-standard", [](DesignState& d) { d.FilterType = FilterType::NonStandard; }},
      // A refused Find Order leaves the edges as typed, here the wrong way round.
      {"edges refused", [](DesignState& d) { std::swap(d.PassBandCutoff, d.StopBandCutoff); }},
      {"clock refused", [](DesignState& d) { d.ClockFreq = 3 * d.StopBandCutoff; }},
      {"no clock", [](DesignState& d) { d.ClockFreq = 0; }},
      {"no gain", [](DesignState& d) { d.N2[1] = d.N1[1] = d.N0[1] = 0; }},
  };
  for (const Case& c : cases) {
    DesignState d = designed;
    c.spoil(d);
    const AchievedFigures f = MeasureAchieved(d);
    EXPECT_FALSE(f.measured) << c.name;
    EXPECT_FALSE(f.rippleMet || f.attenMet) << c.name;
  }
}

}  // namespace
}  // namespace talverne
