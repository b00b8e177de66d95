#include "shell/program.h"

#include <gtest/gtest.h>

#include "support/fake_platform.h"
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
    // Centred in the 59 columns of the warning window's row 3 (screen row 13).
    const std::string row = run.fp.Text(13, 11, 59);
    const std::string expected = Centre(c.warning, 59);
    EXPECT_EQ(row, expected) << c.keys << "\n" << run.fp.Screen();
    EXPECT_NE(run.fp.Screen().find("WARNING"), std::string::npos) << c.keys;
  }
}

TEST(Program, AWarningClosesOnlyOnEsc) {
  ProgramRun open("c s Enter Space x");
  EXPECT_EQ(open.fp.Text(13, 11, 59), Centre("Nothing designed yet!", 59));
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
