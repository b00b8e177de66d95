#include <gtest/gtest.h>

#include "core/numbers.h"
#include "numerics/s_to_z.h"
#include "optimize/non_standard.h"
#include "ui/commands.h"
#include "support/fake_platform.h"
#include "support/warning_probe.h"

namespace talverne {
namespace {

DesignState Fresh() {
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::LowPass;
  return d;
}

TEST(NonStandardWindow, OpensWithItsLayout) {
  FakePlatform fp;
  DesignState d = Fresh();
  d.FreqUnitScale = 5000.0;  // normalized to kHz
  fp.Keys("Esc");
  NonStandardDesign(d, fp.platform);
  const MemoryTerminal& t = fp.terminal;  // as shown while the editor waited
  EXPECT_NE(t.ScreenLine(3).find(" Non-Standard Functions "), std::string::npos);
  EXPECT_EQ(ScreenCellsText(t.Screen(), 4, 7, 5), "Freq.");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 4, 58, 12), "No of Stages");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 5, 16, 1), "►");  // kHz
  EXPECT_EQ(ScreenCellsText(t.Screen(), 4, 16, 1), " ");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 4, 39, 1), "►");  // continuous
  EXPECT_EQ(ScreenCellsText(t.Screen(), 19, 10, 1), "►");  // no interpolation
  EXPECT_EQ(ScreenCellsText(t.Screen(), 11, 30, 3), "n/a");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 16, 18, 3), "kHz");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 7, 1, 2), "╠═");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 3, 25, 1), "╦");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 7, 55, 1), "╩");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 18, 7, 18), "Interpolation (F3)");
  EXPECT_EQ(t.Attr(4, 72), 126);  // field 1 being edited
  EXPECT_EQ(t.Attr(11, 7), 112);  // the others shown padded
  EXPECT_EQ(d.FilterType, FilterType::NonStandard);
  EXPECT_EQ(d.FreqUnitScale, 1000.0);
  EXPECT_EQ(fp.kit.WindowCount(), 0);
}

TEST(NonStandardWindow, DesignsFromTheTypedBoundsAndKeepsThem) {
  FakePlatform fp;
  DesignState d = Fresh();
  // stages, clock, row 1: 1 kHz max 3 dB; row 2: 10 kHz min 40 dB; compute; leave
  fp.Keys("\"1\" Enter Enter \"1\" Enter \"3\" Enter Enter \"10\" Enter Enter \"40\" F4 Esc");
  NonStandardDesign(d, fp.platform);
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 20, 35, 29), "feasible solution found      ");
  EXPECT_EQ(d.StageCount, 1);
  EXPECT_EQ(d.Order, 2);
  EXPECT_EQ(d.Approximation, Approximation::User);
  EXPECT_EQ(d.OptStatusByte, 4);
  EXPECT_EQ(d.NsStageText, "1");
  EXPECT_EQ(d.NsSpecCount, 2);
  EXPECT_EQ(d.SpecFreq[1], 1.0);
  EXPECT_EQ(d.SpecMaxAtten[1], 3.0);
  EXPECT_TRUE(IsSpecUnset(d.SpecMinAtten[1]));
  EXPECT_EQ(d.SpecFreq[2], 10.0);
  EXPECT_EQ(d.SpecMinAtten[2], 40.0);
  EXPECT_TRUE(IsSpecUnset(d.SpecFreq[3]));

  // Opened again, the fields show what was stored; any value from 1e19 up stands for an empty point.
  d.SpecFreq[3] = 1e19;
  fp.Keys("Esc");
  NonStandardDesign(d, fp.platform);
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 13, 7, 10), "          ");
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 11, 7, 10), "1.000     ");
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 12, 63, 10), "40.000    ");
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 4, 71, 4), "1   ");
}

