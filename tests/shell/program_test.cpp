#include "shell/program.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"
#include "support/warning_probe.h"
#include "support/scratch_dir.h"

namespace talverne {
namespace {

// Runs the whole program on a key script until it quits or the keys run out.
struct ProgramRun {
  DesignState d;
  FakePlatform fp;
  int exitCode = -1;
  bool keysRanOut = false;

  explicit ProgramRun(std::string_view script) {
    fp.Keys(script);
    try {
      exitCode = RunProgram(d, fp.platform);
    } catch (const ScriptEnded&) {
      keysRanOut = true;
    }
  }
};

TEST(Program, StartsWithTheTitleThenShowsTheMenuBar) {
  ScratchDir dir;
  DesignState d;
  FakePlatform fp;
  fp.terminal.SetSnapDirectory(dir.path());
  fp.Keys("snap");
  EXPECT_THROW(RunProgram(d, fp.platform), ScriptEnded);
  const std::string title = ScratchDir::Read(dir / "001.txt");
  EXPECT_NE(title.find("TALVERNE"), std::string::npos) << title;
  EXPECT_NE(title.find("Version 4.04"), std::string::npos) << title;

  ProgramRun run("");
  // The title window is gone once the 4000 ms pass; the menu bar is up.
  EXPECT_NE(run.fp.Line(2).find("File"), std::string::npos) << run.fp.Screen();
  EXPECT_NE(run.fp.Line(2).find("Specify"), std::string::npos);
  EXPECT_NE(run.fp.Line(2).find("Coefficients"), std::string::npos);
  EXPECT_NE(run.fp.Line(2).find("Circuits"), std::string::npos);
  EXPECT_NE(run.fp.Line(2).find("Plots"), std::string::npos);
}

TEST(Program, TitleWaitLeavesTheKeyForTheMenu) {
  // "f" pressed during the title opens the File drop-down, "q" quits.
  ProgramRun run("f q");
  EXPECT_FALSE(run.keysRanOut);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(Program, AMouseAloneDesignsAFilter) {
  // A click during the title stays for the menu: Specify, Low Pass. The fields are reached
  // by clicks, Find Order and Elliptic by their labels, Exit (ESC) on the bar leaves.
  ProgramRun run(
      "click:2,8 click:4,9 click:10,26 \"1\" click:11,26 \"2\" click:12,26 \"1\" click:13,26 \"40\" "
      "click:16,10 click:21,65 click:2,72 click:2,2 click:10,3");
  EXPECT_EQ(run.exitCode, 0) << run.fp.Screen();
  EXPECT_EQ(run.d.Approximation, Approximation::Elliptic);
  EXPECT_EQ(run.d.Order, 4);
}

TEST(Program, QuitFromTheMenuEndsWithExitCodeZero) {
  ProgramRun run("Alt-F Down Down Down Down Down Down Enter");
  EXPECT_EQ(run.exitCode, 0);
}

struct WarningCase {
  const char* keys;
  const char* warning;
};

// Every command that needs a design, on a fresh start.
const WarningCase kFreshStartWarnings[] = {
    {"f s", "Nothing designed yet!"},
    {"f v", "Nothing designed yet!"},
    {"f a", "Nothing Designed"},
    {"f n k", "No circuit implemented yet"},
    {"f n s", "Nothing designed yet!!"},
    {"s d", "Nothing designed yet!"},
    {"c s", "Nothing designed yet!"},
    {"c z", "Nothing designed yet!"},
    {"i r a", "Nothing designed yet!"},
    {"i r t", "Nothing designed yet!"},
    {"i s", "Nothing designed Yet!"},
    {"p b", "Nothing designed yet !"},
    {"p s", "Nothing designed yet!"},
    {"p z", "Nothing designed yet !"},
};

TEST(Program, EveryCommandThatNeedsADesignWarnsOnAFreshStart) {
  for (const WarningCase& c : kFreshStartWarnings) {
    ProgramRun run(c.keys);
    ASSERT_TRUE(run.keysRanOut) << c.keys;
    EXPECT_EQ(WarningOnScreen(run.fp.kit.screen()), Warning(c.warning)) << c.keys << "\n" << run.fp.Screen();
  }
}

TEST(Program, AWarningClosesOnlyOnEsc) {
  ProgramRun open("c s Enter Space x");
  EXPECT_EQ(WarningOnScreen(open.fp.kit.screen()), Warning("Nothing designed yet!"));
  ProgramRun closed("c s Esc");
  EXPECT_EQ(closed.fp.Screen().find("Nothing designed yet!"), std::string::npos) << closed.fp.Screen();
}

TEST(Program, CancellingOpenLeavesNothingDesignedAndUntitled) {
  ProgramRun run("f o Esc Esc Esc");
  EXPECT_TRUE(run.keysRanOut);
  EXPECT_EQ(run.d.Approximation, Approximation::None);
  // The working names are refreshed at the next command: Quit.
  ProgramRun quit("f o Esc Esc Alt-F q");
  EXPECT_EQ(quit.exitCode, 0);
  EXPECT_EQ(quit.d.FileName, "Untitled");
}

}  // namespace
}  // namespace talverne

namespace talverne {
namespace {

// A Butterworth low pass, 1 kHz / 2 kHz, 1 dB / 40 dB, from the Specify menu.
constexpr const char* kContinuousLowPass = "s l \"1\" Enter \"2\" Enter \"1\" Enter \"40\" Enter F3 F4 Esc ";
// The same, sampled at 20 kHz.
constexpr const char* kSampledLowPass =
    "s l \"1\" Enter \"2\" Enter \"1\" Enter \"40\" Enter \"20\" F2 F3 F4 Esc ";

struct DesignedCase {
  const char* design;
  const char* command;
  const char* warning;
};

const DesignedCase kDesignedWarnings[] = {
    {kContinuousLowPass, "Alt-C z", "Your design is for continuous data"},
    {kContinuousLowPass, "Alt-P z", "Your design is for Continuous Data"},
    {kContinuousLowPass, "Alt-I s", "Your design is for Continuous Data !"},
    {kContinuousLowPass, "Alt-F n s", "Your design is for continuous data"},
    {kContinuousLowPass, "Alt-F n k", "No circuit implemented yet"},
    {kSampledLowPass, "Alt-I r a", "Your design is for sampled data !"},
    {kSampledLowPass, "Alt-I r t", "Your design is for sampled data !"},
    {kSampledLowPass, "Alt-F n s", "You have not designed a SCF yet"},
    // Preferences: bilinear committed with F1; the SC command refuses it.
    {kSampledLowPass, "Alt-S p F2 F1 Alt-I s", "Only Modified Bilinear Transform circuits are Supported"},
};

TEST(Program, CommandsCheckTheKindOfDesign) {
  for (const DesignedCase& c : kDesignedWarnings) {
    ProgramRun run(std::string(c.design) + c.command);
    ASSERT_TRUE(run.keysRanOut) << c.command;
    ASSERT_NE(run.d.Approximation, Approximation::None) << c.design << "\n" << run.fp.Screen();
    EXPECT_EQ(WarningOnScreen(run.fp.kit.screen()), Warning(c.warning)) << c.command << "\n" << run.fp.Screen();
  }
}

TEST(Program, PreferencesCancelledWithEscKeepsModifiedBilinear) {
  ProgramRun run(std::string(kSampledLowPass) + "Alt-S p F2 Esc Alt-I s");
  EXPECT_EQ(run.d.SToZMethod, SToZMethod::ModifiedBilinear);
  EXPECT_EQ(run.d.CircuitType, CircuitType::SwitchedCapacitor) << run.fp.Screen();
}

TEST(Program, ChoosingAnotherFilterTypeDiscardsTheDesign) {
  ProgramRun same(std::string(kContinuousLowPass) + "Alt-S l Esc");
  EXPECT_EQ(same.d.Approximation, Approximation::Butterworth);
  ProgramRun other(std::string(kContinuousLowPass) + "Alt-S h Esc");
  EXPECT_EQ(other.d.Approximation, Approximation::None);
  EXPECT_EQ(other.d.FilterType, FilterType::HighPass);
}

}  // namespace
}  // namespace talverne

namespace talverne {
namespace {

TEST(Program, SavingAnUntitledDesignAcceptsTheNameUntitled) {
  ProgramRun run(std::string(kContinuousLowPass) + "Alt-F s Enter");
  EXPECT_EQ(run.d.FileName, "Untitled.fil");
  ASSERT_EQ(run.fp.files.files.count("Untitled.fil"), 1u) << run.fp.Screen();
  EXPECT_EQ(run.fp.files.files["Untitled.fil"].size(), 3579u);
}

TEST(Program, SaveAsWritesExactlyTheTypedName) {
  ProgramRun run(std::string(kContinuousLowPass) + "Alt-F v \"PLAIN\" Enter");
  EXPECT_EQ(run.fp.files.files.count("PLAIN"), 1u) << run.fp.Screen();
  EXPECT_EQ(run.fp.files.files.count("PLAIN.fil"), 0u);
}

TEST(Program, SaveRefusesANameTooLongForDos) {
  ProgramRun run(std::string(kContinuousLowPass) + "Alt-F s Ctrl-Y \"LONGNAME9\" Enter");
  EXPECT_EQ(WarningOnScreen(run.fp.kit.screen()), Warning("Bad Filename")) << run.fp.Screen();
  EXPECT_TRUE(run.fp.files.files.empty());
}

TEST(Program, OpeningADesignReopensTheWindowThatFitsIt) {
  // Saved Butterworth low pass: the Standard Functions window comes back with its orders.
  ProgramRun saved(std::string(kContinuousLowPass) + "Alt-F v \"LP.fil\" Enter");
  ASSERT_EQ(saved.fp.files.files.count("LP.fil"), 1u);

  DesignState d;
  FakePlatform fp;
  fp.files.files = saved.fp.files.files;
  fp.Keys("Alt-F o Ctrl-Y \"LP.fil\" Enter");
  EXPECT_THROW(RunProgram(d, fp.platform), ScriptEnded);
  EXPECT_EQ(d.Approximation, Approximation::Butterworth);
  EXPECT_EQ(d.FileName, "LP.fil");
  EXPECT_TRUE(fp.ScreenContains("Standard Functions")) << fp.Screen();
  EXPECT_TRUE(fp.ScreenContains("OK")) << fp.Screen();
  // ... and with what the design achieves beside its ripple and attenuation.
  EXPECT_EQ(fp.Text(12, 52, 17), "achieved 1.00 dB ");
  EXPECT_EQ(fp.Text(13, 52, 17), "achieved 42.30 dB");
  EXPECT_EQ(fp.Attr(13, 52), 30);
}

TEST(Program, OpeningAMissingFileSaysBadFile) {
  ProgramRun run("Alt-F o Ctrl-Y \"NONE.fil\" Enter");
  EXPECT_EQ(WarningOnScreen(run.fp.kit.screen()), Warning("Bad file")) << run.fp.Screen();
}

TEST(Program, AnOpenThatLoadsNothingLeavesTheDesignUntitled) {
  const char* kOpens[] = {
      "Alt-F o Enter Esc Esc ",                   // the mask, its pick cancelled ("Bad file")
      "Alt-F o Ctrl-Y \"NONE.fil\" Enter Esc ",  // a missing file
  };
  for (const char* open : kOpens) {
    // A low pass before and after, so choosing Low Pass again does not reset the name. Alt-S:
    // the File drop-down is still open, where a plain "s" would choose Save.
    ProgramRun run(std::string(kContinuousLowPass) + open + "Alt-S " + (kContinuousLowPass + 2) + "Alt-F s");
    EXPECT_EQ(run.d.FileName, "Untitled") << open;
    EXPECT_TRUE(run.fp.ScreenContains("Untitled Name File:")) << open << "\n" << run.fp.Screen();
  }
}

}  // namespace
}  // namespace talverne

#include "files/design_file.h"

namespace talverne {
namespace {

// `count` second-order stages of a continuous low pass, as a stored design would hold them.
DesignState StoredDesign(FilterType type, Approximation approximation, int count) {
  DesignState d;
  ResetDesign(d);
  d.FilterType = type;
  d.Approximation = approximation;
  d.StageCount = static_cast<std::int16_t>(count);
  d.Order = static_cast<std::int16_t>(2 * count);
  for (int i = 1; i <= count; ++i) d.StageOrder[i] = 2, d.K0[i] = 1e6, d.Q[i] = 0.8, d.Wo[i] = 1e3 * i;
  return d;
}

// Runs the program with one design file, DESIGN.fil, opened first.
struct OpenedRun {
  DesignState d;
  FakePlatform fp;
  OpenedRun(const DesignState& stored, std::string_view more) {
    fp.files.files["DESIGN.fil"] = EncodeDesignRecord(RecordFromDesign(stored));
    fp.Keys("Alt-F o Ctrl-Y \"DESIGN.fil\" Enter ");
    fp.Keys(more);
    try {
      RunProgram(d, fp.platform);
    } catch (const ScriptEnded&) {
    }
  }
};

TEST(Program, OpeningADesignDispatchesTheWindowThatFitsIt) {
  struct Case {
    const char* what;
    DesignState stored;
    const char* window;
  };
  const Case kCases[] = {
      {"a hand-edited low pass", StoredDesign(FilterType::LowPass, Approximation::User, 2), " Filter Coefficients "},
      {"a non-standard design", StoredDesign(FilterType::NonStandard, Approximation::User, 2),
       " Non-Standard Functions "},
      {"a Chebyshev band pass", StoredDesign(FilterType::BandPass, Approximation::Chebyshev, 2),
       "Standard Functions"},
  };
  for (const Case& c : kCases) {
    OpenedRun run(c.stored, "");
    EXPECT_TRUE(run.fp.ScreenContains(c.window)) << c.what << "\n" << run.fp.Screen();
    EXPECT_EQ(run.d.StageCount, 2) << c.what;
  }
}

TEST(Program, RcCommandsRefuseMoreThanFifteenStages) {
  struct Case {
    int stages;
    const char* keys;
    const char* warning;  // "" when the RC window opens
  };
  const Case kCases[] = {
      {16, "Alt-I r a", "Invalid no. of stages"},
      {16, "Alt-I r t", "invalid no. of stages"},
      {15, "Alt-I r t", ""},
  };
  for (const Case& c : kCases) {
    // The coefficient window opened by the load refuses a design this large; Esc closes it.
    OpenedRun run(StoredDesign(FilterType::LowPass, Approximation::User, c.stages), std::string("Esc ") + c.keys);
    if (*c.warning) {
      EXPECT_EQ(WarningOnScreen(run.fp.kit.screen()), Warning(c.warning)) << c.keys << "\n" << run.fp.Screen();
      EXPECT_EQ(run.d.CircuitType, CircuitType::None);
    } else {
      EXPECT_TRUE(run.fp.ScreenContains(" RC Biquads ")) << run.fp.Screen();
    }
  }
}

TEST(Program, CircuitWindowsTakeTheirScrollHintAlong) {
  const char* const kCases[] = {
      "Alt-I r t Esc",
      "Alt-I r a F1 Esc Esc",
  };
  for (const char* keys : kCases) {
    ProgramRun run(std::string(kContinuousLowPass) + keys);
    EXPECT_EQ(run.fp.Text(2, 47, 34), std::string(34, ' ')) << keys << "\n" << run.fp.Screen();
  }
  ProgramRun sc(std::string(kSampledLowPass) + "Alt-I s Esc");
  EXPECT_EQ(sc.fp.Text(2, 47, 34), std::string(34, ' ')) << sc.fp.Screen();
}

TEST(Program, NetlistsRefuseACircuitThatNoLongerFitsTheDesign) {
  // Non-standard, two stages: 1 kHz at most 1 dB down, 3 kHz at least 40 dB down.
  const std::string nonStandard =
      "Alt-S n \"2\" Enter \"100\" Enter \"1\" Enter \"1\" Enter Enter \"3\" Enter Enter \"40\" Enter ";
  struct Case {
    std::string keys;
    const char* netlist;
  };
  const Case kCases[] = {
      // a stage inserted after the synthesis has no section
      {std::string(kContinuousLowPass) + "Alt-I r t Esc Alt-C s Ctrl-Y \"3\" F1 Esc ", "Alt-F n k"},
      // equalizer sections appended after an RC synthesis carry switched-capacitor kinds
      {std::string(kContinuousLowPass) + "Alt-I r a Esc Alt-S d \"1\" Enter \"0\" Enter \"1\" F1 F3 ", "Alt-F n k"},
      // a switched-capacitor circuit left behind by a design switched to continuous data
      {nonStandard + "F2 F4 Esc Alt-I s Esc Alt-S n F2 F4 Esc ", "Alt-F n k"},
      // an RC circuit left behind by a design switched to sampled data
      {nonStandard + "F4 Esc Alt-I r t Esc Alt-S n Enter \"100\" F2 F4 Esc ", "Alt-F n k"},
      {std::string(kSampledLowPass) + "Alt-I s Esc Alt-C s Ctrl-Y \"3\" F1 Esc ", "Alt-F n s"},
      // sections appended after a switched-capacitor synthesis have no capacitors of their own
      {std::string(kSampledLowPass) + "Alt-I s Esc Alt-S d \"1\" Enter \"0\" Enter \"1\" F1 F3 ", "Alt-F n s"},
      // after a deleted stage the parts of the others sit one slot off
      {std::string(kContinuousLowPass) + "Alt-I r t Esc Alt-C s Ctrl-Y \"1\" F2 Esc ", "Alt-F n k"},
      {std::string(kSampledLowPass) + "Alt-I s Esc Alt-C z Ctrl-Y \"1\" F2 Esc ", "Alt-F n s"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    ProgramRun run(c.keys + c.netlist);
    ASSERT_NE(run.d.CircuitType, CircuitType::None) << run.fp.Screen();
    EXPECT_EQ(WarningOnScreen(run.fp.kit.screen()), Warning("The circuit does not fit the design; implement it again"))
        << run.fp.Screen();
    EXPECT_TRUE(run.fp.files.files.empty());
  }
  // Implemented again, the same design is written.
  ProgramRun again(kCases[1].keys + "Alt-I r a Esc Alt-F n k \"EQ\" Enter");
  EXPECT_EQ(again.fp.files.files.count("EQ.CIR"), 1u) << again.fp.Screen();
}

// Equalizer sections wait behind the design's stages; a stage inserted or deleted in between,
// or a new design, puts other rows there, which are never appended as if they were the
// sections.
TEST(Program, EqualizerSectionsDoNotOutliveTheStagesTheyWereComputedFor) {
  const std::string computed = std::string(kContinuousLowPass) + "Alt-S d \"1\" Enter \"0\" Enter \"1\" F1 Esc ";
  const std::string append = "Alt-S d \"1\" F3 ";
  ProgramRun kept(computed + append);
  EXPECT_EQ(kept.d.StageCount, 5) << kept.fp.Screen();

  struct Case {
    const char* change;
    int stages;
  };
  const Case kCases[] = {
      {"Alt-C s Ctrl-Y \"1\" F2 Esc ", 3},
      {"Alt-C s Ctrl-Y \"1\" F1 Esc ", 5},
      {"Alt-S l F7 Esc ", 2},  // designed again, with fewer stages
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.change);
    ProgramRun run(computed + c.change + append);
    EXPECT_EQ(WarningOnScreen(run.fp.kit.screen()), Warning("Bad spec")) << run.fp.Screen();
    EXPECT_EQ(run.d.StageCount, c.stages);
  }
  // A non-standard design of three stages, equalized, then optimized again with two.
  const std::string nonStandard =
      "Alt-S n \"3\" Enter \"100\" Enter \"1\" Enter \"1\" Enter Enter \"3\" Enter Enter \"40\" Enter F4 Esc "
      "Alt-S d \"1\" Enter \"0\" Enter \"1\" F1 Esc Alt-S n Ctrl-Y \"2\" F4 Esc ";
  ProgramRun optimized(nonStandard + append);
  EXPECT_EQ(WarningOnScreen(optimized.fp.kit.screen()), Warning("Bad spec")) << optimized.fp.Screen();
  EXPECT_EQ(optimized.d.StageCount, 2);
}

// The summary prints a circuit only while it still fits the stages it was made for.
TEST(Program, SummaryLeavesOutACircuitThatNoLongerFitsTheDesign) {
  const std::string synthesized = std::string(kContinuousLowPass) + "Alt-I r t Esc ";
  struct Case {
    std::string keys;
    bool circuit;
  };
  const Case kCases[] = {
      {synthesized, true},
      {synthesized + "Alt-C s Ctrl-Y \"1\" F2 Esc ", false},
      {synthesized + "Alt-C s Ctrl-Y \"1\" F1 Esc ", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.keys);
    ProgramRun run(c.keys + "Alt-F p Esc");
    ASSERT_EQ(run.fp.printer.jobs.size(), 1u) << run.fp.Screen();
    const std::string& report = run.fp.printer.jobs[0].bytes;
    EXPECT_NE(report.find("S - Domain Coefficients"), std::string::npos);
    EXPECT_EQ(report.find("Circuit Implementation") != std::string::npos, c.circuit) << report;
  }
}

TEST(Program, NetlistNamesFollowTheDesignName) {
  struct Case {
    const char* saveAs;   // the design's name, given with Save as
    const char* netlist;  // keys in the netlist dialog
    const char* written;  // "" when refused with "Bad file name"
  };
  const Case kCases[] = {
      {"LP.fil", "Enter", "LP.CIR"},                       // proposed from the design's name
      {"PLAIN", "Enter", "PLAIN.CIR"},                     // typed without extension
      {"PLAIN", "Ctrl-Y \"EIGHTCHR.CIR\" Enter", "EIGHTCHR.CIR"},
      {"PLAIN", "Ctrl-Y \"NINECHARS.CIR\" Enter", ""},
      {"PLAIN", "Ctrl-Y \"NINECHARS\" Enter", ""},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.netlist);
    ProgramRun run(std::string(kContinuousLowPass) + "Alt-I r t Esc Alt-F v Ctrl-Y \"" + c.saveAs +
                   "\" Enter Alt-F n k " + c.netlist);
    if (*c.written) {
      EXPECT_EQ(run.fp.files.files.count(c.written), 1u) << run.fp.Screen();
    } else {
      EXPECT_EQ(WarningOnScreen(run.fp.kit.screen()), Warning("Bad file name")) << run.fp.Screen();
    }
  }
}

}  // namespace
}  // namespace talverne
