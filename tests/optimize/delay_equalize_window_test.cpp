#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/numbers.h"
#include "optimize/equalizer.h"
#include "ui/commands.h"
#include "support/fake_platform.h"
#include "support/warning_probe.h"

namespace talverne {
namespace {

// A third-order low pass (1 kHz): a first-order stage and a Q = 1 pair.
DesignState LowPass() {
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::LowPass;
  d.Approximation = Approximation::Butterworth;
  d.PassBandCutoff = 1000.0;
  d.StopBandCutoff = 2500.0;
  const double wc = 2.0 * 3.14159265358979323846 * 1000.0;
  d.StageCount = 2;
  d.Order = 3;
  d.StageOrder[1] = 1;
  d.Wo[1] = d.K0[1] = wc;
  d.StageOrder[2] = 2;
  d.Q[2] = 1.0;
  d.Wo[2] = wc;
  d.K0[2] = wc * wc;
  return d;
}

TEST(DelayEqualizeWindow, OpensWithTheGainSpecOfTheDesign) {
  FakePlatform fp;
  DesignState d = LowPass();
  d.EqResults[2] = 5.0;
  fp.Keys("Esc");
  DelayEqualize(d, fp.platform);
  const ScreenBuffer& s = fp.terminal.Screen();
  EXPECT_NE(ScreenRowText(s, 3).find(" Delay Equalize "), std::string::npos);
  EXPECT_EQ(ScreenCellsText(s, 7, 10, 19), "Function:  Low Pass");
  EXPECT_EQ(ScreenCellsText(s, 9, 6, 18), "Pass band cutoff: ");
  EXPECT_EQ(ScreenCellsText(s, 9, 23, 9), " 1.00e+00");
  EXPECT_EQ(ScreenCellsText(s, 9, 35, 3), "kHz");
  EXPECT_EQ(ScreenCellsText(s, 10, 23, 9), " 2.50e+00");
  EXPECT_EQ(ScreenCellsText(s, 14, 10, 12), "Compute (F1)");
  EXPECT_EQ(ScreenCellsText(s, 20, 10, 15), "Trial Plot (F2)");
  EXPECT_EQ(ScreenCellsText(s, 16, 25, 10), "  0.00e+00");  // results start at 0
  EXPECT_EQ(ScreenCellsText(s, 6, 1, 1), "╠");
  EXPECT_EQ(ScreenCellsText(s, 6, 40, 1), "╦");
  EXPECT_EQ(ScreenCellsText(s, 13, 40, 1), "╩");
  EXPECT_EQ(ScreenCellsText(s, 12, 56, 3), "kHz");
  EXPECT_EQ(s.At(8, 60).attr, 126);  // field 1 being edited
  EXPECT_EQ(d.EqResults[2], 0.0);
  EXPECT_EQ(d.EqResultReady, 1);
  EXPECT_EQ(fp.kit.WindowCount(), 0);
}

TEST(DelayEqualizeWindow, BandEdgesAreShownInTheWindowUnit) {
  FakePlatform fp;
  DesignState d = LowPass();
  d.FilterType = FilterType::BandPass;
  d.LowerStopBandCutoff = 500.0;
  d.LowerPassBandCutoff = 1000.0;
  d.UpperStopBandCutoff = 4000.0;
  d.UpperPassBandCutoff = 2000.0;
  fp.Keys("Esc");
  DelayEqualize(d, fp.platform);
  const ScreenBuffer& s = fp.terminal.Screen();
  EXPECT_EQ(ScreenCellsText(s, 7, 21, 9), "Band Pass");
  EXPECT_EQ(ScreenCellsText(s, 10, 6, 17), "Lower pass band: ");
  EXPECT_EQ(ScreenCellsText(s, 10, 23, 9), " 1.00e+00");
  EXPECT_EQ(ScreenCellsText(s, 10, 35, 3), "kHz");
  EXPECT_EQ(ScreenCellsText(s, 12, 23, 9), " 2.00e+00");
}

TEST(DelayEqualizeWindow, ComputeShowsTheDelaysAndAppendAddsTheSections) {
  FakePlatform fp;
  DesignState d = LowPass();
  fp.Keys("Ctrl-Y \"2\" Enter Ctrl-Y \"0\" Enter Ctrl-Y \"1\" F1 F3");
  DelayEqualize(d, fp.platform);  // F3 leaves the window
  EXPECT_GT(d.EqResults[3], 0.0);
  EXPECT_LT(d.EqResults[6], d.EqResults[3]);
  EXPECT_EQ(d.StageCount, 4);
  EXPECT_EQ(d.Order, 7);
  EXPECT_EQ(d.EqStageCount, 0);
  EXPECT_EQ(d.Approximation, Approximation::User);
  for (int row = 3; row <= 4; ++row) {
    EXPECT_EQ(d.K2[row], 1.0);
    EXPECT_EQ(d.K1[row], -d.Wo[row] / d.Q[row]);
    EXPECT_EQ(d.StageSchematic[row], d.Q[row] > 1.0 ? 6 : 5);
  }
  const ScreenBuffer& s = fp.terminal.Screen();  // as shown before F3
  EXPECT_EQ(ScreenCellsText(s, 18, 63, 10), FormatExponent(d.EqResults[5] - d.EqResults[4], 6, 2, ExponentStyle::Scientific));
  EXPECT_EQ(fp.kit.WindowCount(), 0);
}

TEST(DelayEqualizeWindow, BadSpecWarns) {
  for (const char* keys : {"Ctrl-Y \"20\" Enter Ctrl-Y \"0\" Enter Ctrl-Y \"1\" F1",
                           "Ctrl-Y \"3\" Enter Ctrl-Y \"2\" Enter Ctrl-Y \"1\" F1",
                           "Ctrl-Y \"3\" F1"}) {
    FakePlatform fp;
    DesignState d = LowPass();
    fp.Keys(keys);
    EXPECT_THROW(DelayEqualize(d, fp.platform), ScriptEnded) << keys;  // the warning waits for Esc
    EXPECT_EQ(WarningOnScreen(fp.terminal.Screen()), Warning("Bad spec")) << keys;
    EXPECT_EQ(d.EqStageCount, 0);
  }
}

TEST(DelayEqualizeWindow, TrialPlotAndAppendWithoutSectionsDoNothingHarmful) {
  {
    FakePlatform fp;
    DesignState d = LowPass();
    fp.Keys("F2 Esc");  // nothing computed: no plot
    DelayEqualize(d, fp.platform);
    EXPECT_EQ(d.EqPlotActive, 0);
  }
  {
    FakePlatform fp;
    DesignState d = LowPass();
    d.EqResultReady = 1;  // left earlier, but the rows hold no sections
    d.EqStageCount = 2;
    fp.Keys("F2 Esc");
    DelayEqualize(d, fp.platform);
    fp.Keys("Ctrl-Y \"2\" F3");
    EXPECT_THROW(DelayEqualize(d, fp.platform), ScriptEnded);
    EXPECT_EQ(WarningOnScreen(fp.terminal.Screen()), Warning("Bad spec"));
    EXPECT_EQ(d.StageCount, 2);
    EXPECT_EQ(d.Order, 3);
  }
}

// Append takes only the sections Compute made for the design as it is: not the rows an
// earlier design left above the stages, nor sections computed before the design changed,
// nor sections whose stages could not be saved and opened again.
TEST(DelayEqualizeWindow, AppendTakesOnlySectionsComputedForTheDesign) {
  struct Case {
    const char* what;
    std::function<void(DesignState&)> setUp;
    const char* warning;
  };
  const Case kCases[] = {
      {"leftover of an earlier design", [](DesignState& d) {
         d.StageOrder[3] = 2;
         d.Q[3] = 0.7;
         d.Wo[3] = 5000.0;
         d.EqResultReady = 1;
       }, "Bad spec"},
      {"computed before the design changed", [](DesignState& d) {
         ComputeEqualizer(d, 0.0, 1000.0, 1);
         d.Q[2] = 1.2;
       }, "Bad spec"},
      {"computed, but out of range as a stage", [](DesignState& d) {
         d.Q[3] = 1e-300;  // K1 = -Wo/Q is no number a design file holds
         d.Wo[3] = 1e10;
         d.EqSectionsKey = EqualizerKey(d, 1);
         d.EqSectionsComputed = 1;
       }, "Result out of range: the design is left as it was"},
  };
  for (const Case& c : kCases) {
    FakePlatform fp;
    DesignState d = LowPass();
    c.setUp(d);
    const DesignState before = d;
    fp.Keys("Ctrl-Y \"1\" F3");
    EXPECT_THROW(DelayEqualize(d, fp.platform), ScriptEnded) << c.what;  // the warning waits
    EXPECT_NE(fp.terminal.ScreenLine(13).find(c.warning), std::string::npos) << c.what;
    EXPECT_EQ(d.StageCount, before.StageCount) << c.what;
    EXPECT_EQ(d.Order, before.Order) << c.what;
    EXPECT_EQ(d.K1[3], before.K1[3]) << c.what;
  }
}

// Append with no count to take, whether in the window that computed the sections or after
// opening it again (its count field blank), is a bad spec and changes nothing.
TEST(DelayEqualizeWindow, AppendWithoutACountChangesNothing) {
  struct Case {
    const char* what;
    bool reopened;
    const char* appendKeys;
  };
  const Case kCases[] = {
      {"blank count, same opening", false, "Ctrl-Y F3"},
      {"zero count, same opening", false, "Ctrl-Y \"0\" F3"},
      {"blank count after reopening", true, "F3"},
      {"zero count after reopening", true, "Ctrl-Y \"0\" F3"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    FakePlatform fp;
    DesignState d = LowPass();
    // Two sections over 0..1 kHz, then back to the count field.
    const std::string compute = "Ctrl-Y \"2\" Enter Ctrl-Y \"0\" Enter Ctrl-Y \"1\" F1 Up Up ";
    if (c.reopened) {
      fp.Keys((compute + "Esc").c_str());
      DelayEqualize(d, fp.platform);
      fp.Keys(c.appendKeys);
    } else {
      fp.Keys((compute + c.appendKeys).c_str());
    }
    const DesignState before = d;
    EXPECT_THROW(DelayEqualize(d, fp.platform), ScriptEnded);  // the warning waits for Esc
    EXPECT_EQ(WarningOnScreen(fp.terminal.Screen()), Warning("Bad spec"));
    EXPECT_EQ(d.StageCount, 2);
    EXPECT_EQ(d.Order, 3);
    EXPECT_EQ(d.Approximation, Approximation::Butterworth);
    if (c.reopened) {
      EXPECT_EQ(d.EqStageCount, before.EqStageCount);
      EXPECT_EQ(d.Wo[3], before.Wo[3]);  // the computed sections are still there to take
    }
  }
}

TEST(DelayEqualizeWindow, TrialPlotOpensTheBodeControlAndComesBack) {
  FakePlatform fp;
  DesignState d = LowPass();
  d.DataType = DataType::Sampled;
  d.ClockFreq = 20000.0;
  // The first Esc leaves the Bode control, the second the window.
  fp.Keys("Ctrl-Y \"2\" Enter Ctrl-Y \"0\" Enter Ctrl-Y \"1\" F1 F2 Esc Esc");
  DelayEqualize(d, fp.platform);
  EXPECT_EQ(d.EqPlotActive, 0);
  EXPECT_NE(d.D1[3], 0.0);  // the sections got z coefficients for a z-domain plot
  EXPECT_NE(fp.terminal.ScreenLine(3).find(" Delay Equalize "), std::string::npos);
}

}  // namespace
}  // namespace talverne
