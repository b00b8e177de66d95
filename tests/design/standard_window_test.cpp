#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "design/order_estimation.h"
#include "numerics/s_to_z.h"
#include "support/fake_platform.h"
#include "support/warning_probe.h"
#include "ui/commands.h"

namespace talverne {
namespace {

// Runs the window on a script. A script that ends while something still waits for a key
// leaves the screen as the user would see it then. True when the window was left by Esc.
bool RunWindow(FakePlatform& fp, DesignState& d, FilterType type, const std::string& script,
               bool justOpened = false) {
  fp.Keys(script);
  try {
    StandardFunctionsWindow(d, fp.platform, type, justOpened);
  } catch (const ScriptEnded&) {
    return false;
  }
  return true;
}

DesignState Fresh() {
  DesignState d;
  ResetDesign(d);
  return d;
}

// The warning window on screen, "" when there is none.
std::string WarningShown(const FakePlatform& fp) { return WarningOnScreen(fp.kit.screen()); }

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Typing a low-pass specification (kHz): fp, fs, Ap, As, then the clock.
std::string LowPassKeys(const char* fp, const char* fs, const char* ap, const char* as, const char* clock = "") {
  return "\"" + std::string(fp) + "\" Enter \"" + fs + "\" Enter \"" + ap + "\" Enter \"" + as + "\" Enter \"" +
         clock + "\" Enter ";
}

TEST(StandardWindow, FreshStartShowsBothLayouts) {
  struct Case {
    FilterType type;
    const char* snapshot;
  };
  const Case cases[] = {{FilterType::LowPass, "low_pass_fresh"}, {FilterType::BandPass, "band_pass_fresh"}};
  for (const Case& c : cases) {
    FakePlatform fp;
    DesignState d = Fresh();
    RunWindow(fp, d, c.type, "");
    const std::string base = std::string(TALVERNE_SOURCE_DIR) + "/tests/design/snapshots/" + c.snapshot;
    EXPECT_EQ(fp.Screen(), ReadFile(base + ".txt")) << fp.Screen();
    EXPECT_EQ(SnapshotAttributes(fp.kit.screen()), ReadFile(base + ".attr")) << c.snapshot;
    EXPECT_EQ(d.FilterType, c.type);
  }
}

TEST(StandardWindow, F1CyclesTheUnitAndComesBack) {
  struct Step {
    const char* keys;
    double scale;
    int markerRow;
    const char* unit;
  };
  const Step steps[] = {{"F1", 1e6, 6, "MHz"}, {"F1 F1", 1.0, 4, "Hz "}, {"F1 F1 F1", 1000.0, 5, "kHz"}};
  for (const Step& s : steps) {
    FakePlatform fp;
    DesignState d = Fresh();
    RunWindow(fp, d, FilterType::HighPass, s.keys);
    EXPECT_EQ(d.FreqUnitScale, s.scale) << s.keys;
    for (int row = 4; row <= 6; ++row) EXPECT_EQ(fp.Text(row, 16, 1), row == s.markerRow ? "►" : " ") << s.keys;
    EXPECT_EQ(fp.Text(5, 70, 3), s.unit) << s.keys;   // clock
    EXPECT_EQ(fp.Text(10, 37, 3), s.unit) << s.keys;  // pass band edge
    EXPECT_EQ(fp.Text(11, 37, 3), s.unit) << s.keys;  // stop band edge
    EXPECT_EQ(fp.Text(12, 37, 3), "dB ") << s.keys;
  }
}

// The prewarped edges follow the unit; one too large for the smaller unit would become
// infinite and the design could no longer be opened: the unit stays instead.
TEST(StandardWindow, F1KeepsTheUnitWhenAnEdgeWouldOverflow) {
  FakePlatform fp;
  DesignState d = Fresh();
  d.DataType = DataType::Sampled;
  d.WarpedStopCutoff = 1.7e308;  // kHz
  EXPECT_FALSE(RunWindow(fp, d, FilterType::LowPass, "F1 F1"));  // to MHz, then not to Hz: the warning waits
  EXPECT_NE(fp.terminal.ScreenLine(13).find("Result out of range: the design is left as it was"), std::string::npos)
      << fp.terminal.ScreenLine(13);
  EXPECT_EQ(d.FreqUnitScale, 1e6);
  EXPECT_DOUBLE_EQ(d.WarpedStopCutoff, 1.7e305);
  EXPECT_EQ(fp.terminal.Screen().At(6, 16).ch, 0x10);  // MHz still marked
}

TEST(StandardWindow, F2TogglesTheDataType) {
  FakePlatform fp;
  DesignState d = Fresh();
  RunWindow(fp, d, FilterType::LowPass, "F2");
  EXPECT_EQ(d.DataType, DataType::Sampled);
  EXPECT_EQ(fp.Text(4, 39, 1), " ");
  EXPECT_EQ(fp.Text(5, 39, 1), "►");
  RunWindow(fp, d, FilterType::LowPass, "F2");
  EXPECT_EQ(d.DataType, DataType::Continuous);
  EXPECT_EQ(fp.Text(4, 39, 1), "►");
}

// A design made for one data type is no design for the other: a continuous design has no
// z table to show, a sampled one carries prewarped edges.
TEST(StandardWindow, F2AfterADesignUnmakesIt) {
  struct Case {
    const char* keys;
    DataType after;
  };
  const Case cases[] = {{"F3 F7 F2", DataType::Sampled}, {"F2 F3 F7 F2", DataType::Continuous}};
  for (const Case& c : cases) {
    FakePlatform fp;
    DesignState d = Fresh();
    RunWindow(fp, d, FilterType::LowPass, LowPassKeys("1", "2", "1", "40", "20") + c.keys);
    EXPECT_EQ(d.DataType, c.after) << c.keys;
    EXPECT_EQ(d.Approximation, Approximation::None) << c.keys;
    EXPECT_EQ(fp.Text(21, 46, 2), "  ") << c.keys;
    EXPECT_EQ(d.ButterworthOrder, 8) << c.keys;  // the orders stay for the next design
  }
}

// The prewarped edges of the last Find Order follow a change of unit, in the window and
// when it is opened again.
TEST(StandardWindow, PrewarpedEdgesFollowTheUnit) {
  FakePlatform fp;
  DesignState d = Fresh();
  RunWindow(fp, d, FilterType::LowPass, "F1 F1 F2 " + LowPassKeys("100", "200", "1", "40", "1000") + "F3 F1");
  EXPECT_EQ(fp.Text(10, 52, 19), "    0.103 kHz      ");
  FakePlatform again;
  RunWindow(again, d, FilterType::LowPass, "");
  EXPECT_EQ(again.Text(10, 52, 19), "    0.103 kHz      ");
  EXPECT_EQ(again.Text(11, 52, 19), "    0.231 kHz      ");
}

TEST(StandardWindow, FindOrderShowsOrdersAndPrewarpedEdges) {
  FakePlatform fp;
  DesignState d = Fresh();
  RunWindow(fp, d, FilterType::LowPass, LowPassKeys("1", "2", "1", "40") + "F3");
  EXPECT_EQ(fp.Text(18, 25, 10), "8         ");
  EXPECT_EQ(fp.Text(19, 25, 10), "5         ");
  EXPECT_EQ(fp.Text(20, 25, 10), "5         ");
  EXPECT_EQ(fp.Text(21, 25, 10), "4         ");
  EXPECT_EQ(fp.Text(10, 52, 22), "       n/a            ");

  // Sampled at 20 kHz: the prewarped edges in kHz, each followed by the unit.
  FakePlatform sp;
  DesignState s = Fresh();
  RunWindow(sp, s, FilterType::LowPass, "F2 " + LowPassKeys("1", "2", "1", "40", "20") + "F3");
  EXPECT_EQ(sp.Text(10, 52, 19), "    1.008 kHz      ");
  EXPECT_EQ(sp.Text(11, 52, 19), "    2.069 kHz      ");
  EXPECT_GT(s.ButterworthOrder, 0);
}

TEST(StandardWindow, FindOrderWarnings) {
  struct Case {
    const char* name;
    std::string keys;
    const char* warning;
  };
  const Case cases[] = {
      {"stop edge below pass edge", LowPassKeys("2", "1", "1", "40"), "Bad spec value"},
      {"nothing typed", "", "Bad spec value"},
      {"3000 dB", LowPassKeys("1", "2", "1", "3000"), "Get Serious!!"},
      {"clock too low", "F2 " + LowPassKeys("1", "3", "1", "40", "9.42"), "Error in Clock Frequency"},
  };
  for (const Case& c : cases) {
    FakePlatform fp;
    DesignState d = Fresh();
    EXPECT_FALSE(RunWindow(fp, d, FilterType::LowPass, c.keys + "F3")) << c.name;
    EXPECT_EQ(WarningShown(fp), Warning(c.warning)) << c.name;
  }
}

TEST(StandardWindow, WarningClosesOnEscAndTheWindowStays) {
  FakePlatform fp;
  DesignState d = Fresh();
  fp.Keys(LowPassKeys("2", "1", "1", "40") + "F3 Enter Esc");  // Enter does not close it
  try {
    StandardFunctionsWindow(d, fp.platform, FilterType::LowPass, false);
  } catch (const ScriptEnded&) {
  }
  EXPECT_EQ(WarningShown(fp), "");
  EXPECT_EQ(fp.Text(3, 31, 20), " Standard Functions ");
}

TEST(StandardWindow, DesignBeforeFindOrder) {
  FakePlatform fp;
  DesignState d = Fresh();
  EXPECT_FALSE(RunWindow(fp, d, FilterType::LowPass, "F4"));
  EXPECT_EQ(WarningShown(fp), Warning("Find the order first"));

  // After the warning the mark still goes to the chosen row, although nothing was designed.
  FakePlatform after;
  DesignState e = Fresh();
  EXPECT_FALSE(RunWindow(after, e, FilterType::LowPass, "F4 Esc"));
  EXPECT_EQ(after.Text(18, 46, 2), "OK");
  EXPECT_EQ(e.Approximation, Approximation::Butterworth);
  EXPECT_EQ(e.StageCount, 0);
}

TEST(StandardWindow, OrderLimitLeavesTheMarksAndTheDesign) {
  // Butterworth needs 44; elliptic is designed first.
  const std::string spec = LowPassKeys("1", "1.2", "0.5", "60");
  FakePlatform fp;
  DesignState designed = Fresh();
  RunWindow(fp, designed, FilterType::LowPass, spec + "F3 F7");
  EXPECT_EQ(fp.Text(21, 46, 2), "OK");
  EXPECT_EQ(fp.Text(18, 25, 10), "44        ");

  FakePlatform refused;
  DesignState d = Fresh();
  EXPECT_FALSE(RunWindow(refused, d, FilterType::LowPass, spec + "F3 F7 F4"));
  EXPECT_EQ(WarningShown(refused), Warning("Exceeds max allowed order"));

  FakePlatform after;
  DesignState e = Fresh();
  RunWindow(after, e, FilterType::LowPass, spec + "F3 F7 F4 Esc");
  EXPECT_EQ(after.Text(21, 46, 2), "OK");
  EXPECT_EQ(after.Text(18, 46, 2), "  ");
  EXPECT_EQ(e.Order, 44);
  EXPECT_EQ(e.Approximation, Approximation::Butterworth);
  EXPECT_EQ(e.StageCount, designed.StageCount);
  EXPECT_EQ(e.K0, designed.K0);

  // F3 erases every mark; a refusal right after it leaves none.
  FakePlatform none;
  DesignState f = Fresh();
  RunWindow(none, f, FilterType::LowPass, spec + "F3 F7 F3 F4 Esc");
  for (int row = 18; row <= 21; ++row) EXPECT_EQ(none.Text(row, 46, 2), "  ") << row;
}

TEST(StandardWindow, OrderLimitWithNoDesignLeavesNothingDesigned) {
  // Continuous elliptic stages, then sampled (F2) or re-estimated (F3): a refused
  // Butterworth must not pass those stages off as a design.
  const char* const kAfter[] = {"F2 F3 F4 Esc", "F3 F4 Esc"};
  for (const char* after : kAfter) {
    FakePlatform fp;
    DesignState d = Fresh();
    RunWindow(fp, d, FilterType::LowPass, LowPassKeys("1", "1.2", "0.5", "60", "100") + "F3 F7 " + after);
    EXPECT_EQ(d.Order, 44) << after;
    EXPECT_EQ(d.Approximation, Approximation::None) << after;
  }
  FakePlatform fresh;
  DesignState e = Fresh();
  RunWindow(fresh, e, FilterType::LowPass, LowPassKeys("1", "1.2", "0.5", "60") + "F3 F4 Esc");
  EXPECT_EQ(e.Approximation, Approximation::None);
}

// A design the root finder cannot make leaves the one before it, mark included.
TEST(StandardWindow, RootFinderFailureKeepsThePreviousDesign) {
  FakePlatform fp;
  DesignState d = Fresh();
  RunWindow(fp, d, FilterType::LowPass, LowPassKeys("1", "2", "1", "40") + "F3 F4 Esc");
  ASSERT_EQ(d.Approximation, Approximation::Butterworth);
  d.SelectivityRatio = std::numeric_limits<double>::quiet_NaN();  // no root finder survives this
  const DesignState before = d;

  FakePlatform warned;
  DesignState w = before;
  EXPECT_FALSE(RunWindow(warned, w, FilterType::LowPass, "F7"));
  EXPECT_EQ(WarningShown(warned), Warning("Root finder did not converge"));

  FakePlatform after;
  DesignState e = before;
  RunWindow(after, e, FilterType::LowPass, "F7 Esc");
  EXPECT_EQ(e.Approximation, Approximation::Butterworth);
  EXPECT_EQ(e.Order, before.Order);
  EXPECT_EQ(e.StageCount, before.StageCount);
  EXPECT_EQ(e.K0, before.K0);
  EXPECT_EQ(after.Text(18, 46, 2), "OK");
  EXPECT_EQ(after.Text(21, 46, 2), "  ");
}

// Edges at the bottom of the number range give no stages of numbers: refused, nothing marked.
TEST(StandardWindow, DesignOutOfRangeIsRefused) {
  const std::string spec = LowPassKeys("1e-250", "2e-250", "1", "40") + "F3 ";
  FakePlatform warned;
  DesignState w = Fresh();
  EXPECT_FALSE(RunWindow(warned, w, FilterType::LowPass, spec + "F4"));
  EXPECT_EQ(WarningShown(warned), Warning("Design values out of range"));

  FakePlatform after;
  DesignState d = Fresh();
  RunWindow(after, d, FilterType::LowPass, spec + "F4 Esc");
  EXPECT_EQ(d.Approximation, Approximation::None);
  EXPECT_EQ(d.StageCount, 0);
  EXPECT_EQ(after.Text(18, 46, 2), "  ");
}

TEST(StandardWindow, UpFromTheFirstFieldReachesTheClock) {
  for (FilterType type : {FilterType::LowPass, FilterType::BandReject}) {
    FakePlatform fp;
    DesignState d = Fresh();
    RunWindow(fp, d, type, "Up \"50\" Down \"7\"");
    EXPECT_EQ(fp.Text(5, 62, 7), "50     ") << static_cast<int>(type);
    // Down after the clock comes back to field 1.
    EXPECT_EQ(fp.Text(10, type == FilterType::LowPass ? 25 : 31, 1), "7") << static_cast<int>(type);
  }
}

TEST(StandardWindow, OrdersAboveAHundred) {
  FakePlatform fp;
  DesignState d = Fresh();
  RunWindow(fp, d, FilterType::BandPass, "\"0.999\" Enter \"1\" Enter \"2\" Enter \"2.002\" Enter \"1\" Enter \"100\" Enter F3");
  EXPECT_EQ(d.ButterworthOrder, 4000);
  EXPECT_EQ(fp.Text(20, 25, 10), "> 100     ");
}

TEST(StandardWindow, TextTypedBeforeAUnitChangeIsReadInTheNewUnit) {
  FakePlatform fp;
  DesignState d = Fresh();
  RunWindow(fp, d, FilterType::LowPass, "\"2\" F1 Enter \"4\" Enter \"1\" Enter \"40\" Enter F3");
  EXPECT_EQ(d.FreqUnitScale, 1e6);
  EXPECT_EQ(d.PassBandCutoff, 2e6);
  EXPECT_EQ(d.StopBandCutoff, 4e6);
}

TEST(StandardWindow, ReopeningAfterADesignInMegahertz) {
  FakePlatform fp;
  DesignState d = Fresh();
  ASSERT_TRUE(RunWindow(fp, d, FilterType::LowPass, "F1 " + LowPassKeys("1", "2", "1", "40") + "F3 F7 Esc"));
  EXPECT_EQ(d.PassBandCutoff, 1e6);
  EXPECT_EQ(d.Approximation, Approximation::Elliptic);

  FakePlatform again;
  RunWindow(again, d, FilterType::LowPass, "");
  EXPECT_EQ(again.Text(6, 16, 5), "► MHz");
  EXPECT_EQ(again.Text(10, 25, 10), "1.000     ");
  EXPECT_EQ(again.Text(11, 25, 10), "2.000     ");
  EXPECT_EQ(again.Text(12, 25, 10), "1.000     ");
  EXPECT_EQ(again.Text(13, 25, 10), "40.000    ");
  EXPECT_EQ(again.Text(10, 37, 3), "MHz");
  EXPECT_EQ(again.Text(21, 46, 2), "OK");
  EXPECT_EQ(again.Text(21, 25, 10), "4         ");
}

TEST(StandardWindow, JustOpenedFindsTheOrdersOfALoadedDesign) {
  // A sampled design as a file leaves it: specification in hertz, orders not shown yet.
  DesignState d = Fresh();
  d.FilterType = FilterType::BandPass;
  d.DataType = DataType::Sampled;
  d.LowerStopBandCutoff = 500;
  d.LowerPassBandCutoff = 1000;
  d.UpperPassBandCutoff = 2000;
  d.UpperStopBandCutoff = 4000;
  d.PassBandRipple = 1;
  d.StopBandAtten = 40;
  d.ClockFreq = 20000;
  d.Approximation = Approximation::Chebyshev;
  FakePlatform fp;
  RunWindow(fp, d, FilterType::BandPass, "", true);
  EXPECT_EQ(fp.Text(20, 25, 10), "10        ");
  EXPECT_EQ(fp.Text(21, 25, 10), "8         ");
  EXPECT_EQ(fp.Text(23, 25, 10), "6         ");
  EXPECT_EQ(fp.Text(10, 52, 13), "    0.501 kHz");  // the prewarped lower stop edge
  EXPECT_EQ(fp.Text(21, 46, 2), "OK");              // the loaded design stays designed
  EXPECT_EQ(d.Approximation, Approximation::Chebyshev);
}

TEST(StandardWindow, OpeningALoadedDesignKeepsItsExactSpecification) {
  // Five digits in the edges and the clock, more than the fields show.
  DesignState d = Fresh();
  d.FilterType = FilterType::LowPass;
  d.DataType = DataType::Sampled;
  d.PassBandCutoff = 1234.5;
  d.StopBandCutoff = 2345.6;
  d.PassBandRipple = 0.12345;
  d.StopBandAtten = 45.678;
  d.ClockFreq = 12345;
  d.Approximation = Approximation::Elliptic;
  const DesignState stored = d;
  FakePlatform fp;
  RunWindow(fp, d, FilterType::LowPass, "", true);
  EXPECT_EQ(fp.Text(5, 62, 5), "12.35") << fp.Screen();  // shown rounded, as laid out
  EXPECT_EQ(d.PassBandCutoff, stored.PassBandCutoff);
  EXPECT_EQ(d.StopBandCutoff, stored.StopBandCutoff);
  EXPECT_EQ(d.PassBandRipple, stored.PassBandRipple);
  EXPECT_EQ(d.StopBandAtten, stored.StopBandAtten);
  EXPECT_EQ(d.ClockFreq, stored.ClockFreq);
  EXPECT_NE(fp.Text(21, 25, 10), "0         ");  // the orders are shown
  EXPECT_NEAR(d.WarpedPassCutoff, PrewarpFreq(1234.5, 12345) / 1000, 1e-9);
}

// The achieved figures at column 52 of the ripple and attenuation rows, up to the frame.
struct Achieved {
  std::string ripple, atten;
  std::uint8_t rippleAttr, attenAttr;
};
Achieved AchievedShown(const FakePlatform& fp, int rippleRow) {
  return {fp.Text(rippleRow, 52, 28), fp.Text(rippleRow + 1, 52, 28), fp.Attr(rippleRow, 52),
          fp.Attr(rippleRow + 1, 52)};
}

// Each design says what it reaches: attribute 30 where it meets its specification, 28 where
// it misses. The sampled Chebyshev low pass misses both under the modified bilinear numerators.
TEST(StandardWindow, DesignsShowWhatTheyAchieve) {
  struct Case {
    const char* name;
    FilterType type;
    std::string keys;
    int rippleRow;
    const char* ripple;
    const char* atten;
    std::uint8_t attr;
  };
  const Case cases[] = {
      {"Chebyshev", FilterType::LowPass, LowPassKeys("1", "2", "1", "40") + "F3 F5", 12, "achieved 1.00 dB",
       "achieved 45.31 dB", 30},
      {"modified bilinear", FilterType::LowPass, "F2 " + LowPassKeys("1.783", "3.423", "0.11", "38.3", "11.85") + "F3 F5",
       12, "achieved 4.93 dB", "achieved 30.04 dB", 28},
      {"band pass elliptic", FilterType::BandPass,
       "\"0.5\" Enter \"1\" Enter \"2\" Enter \"4\" Enter \"1\" Enter \"40\" Enter \"\" Enter F3 F7", 14,
       "achieved 1.00 dB", "achieved 50.31 dB", 30},
  };
  for (const Case& c : cases) {
    FakePlatform fp;
    DesignState d = Fresh();
    RunWindow(fp, d, c.type, c.keys);
    const Achieved a = AchievedShown(fp, c.rippleRow);
    EXPECT_EQ(a.ripple, PadRight(c.ripple, 28)) << c.name << "\n" << fp.Screen();
    EXPECT_EQ(a.atten, PadRight(c.atten, 28)) << c.name;
    EXPECT_EQ(a.rippleAttr, c.attr) << c.name;
    EXPECT_EQ(a.attenAttr, c.attr) << c.name;
    EXPECT_EQ(fp.Attr(c.rippleRow + 1, 52 + 16), c.attr) << c.name;  // to the last character
  }
}

// Each figure has its own verdict: a ripple within its specification stays in 30 beside an
// attenuation that falls short.
TEST(StandardWindow, EachFigureHasItsOwnVerdict) {
  FakePlatform fp;
  DesignState d = Fresh();
  ASSERT_TRUE(RunWindow(fp, d, FilterType::LowPass, LowPassKeys("1", "2", "1", "40") + "F3 F5 Esc"));
  d.StopBandAtten = 46;  // the stages reach 45.31 dB
  FakePlatform again;
  RunWindow(again, d, FilterType::LowPass, "");
  const Achieved a = AchievedShown(again, 12);
  EXPECT_EQ(a.ripple, PadRight("achieved 1.00 dB", 28));
  EXPECT_EQ(a.atten, PadRight("achieved 45.31 dB", 28));
  EXPECT_EQ(a.rippleAttr, 30);
  EXPECT_EQ(a.attenAttr, 28);
}

// Whatever un-makes the design takes its figures away.
TEST(StandardWindow, UnmakingTheDesignClearsItsFigures) {
  const std::string designed = LowPassKeys("1", "2", "1", "40", "20") + "F3 F7 ";
  struct Case {
    const char* name;
    std::string keys;
  };
  const Case cases[] = {
      {"F2", designed + "F2"},
      {"F3", designed + "F3"},
      {"changed field and Find Order", designed + "Up Up Up Ctrl-Y \"1.5\" Enter F3"},
      {"refused Find Order", designed + "Up Up Up Ctrl-Y \"50\" Enter F3 Esc"},  // Ap above As
      // Butterworth needs 44 stages' worth of order here.
      {"refused design", LowPassKeys("1", "1.2", "0.5", "60") + "F3 F7 F4 Esc"},
      {"refused design after F3", LowPassKeys("1", "1.2", "0.5", "60") + "F3 F7 F3 F4 Esc"},
  };
  for (const Case& c : cases) {
    FakePlatform fp;
    DesignState d = Fresh();
    RunWindow(fp, d, FilterType::LowPass, c.keys);
    EXPECT_EQ(WarningShown(fp), "") << c.name;
    const Achieved a = AchievedShown(fp, 12);
    EXPECT_EQ(a.ripple, std::string(28, ' ')) << c.name << "\n" << fp.Screen();
    EXPECT_EQ(a.atten, std::string(28, ' ')) << c.name;
  }
}

// The figures come back whenever the window shows a design: reopened, or just opened from a
// file.
TEST(StandardWindow, OpeningShowsTheFiguresOfTheDesign) {
  FakePlatform fp;
  DesignState d = Fresh();
  ASSERT_TRUE(RunWindow(fp, d, FilterType::LowPass, "F2 " + LowPassKeys("1", "2", "1", "40", "20") + "F3 F4 Esc"));
  for (bool justOpened : {false, true}) {
    FakePlatform again;
    DesignState e = d;
    RunWindow(again, e, FilterType::LowPass, "", justOpened);
    const Achieved a = AchievedShown(again, 12);
    EXPECT_EQ(a.ripple, PadRight("achieved 0.68 dB", 28)) << justOpened << "\n" << again.Screen();
    EXPECT_EQ(a.atten, PadRight("achieved 41.12 dB", 28)) << justOpened;
    EXPECT_EQ(a.rippleAttr, 30);
  }
  // Un-made, it shows none.
  FakePlatform unmade;
  d.Approximation = Approximation::None;
  RunWindow(unmade, d, FilterType::LowPass, "");
  EXPECT_EQ(AchievedShown(unmade, 12).ripple, std::string(28, ' '));
}

TEST(StandardWindow, EscKeepsEverythingTyped) {
  FakePlatform fp;
  DesignState d = Fresh();
  EXPECT_TRUE(RunWindow(fp, d, FilterType::HighPass, LowPassKeys("2", "1", "1", "40") + "F3 F5 Esc"));
  EXPECT_EQ(d.FilterType, FilterType::HighPass);
  EXPECT_EQ(d.Approximation, Approximation::Chebyshev);
  EXPECT_EQ(d.StageCount, 3);
  EXPECT_EQ(fp.Text(2, 47, 34), std::string(34, ' '));
  EXPECT_EQ(fp.kit.WindowCount(), 0);
}

}  // namespace
}  // namespace talverne
