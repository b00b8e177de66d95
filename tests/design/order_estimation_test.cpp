#include "design/order_estimation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "numerics/special_functions.h"

namespace talverne {
namespace {

DesignState Fresh(FilterType type, DataType data = DataType::Continuous, double unit = 1000.0) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = type;
  d.DataType = data;
  d.FreqUnitScale = unit;
  return d;
}

struct OrderCase {
  const char* name;
  FilterType type;
  DataType data;
  std::vector<std::string> texts;  // window field order, clock last (kHz)
  OrderResult result;
  int butterworth, chebyshev, elliptic;  // expected orders (0 = untouched)
};

const OrderCase kOrderCases[] = {
    {"worked low pass", FilterType::LowPass, DataType::Continuous, {"1", "2", "1", "40", ""}, OrderResult::Ok, 8, 5, 4},
    {"high pass mirror", FilterType::HighPass, DataType::Continuous, {"2", "1", "1", "40", ""}, OrderResult::Ok, 8, 5, 4},
    {"band pass doubles", FilterType::BandPass, DataType::Continuous, {"0.5", "1", "2", "4", "1", "40", ""},
     OrderResult::Ok, 2 * 5, 2 * 4, 2 * 3},
    {"band reject doubles", FilterType::BandReject, DataType::Continuous, {"1", "0.5", "4", "2", "1", "40", ""},
     OrderResult::Ok, 2 * 5, 2 * 4, 2 * 3},
    {"As of 300 dB estimated", FilterType::LowPass, DataType::Continuous, {"1", "2", "1", "300", ""}, OrderResult::Ok,
     51, 28, 19},  // elliptic far below Chebyshev even where 1 - k1^2 rounds to 1
    {"As of 3000 dB refused", FilterType::LowPass, DataType::Continuous, {"1", "2", "1", "3000", ""},
     OrderResult::GetSerious, 0, 0, 0},
    {"sampled, no 3000 dB limit", FilterType::LowPass, DataType::Sampled, {"1", "2", "1", "3000", "10"}, OrderResult::Ok,
     -1, -1, -1},
    {"clock just too low", FilterType::LowPass, DataType::Sampled, {"1", "3", "1", "40", "9.42"},
     OrderResult::BadClock, 0, 0, 0},
    {"clock just high enough", FilterType::LowPass, DataType::Sampled, {"1", "3", "1", "40", "9.43"}, OrderResult::Ok,
     -1, -1, -1},
    {"pass edge above fc/pi", FilterType::LowPass, DataType::Sampled, {"3.2", "3.3", "1", "40", "10"},
     OrderResult::BadClock, 0, 0, 0},
    {"band clock tests upper edges", FilterType::BandPass, DataType::Sampled, {"0.5", "1", "2", "4", "1", "40", "12.5"},
     OrderResult::BadClock, 0, 0, 0},
};

TEST(FindOrder, TableOfSpecifications) {
  for (const OrderCase& c : kOrderCases) {
    DesignState d = Fresh(c.type, c.data);
    EXPECT_EQ(FindOrder(d, c.texts), c.result) << c.name;
    auto check = [&c](int got, int want) {
      if (want >= 0) {
        EXPECT_EQ(got, want) << c.name;
      } else {
        EXPECT_GT(got, 0) << c.name;
      }
    };
    check(d.ButterworthOrder, c.butterworth);
    check(d.ChebyshevOrder, c.chebyshev);
    check(d.EllipticOrder, c.elliptic);
    EXPECT_LE(d.EllipticOrder, d.ChebyshevOrder) << c.name;
  }
}

TEST(FindOrder, BadSpecValues) {
  struct Case {
    FilterType type;
    std::vector<std::string> texts;
  };
  const Case cases[] = {
      {FilterType::LowPass, {"1", "1", "1", "40", ""}},        // fs = fp
      {FilterType::LowPass, {"2", "1", "1", "40", ""}},        // high-pass order
      {FilterType::LowPass, {"1", "2", "40", "40", ""}},       // Ap = As
      {FilterType::LowPass, {"1", "2", "0", "40", ""}},        // Ap = 0
      {FilterType::LowPass, {"", "", "", "", ""}},             // nothing typed
      {FilterType::LowPass, {"abc", "2", "1", "40", ""}},      // unreadable reads as 0
      {FilterType::HighPass, {"1", "2", "1", "40", ""}},       // low-pass order
      {FilterType::BandPass, {"1", "0.5", "2", "4", "1", "40", ""}},  // band-reject order
      {FilterType::BandReject, {"0.5", "1", "2", "4", "1", "40", ""}},  // band-pass order
      {FilterType::BandPass, {"0.5", "1", "4", "2", "1", "40", ""}},   // fs2 < fp2
  };
  for (const Case& c : cases) {
    DesignState d = Fresh(c.type);
    d.ButterworthOrder = 7;
    EXPECT_EQ(FindOrder(d, c.texts), OrderResult::BadSpec) << c.texts[0] << " " << c.texts[1];
    EXPECT_EQ(d.ButterworthOrder, 7);  // previous orders stay
    EXPECT_LT(d.PassBandCutoff + d.LowerStopBandCutoff, 10.0);  // left in the typed unit
  }
}

TEST(FindOrder, UnitAndScaling) {
  DesignState d = Fresh(FilterType::LowPass, DataType::Continuous, 1e6);  // typed 2 in kHz, then F1 to MHz
  ASSERT_EQ(FindOrder(d, std::vector<std::string>{"2", "4", "1", "40", ""}), OrderResult::Ok);
  EXPECT_EQ(d.PassBandCutoff, 2e6);
  EXPECT_EQ(d.StopBandCutoff, 4e6);
  EXPECT_EQ(d.ReferenceFreq, 2e6);
  EXPECT_DOUBLE_EQ(d.SelectivityRatio, 2.0);

  // A continuous spec refused with Get Serious still leaves hertz and the ratio.
  DesignState s = Fresh(FilterType::LowPass);
  ASSERT_EQ(FindOrder(s, std::vector<std::string>{"1", "3", "3000", "4000", ""}), OrderResult::GetSerious);
  EXPECT_EQ(s.PassBandCutoff, 1000.0);
  EXPECT_DOUBLE_EQ(s.SelectivityRatio, 3.0);
}

// The stored numbers go in as they are: the same orders as the texts, the values bit for
// bit (no text of 12.3456789 kHz round trip), and a refusal leaves them in hertz.
TEST(FindOrder, OnTheStoredNumbers) {
  DesignState typed = Fresh(FilterType::BandPass, DataType::Sampled);
  ASSERT_EQ(FindOrder(typed, std::vector<std::string>{"0.5", "1", "2", "4", "1", "40", "20"}), OrderResult::Ok);
  DesignState stored = Fresh(FilterType::BandPass, DataType::Sampled);
  StandardSpec spec = StoredSpec(typed);
  ASSERT_EQ(FindOrder(stored, spec), OrderResult::Ok);
  EXPECT_EQ(stored.ButterworthOrder, typed.ButterworthOrder);
  EXPECT_EQ(stored.ChebyshevOrder, typed.ChebyshevOrder);
  EXPECT_EQ(stored.EllipticOrder, typed.EllipticOrder);
  EXPECT_EQ(stored.WarpedUpperStop, typed.WarpedUpperStop);

  DesignState odd = Fresh(FilterType::LowPass, DataType::Sampled);
  ASSERT_EQ(FindOrder(odd, StandardSpec{.passHz = 1234.56789, .stopHz = 2345.67891, .rippleDb = 0.123456789,
                                        .attenDb = 45.6789123, .clockHz = 12345.6789}),
            OrderResult::Ok);
  EXPECT_EQ(odd.PassBandCutoff, 1234.56789);
  EXPECT_EQ(odd.ClockFreq, 12345.6789);
  EXPECT_EQ(odd.PassBandRipple, 0.123456789);

  spec.clockHz = 1000;  // below pi times the upper stop edge
  DesignState refused = Fresh(FilterType::BandPass, DataType::Sampled);
  EXPECT_EQ(FindOrder(refused, spec), OrderResult::BadClock);
  EXPECT_EQ(refused.UpperStopBandCutoff, 4000.0);
  spec.rippleDb = 50;  // above the attenuation
  EXPECT_EQ(FindOrder(refused, spec), OrderResult::BadSpec);
}

TEST(FindOrder, SampledDesignsPrewarpInDisplayUnits) {
  DesignState d = Fresh(FilterType::BandPass, DataType::Sampled);
  ASSERT_EQ(FindOrder(d, std::vector<std::string>{"0.5", "1", "2", "4", "1", "40", "20"}), OrderResult::Ok);
  const long double pi = std::acos(-1.0L);
  auto warp = [pi](long double fKHz) { return 20.0L / pi * std::tan(pi * fKHz / 20.0L); };
  EXPECT_NEAR(d.WarpedLowerStop, static_cast<double>(warp(0.5L)), 1e-12);
  EXPECT_NEAR(d.WarpedLowerPass, static_cast<double>(warp(1.0L)), 1e-12);
  EXPECT_NEAR(d.WarpedUpperPass, static_cast<double>(warp(2.0L)), 1e-12);
  EXPECT_NEAR(d.WarpedUpperStop, static_cast<double>(warp(4.0L)), 1e-12);
  EXPECT_NEAR(d.ReferenceFreq, static_cast<double>(1000.0L * std::sqrt(warp(1.0L) * warp(2.0L))), 1e-6);
}

TEST(ComputePrototypeRatio, CloserStopEdgeSetsTheRatio) {
  struct Case {
    FilterType type;
    double f1, f2, f3, f4;
    double ratio, bandwidth, reference;
  };
  const Case cases[] = {
      {FilterType::LowPass, 1000, 2500, 0, 0, 2.5, 0, 1000},
      {FilterType::HighPass, 1000, 400, 0, 0, 2.5, 0, 1000},
      // f0^2 = 2e6: the upper stop edge 3000 maps to 667 > 500, so it is the closer one.
      {FilterType::BandPass, 1000, 500, 2000, 3000, (9e6 - 2e6) / (3000.0 * 1000), 1000 / std::sqrt(2e6), std::sqrt(2e6)},
      // Here the lower stop edge 800 maps to 2500 < 4000: the lower one sets it.
      {FilterType::BandPass, 1000, 800, 2000, 4000, (2e6 - 640000) / (800.0 * 1000), 1000 / std::sqrt(2e6),
       std::sqrt(2e6)},
      {FilterType::BandReject, 500, 1000, 4000, 2000, (16e6 - 2e6) / (4000.0 * 1000), 3500 / std::sqrt(2e6),
       std::sqrt(2e6)},
      // Edges not geometrically symmetric: each stop edge is measured about the pass band's
      // centre, where the lower one maps to 1700 * 1000 / (2e6 - 1e6) and the upper one further out.
      {FilterType::BandReject, 800, 1000, 2500, 1800, 1.7, 1700 / std::sqrt(2e6), std::sqrt(2e6)},
  };
  for (const Case& c : cases) {
    DesignState d = Fresh(c.type);
    ComputePrototypeRatio(d, c.f1, c.f2, c.f3, c.f4);
    EXPECT_NEAR(d.SelectivityRatio, c.ratio, 1e-12 * c.ratio) << static_cast<int>(c.type);
    EXPECT_NEAR(d.RelativeBandwidth, c.bandwidth, 1e-12) << static_cast<int>(c.type);
    EXPECT_NEAR(d.ReferenceFreq, c.reference, 1e-9) << static_cast<int>(c.type);
  }
}

TEST(Estimates, TruncationNotCeiling) {
  DesignState d = Fresh(FilterType::LowPass);
  // n = ln(63 / 1) / (2 ln 2) ~ 2.99, and ln(64) / (2 ln 2) = 3 exactly in theory.
  const long double ap = 10.0L * std::log10(2.0L);  // epsilon = 1
  EXPECT_EQ(EstimateButterworthOrder(d, 1.0L, 2.0L, ap, 10.0L * std::log10(64.0L)), 3);
  EXPECT_EQ(EstimateButterworthOrder(d, 1.0L, 2.0L, ap, 10.0L * std::log10(65.0L + 1e-9L)), 4);
  EXPECT_EQ(EstimateButterworthOrder(d, 1.0L, 2.0L, ap, 15.0L), 3);  // the stage example: order 3
  // With Ap = 1 dB this As makes the loss ratio 64 and n exactly 3.0 in extended precision; a
  // ceiling would give 3.
  const long double lossAp = Power(10.0L, 0.1L) - 1.0L;
  EXPECT_EQ(EstimateButterworthOrder(d, 1.0L, 2.0L, 1.0L, 10.0L * std::log10(64.0L * lossAp + 1.0L)), 4);
}

TEST(Estimates, CapsAndGuards) {
  struct Case {
    FilterType type;
    long double ratio, ap, as;
    int butterworth, chebyshev, elliptic;
  };
  const Case cases[] = {
      // Butterworth beyond 1000 is 2000; the others are still estimated.
      {FilterType::LowPass, 1.001L, 1.0L, 100.0L, 2000, -1, -1},
      {FilterType::BandPass, 1.001L, 1.0L, 100.0L, 4000, -1, -1},
      // A ratio that rounds to 1: every estimate is capped, never an overflow.
      {FilterType::LowPass, 1.0L, 1.0L, 40.0L, 2000, 2000, 2000},
      {FilterType::BandPass, 1.0L, 1.0L, 40.0L, 4000, 2000, 2000},
      // Chebyshev and elliptic too large for 16 bits are capped as well.
      {FilterType::LowPass, 1.0L + 1e-15L, 0.01L, 2900.0L, 2000, 2000, 2000},
  };
  for (const Case& c : cases) {
    DesignState d = Fresh(c.type);
    d.ButterworthOrder = EstimateButterworthOrder(d, 1.0L, c.ratio, c.ap, c.as);
    d.ChebyshevOrder = EstimateChebyshevOrder(d, 1.0L, c.ratio, c.ap, c.as);
    d.EllipticOrder = EstimateEllipticOrder(d, 1.0L, c.ratio, c.ap, c.as);
    EXPECT_EQ(d.ButterworthOrder, c.butterworth) << static_cast<double>(c.ratio);
    if (c.chebyshev >= 0) {
      EXPECT_EQ(d.ChebyshevOrder, c.chebyshev) << static_cast<double>(c.ratio);
    }
    if (c.elliptic >= 0) {
      EXPECT_EQ(d.EllipticOrder, c.elliptic) << static_cast<double>(c.ratio);
    }
    EXPECT_GT(d.ChebyshevOrder, 0);
    EXPECT_LE(d.EllipticOrder, d.ChebyshevOrder);
  }
}

}  // namespace
}  // namespace talverne
