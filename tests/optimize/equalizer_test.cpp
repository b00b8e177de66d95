#include "optimize/equalizer.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <utility>
#include <vector>

#include "design/order_estimation.h"
#include "design/synthesis.h"
#include "numerics/response.h"
#include "numerics/s_to_z.h"

namespace talverne {
namespace {

constexpr double kPi = 3.14159265358979323846;

// A 5th-order Chebyshev low pass, 1 dB ripple, 1 kHz edge, from its pole positions:
// one real pole and two pairs, each stage with unity gain at DC.
DesignState Chebyshev5() {
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::LowPass;
  d.Approximation = Approximation::Chebyshev;
  const int n = 5;
  const double eps = std::sqrt(std::pow(10.0, 0.1) - 1.0);
  const double a = std::asinh(1.0 / eps) / n;
  const double wc = 2.0 * kPi * 1000.0;
  d.StageCount = 3;
  d.Order = 5;
  d.StageOrder[1] = 1;
  d.Wo[1] = std::sinh(a) * wc;
  d.K0[1] = d.Wo[1];
  for (int k = 1; k <= 2; ++k) {
    const double theta = (2 * k - 1) * kPi / (2 * n);
    const double re = std::sinh(a) * std::sin(theta);
    const double im = std::cosh(a) * std::cos(theta);
    const int s = k + 1;
    d.StageOrder[s] = 2;
    d.Wo[s] = std::hypot(re, im) * wc;
    d.Q[s] = std::hypot(re, im) / (2.0 * re);
    d.K0[s] = d.Wo[s] * d.Wo[s];
  }
  return d;
}

TEST(Equalizer, ChebyshevPassBandDelayBecomesFlat) {
  DesignState d = Chebyshev5();
  ASSERT_TRUE(ReadEqualizerSpec(d, "3", "0", "1"));  // kHz
  EXPECT_EQ(d.EqStageCount, 3);
  EXPECT_EQ(d.EqUpperFreq, 1000.0);
  ComputeEqualizer(d, d.EqLowerFreq, d.EqUpperFreq, d.EqStageCount);
  const double before = d.EqResults[3];
  const double after = d.EqResults[6];
  EXPECT_GT(before, 1.0);  // ms: the Chebyshev delay peaks near the edge
  EXPECT_LT(after, 0.5 * before);
  EXPECT_EQ(d.OptStatusByte, kOptOptimized);
  EXPECT_NEAR(d.EqResults[3], d.EqResults[2] - d.EqResults[1], 1e-12);
  EXPECT_NEAR(d.EqResults[6], d.EqResults[5] - d.EqResults[4], 1e-12);
  // The design is untouched; the sections wait beyond it.
  EXPECT_EQ(d.StageCount, 3);
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(d.StageOrder[row], 2);
    EXPECT_EQ(d.K2[row], 1.0);
    EXPECT_DOUBLE_EQ(d.K1[row], -d.Wo[row] / d.Q[row]);
  }
}

// A standard design from the Standard Functions window's texts (kHz, the clock last).
DesignState Standard(FilterType type, std::vector<std::string> texts, Approximation a, bool sampled) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = type;
  d.DataType = sampled ? DataType::Sampled : DataType::Continuous;
  d.FreqUnitScale = 1000.0;
  d.SToZMethod = SToZMethod::Bilinear;
  EXPECT_EQ(FindOrder(d, texts), OrderResult::Ok);
  d.Approximation = a;
  EXPECT_EQ(DesignStandard(d, a).result, DesignResult::Ok);
  return d;
}

TEST(Equalizer, TenSectionsFlattenAnOrderTenChebyshev) {
  // 1 / 1.5 kHz, 0.5 / 64 dB: order 10, its delay spread 5.5 ms up to 1 kHz.
  DesignState d = Standard(FilterType::LowPass, {"1", "1.5", "0.5", "64", ""}, Approximation::Chebyshev, false);
  ASSERT_EQ(d.Order, 10);
  ASSERT_TRUE(ReadEqualizerSpec(d, "10", "0", "1"));
  ComputeEqualizer(d, d.EqLowerFreq, d.EqUpperFreq, d.EqStageCount);
  EXPECT_NEAR(d.EqResults[3], 5.50, 0.01);
  EXPECT_LT(d.EqResults[6], 1.5 * 0.6);
  // The figures are those of the sections the rows hold.
  const DelayRange shown = DelayExtremes(d, 0.1L, 1000.0L, 10);
  EXPECT_EQ(d.EqResults[4], static_cast<double>(shown.minDelay * 1000.0L));
  EXPECT_EQ(d.EqResults[5], static_cast<double>(shown.maxDelay * 1000.0L));
  EXPECT_EQ(d.EqResults[6], static_cast<double>((shown.maxDelay - shown.minDelay) * 1000.0L));
}