// Stages computed for one data type are no design for the other: a continuous design has
// no z table to show.
TEST(NonStandardWindow, F2AfterADesignUnmakesIt) {
  FakePlatform fp;
  DesignState d = Fresh();
  fp.Keys("\"1\" Enter Enter \"1\" Enter \"3\" Enter Enter \"10\" Enter Enter \"40\" F4 F2 Esc");
  NonStandardDesign(d, fp.platform);
  EXPECT_EQ(d.DataType, DataType::Sampled);
  EXPECT_EQ(d.Approximation, Approximation::None);
  EXPECT_EQ(d.StageCount, 1);  // the stages stay as the start of the next computation
}

TEST(NonStandardWindow, RefusalsAreWarnings) {
  FakePlatform fp;
  DesignState d = Fresh();
  d.StageCount = 4;
  fp.Keys("\"16\" F4");  // the warning then waits for an Esc that never comes
  EXPECT_THROW(NonStandardDesign(d, fp.platform), ScriptEnded);
  EXPECT_EQ(WarningOnScreen(fp.terminal.Screen()), Warning("Invalid number of stages"));
  EXPECT_EQ(d.StageCount, 4);
}

TEST(NonStandardWindow, ALateRefusalLeavesNothingDesigned) {
  // Nothing designed yet: three stages asked for, then limits that cannot be met. The
  // zero rows must not become a design of three stages.
  FakePlatform fp;
  DesignState d = Fresh();
  ASSERT_EQ(d.Approximation, Approximation::None);
  fp.Keys("\"3\" Enter Enter \"1\" Enter \"3\" Enter \"3\" Enter \"2\" F4 Esc Esc");
  NonStandardDesign(d, fp.platform);
  EXPECT_EQ(d.Approximation, Approximation::None);
  EXPECT_EQ(d.StageCount, 0);
  EXPECT_EQ(d.NsSpecCount, 0);
  EXPECT_EQ(d.NsStageText, "3");
  EXPECT_EQ(d.SpecMaxAtten[1], 3.0);  // the requirement typed is still kept on leaving
}

TEST(NonStandardWindow, FunctionKeysSwitchUnitTypeAndInterpolation) {
  FakePlatform fp;
  DesignState d = Fresh();
  fp.Keys("F1 F2 F3 F3 Esc");
  NonStandardDesign(d, fp.platform);
  const ScreenBuffer& s = fp.terminal.Screen();
  EXPECT_EQ(d.FreqUnitScale, 1e6);
  EXPECT_EQ(ScreenCellsText(s, 6, 77, 3), "MHz");
  EXPECT_EQ(ScreenCellsText(s, 6, 16, 1), "►");
  EXPECT_EQ(d.DataType, DataType::Sampled);
  EXPECT_EQ(ScreenCellsText(s, 5, 39, 1), "►");
  EXPECT_EQ(d.InterpolationMode, 2);
  EXPECT_EQ(ScreenCellsText(s, 21, 10, 1), "►");
  EXPECT_EQ(ScreenCellsText(s, 19, 10, 1), " ");
}

TEST(NonStandardWindow, SampledDesignShowsThePrewarpedFrequencies) {
  FakePlatform fp;
  DesignState d = Fresh();
  d.DataType = DataType::Sampled;
  fp.Keys("\"1\" Enter \"20\" Enter \"1\" Enter \"3\" Enter Enter \"4\" Enter Enter \"20\" F4 Esc");
  NonStandardDesign(d, fp.platform);
  EXPECT_EQ(d.ClockFreq, 20000.0);
  const std::string shown = ScreenCellsText(fp.terminal.Screen(), 12, 27, 10);
  EXPECT_NE(shown.find("e3"), std::string::npos) << shown;  // about 4.23e3 Hz
  EXPECT_NE(d.D1[1], 0.0);  // z coefficients written
  EXPECT_EQ(d.DataType, DataType::Sampled);
}

}  // namespace
}  // namespace talverne

