/*
 * Drives the RC biquad window and its Round and Resize dialogs with scripted keys, then checks the
 * screen and the design. RcBiquadsCommand synthesizes the parts and opens the window, while
 * ShowRcWindow opens it on the parts already there; tests that compare before and after therefore
 * run the command once with Esc, copy the design and reopen it with ShowRcWindow. A script that
 * closes the window returns normally. One that runs out while a window waits throws ScriptEnded,
 * which leaves the dialog or warning on the terminal to be read.
 */
#include "circuits/rc_window.h"

#include <gtest/gtest.h>

#include <string>

#include "circuits/rc_synthesis.h"
#include "files/design_file.h"
#include "ui/commands.h"
#include "support/fake_platform.h"
#include "support/warning_probe.h"

namespace talverne {
namespace {

// A low-pass biquad (Wo 1e3), a band-pass biquad (Wo 1e4, Q 5) and a first-order low pass.
DesignState ThreeStages(CircuitType circuit) {
  // The numbers give parts that are easy to check. Wo of 1e3 and 1e4 take C = 1e-8 and so R = 1e5
  // and 1e4; Wo = 500 takes C = 1e-7 and R = 2e4. The third stage, being first order, also brings
  // open and absent parts into the table.
  DesignState d;
  d.Approximation = Approximation::User;
  d.CircuitType = circuit;
  d.TableView = circuit == CircuitType::TowThomas ? TableView::TowThomas : TableView::AkerbergMossberg;
  d.StageCount = 3;
  d.StageOrder[1] = 2;
  d.K0[1] = 1e6;
  d.Q[1] = 0.707;
  d.Wo[1] = 1e3;
  d.StageOrder[2] = 2;
  d.K1[2] = 2e3;
  d.Q[2] = 5;
  d.Wo[2] = 1e4;
  d.StageOrder[3] = 1;
  d.K0[3] = 500;
  d.Wo[3] = 500;
  return d;
}

// Keeps the command in step with the circuit type already set in the design, so one test body can
// serve both topologies.
Command CommandOf(const DesignState& d) {
  return d.CircuitType == CircuitType::TowThomas ? Command::TowThomas : Command::AkerbergMossberg;
}

// Each key is followed by a space, so another key can be appended directly: Repeat("Right", 2) +
// "Esc" gives "Right Right Esc".
std::string Repeat(const std::string& key, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += key + " ";
  return s;
}

// Runs the command to its end; what the terminal showed at the last key is fp.terminal.
void RunCommand(FakePlatform& fp, DesignState& d, const std::string& keys) {
  // The script has to close whatever it opens, ending with the Esc for the window itself;
  // otherwise ScriptEnded leaves this function and fails the test.
  fp.Keys(keys);
  RcBiquadsCommand(d, fp.platform, CommandOf(d));
}

// Screen rows 1 to 9, with row r at index r - 1. In stage 1, R1 is Q * 1e5 = 7.07e4; in stage 2,
// R4 is 1/(1e-8 * 2e3) = 5e4. The table shows 66 characters at a time, which cuts the R6 heading
// down to its R.
const char* const kTowThomasScreen[] = {
    "                                                                                ",
    "                                                             Scroll (L/R Arrow) ",
    "╔═════════════════════════════════ RC Biquads ═════════════════════════════════╗",
    "║ Stg                             Tow - Thomas                                 ║",
    "║ No  Sch        R1          R2          R3          R4          R5          R ║",
    "╠═════════╦════════════════════════════════════════════════════════════════════╣",
    "║  1  2   ║     7.07e+04    1.00e+05    1.00e+05      open      1.00e+05       ║",
    "║  2  2   ║     5.00e+04    1.00e+04    1.00e+04    5.00e+04      open         ║",
    "║  3  1   ║     2.00e+04    2.00e+04      open        open        open         ║",
};

TEST(RcWindow, TowThomasSnapshot) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::TowThomas);
  RunCommand(fp, d, "Esc");
  const MemoryTerminal& t = fp.terminal;
  for (int row = 1; row <= 9; ++row) EXPECT_EQ(t.ScreenLine(row), kTowThomasScreen[row - 1]) << "row " << row;
  const std::string blankRow = "║" + std::string(78, ' ') + "║";
  for (int row = 10; row <= 22; ++row) EXPECT_EQ(t.ScreenLine(row), blankRow) << "row " << row;
  // The pieces add up to the 80 columns of the screen: 1 + 58 + 1 + 19 + 1. That puts the divider
  // at column 60, where the ╩ of row 25 has to meet it.
  EXPECT_EQ(t.ScreenLine(23), "╠" + [] { std::string s; for (int i = 0; i < 58; ++i) s += "═"; return s; }() + "╦" +
                                  [] { std::string s; for (int i = 0; i < 19; ++i) s += "═"; return s; }() + "╣");
  EXPECT_EQ(t.ScreenLine(24), "║            Round (F1)             Resize (F2)            ║     Exit (ESC)    ║");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 25, 59, 3), "═╩═");
  EXPECT_EQ(t.Attr(3, 1), 20);
  EXPECT_EQ(t.Attr(3, 40), 28);   // title
  EXPECT_EQ(t.Attr(2, 62), 116);  // hint
  EXPECT_EQ(t.Attr(2, 80), 126);  // the blanked hint row reaches one column further
  EXPECT_EQ(t.Attr(7, 20), 30);
  EXPECT_EQ(t.Attr(7, 4), 30);
  EXPECT_EQ(t.Attr(24, 14), 31);  // Round
  EXPECT_EQ(t.Attr(24, 20), 30);  // (F1)
  EXPECT_EQ(t.Attr(24, 37), 31);  // Resize
  EXPECT_EQ(t.Attr(24, 44), 30);  // (F2)
  EXPECT_EQ(t.Attr(24, 66), 31);  // Exit
  EXPECT_EQ(t.Attr(24, 71), 30);  // (ESC)
  EXPECT_FALSE(t.Cursor().visible);
  EXPECT_EQ(fp.kit.WindowCount(), 0);
}