TEST(Equalizer, SectionsAlwaysLeaveTheDelayFlatterThanTheDesignAlone) {
  struct Case {
    const char* name;
    FilterType type;
    std::vector<std::string> texts;
    Approximation a;
    const char* fMin;
    const char* fMax;  // kHz
  };
  const Case cases[] = {
      {"low pass", FilterType::LowPass, {"1", "1.5", "0.5", "64", "20"}, Approximation::Chebyshev, "0", "1"},
      {"low pass", FilterType::LowPass, {"1", "1.2", "0.5", "60", "20"}, Approximation::Elliptic, "0", "1"},
      // Nearly flat already: only sections above the band flatten it further.
      {"low pass, 0.3 kHz", FilterType::LowPass, {"1", "1.5", "0.5", "64", "20"}, Approximation::Chebyshev, "0", "0.3"},
      {"high pass", FilterType::HighPass, {"2", "1", "1", "40", "20"}, Approximation::Chebyshev, "2", "8"},
      {"high pass", FilterType::HighPass, {"1.5", "1", "0.1", "50", "20"}, Approximation::Elliptic, "1.5", "6"},
      {"band pass", FilterType::BandPass, {"0.5", "1", "2", "4", "1", "40", "20"}, Approximation::Chebyshev, "1", "2"},
      {"band pass", FilterType::BandPass, {"0.9", "1", "1.2", "1.4", "0.5", "45", "20"}, Approximation::Elliptic, "1", "1.2"},
      {"band reject", FilterType::BandReject, {"1", "0.5", "4", "2", "1", "40", "20"}, Approximation::Chebyshev, "0", "0.5"},
      {"band reject", FilterType::BandReject, {"1", "0.8", "1.6", "1.3", "0.5", "35", "20"}, Approximation::Elliptic, "1.6", "4"},
  };
  for (const Case& c : cases) {
    for (bool sampled : {false, true}) {
      for (const char* sections : {"1", "4", "10"}) {
        DesignState d = Standard(c.type, c.texts, c.a, sampled);
        ASSERT_TRUE(ReadEqualizerSpec(d, sections, c.fMin, c.fMax)) << c.name;
        ComputeEqualizer(d, d.EqLowerFreq, d.EqUpperFreq, d.EqStageCount);
        const std::string what = std::string(c.name) + (sampled ? " sampled, " : ", ") + sections + " sections";
        EXPECT_LT(d.EqResults[6], 0.99 * d.EqResults[3]) << what;
        const long double fh = sampled ? PrewarpFreq(d.EqUpperFreq, d.ClockFreq) : d.EqUpperFreq;
        for (int row = d.StageCount + 1; row <= d.StageCount + d.EqStageCount; ++row) {
          EXPECT_GT(d.Q[row], 0.0) << what;
          EXPECT_LE(d.Q[row], 100.0) << what;
          EXPECT_LE(d.Wo[row], 3.0L * 6.28L * fh * (1.0L + 1e-12L)) << what;  // at most 3x the band's top
        }
      }
    }
  }
}

TEST(Equalizer, StartingSectionFillsTheSpreadAndKeepsQAboveTheFloor) {
  const double w0 = 2.0 * kPi * 500.0;
  long double Q = 0.0L, Wo = 0.0L;
  // A wide spread: the peak just reaches it.
  StartingSection(w0, 2e-3L, Q, Wo);
  EXPECT_GT(Q, 1.0L);
  const long double peak = AllPassDelayS(Q, Wo, w0);
  EXPECT_LE(peak, 2e-3L);
  EXPECT_GT(AllPassDelayS(Q * 1.02L, w0 / std::sqrt(std::sqrt(4.0L - 1.0L / (Q * Q * 1.0404L)) - 1.0L), w0), 2e-3L * 0.99L);
  // A tiny spread: Q stops at 0.5774 and the pole frequency rises instead.
  StartingSection(w0, 1e-6L, Q, Wo);
  EXPECT_EQ(Q, 0.5774L);
  EXPECT_LE(AllPassDelayS(Q, Wo, w0), 1e-6L);
  EXPECT_GT(Wo, 100.0L * w0);
  // No spread at all: a defined start, Q = 1 with its peak at w0.
  for (long double none : {0.0L, std::nanl("")}) {
    StartingSection(w0, none, Q, Wo);
    EXPECT_EQ(Q, 1.0L);
    EXPECT_TRUE(std::isfinite(Wo));
    EXPECT_GT(Wo, w0);
  }
}

