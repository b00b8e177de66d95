#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

#include "plots/plots.h"
#include "ui/commands.h"
#include "support/fake_platform.h"
#include "support/warning_probe.h"

namespace talverne {
namespace {

using Pixels = std::set<std::pair<int, int>>;

// The plot's centre and radius on the 640 x 480 screen.
constexpr int kXc = 319, kYc = 248, kR = 183;

// Pixels of the markers (colour 15) above the key hints at the bottom.
Pixels MarkerPixels(const GraphicsDevice& g) {
  Pixels s;
  for (int y = 0; y < 440; ++y)
    for (int x = 0; x < kGraphicsWidth; ++x)
      if (g.PixelAbsolute(x, y) == 15) s.insert({x, y});
  return s;
}

Pixels Cross(int x, int y) {
  Pixels s;
  for (int k = -3; k <= 3; ++k) {
    s.insert({x + k, y + k});
    s.insert({x + k, y - k});
  }
  return s;
}

Pixels Ring(int x, int y) {
  GraphicsDevice g;
  g.Initialize();
  g.Circle(x, y, 3);
  return MarkerPixels(g);
}

Pixels Union(std::initializer_list<Pixels> parts) {
  Pixels s;
  for (const Pixels& p : parts) s.insert(p.begin(), p.end());
  return s;
}

struct PoleZeroFixture : testing::Test {
  FakePlatform fp;
  DesignState d;