// The menu bar the hint was written on is left without it.
TEST(RcWindow, ClosingTakesTheScrollHintAway) {
  // The snapshot test finds the hint in fp.terminal, which holds the picture at the last key.
  // fp.Text is read here after the window has closed, so the same columns must be blank again.
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::TowThomas);
  RunCommand(fp, d, "Esc");
  EXPECT_EQ(fp.Text(2, 47, 34), std::string(34, ' '));
}

TEST(RcWindow, ScrollStopsAtColumn75) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::TowThomas);
  // The scroll position starts at 1, so 74 presses reach 75 and the other 26 must do nothing. They
  // must not be counted either: in the second run a single Left moves the text at once, to
  // position 74. In the third, Left at position 1 stays there.
  RunCommand(fp, d, Repeat("Right", 100) + "Esc");
  const MemoryTerminal& t = fp.terminal;
  // Characters 75.. of the lines: the tail of R7's cell, then R8, C1, C2.
  EXPECT_EQ(ScreenCellsText(t.Screen(), 5, 13, 66), PadRight("   R7          R8          C1          C2   ", 66));
  EXPECT_EQ(ScreenCellsText(t.Screen(), 7, 13, 66),
            PadRight("  1.00e+05    1.00e+05    1.00e-08    1.00e-08", 66));
  // 1e-20 and 1e-7 lie just below their powers of ten as doubles: the mantissa rounds to
  // 10.00 and is not renormalized.
  EXPECT_EQ(ScreenCellsText(t.Screen(), 9, 13, 66), PadRight("    open        open     10.00e-21   10.00e-08", 66));
  FakePlatform back;
  DesignState d2 = ThreeStages(CircuitType::TowThomas);
  RunCommand(back, d2, Repeat("Right", 100) + "Left Esc");
  EXPECT_EQ(ScreenCellsText(back.terminal.Screen(), 5, 13, 66), PadRight("    R7          R8          C1          C2   ", 66));
  FakePlatform left;
  DesignState d3 = ThreeStages(CircuitType::TowThomas);
  RunCommand(left, d3, "Left Left Esc");
  EXPECT_EQ(left.terminal.ScreenLine(5), kTowThomasScreen[4]);
}