TEST(Equalizer, FlatDelayLeavesDefinedSections) {
  DesignState d;
  ResetDesign(d);
  d.Approximation = Approximation::User;  // no stages: the delay is exactly flat
  ASSERT_TRUE(ReadEqualizerSpec(d, "2", "1", "2"));
  ComputeEqualizer(d, d.EqLowerFreq, d.EqUpperFreq, d.EqStageCount);
  EXPECT_EQ(d.EqResults[3], 0.0);
  EXPECT_TRUE(SectionsUsable(d, 2));
  // No section can flatten it further: they add an all but constant delay instead.
  EXPECT_LT(d.EqResults[6], 1e-12);
  for (int k = 4; k <= 6; ++k) EXPECT_TRUE(std::isfinite(d.EqResults[k])) << k;
}

TEST(Equalizer, DelayExtremesSweepAndTies) {
  DesignState d;
  ResetDesign(d);
  // Flat: on ties the later frequency wins, so both extremes sit at the top of the band.
  DelayRange r = DelayExtremes(d, 100.0L, 200.0L, 0);
  EXPECT_EQ(r.minFreqHz, 200.0L);
  EXPECT_EQ(r.maxFreqHz, 200.0L);
  // A first-order low pass has falling delay: the minimum is at the top, the maximum one
  // step above the lower edge.
  d.StageCount = 1;
  d.StageOrder[1] = 1;
  d.Wo[1] = d.K0[1] = 2.0 * kPi * 100.0;
  r = DelayExtremes(d, 100.0L, 200.0L, 0);
  EXPECT_EQ(r.maxFreqHz, 101.0L);
  EXPECT_EQ(r.minFreqHz, 200.0L);
  EXPECT_NEAR(static_cast<double>(r.maxDelay), static_cast<double>(StageDelayS({1, 0, 0, d.K0[1], 0, d.Wo[1]}, 2 * kPi * 101.0)), 1e-15);
}

TEST(Equalizer, AppendMakesAllPassStages) {
  DesignState d = Chebyshev5();
  ASSERT_TRUE(ReadEqualizerSpec(d, "3", "0", "1"));
  ComputeEqualizer(d, d.EqLowerFreq, d.EqUpperFreq, d.EqStageCount);
  d.Q[5] = 0.8;  // one section at low Q, to see both kinds
  ASSERT_TRUE(AppendSections(d, 3).ok);
  EXPECT_EQ(d.StageCount, 6);
  EXPECT_EQ(d.Order, 11);
  EXPECT_EQ(d.EqStageCount, 0);
  EXPECT_EQ(d.Approximation, Approximation::User);
  for (int row = 4; row <= 6; ++row) {
    EXPECT_EQ(d.StageOrder[row], 2);
    EXPECT_EQ(d.K2[row], 1.0);
    EXPECT_EQ(d.K1[row], -d.Wo[row] / d.Q[row]);
    EXPECT_EQ(d.K0[row], d.Wo[row] * d.Wo[row]);
    EXPECT_EQ(d.StageSchematic[row], d.Q[row] > 1.0 ? 6 : 5);
  }
  EXPECT_EQ(d.StageSchematic[5], 5);
}