  void SecondOrderS(int i, double K2, double K1, double K0, double Q, double Wo) {
    d.StageOrder[i] = 2;
    d.K2[i] = K2;
    d.K1[i] = K1;
    d.K0[i] = K0;
    d.Q[i] = Q;
    d.Wo[i] = Wo;
  }
  void StageZ(int i, int order, double N2, double N1, double N0, double D2, double D1, double D0) {
    d.StageOrder[i] = static_cast<std::int16_t>(order);
    d.N2[i] = N2;
    d.N1[i] = N1;
    d.N0[i] = N0;
    d.D2[i] = D2;
    d.D1[i] = D1;
    d.D0[i] = D0;
  }
  Pixels Plot(Command command, const char* keys = "Esc") {
    d.PoleZeroDomain = command == Command::ZPoleZero ? 1 : 0;
    fp.Keys(keys);
    PoleZeroPlot(d, fp.platform, command);
    return MarkerPixels(fp.graphics);
  }
};

TEST(QuadraticRoots, Cases) {
  struct Case {
    int order;
    long double a, b, c;
    QuadRoots expected;
  };
  const Case cases[] = {
      {1, 0, 2, 4, {-2, 0, 0, 0}},
      {1, 0, 0, 4, {0, 0, 0, 0}},          // no root: left at the origin
      {2, 0, 2, 4, {-2, 0, 0, 0}},         // a = 0 is first order
      {2, 1, 2, 5, {-1, 2, -1, -2}},       // complex pair
      {2, 1, 2, 1, {-1, 0, -1, 0}},        // double root counts as complex
      {2, 1, -3, 2, {2, 0, 1, 0}},         // real roots, larger first
      {2, 1, 0, 0, {0, 0, 0, 0}},          // double zero at the origin
  };
  for (const Case& c : cases) {
    const QuadRoots r = QuadraticRoots(c.order, c.a, c.b, c.c);
    EXPECT_NEAR(r.re1, c.expected.re1, 1e-15) << c.a << " " << c.b << " " << c.c;
    EXPECT_NEAR(r.im1, c.expected.im1, 1e-15) << c.a << " " << c.b << " " << c.c;
    EXPECT_NEAR(r.re2, c.expected.re2, 1e-15) << c.a << " " << c.b << " " << c.c;
    EXPECT_NEAR(r.im2, c.expected.im2, 1e-15) << c.a << " " << c.b << " " << c.c;
  }
}

TEST_F(PoleZeroFixture, FirstOrderLowPassShowsOnePoleAndNoZero) {
  d.StageCount = 1;
  d.StageOrder[1] = 1;
  d.K1[1] = 0;
  d.K0[1] = 1000;
  d.Wo[1] = 1000;
  EXPECT_EQ(Plot(Command::SPoleZero), Cross(kXc - kR, kYc));
}

TEST_F(PoleZeroFixture, HighPassDoubleZeroAtTheOriginIsHidden) {
  d.StageCount = 1;
  SecondOrderS(1, 1, 0, 0, 1 / std::sqrt(2.0), 1000);
  // Poles at 1000 (-cos 45 +- j sin 45): 183 * 0.7071 = 129.4 pixels from the centre.
  EXPECT_EQ(Plot(Command::SPoleZero), Union({Cross(kXc - 129, kYc + 129), Cross(kXc - 129, kYc - 129)}));
}

TEST_F(PoleZeroFixture, LargerOfTwoRealPolesSetsTheScale) {
  d.StageCount = 1;
  // s^2 + 5000 s + 4e6: poles at -1000 and -4000; an all-pole numerator.
  SecondOrderS(1, 0, 0, 4e6, 0.4, 2000);
  EXPECT_EQ(Plot(Command::SPoleZero), Union({Cross(kXc - kR, kYc), Cross(kXc - 46, kYc)}));  // 183 / 4 = 45.75
}

TEST_F(PoleZeroFixture, RootsWithoutAValueAreLeftOut) {
  // A stage with Q = 0 divides by zero; the other stage still shows, scaled alone.
  d.StageCount = 2;
  SecondOrderS(1, 0, 0, 1e6, 0, 1000);
  d.StageOrder[2] = 1;
  d.K0[2] = 500;
  d.Wo[2] = 500;
  EXPECT_EQ(Plot(Command::SPoleZero), Cross(kXc - kR, kYc));
}

TEST_F(PoleZeroFixture, UnitCircleRunsThroughZerosOnIt) {
  d.StageCount = 1;
  // Zeros at 0.6 +- j0.8 on the unit circle, poles at 0.5 e^(+-j pi/4) inside it.
  StageZ(1, 2, 1, -1.2, 1, 1, -std::sqrt(0.5), 0.25);
  const Pixels shown = Plot(Command::ZPoleZero);
  const int zx = kXc + 110, zy1 = kYc + 146, zy2 = kYc - 146;  // 183 * 0.6 = 109.8, 183 * 0.8 = 146.4
  const Pixels ring1 = Ring(zx, zy1), ring2 = Ring(zx, zy2);
  for (const auto& p : Union({ring1, ring2})) EXPECT_TRUE(shown.count(p)) << p.first << "," << p.second;
  // The unit circle (radius 183) passes through both zero markers: a marker's centre is
  // only ever lit by the circle.
  for (int zy : {zy1, zy2}) {
    bool near = false;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy) near = near || shown.count({zx + dx, zy + dy});
    EXPECT_TRUE(near) << "zero at row " << zy;
  }
  EXPECT_TRUE(shown.count({kXc + kR, kYc}));
  EXPECT_TRUE(shown.count({kXc, kYc - kR}));
  EXPECT_FALSE(shown.count({kXc, kYc}));
}

TEST_F(PoleZeroFixture, ZPlaneUsesEachStagesOwnD2) {
  // A stage normalized with D0 = 1 (D2 = 4): poles at 0.5 e^(+-j pi/4), not on the unit circle.
  d.StageCount = 1;
  StageZ(1, 2, 1, -1.2, 1, 4, -4 * std::sqrt(0.5), 1);
  const Pixels scaled = Plot(Command::ZPoleZero);
  FakePlatform other;
  DesignState n = d;
  n.N2[1] = 1;
  n.D2[1] = 1;
  n.D1[1] = -std::sqrt(0.5);
  n.D0[1] = 0.25;
  other.Keys("Esc");
  PoleZeroPlot(n, other.platform, Command::ZPoleZero);
  EXPECT_EQ(scaled, MarkerPixels(other.graphics));
  // The poles lie halfway out: 183 * 0.5 * cos 45 = 64.7.
  EXPECT_TRUE(scaled.count({kXc + 65 + 3, kYc + 65 + 3}));
}

TEST_F(PoleZeroFixture, FirstOrderZStageIsFirstOrder) {
  d.StageCount = 1;
  StageZ(1, 1, 0, 1, 1, 0, 1, -0.4);  // zero at -1, pole at 0.4
  const Pixels shown = Plot(Command::ZPoleZero);
  const Pixels markers = Union({Ring(kXc - kR, kYc), Cross(kXc + 73, kYc)});  // 183 * 0.4 = 73.2
  for (const auto& p : markers) EXPECT_TRUE(shown.count(p)) << p.first << "," << p.second;
}

TEST_F(PoleZeroFixture, EveryRootAtTheOriginDrawsAxesAndCaptionsOnly) {
  d.StageCount = 2;
  StageZ(1, 2, 1, 0, 0, 1, 0, 0);
  StageZ(2, 1, 0, 1, 0, 0, 1, 0);
  EXPECT_TRUE(Plot(Command::ZPoleZero).empty());
  EXPECT_EQ(fp.graphics.PixelAbsolute(kXc, 300), 14);  // the imaginary axis
  EXPECT_EQ(fp.graphics.PixelAbsolute(100, kYc), 14);  // the real axis
  EXPECT_EQ(fp.graphics.PixelAbsolute(19, 200), 4);    // the frame
}

TEST_F(PoleZeroFixture, DomainCaptionFollowsTheCommand) {
  d.StageCount = 0;
  auto captionPixels = [&](int x, int y) {
    int n = 0;
    for (int dy = 0; dy < 12; ++dy)
      for (int dx = 0; dx < 72; ++dx) n += fp.graphics.PixelAbsolute(x + dx, y + dy) == 14;
    return n;
  };
  Plot(Command::SPoleZero);
  EXPECT_GT(captionPixels(499, 79), 20);  // "S Domain" at the right
  EXPECT_EQ(captionPixels(48, 79), 0);
  Plot(Command::ZPoleZero);
  EXPECT_EQ(captionPixels(499, 79), 0);
  EXPECT_GT(captionPixels(48, 79), 20);  // "Z Domain" at the left
}

TEST_F(PoleZeroFixture, CaptionsStandAtTheirFractionsOfTheScreen) {
  d.StageCount = 0;
  Plot(Command::SPoleZero);
  // Positions are fractions of the largest x (639) and y (479), truncated; the captions
  // are in the stroked font at size 4.
  struct Caption {
    const char* text;
    double x, y;
    int colour;
  };
  const Caption captions[] = {
      {" PZ PLOT ", 2.22, 48, 14},
      {"Imag.", 1.97, 8, 14},
      {"Real", 1.12, 2.03, 14},
      {"Plots are scaled to fit the screen", 3.37, 12.97, 14},
      {"S Domain", 1.28, 6, 14},
      {"(ESC)", 9.1, 1.04, 14},
      {"(F1)", 1.09, 1.04, 14},
      {"Exit", 21.33, 1.04, 15},
      {"Print Screen", 1.33, 1.04, 15},
  };
  for (const Caption& c : captions) {
    GraphicsDevice alone;
    alone.Initialize();
    alone.SetTextStyle(GraphicsFont::Triplex, 0, 4);
    alone.SetColor(c.colour);
    const int x = static_cast<int>(639 / c.x), y = static_cast<int>(479 / c.y);
    alone.OutTextXY(x, y, c.text);
    int lit = 0, wrong = 0;
    for (int yy = 0; yy < kGraphicsHeight; ++yy) {
      for (int xx = 0; xx < kGraphicsWidth; ++xx) {
        if (alone.PixelAbsolute(xx, yy) == 0) continue;
        ++lit;
        wrong += fp.graphics.PixelAbsolute(xx, yy) != c.colour;
      }
    }
    EXPECT_GT(lit, 0) << c.text;
    EXPECT_EQ(wrong, 0) << c.text << " at (" << x << ", " << y << ")";
  }
  // The ends of the doubled axes and the corners of the two frames.
  const int points[][3] = {
      {319, 57, 14},  {320, 57, 14},  {319, 439, 14}, {320, 439, 14}, {27, 248, 14},  {27, 249, 14},
      {602, 248, 14}, {602, 249, 14}, {19, 49, 4},    {620, 448, 4},  {16, 46, 4},    {623, 451, 4},
  };
  for (const auto& p : points) EXPECT_EQ(fp.graphics.PixelAbsolute(p[0], p[1]), p[2]) << p[0] << "," << p[1];
  EXPECT_NE(fp.graphics.PixelAbsolute(319, 56), 14);
  EXPECT_NE(fp.graphics.PixelAbsolute(603, 248), 14);
}

TEST_F(PoleZeroFixture, F1PrintsEachTimeAndOtherKeysAreIgnored) {
  d.StageCount = 1;
  SecondOrderS(1, 1, 0, 0, 0.7, 1000);
  const Pixels first = Plot(Command::SPoleZero, "a Enter Esc");
  Plot(Command::SPoleZero, "F1 x F1 Esc");
  ASSERT_EQ(fp.printer.jobs.size(), 2u);
  EXPECT_EQ(fp.printer.jobs[0].kind, PrintJobKind::HardCopy);
  EXPECT_EQ(MarkerPixels(fp.graphics), first);  // the plot stays
  EXPECT_FALSE(fp.terminal.GraphicsShown());   // back on the text screen
}

TEST_F(PoleZeroFixture, AFailedPrintWarnsAfterThePlot) {
  d.StageCount = 1;
  SecondOrderS(1, 1, 0, 0, 0.7, 1000);
  fp.printer.fail = true;
  EXPECT_THROW(Plot(Command::SPoleZero, "F1 Esc"), ScriptEnded);  // the warning waits for its Esc
  EXPECT_FALSE(fp.terminal.GraphicsShown());
  EXPECT_EQ(WarningOnScreen(fp.kit.screen()), Warning("Cannot print the screen: printer not ready"));
}

}  // namespace
}  // namespace talverne