// The heading's spacing depends on what built the table last: opening the window, Round or Resize.
// A dialog left with Esc counts too, and in the last case Resize, coming after Round, decides. The
// start column shows where R6 falls at the right edge, the tail where C3 falls once 74 presses
// have scrolled to character 75.
TEST(RcWindow, AkerbergMossbergHeaderFollowsWhatRebuiltTheTable) {
  struct Case {
    const char* keys;
    const char* start;  // columns 64..78 at scroll 1
    const char* tail;   // the header from its 75th character
  };
  const Case kCases[] = {
      {"", "  R5          R", "   R7          R8          C1          C2          C3 "},
      {"F1 Esc", "  R5         R6", "   R7          R8          C1          C2          C3 "},
      {"F2 Esc", "  R5          R", "   R7          R8          C1          C2           C3 "},
      {"F1 Esc F2 Esc", "  R5          R", "   R7          R8          C1          C2           C3 "},
  };
  for (const Case& c : kCases) {
    FakePlatform atStart;
    DesignState d = ThreeStages(CircuitType::AkerbergMossberg);
    RunCommand(atStart, d, std::string(c.keys) + " Esc");
    EXPECT_EQ(ScreenCellsText(atStart.terminal.Screen(), 5, 64, 15), c.start) << c.keys;
    EXPECT_EQ(ScreenCellsText(atStart.terminal.Screen(), 4, 31, 19), "Akerberg - Mossberg");
    FakePlatform scrolled;
    DesignState d2 = ThreeStages(CircuitType::AkerbergMossberg);
    RunCommand(scrolled, d2, std::string(c.keys) + " " + Repeat("Right", 74) + "Esc");
    EXPECT_EQ(ScreenCellsText(scrolled.terminal.Screen(), 5, 13, 66), PadRight(c.tail, 66)) << c.keys;
  }
}

// Absent capacitors are shown in two ways: C1 prints its marker as a number, 10.00e-21, while C3
// reads open. C2 is a real part of 1e-7, since Wo = 500 lies in that range.
TEST(RcWindow, AkerbergMossbergFirstOrderStageShowsOpenParts) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::AkerbergMossberg);
  RunCommand(fp, d, Repeat("Right", 72) + "Esc");
  // From character 73: R7, R8, C1, C2, C3 of the first-order stage.
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 9, 13, 66),
            PadRight("      open        open     10.00e-21   10.00e-08      open  ", 66));
}

// The dialog as shown at its last key.
std::string DialogRow(const FakePlatform& fp, int row) { return ScreenCellsText(fp.terminal.Screen(), row, 23, 34); }

