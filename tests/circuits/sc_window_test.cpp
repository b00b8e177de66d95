/*
 * Drives the switched-capacitor biquad command with scripted keys and clicks, then checks the
 * screen cells and the capacitor values left in the design. The design builders run TransformSToZ
 * first, because synthesis works from the z coefficients. Expected capacitors come from a copy of
 * the design that SynthesizeScStages fills with unit-relative ratios, so the tests compare against
 * scaled ratios and not literal values. A script has to close what it opened: when the keys run
 * out while the command still waits for input, ScriptEnded is thrown, and one test uses that to
 * look at an open warning.
 */
#include "circuits/sc_window.h"

#include <gtest/gtest.h>

#include <string>

#include "circuits/sc_synthesis.h"
#include "numerics/s_to_z.h"
#include "support/fake_platform.h"
#include "support/warning_probe.h"
#include "ui/commands.h"
#include "ui/dialogs.h"

namespace talverne {
namespace {

// Low-pass LQ (Wo 1e4), band-pass HQ (Wo 2e4, Q 5) and a first-order LS stage, clock 100 kHz.
DesignState ThreeStages() {
  DesignState d;
  d.Approximation = Approximation::User;
  d.DataType = DataType::Sampled;
  d.SToZMethod = SToZMethod::ModifiedBilinear;
  // Starts as SwitchedCapacitor so that the refusal test can see the command set it back to None.
  d.CircuitType = CircuitType::SwitchedCapacitor;
  d.TableView = TableView::SwitchedCap;
  d.ClockFreq = 1e5;
  d.StageCount = 3;
  d.StageOrder[1] = 2;
  d.K0[1] = 1e8;
  d.Q[1] = 0.707;
  d.Wo[1] = 1e4;
  d.StageOrder[2] = 2;
  d.K1[2] = 2e3;
  d.Q[2] = 5;
  d.Wo[2] = 2e4;
  d.StageOrder[3] = 1;
  d.K0[3] = 5000;
  d.Wo[3] = 5000;
  EXPECT_TRUE(TransformSToZ(d).ok);
  return d;
}

// Each key is followed by a space, so the result can be joined directly to a further key name such
// as "Esc".
std::string Repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key + " ";
  return s;
}

void RunCommand(FakePlatform& fp, DesignState& d, const std::string& keys) {
  fp.Keys(keys);
  ScBiquadsCommand(d, fp.platform);
}

// Takes a string and not a char because a box-drawing character is several bytes long in UTF-8, so
// std::string(n, c) cannot repeat it.
std::string Times(const char* s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

TEST(ScWindow, Snapshot) {
  FakePlatform fp;
  DesignState d = ThreeStages();
  RunCommand(fp, d, "Esc");
  const MemoryTerminal& t = fp.terminal;
  const char* const kRows[] = {
      "                                                                                ",
      "                                                              Scroll (L/R Arrow)",
      "╔═════════════════════════════════ SC Biquads ═════════════════════════════════╗",
      "║ Stg                                                                          ║",
      "║ No  Sch        C1        C2        C3        C4        C5        C6          ║",
      "╠═════════╦════════════════════════════════════════════════════════════════════╣",
  };
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(t.ScreenLine(row), kRows[row - 1]) << "row " << row;
  // Kinds LQ, HQ, LS; the band pass has no DC path (C1 = 0), nor has the first-order stage.
  EXPECT_EQ(ScreenCellsText(t.Screen(), 7, 1, 11), "║  1  2   ║");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 8, 1, 11), "║  2  3   ║");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 9, 1, 11), "║  3  1   ║");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 8, 12, 20), "     0.000     2.000");
  // Stage 3 has K0 = Wo, a DC gain of 1. That makes C2 and C3 equal, and as the smallest positive
  // capacitors of the stage both become 1.000.
  EXPECT_EQ(ScreenCellsText(t.Screen(), 9, 12, 30), "     0.000     1.000     1.000");
  const std::string blankRow = "║" + std::string(78, ' ') + "║";
  for (int row = 10; row <= 22; ++row) EXPECT_EQ(t.ScreenLine(row), blankRow) << "row " << row;
  // The junction falls in column 52 (1 + 50 + 1), which is why the bottom border is checked for
  // its own junction in columns 51 to 53.
  EXPECT_EQ(t.ScreenLine(23), "╠" + Times("═", 50) + "╦" + Times("═", 27) + "╣");
  EXPECT_EQ(t.ScreenLine(24), "║     Unit Cap Size: 1             Resize (F1)     ║        Exit (ESC)         ║");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 25, 51, 3), "═╩═");
  EXPECT_EQ(t.Attr(3, 40), 28);
  EXPECT_EQ(t.Attr(2, 63), 116);
  EXPECT_EQ(t.Attr(7, 20), 30);
  EXPECT_EQ(t.Attr(24, 7), 30);
  EXPECT_EQ(t.Attr(24, 22), 126);  // the unit field
  EXPECT_EQ(t.Attr(24, 36), 31);   // Resize
  EXPECT_EQ(t.Attr(24, 43), 30);   // (F1)
  EXPECT_EQ(t.Attr(24, 61), 31);   // Exit
  EXPECT_EQ(t.Attr(24, 66), 30);   // (ESC)
  // The window is closed by now, although the terminal's screen still shows its cells.
  EXPECT_EQ(fp.kit.WindowCount(), 0);
}