TEST(Equalizer, BadSpec) {
  struct Case {
    const char* count;
    const char* lower;
    const char* upper;
    int designStages;
    bool sampled;
    bool ok;
  };
  const Case cases[] = {
      {"0", "0", "1", 3, false, false},
      {"20", "0", "1", 3, false, false},
      {"-1", "0", "1", 3, false, false},
      {"x", "0", "1", 3, false, false},
      {"3", "1", "1", 3, false, false},    // f max = f min
      {"3", "2", "1", 3, false, false},    // f max below f min
      {"3", "0", "0", 3, false, false},    // f max 0
      {"3", "-1", "1", 3, false, false},   // negative f min
      {"3", "0", "1y", 3, false, false},
      {"3", "0", "1", 11, false, false},   // the model holds 10 design stages
      {"19", "0", "1", 10, false, true},
      {"3", "0", "12", 3, true, false},    // sampled at 20 kHz: beyond half the clock
      {"3", "0", "10", 3, true, false},    // exactly half the clock
      {"3", "0", "9.999", 3, true, true},
      {"3", "0", "9", 3, true, true},
      {"3", "0", "0.0001", 3, false, false},  // the working band starts 0.1 Hz above f min
      {"3", "0", "0.0002", 3, false, true},
      {"19", "0", "1", 3, false, true},
      {"1", "0", "1", 3, false, true},     // f min 0 is accepted
  };
  for (const Case& c : cases) {
    DesignState d = Chebyshev5();
    d.StageCount = static_cast<std::int16_t>(c.designStages);
    d.DataType = c.sampled ? DataType::Sampled : DataType::Continuous;
    d.ClockFreq = 20000.0;
    d.EqStageCount = 2;
    EXPECT_EQ(ReadEqualizerSpec(d, c.count, c.lower, c.upper), c.ok) << c.count << " " << c.lower << " " << c.upper;
    if (!c.ok) {
      EXPECT_EQ(d.EqStageCount, 2);  // nothing written
    }
  }
  // A count that would take the table past 30 rows.
  DesignState d = Chebyshev5();
  d.StageCount = 10;
  EXPECT_TRUE(ReadEqualizerSpec(d, "19", "0", "1"));
  d.StageCount = 3;
  d.Approximation = Approximation::User;
  // (10 design stages + 19 sections fit; 12 + 19 would not, but 12 is refused first.)
  d.StageCount = 12;
  EXPECT_FALSE(ReadEqualizerSpec(d, "19", "0", "1"));
}

// Forward Euler cannot take a section with Q = 1/2 and Wo T = 1 (its divisor
// 1 - Wo T / Q + (Wo T)^2 is 0): the sections are not transformed and not appended.
TEST(Equalizer, ASectionThatCannotBeTransformedIsNotAppended) {
  DesignState d = Chebyshev5();
  d.DataType = DataType::Sampled;
  d.SToZMethod = SToZMethod::ForwardEuler;
  d.ClockFreq = 65536.0;  // a power of two: Wo T is exactly 1
  ASSERT_TRUE(TransformSToZ(d).ok);
  d.EqStageCount = 2;
  d.Q[4] = 0.8, d.Wo[4] = 5000.0;
  d.Q[5] = 0.5, d.Wo[5] = 65536.0;
  const DesignState before = d;
  const TransformResult sections = TransformSectionsToZ(d, 2);
  EXPECT_FALSE(sections.ok);
  EXPECT_EQ(sections.badStage, 5);
  EXPECT_EQ(d.N2, before.N2);  // not even the section that could be transformed
  const TransformResult appended = AppendSections(d, 2);
  EXPECT_FALSE(appended.ok);
  EXPECT_EQ(appended.badStage, 5);
  EXPECT_EQ(d.StageCount, 3);
  EXPECT_EQ(d.Order, 5);
  EXPECT_EQ(d.Approximation, Approximation::Chebyshev);
  EXPECT_EQ(d.N2, before.N2);
  EXPECT_EQ(TransformFailureText(appended), "Stage 5 cannot be transformed - nothing changed");
}

TEST(Equalizer, SampledSectionsGetTheirOwnZCoefficients) {
  DesignState d = Chebyshev5();
  d.DataType = DataType::Sampled;
  d.ClockFreq = 20000.0;
  for (int s = 1; s <= 3; ++s) d.N2[s] = 100.0 + s;  // whatever the design holds stays
  ASSERT_TRUE(ReadEqualizerSpec(d, "2", "0", "1"));
  ComputeEqualizer(d, d.EqLowerFreq, d.EqUpperFreq, d.EqStageCount);
  for (int s = 1; s <= 3; ++s) EXPECT_EQ(d.N2[s], 100.0 + s);

  DesignState alone;
  ResetDesign(alone);
  alone.ClockFreq = d.ClockFreq;
  alone.SToZMethod = d.SToZMethod;
  alone.StageCount = 2;
  for (int j = 1; j <= 2; ++j) {
    alone.StageOrder[j] = 2;
    alone.Q[j] = d.Q[3 + j];
    alone.Wo[j] = d.Wo[3 + j];
    alone.K2[j] = 1.0;
    alone.K1[j] = -d.Wo[3 + j] / d.Q[3 + j];
    alone.K0[j] = d.Wo[3 + j] * d.Wo[3 + j];
  }
  ASSERT_TRUE(TransformSToZ(alone).ok);
  for (int j = 1; j <= 2; ++j) {
    EXPECT_EQ(d.N2[3 + j], alone.N2[j]);
    EXPECT_EQ(d.D1[3 + j], alone.D1[j]);
    EXPECT_EQ(d.D0[3 + j], alone.D0[j]);
  }
}