TEST(ComponentFamilies, LayoutAndMarkersMove) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::TowThomas);
  // No key follows F1, so the script ends while the dialog waits and its untouched state stays on
  // the terminal.
  fp.Keys("F1");
  EXPECT_THROW(RcBiquadsCommand(d, fp.platform, Command::TowThomas), ScriptEnded);
  const char* const kOpened[] = {
      "╔════════════════════════════════╗",
      "║   Select Component Families    ║",
      "║                                ║",
      "║ Std Resistors   Std Capacitors ║",
      "║   (F2)     Change %     (F3)   ║",
      "║  ► none               ► none   ║",
      "║      1%                 5%     ║",
      "║      5%                        ║",
      "║     10%                        ║",
      "╟────────────────────────────────╢",
      "║     OK (F1)     Cancel (ESC)   ║",
      "╚════════════════════════════════╝",
  };
  for (int row = 10; row <= 21; ++row) EXPECT_EQ(DialogRow(fp, row), kOpened[row - 10]) << "row " << row;
  EXPECT_EQ(fp.terminal.Attr(15, 26), 48);
  EXPECT_EQ(fp.terminal.Attr(10, 23), 48);

  FakePlatform moved;
  DesignState d2 = ThreeStages(CircuitType::TowThomas);
  // The five F2 go 1%, 5%, 10%, none, 1%, and the x between them is ignored. F3 moves the
  // capacitor marker on its own, from none to 5%.
  moved.Keys("F1 F2 F2 x F2 F2 F2 F3");  // resistors wrap to 1% (code 2), capacitors 5%
  EXPECT_THROW(RcBiquadsCommand(d2, moved.platform, Command::TowThomas), ScriptEnded);
  EXPECT_EQ(DialogRow(moved, 15), "║    none                 none   ║");
  EXPECT_EQ(DialogRow(moved, 16), "║  ►   1%               ► 5%     ║");
  EXPECT_EQ(DialogRow(moved, 17), "║      5%                        ║");
}

TEST(ComponentFamilies, OkRoundsAndTheTableShowsTheRoundedCircuit) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::TowThomas);
  // The first F1 opens the dialog, three F2 reach 10%, the second F1 is OK and Esc closes the
  // window. For 70.7 kohm, 12 log10 7.07 = 10.19 gives step 10, which is 6.8.
  RunCommand(fp, d, "F1 F2 F2 F2 F1 Esc");  // 10 % resistors, capacitors unchanged
  EXPECT_DOUBLE_EQ(d.R1[1], 6.8e4);  // 70.7 kohm
  EXPECT_DOUBLE_EQ(d.R1[2], 4.7e4);  // 50 kohm: Round(12 log10 5) = 8
  EXPECT_EQ(d.R4[1], kOpenResistor);
  EXPECT_EQ(d.C1[1], 1e-8);
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 7, 13, 12), "    6.80e+04");
  // The stage table now describes the rounded circuit.
  EXPECT_NEAR(d.Q[1], 0.68, 1e-12);
  // R4 went from 50 to 47 kohm, so K1 is now about -2128 in place of 2000; the minus sign is that
  // of the Tow-Thomas band pass.
  EXPECT_NEAR(d.K1[2], -1 / (1e-8 * 4.7e4), 1e-9);
}

// Rounded parts of a stage of extreme values can analyse to no stage at all (Q or Wo of 0,
// or not a number): the design would not open again, so Round leaves it as it was.
TEST(ComponentFamilies, RoundThatWouldUnmakeAStageChangesNothing) {
  const double kStages[][2] = {{1e30, 1e-300}, {1e300, 1e-30}};  // Q, Wo
  for (const auto& [q, wo] : kStages) {
    for (const CircuitType circuit : {CircuitType::TowThomas, CircuitType::AkerbergMossberg}) {
      FakePlatform fp;
      DesignState d = ThreeStages(circuit);
      d.Q[1] = q;
      d.Wo[1] = wo;
      // For Wo = 1e-300 the square is too small for a double and becomes 0, while for 1e-30 it is
      // still 1e-60.
      d.K0[1] = wo * wo;
      fp.Keys("Esc");
      RcBiquadsCommand(d, fp.platform, CommandOf(d));
      // The exact parts must still make a design that opens again; only then can the refusal below
      // be put down to the rounding.
      ASSERT_TRUE(DesignReopens(d)) << q;
      const DesignState before = d;
      fp.Keys("F1 F2 F2 F2 F1");  // 10 % resistors, OK
      EXPECT_THROW(ShowRcWindow(d, fp.platform, CommandOf(d)), ScriptEnded) << q;  // the warning waits
      EXPECT_NE(fp.terminal.ScreenLine(13).find("Result out of range"), std::string::npos) << q;
      EXPECT_EQ(d.R1, before.R1) << q;
      EXPECT_EQ(d.Q, before.Q) << q;
      EXPECT_EQ(d.Wo, before.Wo) << q;
    }
  }
}