namespace talverne {
namespace {

TEST(NonStandardWindow, LeavingGivesTheArrowsBackToTheEditor) {
  FakePlatform fp;
  DesignState d = Fresh();
  fp.Keys("Esc Left \"x\" Enter");
  NonStandardDesign(d, fp.platform);
  std::string text = "ab";
  bool escaped = false;
  fp.kit.Edit("", 5, 5, 9, 30, 126, 126, escaped, text);
  EXPECT_EQ(text, "axb");
  EXPECT_EQ(fp.kit.LastEditCommand(), kCmdEnter);
}

}  // namespace
}  // namespace talverne

namespace talverne {
namespace {

// A number as the fields read it.
double Parsed(const char* text) {
  double v = 0.0;
  std::uint8_t error = 0;
  ParseNumber(text, v, error);
  return v;
}

// A sampled non-standard design as Open leaves it: values the fields can only show rounded.
DesignState Reopened() {
  DesignState d;
  ResetDesign(d);
  d.FilterType = FilterType::NonStandard;
  d.Approximation = Approximation::User;
  d.DataType = DataType::Sampled;
  d.FreqUnitScale = 1000.0;
  d.ClockFreq = Parsed("12.345") * 1000.0;  // shown as 12.3 kHz
  d.SpecFreq[1] = Parsed("0.1234");           // shown as 0.123
  d.SpecMaxAtten[1] = 1.0;
  d.SpecFreq[2] = Parsed("1.23456789");
  d.SpecMinAtten[2] = Parsed("20.123456");
  d.StageCount = 1;
  d.Order = 2;
  d.StageOrder[1] = 2;
  d.K0[1] = 4e7;
  d.Q[1] = 0.7;
  d.Wo[1] = 6000.0;
  return d;
}

// Esc and F4 right after opening keep the stored requirement and clock bit for bit; a field
// the user edits means what it says.
TEST(NonStandardWindow, ReopenedDesignKeepsItsStoredValuesUnlessEdited) {
  struct Case {
    const char* keys;
    const char* freq1;
    double clockHz;
    bool designed;
  };
  const double stored = Reopened().ClockFreq;
  const Case kCases[] = {
      {"Esc", "0.1234", stored, false},
      {"F4 Esc", "0.1234", stored, true},
      {"Enter Enter \"9\" F4 Esc", "0.1239", stored, true},        // 0.123 edited to 0.1239
      {"Enter Backspace \"4\" F4 Esc", "0.1234", Parsed("12.4") * 1000.0, true},  // 12.3 edited to 12.4
      {"F1 F1 F1 F4 Esc", "0.1234", stored, true},                 // round the units and back
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    FakePlatform fp;
    DesignState d = Reopened();
    const DesignState before = d;
    fp.Keys(c.keys);
    NonStandardDesign(d, fp.platform);
    EXPECT_EQ(d.SpecFreq[1], Parsed(c.freq1));
    EXPECT_EQ(d.ClockFreq, c.clockHz);
    EXPECT_EQ(d.SpecMaxAtten[1], before.SpecMaxAtten[1]);
    EXPECT_EQ(d.SpecFreq[2], before.SpecFreq[2]);
    EXPECT_EQ(d.SpecMinAtten[2], before.SpecMinAtten[2]);
    EXPECT_TRUE(IsSpecUnset(d.SpecMinAtten[1]));
    EXPECT_TRUE(IsSpecUnset(d.SpecFreq[3]));
    EXPECT_EQ(d.Wo[1] != before.Wo[1], c.designed);
    if (c.designed) {
      EXPECT_EQ(d.OptStatusByte, 4);
      // The prewarped first point: the stored (or edited) frequency under the design's clock.
      EXPECT_DOUBLE_EQ(d.PassBandCutoff, static_cast<double>(PrewarpFreq(Parsed(c.freq1) * 1000.0L, c.clockHz)));
    }
  }
}

}  // namespace
}  // namespace talverne
