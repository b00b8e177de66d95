#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "design/order_estimation.h"
#include "design/synthesis.h"
#include "plots/plots.h"
#include "support/fake_platform.h"
#include "support/printer_setting.h"
#include "support/warning_probe.h"

namespace talverne {
namespace {

constexpr double kPi = std::numbers::pi;

// The plot area on the 640 x 480 screen: x(7.0), y(9.6), x(1.0323), y(1.2).
constexpr int kLeft = 91, kTop = 49, kRight = 619, kBottom = 399;

int Column(int j) { return kLeft + static_cast<int>(std::nearbyint(j * (kRight - kLeft) / 150.0)); }

// The row a value is drawn in, by the plot's mapping, clamped one pixel inside the frame.
int Row(double v, double yMin, double yMax) {
  const double scale = (kBottom - kTop) / (yMax - yMin);
  const double y0 = (kBottom - 1) - std::nearbyint((0 - yMin) * scale);
  const double real = y0 - v * scale;
  if (real > kBottom) return kBottom - 1;
  if (real < kTop) return kTop + 1;
  return static_cast<int>(std::nearbyint(real));
}

double Frequency(int j, double fMin, double fMax, bool log) {
  if (log) return fMin * std::pow(10.0, std::log10(fMax / fMin) * j / 150);
  return fMin + j * (fMax - fMin) / 150;
}

// A second-order Butterworth low pass at 1 kHz, the first stage of the table.
void ButterworthLowPass(DesignState& d) {
  d.FilterType = FilterType::LowPass;
  d.Approximation = Approximation::Butterworth;
  d.Order = 2;
  d.StageCount = 1;
  d.StageOrder[1] = 2;
  d.Wo[1] = 2 * kPi * 1000;
  d.Q[1] = std::sqrt(0.5);
  d.K2[1] = 0;
  d.K1[1] = 0;
  d.K0[1] = d.Wo[1] * d.Wo[1];
}

// H(z) = (0.5 z + 0.5) / z at a 10 kHz clock: |H| = cos(pi f / 10 kHz).
void HalfBandAverager(DesignState& d) {
  d.FilterType = FilterType::LowPass;
  d.Approximation = Approximation::User;
  d.DataType = DataType::Sampled;
  d.ClockFreq = 10000;
  d.StageCount = 1;
  d.StageOrder[1] = 1;
  d.N2[1] = 0;
  d.N1[1] = 0.5;
  d.N0[1] = 0.5;
  d.D2[1] = 0;
  d.D1[1] = 1;
  d.D0[1] = 0;
}

double ButterworthGain(double f) { return 1 / std::sqrt(1 + std::pow(f / 1000, 4)); }

struct CurveCase {
  const char* name;
  void (*design)(DesignState&);
  std::uint8_t quantity, gainScale, domain, sampleHold, logAxis;
  double fMin, fMax, yMin, yMax;
  std::function<double(double f)> expected;
};

const CurveCase kCurveCases[] = {
    {"linear gain, linear axis", ButterworthLowPass, 0, 0, 0, 0, 0, 0, 3000, 0, 1.2, ButterworthGain},
    {"dB gain, log axis", ButterworthLowPass, 0, 1, 0, 0, 1, 10, 10000, -60, 10,
     [](double f) { return 20 * std::log10(ButterworthGain(f)); }},
    {"phase", ButterworthLowPass, 1, 0, 0, 0, 0, 0, 3000, -200, 200,
     [](double f) {
       const double r = f / 1000;
       return -std::atan2(std::sqrt(2.0) * r, 1 - r * r) * 180 / kPi;
     }},
    {"delay, log axis", ButterworthLowPass, 2, 0, 0, 0, 1, 100, 10000, 0, 3e-4,
     [](double f) {
       const double w = 2 * kPi * f, wo = 2 * kPi * 1000, q = std::sqrt(0.5);
       return (wo / q) * (wo * wo + w * w) / (std::pow(wo * wo - w * w, 2) + std::pow(w * wo / q, 2));
     }},
    {"z domain", HalfBandAverager, 0, 0, 1, 0, 0, 0, 5000, 0, 1.2, [](double f) { return std::cos(kPi * f / 10000); }},
    {"z domain with S/H", HalfBandAverager, 0, 0, 1, 1, 0, 0, 5000, 0, 1.2,
     [](double f) {
       const double x = kPi * f / 20000;  // S/H at 20 kHz
       const double sinc = f == 0 ? 1 : std::sin(x) / x;
       return std::cos(kPi * f / 10000) * sinc * sinc;
     }},
};

// The request of a plot whose limits the test keeps in the design's plot fields, in hertz.
BodeRequest RequestFrom(const DesignState& d, const char* xMin, const char* xMax, const char* yMin,
                        const char* yMax) {
  return {d.PlotFreqMin, d.PlotFreqMax, d.PlotYMin, d.PlotYMax, d.SampleHoldFreq, xMin, xMax, yMin, yMax};
}

struct BodeFixture : testing::Test {
  FakePlatform fp;
  DesignState d;