TEST(ComponentFamilies, OkAtOnceChangesNoPartButAnalysesAgain) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::AkerbergMossberg);
  fp.Keys("Esc");
  RcBiquadsCommand(d, fp.platform, Command::AkerbergMossberg);
  const DesignState before = d;
  // Planted after the copy was taken. OK with both families at none leaves the parts as they are,
  // but it must still run the analysis, which brings Wo back to 1e3 from them.
  d.Wo[1] = 1.0;  // stale stage value
  fp.Keys("F1 F1 Esc");
  ShowRcWindow(d, fp.platform, Command::AkerbergMossberg);
  EXPECT_EQ(d.R1, before.R1);
  EXPECT_EQ(d.R6, before.R6);
  EXPECT_EQ(d.C3, before.C3);
  EXPECT_NEAR(d.Wo[1], 1e3, 1e-9);
}

TEST(ComponentFamilies, EscChangesNothing) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::TowThomas);
  // This first run fills in the parts, so that the copy holds real values. In the second script
  // one Esc closes the dialog and the other the window.
  fp.Keys("Esc");
  RcBiquadsCommand(d, fp.platform, Command::TowThomas);
  const DesignState before = d;
  fp.Keys("F1 F2 F3 Esc Esc");
  ShowRcWindow(d, fp.platform, Command::TowThomas);
  EXPECT_EQ(d.R1, before.R1);
  EXPECT_EQ(d.C1, before.C1);
  EXPECT_EQ(d.Wo, before.Wo);
}

TEST(ResizeDialog, Layout) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::TowThomas);
  // The quoted text is typed into the stage field, and the script ends with that field still being
  // edited, which is why it has an attribute of its own below.
  fp.Keys("F2 \"2\"");
  EXPECT_THROW(RcBiquadsCommand(d, fp.platform, Command::TowThomas), ScriptEnded);
  const char* const kRows[] = {
      "╔════════════ Resize ════════════╗",
      "║                                ║",
      "║    Enter New Base Value        ║",
      "║                                ║",
      "║    Stage    2                  ║",
      "║    Ra                          ║",
      "║    Rb                          ║",
      "║    C                           ║",
      "║                                ║",
      "║     OK (F1)     Cancel (ESC)   ║",
      "╚════════════════════════════════╝",
  };
  for (int row = 10; row <= 20; ++row) EXPECT_EQ(DialogRow(fp, row), kRows[row - 10]) << "row " << row;
  EXPECT_EQ(fp.terminal.Attr(14, 37), 126);  // the field being edited
  EXPECT_EQ(fp.terminal.Attr(14, 28), 48);
}

// The checks come at two moments. Enter tests the field being left: the stage must be a whole
// number from 1 to 3, and a value must read as a number. F1 tests the set: an empty C asks for
// input, and a value of zero or less is refused. So -1e3 gets past Enter and is stopped only at
// F1.
TEST(ResizeDialog, EachFaultHasItsMessage) {
  struct Case {
    const char* keys;
    const char* message;
  };
  const Case kCases[] = {
      {"\"0\" Enter", "Bad stage number"},
      {"\"4\" Enter", "Bad stage number"},
      {"Enter", "Bad stage number"},  // an empty stage field reads as no stage
      {"\"1.5\" Enter", "Bad stage number"},  // not a whole number
      {"\"1\" Enter \"1x\" Enter", "Bad Component Value"},
      {"\"1\" Enter \"1e3\" Enter \"2e3\" Enter F1", "Need Input"},
      {"\"1\" Enter \"1e3\" Enter \"-1e3\" Enter \"1e-9\" F1", "Bad component value"},
      {"\"1\" Enter \"1e3\" Enter \"2e3\" Enter \"0\" F1", "Bad component value"},
  };
  for (const Case& c : kCases) {
    FakePlatform fp;
    DesignState d = ThreeStages(CircuitType::TowThomas);
    fp.Keys(std::string("F2 ") + c.keys);
    EXPECT_THROW(RcBiquadsCommand(d, fp.platform, Command::TowThomas), ScriptEnded) << c.keys;
    EXPECT_EQ(WarningOnScreen(fp.terminal.Screen()), Warning(c.message)) << c.keys;
    // The dialog's own corner stands at column 23, so a corner at column 10 belongs to the wider
    // warning box in front of it.
    EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 10, 10, 1), "╔") << c.keys;
  }
}