TEST(ScWindow, UnitSizeOnePicoThenTwo) {
  FakePlatform fp;
  DesignState d = ThreeStages();
  DesignState ratios = d;
  ASSERT_TRUE(SynthesizeScStages(ratios).ok);
  // Ctrl-Y empties the field, which opens holding "1", so the typed text replaces the size. F1
  // then applies it.
  RunCommand(fp, d, "Ctrl-Y \"1e-12\" F1 Esc");
  // The typed size carries the parser's precision (about 1e-12 relative).
  for (int i = 1; i <= 3; ++i) {
    EXPECT_NEAR(d.C2[i], ratios.C2[i] * 1e-12, 1e-10 * ratios.C2[i] * 1e-12) << i;
    // Cb is 0 in the first-order stage 3, so the tolerance is 0 too and the value has to be
    // exactly 0.
    EXPECT_NEAR(d.Cb[i], ratios.Cb[i] * 1e-12, 1e-10 * ratios.Cb[i] * 1e-12) << i;
  }
  // Every value now carries e-12, so the cells grow and drift right.
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 7, 12, 14), "     1.000e-12");
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 24, 22, 6), "1e-12 ");

  FakePlatform again;
  DesignState twice = ThreeStages();
  // The second size has to replace the first and not multiply it: a ratio of 3 ends as 6e-12, not
  // 6e-24.
  RunCommand(again, twice, "Ctrl-Y \"1e-12\" F1 Ctrl-Y \"2e-12\" F1 Esc");
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(twice.C3[i], ratios.C3[i] * 2e-12, 1e-10 * ratios.C3[i] * 2e-12) << i;
}

TEST(ScWindow, OneBackspaceClearsTheUnitFieldForANewSize) {
  FakePlatform fp;
  DesignState d = ThreeStages();
  DesignState ratios = d;
  ASSERT_TRUE(SynthesizeScStages(ratios).ok);
  RunCommand(fp, d, "Backspace \"5\" F1 Esc");
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(d.C2[i], ratios.C2[i] * 5, 1e-9 * ratios.C2[i]) << i;
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 24, 22, 6), "5     ");
}

TEST(ScWindow, ZeroAndNegativeUnitSizesAreRefused) {
  // "1p" covers text that is not a plain number; it gets the same warning as a size that is zero
  // or negative.
  for (const char* size : {"0", "-1", "1p"}) {
    FakePlatform fp;
    DesignState d = ThreeStages();
    // The script stops at F1 on purpose. The warning is left waiting for a key, so it is still on
    // the screen when the exception arrives.
    fp.Keys(std::string("Ctrl-Y \"") + size + "\" F1");
    EXPECT_THROW(ScBiquadsCommand(d, fp.platform), ScriptEnded);
    EXPECT_EQ(WarningOnScreen(fp.terminal.Screen()), Warning("Error in Unit Cap Size")) << size;

    FakePlatform resumed;
    DesignState d2 = ThreeStages();
    DesignState ratios = d2;
    ASSERT_TRUE(SynthesizeScStages(ratios).ok);
    // Two Esc keys are needed, the first for the warning and the second for the window.
    RunCommand(resumed, d2, std::string("Ctrl-Y \"") + size + "\" F1 Esc Esc");
    EXPECT_EQ(d2.C1, ratios.C1) << size;
    EXPECT_EQ(d2.Cb, ratios.Cb) << size;
    EXPECT_EQ(ScreenCellsText(resumed.terminal.Screen(), 24, 22, 6), PadRight(size, 6)) << "the field keeps its text";
  }
}

TEST(ScWindow, ScrollStopsAt40) {
  FakePlatform fp;
  DesignState d = ThreeStages();
  // Header C5 begins at character 47 of the scrolled line, so a view starting at character 40
  // shows seven blanks before it.
  RunCommand(fp, d, Repeat("Right", 50) + "Esc");
  // Characters 40.. of the header line, padded to 100 and then with blanks.
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 5, 12, 66), PadRight("       C5        C6        Ca        Cb", 66));
  FakePlatform back;
  DesignState d2 = ThreeStages();
  // The presses beyond the limit must not be stored up. A single Left moves the view to character
  // 39 at once, which puts C5 one column further right.
  RunCommand(back, d2, Repeat("Right", 50) + "Left Esc");
  EXPECT_EQ(ScreenCellsText(back.terminal.Screen(), 5, 12, 66), PadRight("        C5        C6        Ca        Cb", 66));
}