  void Draw(const CurveCase& c) {
    Prepare(c, d);
    fp.Keys("Esc");
    BodePlot(d, fp.platform, RequestFrom(d, "lo", "hi", "bottom", "top"));
  }
  static void Prepare(const CurveCase& c, DesignState& d) {
    c.design(d);
    d.PlotStageCount = d.StageCount;
    d.PlotQuantity = c.quantity;
    d.PlotGainScale = c.gainScale;
    d.PlotDomain = c.domain;
    d.SampleHoldInput = c.sampleHold;
    d.SampleHoldFreq = 20000;
    d.PlotFreqAxis = c.logAxis;
    d.PlotFreqMin = c.fMin;
    d.PlotFreqMax = c.fMax;
    d.PlotYMin = c.yMin;
    d.PlotYMax = c.yMax;
  }
  int At(int x, int y) const { return fp.graphics.PixelAbsolute(x, y); }
  // The design and limits of the print tests: one stage, 0..3 kHz, gain 0..1.2.
  void PrintablePlot() {
    ButterworthLowPass(d);
    d.PlotStageCount = 1;
    d.PlotFreqMin = 0;
    d.PlotFreqMax = 3000;
    d.PlotYMin = 0;
    d.PlotYMax = 1.2;
  }
};

TEST_F(BodeFixture, CurvePassesThroughTheMappedRows) {
  for (const CurveCase& c : kCurveCases) {
    d = DesignState{};
    Draw(c);
    for (int j : {0, 20, 45, 75, 110, 150}) {
      const double f = Frequency(j, c.fMin, c.fMax, c.logAxis);
      const int x = Column(j), y = Row(c.expected(f), c.yMin, c.yMax);
      EXPECT_EQ(At(x, y), 15) << c.name << ": point " << j << " at " << f << " Hz, row " << y;
    }
  }
}

TEST_F(BodeFixture, CaptionsFrameAndScreenState) {
  Draw(kCurveCases[0]);
  EXPECT_EQ(At(89, 200), 4);               // the inner frame's left edge, x(7.15)
  EXPECT_EQ(At(619 + 3, 200), 4);          // the outer frame's right edge, 3 pixels out
  EXPECT_EQ(fp.graphics.BackgroundColor(), 1);
  int caption = 0;                          // " BODE PLOT " at (319, 9) in yellow
  for (int y = 9; y < 17; ++y)
    for (int x = 319; x < 319 + 88; ++x) caption += At(x, y) == 14;
  EXPECT_GT(caption, 40);
  EXPECT_FALSE(fp.terminal.GraphicsShown());  // Esc went back to the text screen
}

// Every lit pixel of `text`, drawn alone in the default font at (x, y), has `colour` on
// the plot screen.
::testing::AssertionResult CaptionAt(const GraphicsDevice& screen, const std::string& text, int x, int y,
                                     int colour) {
  GraphicsDevice alone;
  alone.Initialize();
  alone.SetColor(colour);
  alone.OutTextXY(x, y, text);
  int lit = 0;
  for (int yy = 0; yy < kGraphicsHeight; ++yy) {
    for (int xx = 0; xx < kGraphicsWidth; ++xx) {
      if (alone.PixelAbsolute(xx, yy) == 0) continue;
      ++lit;
      if (screen.PixelAbsolute(xx, yy) != alone.PixelAbsolute(xx, yy))
        return ::testing::AssertionFailure() << "\"" << text << "\" at (" << x << ", " << y << "): pixel (" << xx
                                             << ", " << yy << ")";
    }
  }
  if (lit == 0) return ::testing::AssertionFailure() << "\"" << text << "\" has no pixels";
  return ::testing::AssertionSuccess();
}

// Positions are fractions of the largest x (639) and y (479), truncated.
int X(double divisor) { return static_cast<int>(639 / divisor); }
int Y(double divisor) { return static_cast<int>(479 / divisor); }

TEST_F(BodeFixture, CaptionsStandAtTheirFractionsOfTheScreen) {
  Draw(kCurveCases[0]);  // linear gain on a linear axis, kHz
  struct Caption {
    std::string text;
    double x, y;
    int colour;
  };
  const Caption captions[] = {
      {"Approx:", 6.4, 13, 14},        {"Butterworth", 3.8, 13, 14}, {"Order:", 1.3, 13, 14},
      {"2", 1.16, 13, 14},             {"Gain", 25.6, 2.3, 14},      {"(Lin)", 25.6, 2.13, 14},
      {"(Lin)", 2.0, 1.1, 14},         {"Frequency (", 2.3, 1.143, 14}, {"kHz", 1.73, 1.143, 14},
      {"top", 34, 9.6, 14},            {"bottom", 34, 1.23, 14},     {"lo", 7.41, 1.14, 14},
      {"hi", 1.12, 1.14, 14},          {"(ESC)", 5, 1.04, 14},       {"(F1)", 1.09, 1.04, 14},
      {"Exit", 7.35, 1.04, 15},        {"Print Screen", 1.33, 1.04, 15},
  };
  for (const Caption& c : captions) EXPECT_TRUE(CaptionAt(fp.graphics, c.text, X(c.x), Y(c.y), c.colour));
  EXPECT_TRUE(CaptionAt(fp.graphics, " BODE PLOT ", 639 / 2, 479 / 48, 14));
  // The corners of the two frames: (7.15, 9.4)-(1.032, 1.2) and (7.35, 10) to 3 pixels
  // beyond the first one's lower right.
  for (const auto& p : {std::pair{89, 50}, std::pair{619, 399}, std::pair{86, 47}, std::pair{622, 402}})
    EXPECT_EQ(At(p.first, p.second), 4) << p.first << "," << p.second;

  // The captions that follow the settings and the design.
  struct Variant {
    const char* what;
    std::function<void(DesignState&)> change;
    std::string text;
    double x, y;
  };
  const Variant variants[] = {
      {"phase", [](DesignState& e) { e.PlotQuantity = 1; }, "Phase", 25.6, 2.3},
      {"phase unit", [](DesignState& e) { e.PlotQuantity = 1; }, "(deg)", 25.6, 2.13},
      {"delay", [](DesignState& e) { e.PlotQuantity = 2; }, "Delay", 25.6, 2.3},
      {"delay unit", [](DesignState& e) { e.PlotQuantity = 2; }, "(sec)", 25.6, 2.13},
      {"decibels", [](DesignState& e) { e.PlotGainScale = 1; }, "(dB)", 25.6, 2.13},
      {"log axis", [](DesignState& e) { e.PlotFreqAxis = 1; }, "(Log)", 2.0, 1.1},
      {"unit", [](DesignState& e) { e.PlotUnitLabel = "MHz"; }, "MHz", 1.73, 1.143},
      {"user", [](DesignState& e) { e.Approximation = Approximation::User; }, "User Defined", 3.8, 13},
      {"chebyshev", [](DesignState& e) { e.Approximation = Approximation::Chebyshev; }, "Chebyshev", 3.8, 13},
      {"inverse chebyshev", [](DesignState& e) { e.Approximation = Approximation::InverseChebyshev; },
       "Inv Chebyshev", 3.8, 13},
      {"elliptic", [](DesignState& e) { e.Approximation = Approximation::Elliptic; }, "Elliptic", 3.8, 13},
      {"non-standard", [](DesignState& e) { e.FilterType = FilterType::NonStandard; }, "Non-Standard", 3.8, 13},
      {"order", [](DesignState& e) { e.Order = 12; }, "12", 1.16, 13},
  };
  for (const Variant& v : variants) {
    CurveCase c = kCurveCases[0];
    c.fMin = 100;  // a log axis needs a positive minimum
    DesignState e;
    Prepare(c, e);
    v.change(e);
    FakePlatform other;
    other.Keys("Esc");
    BodePlot(e, other.platform, RequestFrom(e, "lo", "hi", "bottom", "top"));
    EXPECT_TRUE(CaptionAt(other.graphics, v.text, X(v.x), Y(v.y), 14)) << v.what;
  }
}

TEST_F(BodeFixture, CurveBeyondTheRangeRunsOnePixelInsideTheFrame) {
  CurveCase c = kCurveCases[1];
  c.logAxis = 0;
  c.fMin = 0;
  c.fMax = 3000;
  c.yMin = -3;  // the stop band lies below the bottom
  Draw(c);
  for (int j : {100, 130, 150}) {
    EXPECT_EQ(At(Column(j), kBottom - 1), 15) << j;
    for (int y = kBottom; y < kBottom + 8; ++y) EXPECT_NE(At(Column(j), y), 15) << j << " row " << y;
  }
  EXPECT_EQ(At(Column(0), Row(0, -3, 10)), 15);  // inside at 0 Hz

  d = DesignState{};
  c.yMin = -60;
  c.yMax = -10;  // the pass band lies above the top
  Draw(c);
  EXPECT_EQ(At(Column(0), kTop + 1), 15);
  EXPECT_NE(At(Column(0), kTop), 15);
  // ... and comes back where the curve re-enters, below -10 dB (about 1.8 kHz).
  const int j = 140;
  EXPECT_EQ(At(Column(j), Row(20 * std::log10(ButterworthGain(Frequency(j, 0, 3000, false))), -60, -10)), 15);
}

TEST_F(BodeFixture, ZeroGainInDecibelsLiesAtTheBottom) {
  // A first-order high pass has no gain at all at 0 Hz.
  d.FilterType = FilterType::HighPass;
  d.Approximation = Approximation::User;
  d.StageCount = 1;
  d.StageOrder[1] = 1;
  d.K1[1] = 1;
  d.K0[1] = 0;
  d.Wo[1] = 2 * kPi * 1000;
  CurveCase c = kCurveCases[1];
  c.design = [](DesignState&) {};
  c.logAxis = 0;
  c.fMin = 0;
  c.fMax = 3000;
  c.yMin = -40;
  Draw(c);
  EXPECT_EQ(At(Column(0), kBottom - 1), 15);
  const double g150 = 1 / std::sqrt(1 + 1 / 9.0);  // 3 kHz
  EXPECT_EQ(At(Column(150), Row(20 * std::log10(g150), -40, 10)), 15);

  // However low the bottom of the range.
  FakePlatform deep;
  DesignState e = d;
  e.PlotYMin = -2e6;
  deep.Keys("Esc");
  BodePlot(e, deep.platform, RequestFrom(e, "lo", "hi", "bottom", "top"));
  EXPECT_EQ(deep.graphics.PixelAbsolute(Column(0), kBottom - 1), 15);
}

// The curve takes its logarithmic frequencies by a recurrence and its gain in double: every
// pixel stays where the per-point evaluation at PlotFrequencyHz puts it, for every domain,
// quantity, gain scale and axis, on designs of all four approximations.
TEST(BodeCurve, DrawsThePixelsOfThePerPointEvaluation) {
  struct Design {
    FilterType type;
    std::vector<std::string> texts;
    Approximation approximation;
  };
  const Design designs[] = {
      {FilterType::BandPass, {"1", "2", "4", "5", "0.5", "80", "40"}, Approximation::Elliptic},
      {FilterType::LowPass, {"1", "1.3", "0.5", "60", "20"}, Approximation::Chebyshev},
      {FilterType::HighPass, {"2", "1", "1", "50", "20"}, Approximation::InverseChebyshev},
      {FilterType::BandReject, {"1", "0.5", "4", "2", "1", "30", "20"}, Approximation::Butterworth},
  };
  int compared = 0;
  for (const Design& design : designs) {
    DesignState d;
    ResetDesign(d);
    d.FilterType = design.type;
    d.DataType = DataType::Sampled;
    ASSERT_EQ(FindOrder(d, design.texts), OrderResult::Ok);
    d.Approximation = design.approximation;
    ASSERT_EQ(DesignStandard(d, design.approximation).result, DesignResult::Ok);
    d.PlotStageCount = d.StageCount;
    d.SampleHoldFreq = 2 * d.ClockFreq;
    for (int domain : {0, 1, 2}) {
      for (int quantity : {0, 1, 2}) {
        for (int decibel : {0, 1}) {
          if (quantity != 0 && decibel == 1) continue;
          for (int logAxis : {0, 1}) {
            d.PlotDomain = domain == 0 ? 0 : 1;
            d.SampleHoldInput = domain == 2 ? 1 : 0;
            d.PlotQuantity = static_cast<std::uint8_t>(quantity);
            d.PlotGainScale = static_cast<std::uint8_t>(decibel);
            d.PlotFreqAxis = static_cast<std::uint8_t>(logAxis);
            d.PlotUnitScale = 1;
            double low = 0, high = 0;
            DefaultFreqLimits(d, low, high);
            d.PlotFreqMin = low;
            d.PlotFreqMax = high;
            DefaultYLimits(d, low, high);
            d.PlotYMin = low;
            d.PlotYMax = high > low ? high : low + 1;
            const BodeSettings b = BodeSettingsOf(d);
            std::array<long double, kPlotPoints> perPoint{};
            for (int j = 0; j < kPlotPoints; ++j)
              perPoint[static_cast<std::size_t>(j)] =
                  BodeValue(d, b, PlotFrequencyHz(logAxis == 1, d.PlotFreqMin, d.PlotFreqMax, j));
            GraphicsDevice expected, swept;
            expected.Initialize();
            swept.Initialize();
            DrawBodeCurve(expected, RequestFrom(d, "", "", "", ""), perPoint);
            DrawBodeCurve(swept, RequestFrom(d, "", "", "", ""), BodeCurve(d));
            int lit = 0, differing = 0;
            for (int y = 0; y < kGraphicsHeight; ++y) {
              for (int x = 0; x < kGraphicsWidth; ++x) {
                lit += expected.PixelAbsolute(x, y) != 0;
                differing += expected.PixelAbsolute(x, y) != swept.PixelAbsolute(x, y);
              }
            }
            EXPECT_GT(lit, 150);
            EXPECT_EQ(differing, 0) << design.texts[0] << " domain " << domain << " quantity " << quantity
                                    << " dB " << decibel << " log " << logAxis;
            ++compared;
          }
        }
      }
    }
  }
  EXPECT_EQ(compared, 4 * 3 * 4 * 2);
}

TEST_F(BodeFixture, F1PrintsTheScreenAndLeavesThePlot) {
  PrintablePlot();
  fp.Keys("F1 F1 Esc");
  BodePlot(d, fp.platform, RequestFrom(d, "0", "3", "0", "1.2"));
  ASSERT_EQ(fp.printer.jobs.size(), 2u);
  const std::string& bytes = fp.printer.jobs[0].bytes;
  EXPECT_EQ(fp.printer.jobs[0].kind, PrintJobKind::HardCopy);
  // The curve at 0 Hz is in the printed picture (each row is sent twice).
  const std::size_t header = 19, transfer = 86;
  const int x = Column(0), y = Row(1.0, 0, 1.2);
  const unsigned char byte = static_cast<unsigned char>(bytes[header + 2 * y * transfer + 6 + x / 8]);
  EXPECT_TRUE(byte & (0x80 >> (x % 8)));
  EXPECT_EQ(At(x, y), 15);  // the plot stays on the screen
  // The "Finished" box is gone again.
  int notice = 0;
  for (int yy = 455; yy < 480; ++yy)
    for (int xx = 236; xx < 445; ++xx) notice += At(xx, yy) == 10;
  EXPECT_EQ(notice, 0);
}

TEST_F(BodeFixture, AFailedPrintWarnsAfterThePlotReturns) {
  PrintablePlot();
  fp.printer.fail = true;
  fp.Keys("F1 Esc");
  EXPECT_THROW(BodePlot(d, fp.platform, RequestFrom(d, "0", "3", "0", "1.2")), ScriptEnded);
  EXPECT_FALSE(fp.terminal.GraphicsShown());
  EXPECT_EQ(WarningOnScreen(fp.kit.screen()), Warning("Cannot print the screen: printer not ready"));
}

// The hard copy is more than a pipe holds: a command that never reads must not hold the
// plot. Esc cancels the job, the plot takes keys again, the warning follows it.
TEST_F(BodeFixture, EscCancelsAHardCopyTheCommandNeverReads) {
  PrintablePlot();
  PrinterSetting command("sleep 1000");
  SystemPrinter printer;
  Platform p{fp.kit, fp.graphics, printer, fp.files};
  fp.Keys("F1 Esc Esc");
  EXPECT_THROW(BodePlot(d, p, RequestFrom(d, "0", "3", "0", "1.2")), ScriptEnded);
  EXPECT_FALSE(fp.terminal.GraphicsShown());
  EXPECT_TRUE(fp.ScreenContains("Cannot print the screen: print job cancelled"));
}

TEST(DefaultFreqLimits, Cases) {
  struct Case {
    FilterType type;
    std::uint8_t logAxis;
    double a, b;  // the filter type's own edges, see below
    double low, high;
  };
  const Case cases[] = {
      {FilterType::LowPass, 0, 1000, 2000, 500, 3000},
      {FilterType::LowPass, 1, 1000, 2000, 100, 10000},
      {FilterType::HighPass, 0, 1000, 2000, 500, 3000},
      {FilterType::BandPass, 0, 500, 4000, 250, 6000},
      {FilterType::BandPass, 1, 500, 4000, 100, 10000},
      {FilterType::BandReject, 0, 300, 3000, 150, 4500},
      {FilterType::LowPass, 1, 5, 20, 1, 100},     // 10^0 is not above 1
      {FilterType::LowPass, 1, 0.05, 20, 1, 100},  // 10^-1 raised to 1
      {FilterType::NonStandard, 0, 700, 9000, 700, 9000},
      {FilterType::NonStandard, 1, 700, 9000, 700, 9000},
  };
  for (const Case& c : cases) {
    DesignState d;
    d.FilterType = c.type;
    d.PlotFreqAxis = c.logAxis;
    switch (c.type) {
      case FilterType::HighPass:
        d.StopBandCutoff = c.a;
        d.PassBandCutoff = c.b;
        break;
      case FilterType::BandPass:
        d.LowerStopBandCutoff = c.a;
        d.UpperStopBandCutoff = c.b;
        break;
      case FilterType::BandReject:
        d.LowerPassBandCutoff = c.a;
        d.UpperPassBandCutoff = c.b;
        break;
      default:
        d.PassBandCutoff = c.a;
        d.StopBandCutoff = c.b;
        break;
    }
    double low = 0, high = 0;
    DefaultFreqLimits(d, low, high);
    EXPECT_DOUBLE_EQ(low, c.low) << static_cast<int>(c.type) << " log " << int(c.logAxis) << " " << c.a;
    EXPECT_DOUBLE_EQ(high, c.high) << static_cast<int>(c.type) << " log " << int(c.logAxis) << " " << c.a;
  }
  DesignState eq;
  eq.FilterType = FilterType::LowPass;
  eq.PassBandCutoff = 1000;
  eq.StopBandCutoff = 2000;
  eq.EqPlotActive = 1;
  eq.EqLowerFreq = 200;
  eq.EqUpperFreq = 900;
  double low = 0, high = 0;
  DefaultFreqLimits(eq, low, high);
  EXPECT_EQ(low, 200);
  EXPECT_EQ(high, 900);
}

TEST(DefaultYLimits, GainAndPhase) {
  struct Case {
    FilterType type;
    std::uint8_t quantity, gainScale;
    double atten, ripple;
    double low, high;
  };
  const Case cases[] = {
      {FilterType::LowPass, 0, 0, 45, 1, 0, 1.2},
      {FilterType::LowPass, 0, 1, 45, 1, -60, 10},  // 4.5 rounds to 4
      {FilterType::LowPass, 0, 1, 55, 1, -80, 10},  // 5.5 rounds to 6
      {FilterType::BandPass, 0, 1, 44, 1, -60, 10},
      {FilterType::NonStandard, 0, 1, -70, 5, -70, 5},  // the non-standard design's own range
      {FilterType::HighPass, 1, 0, 45, 1, -360, 360},
  };
  for (const Case& c : cases) {
    DesignState d;
    d.FilterType = c.type;
    d.PlotQuantity = c.quantity;
    d.PlotGainScale = c.gainScale;
    d.StopBandAtten = c.atten;
    d.PassBandRipple = c.ripple;
    double low = 0, high = 0;
    DefaultYLimits(d, low, high);
    EXPECT_EQ(low, c.low) << c.atten;
    EXPECT_EQ(high, c.high) << c.atten;
  }
}

TEST(DefaultYLimits, DelayIsHalfAgainTheLargestSDomainDelay) {
  DesignState d;
  d.FilterType = FilterType::LowPass;
  d.DataType = DataType::Sampled;
  d.PlotDomain = 1;  // the s-domain formulas all the same
  d.PlotQuantity = 2;
  d.StageCount = 2;
  d.PlotStageCount = 1;  // the second stage is not plotted
  const double wo = 2 * kPi * 1000;
  d.StageOrder[1] = 1;
  d.K1[1] = 0;
  d.K0[1] = wo;
  d.Wo[1] = wo;
  d.StageOrder[2] = 1;
  d.K0[2] = 1;
  d.Wo[2] = 1;
  d.PlotUnitScale = 1000;
  d.PlotFreqMin = 0;  // kHz, as typed
  d.PlotFreqMax = 10;
  double low = -1, high = 0;
  DefaultYLimits(d, low, high);
  const double w1 = 2 * kPi * 100;  // the first of the 100 frequencies
  EXPECT_EQ(low, 0);
  EXPECT_NEAR(high, 1.5 * wo / (wo * wo + w1 * w1), 1e-12);

  // The equalizer's all-pass rows count while its trial plot is active.
  d.EqPlotActive = 1;
  d.EqStageCount = 1;
  d.Q[3] = 0.5;  // its delay 4 wo / (wo^2 + w^2) falls with frequency, like the stage's
  d.Wo[3] = wo;
  DefaultYLimits(d, low, high);
  const double allPass = 4 * wo / (wo * wo + w1 * w1);
  EXPECT_NEAR(high, 1.5 * (wo / (wo * wo + w1 * w1) + allPass), 1e-12);
}

TEST(DefaultYLimits, AllNegativeDelaysGiveAnEmptyRange) {
  DesignState d;
  d.FilterType = FilterType::LowPass;
  d.PlotQuantity = 2;
  d.StageCount = 1;
  d.PlotStageCount = 1;
  const double wo = 2 * kPi * 1000;
  // A zero at half the pole frequency: the delay is negative below wo / sqrt(2).
  d.StageOrder[1] = 1;
  d.K1[1] = 1;
  d.K0[1] = wo / 2;
  d.Wo[1] = wo;
  d.PlotUnitScale = 1;
  d.PlotFreqMin = 0;
  d.PlotFreqMax = 500;
  double low = -1, high = -1;
  DefaultYLimits(d, low, high);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 0);
}

}  // namespace
}  // namespace talverne