// Esc closes only the warning, and editing goes on in Ra with the bad text still there; Ctrl-Y
// removes it before 1e4 is typed. Had the focus moved on or back to Stage, the three values would
// land in the wrong fields.
TEST(ResizeDialog, WarningKeepsTheDialogOnTheSameField) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::TowThomas);
  // A bad Ra, the warning closed, Ra typed again; then the whole resize goes through.
  RunCommand(fp, d, "F2 \"2\" Enter \"1x\" Enter Esc Ctrl-Y \"1e4\" Enter \"2e4\" Enter \"1e-9\" F1 Esc");
  // Typed values are read with the parser's precision (about 1e-12).
  EXPECT_NEAR(d.R3[2], 1e4, 1e-7);
  EXPECT_NEAR(d.R7[2], 2e4, 1e-7);
  EXPECT_EQ(d.R8[2], d.R7[2]);
  EXPECT_NEAR(d.C1[2], 1e-9, 1e-20);
  // K1 of stage 2 is 2e3, so the new C makes R4 1/(1e-9 * 2e3) = 500 kohm, up from 50: parts that
  // depend on the base values are computed again.
  EXPECT_NEAR(d.R4[2], 1 / (1e-9 * 2e3), 1e-6);
  EXPECT_EQ(d.R1[1], 7.07e4);  // the other stages keep their parts
}

TEST(ResizeDialog, UpAndDownMoveBetweenFieldsAndWrap) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::AkerbergMossberg);
  // Stage, then Up wraps to C, Up to Rb, Up to Ra; Down wraps C -> Stage.
  RunCommand(fp, d, "F2 \"1\" Up \"1e-9\" Up \"3e4\" Up \"1e4\" Down Down Down F1 Esc");
  // F1 is pressed while the cursor is on Stage, so OK works from whichever field is current and
  // the text typed in the others is kept. In Akerberg-Mossberg, Ra goes to R7 and Rb to R1 and R2.
  EXPECT_NEAR(d.R7[1], 1e4, 1e-7);  // Ra
  EXPECT_NEAR(d.R1[1], 3e4, 1e-7);  // Rb
  EXPECT_EQ(d.R2[1], d.R1[1]);
  EXPECT_NEAR(d.C2[1], 1e-9, 1e-20);
}

TEST(ResizeDialog, EscLeavesThePartsAlone) {
  FakePlatform fp;
  DesignState d = ThreeStages(CircuitType::TowThomas);
  fp.Keys("Esc");
  RcBiquadsCommand(d, fp.platform, Command::TowThomas);
  const DesignState before = d;
  // Esc comes while Ra is being edited with 1e3 in it. Nothing typed reaches the design before F1,
  // so the first Esc drops the entry and the second closes the window.
  fp.Keys("F2 \"1\" Enter \"1e3\" Esc Esc");
  ShowRcWindow(d, fp.platform, Command::TowThomas);
  EXPECT_EQ(d.R3, before.R3);
  EXPECT_EQ(d.C1, before.C1);
}

}  // namespace
}  // namespace talverne
