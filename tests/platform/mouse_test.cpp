// Clicks through the kit: key labels read off the screen, plots, and the line editor.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "support/fake_platform.h"

namespace talverne {
namespace {

// Rows as the windows write them.
void WriteLabelRows(TextKit& kit) {
  kit.FastWrite("\xBA      Find Order  (F3)             \xB3            Choose an Approximation:      \xBA", 3, 1, 0x1E);
  kit.FastWrite("\xBA   (F7) PLOT    (ESC) Exit   \xBA (F6) Plot Type", 5, 1, 0x1E);
  kit.FastWrite("\xBA     Insert (F1)    Delete (F2)    Edit (F3)    \xB3      Re-Order (F4)          \xBA", 7, 1, 0x1E);
  kit.FastWrite("(F10)(Esc)  press ESC to exit  OK(F9) (F5)x (F8)", 9, 1, 0x1E);
  kit.FastWrite("File  Specify  Coefficients  Circuits    Plots                       Exit (ESC) ", 2, 1, 0x70);
}

TEST(KeyLabels, AClickGivesTheKeyOfTheLabelItLandsOn) {
  struct Case {
    int row, col;
    Key key;  // 0: no key
  };
  const Case kCases[] = {
      {3, 20, keys::F3},  {3, 23, keys::F3},   // the key name
      {3, 8, keys::F3},   {3, 19, keys::F3},   // the text before it, and the blanks between
      {3, 7, 0},          {3, 24, 0},          // beside it
      {3, 60, 0},                              // a text with no key
      {5, 5, keys::F7},   {5, 12, keys::F7},   {5, 14, 0},  // "(F7) PLOT": the text after it
      {5, 18, keys::Esc}, {5, 27, keys::Esc},  // "(ESC) Exit", not PLOT's
      {5, 33, keys::F6},  {5, 46, keys::F6},   {5, 47, 0},
      {7, 7, keys::F1},   {7, 17, keys::F1},   {7, 18, 0},  {7, 6, 0},
      {7, 22, keys::F2},  {7, 32, keys::F2},   {7, 37, keys::F3},
      {7, 57, keys::F4},  {7, 69, keys::F4},   {7, 50, 0},  // the frame stops a label
      {9, 1, keys::F10},  {9, 6, keys::Esc},   {9, 10, keys::Esc},
      {9, 15, 0},                              // "ESC" without parentheses names no key
      {9, 32, keys::F9},  {9, 37, keys::F9},   {9, 39, keys::F5}, {9, 43, keys::F5},
      {9, 44, 0},         {9, 45, keys::F8},
      {2, 79, keys::Esc}, {2, 70, keys::Esc},  {2, 69, 0},  {2, 45, 0},  // the bar's titles name none
  };
  for (const Case& c : kCases) {
    FakePlatform fp;
    WriteLabelRows(fp.kit);
    EXPECT_EQ(KeyOfLabelAt(fp.kit.screen(), c.row, c.col), c.key) << c.row << "," << c.col;
    // ReadKey gives the key, or skips the click.
    fp.terminal.PushClick(c.row, c.col);
    fp.Keys("x");
    EXPECT_EQ(fp.kit.ReadKey(), c.key != 0 ? c.key : KeyForChar('x')) << c.row << "," << c.col;
  }
  FakePlatform fp;
  EXPECT_EQ(KeyOfLabelAt(fp.kit.screen(), 0, 5), 0);
  EXPECT_EQ(KeyOfLabelAt(fp.kit.screen(), 3, 81), 0);
}

// Under a dialog the covered window's labels are still on screen but answer no click; the
// dialog's own, and the exit label on the bar row, do.
TEST(KeyLabels, ADialogLeavesOnlyItsOwnLabelsAndTheBarRowClickable) {
  FakePlatform fp;
  ASSERT_TRUE(fp.kit.MakeWindow(1, 3, 80, 25, false, true, false, 0x1E, 0x1E, 0x1E, ""));
  ASSERT_TRUE(fp.kit.DisplayWindow());
  WriteLabelRows(fp.kit);
  ASSERT_TRUE(fp.kit.MakeWindow(49, 14, 78, 25, true, true, true, 0x30, 0x30, 0x30, ""));
  ASSERT_TRUE(fp.kit.DisplayWindow());
  fp.kit.FastWrite("OK (F9)", 20, 55, 0x30);
  fp.Keys("click:7,10 click:3,20 click:20,56 click:2,79 x");
  EXPECT_EQ(fp.kit.ReadKey(), keys::F9);   // the dialog's own label
  EXPECT_EQ(fp.kit.ReadKey(), keys::Esc);  // the bar row's exit label
  EXPECT_EQ(fp.kit.ReadKey(), KeyForChar('x'));
}

TEST(KeyLabels, TheRightButtonAndDoubleClicks) {
  FakePlatform fp;
  WriteLabelRows(fp.kit);
  fp.Keys("rclick:3,20 dclick:3,20 x");
  EXPECT_EQ(fp.kit.ReadKey(), keys::F3);  // a double click is a click; the right button is none
  EXPECT_EQ(fp.kit.ReadKey(), KeyForChar('x'));
}

TEST(KeyLabels, OnAPlotOnlyTheRightButtonCountsAsEsc) {
  FakePlatform fp;
  WriteLabelRows(fp.kit);
  fp.kit.ShowGraphics(fp.graphics);
  fp.Keys("click:3,20 dclick:5,18 x rclick:3,20");
  EXPECT_EQ(fp.kit.ReadKey(), KeyForChar('x'));  // the text screen's labels are not shown
  EXPECT_EQ(fp.kit.ReadKey(), keys::Esc);
}

TEST(KeyLabels, AClickCountsAsAKeyPressAndStaysForTheNextRead) {
  FakePlatform fp;
  fp.Keys("click:20,20");
  EXPECT_TRUE(fp.kit.WaitForKeyOrTimeout(3000));
  EXPECT_EQ(fp.terminal.PendingKeys(), 1);
}

// --- the line editor

// A window with three fields at rows 7..9, column 20, walked as the program's windows walk
// theirs: Enter and Down to the next, Up to the one before, F2 bound.
struct FieldWindow {
  FakePlatform fp;
  std::array<std::string, 3> texts{"abc", "def", "ghi"};
  std::vector<int> edited;  // field of every Edit call
  int lastCommand = 0;