// Seventeen stages, more than the table shows; the last is an HQ.
DesignState SeventeenStages() {
  DesignState d;
  d.DataType = DataType::Sampled;
  d.ClockFreq = 1e5;
  d.StageCount = 17;
  for (int i = 1; i <= 17; ++i) {
    d.StageOrder[i] = 2;
    d.K0[i] = 1e8;
    // A Q above 3 gives stage 17 schematic 3 while the others get 2, so its row can be told apart
    // by more than its number.
    d.Q[i] = i == 17 ? 9.0 : 0.8;
    d.Wo[i] = 1e4;
  }
  EXPECT_TRUE(TransformSToZ(d).ok);
  return d;
}

TEST(ScWindow, MoreThanFifteenStagesScrollDown) {
  FakePlatform fp;
  DesignState d = SeventeenStages();
  // Rows 7 to 21 hold 15 stages, so 17 stages allow only two steps down; the other three presses
  // do nothing and stage 3 stays on top.
  RunCommand(fp, d, Repeat("Down", 5) + "Esc");
  const MemoryTerminal& t = fp.terminal;
  EXPECT_EQ(ScreenCellsText(t.Screen(), 7, 1, 11), "║  3  2   ║");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 21, 1, 11), "║  17 3   ║");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 2, 46, 35), "          Scroll (L/R, Up/Dn Arrow)");

  FakePlatform up;
  DesignState d2 = d;
  // The third Up comes when stage 1 is already on top and must leave it there.
  RunCommand(up, d2, "Down Down Up Up Up Esc");
  EXPECT_EQ(ScreenCellsText(up.terminal.Screen(), 7, 1, 11), "║  1  2   ║");
  EXPECT_EQ(ScreenCellsText(up.terminal.Screen(), 21, 1, 11), "║  15 2   ║");
}

// A click in the table is not a key: the table stays where it is and typing goes on in the
// unit field.
TEST(ScWindow, AClickBesideTheFieldScrollsNothing) {
  FakePlatform fp;
  DesignState d = SeventeenStages();
  // The second click lands on the blank just left of Exit, which begins in column 61, so it must
  // not close the window either.
  RunCommand(fp, d, "click:10,40 click:24,60 Backspace \"2\" F1 Esc");
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 7, 1, 11), "║  1  2   ║");
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 24, 22, 6), "2     ");
}

TEST(ScWindow, LeftAndRightEditFieldsAgainAfterTheWindow) {
  FakePlatform fp;
  DesignState d = ThreeStages();
  RunCommand(fp, d, "Esc");
  // Left has to move the cursor between "a" and "b" for "c" to land there; in the window the same
  // key scrolls the table.
  fp.Keys("\"ab\" Left \"c\" Enter");
  bool escaped = false;
  std::string text;
  fp.kit.Edit("", 1, 1, 10, 0x07, 0x07, 0x07, escaped, text);
  EXPECT_EQ(text, "acb");
  fp.Keys("F3");
  fp.kit.Edit("", 1, 1, 10, 0x07, 0x07, 0x07, escaped, text);
  EXPECT_EQ(fp.kit.LastEditCommand(), 23);  // the standard bindings are back
}

// The menu bar the hint was written on is left without it.
TEST(ScWindow, ClosingTakesTheScrollHintAway) {
  FakePlatform fp;
  DesignState d = ThreeStages();
  RunCommand(fp, d, "Esc");
  // Reads through fp.Text because terminal.Screen() still shows the hint after these same keys, as
  // the snapshot test relies on.
  EXPECT_EQ(fp.Text(2, 47, 34), std::string(34, ' '));
}

TEST(ScBiquadsCommand, UnrealizableStageWarnsAndOpensNoWindow) {
  FakePlatform fp;
  DesignState d = ThreeStages();
  // Set after the transform has filled in the coefficients. Stage 1 is low-Q and its capacitor
  // ratios divide by D0, so synthesis refuses it.
  d.D0[1] = 0.0;
  // One Esc is enough, as only the warning opens.
  fp.Keys("Esc");
  ScBiquadsCommand(d, fp.platform);
  EXPECT_EQ(WarningOnScreen(fp.terminal.Screen()), Warning("Stage 1 cannot be realized as a SC biquad"));
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 3, 1, 1), " ");  // no SC window behind it
  EXPECT_EQ(d.CircuitType, CircuitType::None);
  EXPECT_EQ(fp.kit.WindowCount(), 0);
}

}  // namespace
}  // namespace talverne
