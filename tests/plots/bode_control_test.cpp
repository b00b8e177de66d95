/*
 * Drives the Bode plot control window with scripted keys and checks the design fields it sets, the
 * text screen and the plot's pixels. A run ends in one of two ways: the window closes on Esc and
 * the call returns, or the script runs out and the wait for another key throws ScriptEnded. Tests
 * that look at the open window rely on the second, as the screen then stays as it stood at that
 * moment. The design is passed by reference, so choices made before the exception can still be
 * read from it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "core/numbers.h"
#include "platform/text_kit.h"
#include "ui/commands.h"
#include "support/fake_platform.h"
#include "support/warning_probe.h"

namespace talverne {
namespace {

constexpr double kPi = std::numbers::pi;

// The cases below refer to these by index, so inserting or reordering a text means changing the
// indices too.
const char* const kF7Warnings[] = {
    "Bad stages no.",
    "Your design is for continuous data",
    "Exceeds max allowed order",
    "Bad plot limits or bad S/H freq.",
    "Bad Sample/Hold frequency",
};

// A sampled two-stage low pass at 1 kHz with a 10 kHz clock.
DesignState SampledLowPass() {
  DesignState d;
  d.FilterType = FilterType::LowPass;
  d.Approximation = Approximation::Butterworth;
  d.DataType = DataType::Sampled;
  d.ClockFreq = 10000;
  d.PassBandCutoff = 1000;
  d.StopBandCutoff = 2000;
  d.StopBandAtten = 45;
  d.Order = 3;
  d.StageCount = 2;
  // Stage tables are filled from index 1 and Wo is in radians per second. K0 is wo squared for the
  // second-order stage and wo for the first-order one, giving each a gain of 1 at 0 Hz; with Q = 1
  // the pair is a third-order Butterworth.
  const double wo = 2 * kPi * 1000;
  d.StageOrder[1] = 2;
  d.Wo[1] = wo;
  d.Q[1] = 1;
  d.K0[1] = wo * wo;
  d.StageOrder[2] = 1;
  d.Wo[2] = wo;
  d.K0[2] = wo;
  // Both stages get the same z coefficients, (0.5 z + 0.5) / z. They are not a transform of the
  // s-domain stages above, so s and z plots of this design differ.
  for (int i = 1; i <= 2; ++i) {
    d.N1[i] = 0.5;
    d.N0[i] = 0.5;
    d.D1[i] = 1;
    d.D0[i] = 0;
  }
  return d;
}

struct ControlFixture : testing::Test {
  FakePlatform fp;
  DesignState d = SampledLowPass();

  // Runs the window on the keys; true when it closed on its own Esc, false when the keys
  // ran out while it (or a warning over it) waited for another.
  bool Run(const std::string& keys) {
    // Has to come before the call, which takes keys until it returns or the script is empty.
    fp.Keys(keys);
    try {
      BodePlotControl(d, fp.platform);
      return true;
    } catch (const ScriptEnded&) {
      return false;
    }
  }
  std::string Field(int row, int col, int width) const { return fp.Text(row, col, width); }
  // The pixels survive the return to the text screen, so this still holds after Esc has left the
  // plot.
  bool Plotted() const { return fp.graphics.PixelAbsolute(89, 200) == 4; }  // the plot frame
};

TEST_F(ControlFixture, EveryF7CheckInItsOrder) {
  struct Case {
    const char* what;
    // Null when the sampled low pass is used as it is.
    std::function<void(DesignState&)> setup;
    const char* keys;
    const char* warning;  // nullptr: the plot is drawn
  };
  // The minimum frequency has the focus at opening. Enter moves on through the maximum, the
  // vertical minimum and maximum and, with S/H chosen by two F6, the S/H frequency; Up from the
  // first field reaches the stage number, where Ctrl-Y clears the 2. Stage, domain and table size
  // are checked before the limits, which those cases leave empty. Frequencies are typed in kHz:
  // with the 10 kHz clock, 100 is exactly ten clocks and passes, 101 doesn't.
  const Case cases[] = {
      {"fields empty at opening", nullptr, "F7", kF7Warnings[3]},
      {"stage 0", nullptr, "Up Ctrl-Y \"0\" F7", kF7Warnings[0]},
      {"negative stage", nullptr, "Up Ctrl-Y \"-1\" F7", kF7Warnings[0]},
      {"stage above StageCount", nullptr, "Up Ctrl-Y \"3\" F7", kF7Warnings[0]},
      {"stage not a number", nullptr, "Up Ctrl-Y \"x\" F7", kF7Warnings[0]},
      {"z plot of a continuous design, limits bad too", [](DesignState& d) { d.DataType = DataType::Continuous; },
       "F6 F7", kF7Warnings[1]},
      {"more stages than the table holds", [](DesignState& d) { d.StageCount = 31; }, "F7", kF7Warnings[2]},
      {"minimum above maximum", nullptr, "\"3\" Enter \"1\" Enter \"0\" Enter \"1\" F7", kF7Warnings[3]},
      {"negative minimum on a linear axis", nullptr, "\"-1\" Enter \"3\" Enter \"0\" Enter \"1\" F7", kF7Warnings[3]},
      {"zero minimum on a log axis", nullptr, "F1 \"0\" Enter \"3\" Enter \"0\" Enter \"1\" F7", kF7Warnings[3]},
      {"vertical minimum at its maximum", nullptr, "\"1\" Enter \"3\" Enter \"1\" Enter \"1\" F7", kF7Warnings[3]},
      {"limit not a number", nullptr, "\"1x\" Enter \"3\" Enter \"0\" Enter \"1\" F7", kF7Warnings[3]},
      {"S/H frequency not a number", nullptr, "F6 F6 \"1\" Enter \"3\" Enter \"0\" Enter \"1\" Enter \"1x\" F7",
       kF7Warnings[3]},
      {"S/H frequency 0", nullptr, "F6 F6 \"1\" Enter \"3\" Enter \"0\" Enter \"1\" Enter \"0\" F7", kF7Warnings[4]},
      {"S/H above ten clocks", nullptr, "F6 F6 \"1\" Enter \"3\" Enter \"0\" Enter \"1\" Enter \"101\" F7",
       kF7Warnings[4]},
      {"S/H at ten clocks", nullptr, "F6 F6 \"1\" Enter \"3\" Enter \"0\" Enter \"1\" Enter \"100\" F7 Esc", nullptr},
      {"linear axis from 0", nullptr, "\"0\" Enter \"3\" Enter \"0\" Enter \"1\" F7 Esc", nullptr},
      {"log axis", nullptr, "F1 \"0.1\" Enter \"3\" Enter \"-60\" Enter \"10\" F4 F7 Esc", nullptr},
  };
  for (const Case& c : cases) {
    // A new platform and design for each case keep the pixels and settings of an accepted plot out
    // of the next one.
    FakePlatform fresh;
    DesignState design = SampledLowPass();
    if (c.setup) c.setup(design);
    fresh.Keys(c.keys);
    // Both outcomes end in the exception: a refused plot waits for a key on its warning, and an
    // accepted one is left by the script's Esc, after which the control window waits again.
    EXPECT_THROW(BodePlotControl(design, fresh.platform), ScriptEnded) << c.what;
    // Where no warning is due the expected text is empty, so an unexpected warning fails too.
    EXPECT_EQ(WarningOnScreen(fresh.kit.screen()), c.warning ? Warning(c.warning) : "") << c.what << "\n"
                                                                                         << fresh.Screen();
    EXPECT_EQ(fresh.graphics.PixelAbsolute(89, 200) == 4, c.warning == nullptr) << c.what;
  }
}

TEST_F(ControlFixture, OpeningLayout) {
  d.PlotFreqMin = -1;  // the start values are never seen: the fields read as empty
  d.PlotYMin = -1000;
  // With no keys the window draws itself and stops at its first wait.
  EXPECT_FALSE(Run(""));
  EXPECT_TRUE(fp.ScreenContains("Bode Plot Control"));
  // 0x10 shows as ► and marks the chosen line of each group.
  EXPECT_EQ(fp.Char(6, 6), 0x10);    // Linear
  EXPECT_EQ(fp.Char(7, 41), 0x10);   // kHz
  EXPECT_EQ(fp.Char(14, 6), 0x10);   // vertical Linear
  EXPECT_EQ(fp.Char(14, 41), 0x10);  // Gain
  EXPECT_EQ(fp.Char(6, 53), 0x10);   // s domain
  EXPECT_EQ(fp.Attr(6, 6), 30);
  EXPECT_EQ(Field(10, 76, 3), "kHz");
  EXPECT_EQ(Field(13, 71, 4), "2   ");  // the stage number, StageCount
  EXPECT_EQ(fp.Attr(13, 71), 112);
  EXPECT_EQ(Field(10, 5, 35), "(F3) Use Default Limits (both axes)");
  EXPECT_EQ(Field(16, 54, 23), "(F7) PLOT    (ESC) Exit");
  EXPECT_EQ(Field(4, 51, 15), " (F6) Plot Type");
  EXPECT_EQ(fp.Char(3, 50), 0xCB);   // the dividers
  EXPECT_EQ(fp.Char(17, 50), 0xCA);
  EXPECT_EQ(fp.Char(11, 50), 0xCE);
  EXPECT_EQ(fp.Char(14, 50), 0xCC);
  EXPECT_EQ(fp.Char(9, 1), 0xCC);
  EXPECT_EQ(fp.Char(9, 50), 0xB9);
  EXPECT_EQ(fp.Char(14, 80), 0xB9);
  // The menu bar with Plots highlighted.
  EXPECT_EQ(Field(2, 42, 5), "Plots");
  EXPECT_EQ(fp.Attr(2, 42), 126);
  EXPECT_EQ(fp.Attr(2, 1), 118);  // the hot letter of File
  EXPECT_EQ(fp.Attr(2, 2), 112);
  EXPECT_EQ(fp.Attr(2, 31), 118);  // Circuits' hot letter is its second
  EXPECT_EQ(fp.Attr(2, 50), 116);
  // Opening replaces the -1 and -1000 set above with 0, takes the stage number from StageCount and
  // starts in kHz, 1000 Hz to the unit.
  EXPECT_EQ(d.PlotFreqMin, 0.0);
  EXPECT_EQ(d.PlotYMin, 0.0);
  EXPECT_EQ(d.PlotStageCount, 2);
  EXPECT_EQ(d.PlotUnitScale, 1000.0);
}

TEST_F(ControlFixture, EqualizerTrialPlotHighlightsSpecify) {
  d.EqPlotActive = 1;
  EXPECT_FALSE(Run(""));
  // The highlight moves to column 7, and Plots falls back to the hot letter's attribute.
  EXPECT_EQ(fp.Attr(2, 7), 126);
  EXPECT_EQ(fp.Attr(2, 42), 118);
  EXPECT_EQ(d.EqPlotActive, 1);  // left as the caller set it
}

TEST_F(ControlFixture, ChoiceKeysMoveTheMarkersAndSetTheDesign) {
  // From the opening choices, F1 and F4 switch to the log axis and dB, F2 goes to MHz, two F5 pass
  // phase and reach delay, two F6 pass plain z and reach z with S/H.
  EXPECT_FALSE(Run("F1 F2 F4 F5 F5 F6 F6"));
  EXPECT_EQ(d.PlotFreqAxis, 1);
  EXPECT_EQ(d.PlotUnitScale, 1e6);
  EXPECT_EQ(d.PlotUnitLabel, "MHz");
  EXPECT_EQ(d.PlotGainScale, 1);
  EXPECT_EQ(d.PlotQuantity, 2);
  EXPECT_EQ(d.PlotDomain, 1);
  EXPECT_EQ(d.SampleHoldInput, 1);
  EXPECT_EQ(fp.Char(6, 6), ' ');
  EXPECT_EQ(fp.Char(7, 6), 0x10);
  EXPECT_EQ(fp.Char(8, 41), 0x10);
  EXPECT_EQ(Field(10, 76, 3), "MHz");
  EXPECT_EQ(fp.Char(15, 6), 0x10);
  EXPECT_EQ(fp.Char(14, 41), ' ');
  EXPECT_EQ(fp.Attr(14, 41), 31);  // the quantity group's blank
  EXPECT_EQ(fp.Char(16, 41), 0x10);
  EXPECT_EQ(fp.Char(8, 53), 0x10);

  FakePlatform again;
  DesignState e = SampledLowPass();
  // The choices wrap round: F2 goes from kHz through MHz to Hz, a third F5 comes back to gain and
  // a third F6 to the s domain without S/H.
  again.Keys("F2 F2 F5 F5 F5 F6 F6 F6");
  EXPECT_THROW(BodePlotControl(e, again.platform), ScriptEnded);
  // The trailing blank makes the label as long as kHz and MHz, so it covers either of them
  // completely on the screen.
  EXPECT_EQ(e.PlotUnitLabel, "Hz ");
  EXPECT_EQ(e.PlotUnitScale, 1.0);
  EXPECT_EQ(e.PlotQuantity, 0);
  EXPECT_EQ(e.PlotDomain, 0);
  EXPECT_EQ(e.SampleHoldInput, 0);
}

TEST_F(ControlFixture, F3WritesTheDefaultLimitsIntoTheFields) {
  // F4 comes first because the default vertical limits follow the gain scale: on the linear scale
  // they would be 0 and 1.2.
  EXPECT_FALSE(Run("F4 F3"));
  // Half the 1000 Hz pass band edge and one and a half times the 2000 Hz stop band edge give 500
  // and 3000 Hz, then divided by the unit scale of 1000.
  EXPECT_DOUBLE_EQ(d.PlotFreqMin, 0.5);  // kHz
  EXPECT_DOUBLE_EQ(d.PlotFreqMax, 3.0);
  // Derived from the 45 dB attenuation: 4.5 tens round to the even 4, and two more tens below that
  // give -60.
  EXPECT_EQ(d.PlotYMin, -60.0);
  EXPECT_EQ(d.PlotYMax, 10.0);
  EXPECT_EQ(Field(6, 26, 12), PadRight(FormatEngineeringLeft(0.5, 9, 2), 12));
  EXPECT_EQ(Field(7, 26, 12), PadRight(FormatEngineeringLeft(3.0, 9, 2), 12));
  EXPECT_EQ(Field(14, 26, 12), PadRight(FormatEngineeringLeft(-60.0, 9, 2), 12));
  EXPECT_EQ(Field(15, 26, 12), PadRight(FormatEngineeringLeft(10.0, 9, 2), 12));
}

TEST_F(ControlFixture, ANewUnitReadsTheSameNumbersInIt) {
  // kHz: the curve starts in the pass band (a gain near 1 on 0..1.2 is near row 108).
  EXPECT_FALSE(Run("F3 F7 Esc"));
  // Counts curve pixels (colour 15) in the plot's first column over a band of rows, so the test
  // doesn't hang on one exact row.
  int passBand = 0;
  for (int y = 100; y < 118; ++y) passBand += fp.graphics.PixelAbsolute(91, y) == 15;
  EXPECT_GT(passBand, 0);
  // MHz: 0.5 .. 3 MHz lies far in the stop band, on the zero row.
  FakePlatform mega;
  DesignState e = SampledLowPass();
  // F3 has to precede F2: it writes 0.5 and 3 for kHz, and the change of unit then keeps these
  // numbers and reads them as MHz.
  mega.Keys("F3 F2 F7 Esc");
  EXPECT_THROW(BodePlotControl(e, mega.platform), ScriptEnded);
  EXPECT_EQ(mega.graphics.PixelAbsolute(91, 398), 15);
  EXPECT_EQ(mega.Text(6, 26, 4), FormatEngineeringLeft(0.5, 9, 2).substr(0, 4));  // texts unchanged
  // The plot works in hertz, so the limits are scaled by 1e6 and back, which can cost a last
  // digit; hence the tolerance.
  EXPECT_NEAR(e.PlotFreqMin, 0.5, 1e-9);  // back in plot units after the plot
  EXPECT_NEAR(e.PlotFreqMax, 3.0, 1e-9);
}

TEST_F(ControlFixture, WindowIsRebuiltAfterThePlot) {
  // Sets all four limits, draws the plot, leaves it with Esc and then runs out of keys in the
  // rebuilt window, hence false.
  EXPECT_FALSE(Run("\"1\" Enter \"3\" Enter \"-600\" Enter \"10\" Enter F7 Esc"));
  EXPECT_TRUE(Plotted());
  EXPECT_FALSE(fp.terminal.GraphicsShown());
  EXPECT_TRUE(fp.ScreenContains("Bode Plot Control"));
  EXPECT_EQ(Field(10, 5, 35), "(F3) Use Default Limits (both axes)");
  EXPECT_EQ(fp.Char(6, 6), 0x10);
  EXPECT_EQ(fp.Attr(2, 42), 126);
  EXPECT_EQ(Field(6, 26, 12), "1           ");
  // A vertical minimum below -500 is used but not shown.
  EXPECT_EQ(Field(14, 26, 12), std::string(12, ' '));
  // The maximum goes blank along with the minimum, although it is only 10.
  EXPECT_EQ(Field(15, 26, 12), std::string(12, ' '));
  EXPECT_EQ(d.PlotYMin, -600.0);
  // The editor keys are bound again: F1 still switches the axis.
  FakePlatform after;
  DesignState e = SampledLowPass();
  // Inside the plot F1 prints the screen; this one comes after Esc, so it has to reach the control
  // window's own binding.
  after.Keys("\"1\" Enter \"3\" Enter \"0\" Enter \"1\" F7 Esc F1");
  EXPECT_THROW(BodePlotControl(e, after.platform), ScriptEnded);
  EXPECT_EQ(e.PlotFreqAxis, 1);
}

TEST_F(ControlFixture, EscClosesTheWindow) {
  // Taken before the run, so the check is that closing brings back the caller's window count,
  // whatever it was.
  const int windows = fp.kit.WindowCount();
  // Enter, Down and Up leave the window open; only the final Esc makes the call return.
  EXPECT_TRUE(Run("Enter Down Up Esc"));
  EXPECT_EQ(fp.kit.WindowCount(), windows);
  for (int row = 18; row <= 25; ++row) EXPECT_EQ(fp.Attr(row, 40), 23) << row;
}

}  // namespace
}  // namespace talverne