  FieldWindow() {
    fp.kit.MakeWindow(10, 5, 50, 12, true, true, true, 0x1E, 0x1E, 0x1E, "");
    fp.kit.DisplayWindow();
    fp.kit.FastWriteWindow("Plot (F2)", 6, 10, 0x1E);  // row 11
    fp.kit.AddEditCommand(22, keys::F2);
    fp.kit.AddEditCommand(kCmdUp, keys::Up);
    fp.kit.AddEditCommand(kCmdDown, keys::Down);
  }
  // Runs until Esc (or the end of the keys).
  void Run(const char* script) {
    fp.Keys(script);
    int field = 0;
    try {
      for (;;) {
        edited.push_back(field);
        bool escaped = false;
        fp.kit.Edit("", 7 + field, 20, 6, 0x1E, 0x7E, 0x7E, escaped, texts[static_cast<std::size_t>(field)]);
        if (escaped) return;
        lastCommand = fp.kit.LastEditCommand();
        if (lastCommand == kCmdEnter || lastCommand == kCmdDown) field = (field + 1) % 3;
        if (lastCommand == kCmdUp) field = (field + 2) % 3;
      }
    } catch (const ScriptEnded&) {
    }
  }
};

TEST(EditorClicks, AClickInTheFieldMovesTheCursor) {
  FieldWindow w;
  w.Run("click:7,21 X click:7,25 Y click:7,20 Z Esc");  // beyond the text: at its end
  EXPECT_EQ(w.texts[0], "ZaXbcY");
  EXPECT_EQ(w.edited, (std::vector<int>{0}));
}

TEST(EditorClicks, AClickOnAnotherFieldWalksTheWindowToIt) {
  FieldWindow w;
  w.Run("click:9,21 X Esc");
  EXPECT_EQ(w.texts[2], "gXhi");
  EXPECT_EQ(w.edited, (std::vector<int>{0, 1, 2}));
  FieldWindow back;
  back.Run("Down Down click:8,25 X Esc");  // round the end, to the text's end
  EXPECT_EQ(back.texts[1], "defX");
  EXPECT_EQ(back.edited, (std::vector<int>{0, 1, 2, 0, 1}));
}

TEST(EditorClicks, AClickBesideTheFieldsGoesRoundOnceThenIsIgnored) {
  FieldWindow w;
  w.Run("click:10,30 X click:10,30 click:6,30 Y Esc");
  EXPECT_EQ(w.texts[0], "abcXY");  // back where it started, cursor at the end
  EXPECT_EQ(w.edited, (std::vector<int>{0, 1, 2, 0}));  // round once, known after that
}

TEST(EditorClicks, LabelsOutsideAndTheRightButtonAreNoWalk) {
  struct Case {
    const char* script;
    int command;
    std::vector<int> edited;
  };
  const Case kCases[] = {
      {"click:11,22", 22, {0, 0}},  // the label ends the edit with its command
      {"click:20,30 rclick:9,21 Enter", kCmdEnter, {0, 1}},  // outside the window; right button
  };
  for (const Case& c : kCases) {
    FieldWindow w;
    w.Run(c.script);
    EXPECT_EQ(w.lastCommand, c.command) << c.script;
    EXPECT_EQ(w.edited, c.edited) << c.script;
    EXPECT_EQ(w.texts, (std::array<std::string, 3>{"abc", "def", "ghi"})) << c.script;
  }
}

TEST(EditorClicks, AnyOtherReadEndsAWalk) {
  // The second field refuses to be left, as a window with a bad value does: it shows a
  // message and waits for a key, and the walk is over.
  FakePlatform fp;
  fp.kit.MakeWindow(10, 5, 50, 12, true, true, true, 0x1E, 0x1E, 0x1E, "");
  fp.kit.DisplayWindow();
  fp.kit.AddEditCommand(kCmdDown, keys::Down);
  fp.Keys("click:9,20 Esc X Esc");
  std::array<std::string, 3> texts{"a", "b", "c"};
  int field = 0;
  std::vector<int> edited;
  for (;;) {
    edited.push_back(field);
    bool escaped = false;
    fp.kit.Edit("", 7 + field, 20, 6, 0x1E, 0x7E, 0x7E, escaped, texts[static_cast<std::size_t>(field)]);
    if (escaped) break;
    if (field == 1) {
      while (KeyChar(fp.kit.ReadKey()) != 27) {
      }
      continue;
    }
    field = (field + 1) % 3;
  }
  EXPECT_EQ(edited, (std::vector<int>{0, 1, 1}));
  EXPECT_EQ(texts[1], "bX");
}

}  // namespace
}  // namespace talverne