TEST(Equalizer, ASampledDesignIsEqualizedInTheDelayItHas) {
  // A sampled design delays by its z-domain response: the s-domain delay at the prewarped
  // frequency stretched by the warping, 1 + (pi fp / fc)^2, 6% to 59% across this band at
  // a 5 kHz clock. Flattening the s-domain delay alone made this design's delay spread
  // 2.8 ms -> 6.8 ms while the window showed 0.02 ms.
  for (SToZMethod method : {SToZMethod::Bilinear, SToZMethod::ModifiedBilinear}) {
    DesignState d = Standard(FilterType::BandPass, {"0.5", "0.8", "1.25", "1.5", "0.5", "40", "5"},
                             Approximation::Butterworth, true);
    d.SToZMethod = method;
    ASSERT_TRUE(TransformSToZ(d).ok);
    ASSERT_TRUE(ReadEqualizerSpec(d, "8", "0.8", "1.25"));
    ComputeEqualizer(d, d.EqLowerFreq, d.EqUpperFreq, d.EqStageCount);
    auto zRange = [](const DesignState& e, int rows) {
      CascadeOptions o;
      o.domain = ResponseDomain::Z;
      o.stageCount = e.StageCount;
      o.equalizerRows = rows;
      // At the window's frequencies: evenly spaced once prewarped.
      const long double fc = e.ClockFreq, fl = PrewarpFreq(800.1L, fc), fh = PrewarpFreq(1250.0L, fc);
      long double lo = 0.0L, hi = 0.0L;
      for (int i = 1; i <= 100; ++i) {
        const long double f = fc / M_PI * std::atan(M_PI * (fl + i * (fh - fl) / 100) / fc);
        const long double D = CascadeResponse(e, o, ResponseQuantity::Delay, f);
        if (i == 1 || D < lo) lo = D;
        if (i == 1 || D > hi) hi = D;
      }
      return std::pair<double, double>(static_cast<double>(lo * 1000.0L), static_cast<double>(hi * 1000.0L));
    };
    const auto before = zRange(d, 0);
    const auto after = zRange(d, d.EqStageCount);
    const int m = static_cast<int>(method);
    // The figures shown are the design's own, before and after (the modified numerators
    // add a constant delay, which no spread sees).
    if (method == SToZMethod::Bilinear) {
      EXPECT_NEAR(d.EqResults[1], before.first, 1e-6 * before.first);
      EXPECT_NEAR(d.EqResults[2], before.second, 1e-6 * before.second);
      EXPECT_NEAR(d.EqResults[4], after.first, 1e-6 * after.first);
      EXPECT_NEAR(d.EqResults[5], after.second, 1e-6 * after.second);
    }
    EXPECT_NEAR(d.EqResults[3], before.second - before.first, 1e-3 * d.EqResults[3]) << m;
    EXPECT_NEAR(d.EqResults[6], after.second - after.first, 1e-3 * d.EqResults[3]) << m;
    EXPECT_LT(after.second - after.first, 0.5 * (before.second - before.first)) << m;
  }
}

TEST(Equalizer, SectionsWithoutAValidQAreNotUsable) {
  DesignState d = Chebyshev5();
  for (int row = 4; row <= 6; ++row) d.Q[row] = d.Wo[row] = 0.0;
  EXPECT_FALSE(SectionsUsable(d, 1));
  EXPECT_TRUE(SectionsUsable(d, 0));
  d.StageCount = 29;
  EXPECT_FALSE(SectionsUsable(d, 2));  // past the table
}

}  // namespace
}  // namespace talverne
