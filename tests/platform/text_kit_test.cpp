/*
 * Checks the text kit's windows, direct writes, line editor and key waits against a fake terminal
 * with scripted keys and a simulated clock. Writes and windows change the kit's own screen buffer,
 * which the tests read back as characters and attributes; the terminal gets them once the kit
 * looks for a key. A window is made, displayed, erased and disposed in that order, and keys must
 * be scripted before the call that reads them. Rows and columns count from 1; writes take the row
 * first, windows and GotoXY the column.
 */
#include "platform/text_kit.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "support/fake_platform.h"

namespace talverne {
namespace {

TEST(TextKitWindows, FramedWindowDrawsFrameHeaderAndInterior) {
  FakePlatform fp;
  fp.kit.SetFrameChars(kDoubleFrame);
  // Corners are given column first: columns 10 to 20, rows 5 to 8. The attributes are interior,
  // frame and header in that order, each with its own value so that a swap shows.
  ASSERT_TRUE(fp.kit.MakeWindow(10, 5, 20, 8, true, true, false, 0x17, 0x1E, 0x1C, " Hi "));
  ASSERT_TRUE(fp.kit.DisplayWindow());
  // The header is centred in the 9 cells between the corners: its 4 characters leave 5, of which 2
  // go before and 3 after.
  EXPECT_EQ(fp.Text(5, 10, 11), "╔══ Hi ═══╗");
  EXPECT_EQ(fp.Text(6, 10, 11), "║         ║");
  EXPECT_EQ(fp.Text(8, 10, 11), "╚═════════╝");
  EXPECT_EQ(fp.Attr(5, 10), 0x1E);  // frame
  EXPECT_EQ(fp.Attr(5, 13), 0x1C);  // header " Hi " at columns 13..16
  EXPECT_EQ(fp.Attr(5, 17), 0x1E);
  EXPECT_EQ(fp.Attr(6, 11), 0x17);  // cleared interior
  EXPECT_EQ(fp.Attr(7, 19), 0x17);
  EXPECT_EQ(fp.Attr(6, 21), 0x07);  // outside untouched
}

TEST(TextKitWindows, ErasingRestoresWhatTheWindowCovered) {
  FakePlatform fp;
  // Row r holds the letter 'A' + r (B in row 1, Z in row 25) in attribute r, so a row restored in
  // the wrong place or colours can't compare equal.
  for (int r = 1; r <= 25; ++r) fp.kit.FastWrite(std::string(80, static_cast<char>('A' + r)), r, 1, static_cast<std::uint8_t>(r));
  const ScreenBuffer before = fp.kit.screen();
  // Covers all 80 by 25 cells, so the last comparison needs the whole screen to have been kept for
  // this window.
  ASSERT_TRUE(fp.kit.MakeWindow(1, 1, 80, 25, false, true, false, 0x07, 0x07, 0x07, ""));
  ASSERT_TRUE(fp.kit.DisplayWindow());
  ASSERT_TRUE(fp.kit.MakeWindow(30, 10, 50, 20, true, true, false, 0x4F, 0x4F, 0x4F, " X "));
  ASSERT_TRUE(fp.kit.DisplayWindow());
  fp.kit.FastWriteWindow("inside", 2, 2, 0x4E);
  const ScreenBuffer withBoth = fp.kit.screen();
  // Overlaps the second window in columns 45 to 50, rows 15 to 20, so erasing it has to bring back
  // part of that window as well as the full-screen one beneath.
  ASSERT_TRUE(fp.kit.MakeWindow(45, 15, 70, 22, true, true, false, 0x30, 0x30, 0x30, ""));
  ASSERT_TRUE(fp.kit.DisplayWindow());
  EXPECT_EQ(fp.kit.WindowCount(), 3);
  // Windows come off in the reverse order of their display, since each restores the screen as it
  // was just before it appeared.
  fp.kit.EraseTopWindow();
  fp.kit.DisposeWindow();
  EXPECT_TRUE(fp.kit.screen().cells == withBoth.cells);
  fp.kit.EraseTopWindow();
  fp.kit.DisposeWindow();
  fp.kit.EraseTopWindow();
  fp.kit.DisposeWindow();
  EXPECT_TRUE(fp.kit.screen().cells == before.cells);
  EXPECT_EQ(fp.kit.WindowCount(), 0);
}

TEST(TextKitWindows, WindowPositionsCountFromTheInterior) {
  FakePlatform fp;
  // The Edit Stage layout: columns 49..78, rows 14..25; window column 10 is screen column 59.
  ASSERT_TRUE(fp.kit.MakeWindow(49, 14, 78, 25, true, true, false, 0x17, 0x17, 0x17, ""));
  ASSERT_TRUE(fp.kit.DisplayWindow());
  // The frame takes one cell on each side, so the interior begins at row 15, column 50: row 3 is
  // 15 + 2 = 17 and column 10 is 50 + 9 = 59.
  fp.kit.FastWriteWindow("k", 3, 10, 0x1E);
  EXPECT_EQ(fp.Char(17, 59), 'k');
  // Column first, the reverse of FastWriteWindow; both calls name the same cell.
  fp.kit.GotoXY(10, 3);
  fp.kit.KeyPressed();  // presents the screen and cursor
  EXPECT_EQ(fp.terminal.Cursor().row, 17);
  EXPECT_EQ(fp.terminal.Cursor().col, 59);
  // An unframed window starts at its own corner.
  ASSERT_TRUE(fp.kit.MakeWindow(1, 2, 80, 25, false, true, false, 0x14, 0x14, 0x1C, ""));
  ASSERT_TRUE(fp.kit.DisplayWindow());
  fp.kit.FastWriteWindow("u", 1, 1, 0x14);
  EXPECT_EQ(fp.Char(2, 1), 'u');
}

TEST(TextKitWindows, FailuresAreReported) {
  FakePlatform fp;
  EXPECT_FALSE(fp.kit.MakeWindow(0, 1, 10, 5, true, true, false, 7, 7, 7, ""));
  EXPECT_FALSE(fp.kit.MakeWindow(1, 1, 81, 5, true, true, false, 7, 7, 7, ""));
  EXPECT_FALSE(fp.kit.MakeWindow(5, 5, 5, 9, true, true, false, 7, 7, 7, ""));  // no room for a frame
  EXPECT_FALSE(fp.kit.DisplayWindow());                                       // nothing made
  // The first flag fails the next MakeWindow, the second the next DisplayWindow. The request is
  // spent by that one call: the same MakeWindow succeeds right after.
  fp.kit.FailNextWindow(true, false);
  EXPECT_FALSE(fp.kit.MakeWindow(1, 1, 10, 5, true, true, false, 7, 7, 7, ""));
  EXPECT_TRUE(fp.kit.MakeWindow(1, 1, 10, 5, true, true, false, 7, 7, 7, ""));
  fp.kit.FailNextWindow(false, true);
  EXPECT_FALSE(fp.kit.DisplayWindow());
  // The last MakeWindow succeeded, but a window whose display failed doesn't count.
  EXPECT_EQ(fp.kit.WindowCount(), 0);
}

TEST(TextKitWrites, VerticalBlinkAndClipping) {
  FakePlatform fp;
  fp.kit.VerticalWrite("abc", 24, 5, 0x1F);
  EXPECT_EQ(fp.Char(24, 5), 'a');
  EXPECT_EQ(fp.Char(25, 5), 'b');  // 'c' falls off the screen and is dropped
  fp.kit.FastWrite("xyz", 1, 79, 0x70);
  EXPECT_EQ(fp.Text(1, 79, 2), "xy");
  // Blink sets the top bit of attributes written while it is on: 0x4F | 0x80 = 0xCF. Cells already
  // written keep it when blink goes off.
  fp.kit.SetBlink(true);
  fp.kit.FastWrite("B", 3, 3, 0x4F);
  fp.kit.SetBlink(false);
  fp.kit.FastWrite("N", 3, 4, 0x4F);
  EXPECT_EQ(fp.Attr(3, 3), 0xCF);
  EXPECT_EQ(fp.Attr(3, 4), 0x4F);
  // Each entry is row, column, attribute and text. The hex escape ends at 't', which is no hex
  // digit; a letter from a to f there would be swallowed into it.
  constexpr ScreenText kTexts[] = {{10, 20, 0x30, "one"}, {11, 21, 0x31, "\x10two"}};
  fp.kit.DrawTexts(kTexts);
  EXPECT_EQ(fp.Text(10, 20, 3), "one");
  EXPECT_EQ(fp.Text(11, 21, 4), "►two");
  EXPECT_EQ(fp.Attr(11, 21), 0x31);
}

// What lands on the screen of a write partly or wholly off it: the cells inside, and not
// one cell more.
TEST(TextKitWrites, WritesOffTheScreenKeepOnlyTheCellsOnIt) {
  std::string kLong;  // 100 printable characters, no two neighbours alike
  for (int i = 0; i < 100; ++i) kLong += static_cast<char>('!' + i % 90);
  struct Case {
    std::string text;
    int row, col;
    int firstCol;       // where what is left lands (0: nothing lands)
    std::string shown;  // what is left
  };
  // The character at index i belongs in column col + i, so a start left of the screen loses its
  // first 1 - col characters: "abc" at -1 keeps index 2, the long text at -9 keeps indices 10 to
  // 89. At the two int limits this arithmetic would overflow if done in int.
  const Case kCases[] = {
      {"abc", 5, -1, 1, "c"},
      {"abc", 5, -2, 0, ""},
      {"abcdef", 5, 78, 78, "abc"},
      {"abc", 5, 81, 0, ""},
      {"abc", 0, 5, 0, ""},
      {"abc", 26, 5, 0, ""},
      {"abc", 5, std::numeric_limits<int>::max(), 0, ""},
      {"abc", 5, std::numeric_limits<int>::min(), 0, ""},
      {"", 5, 1, 0, ""},
      {kLong, 25, -9, 1, kLong.substr(10, 80)},
  };
  for (const Case& c : kCases) {
    FakePlatform fp;
    fp.kit.FastWrite(c.text, c.row, c.col, 0x1E);
    // A fresh buffer equals the untouched screen, so comparing all cells also catches a stray
    // write in another row. Where nothing lands the loop doesn't run and firstCol isn't used.
    ScreenBuffer expected;
    for (std::size_t i = 0; i < c.shown.size(); ++i) {
      expected.At(c.row, c.firstCol + static_cast<int>(i)) = Cell{static_cast<std::uint8_t>(c.shown[i]), 0x1E};
    }
    EXPECT_TRUE(fp.kit.screen().cells == expected.cells) << c.text << " at " << c.row << ", " << c.col << "\n"
                                                         << fp.Screen();
  }
}

TEST(TextKitWrites, FrameAreaUsesTheCurrentFrameCharacters) {
  FakePlatform fp;
  fp.kit.SetFrameChars(kSingleFrame);
  fp.kit.FrameArea(2, 2, 6, 4, 0x1E, 0x1F, "ab");
  EXPECT_EQ(fp.Text(2, 2, 5), "┌ab─┐");  // centred, the odd cell after
  EXPECT_EQ(fp.Text(3, 2, 5), "│   │");
  EXPECT_EQ(fp.Text(4, 2, 5), "└───┘");
  EXPECT_EQ(fp.Attr(2, 3), 0x1F);
  EXPECT_EQ(fp.Attr(2, 5), 0x1E);
}

TEST(TextKitTexts, PadAndCentre) {
  EXPECT_EQ(PadRight("ab", 5), "ab   ");
  EXPECT_EQ(PadRight("ab", 4, '.'), "ab..");
  // The width is a minimum: a longer text isn't cut.
  EXPECT_EQ(PadRight("abcdef", 3), "abcdef");
  struct Case {
    const char* text;
    int width;
    const char* centred;
  };
  const Case kCases[] = {
      {"ab", 5, " ab  "},      // the odd blank goes after
      {"abc", 7, "  abc  "},
      {"", 3, "   "},
      {"abcd", 4, "abcd"},     // as long as the width: unchanged
      {"abcdef", 4, "abcdef"}, // longer: unchanged
  };
  for (const Case& c : kCases) EXPECT_EQ(Centre(c.text, c.width), c.centred) << c.text << " in " << c.width;
}

// --- line editor

struct EditCase {
  const char* start;
  // Key names separated by blanks; a quoted run is typed character by character.
  const char* script;
  int maxLen;
  const char* text;
  // What LastEditCommand gives afterwards: 3 for Enter, 0 for Esc, otherwise the number the ending
  // key was bound to.
  int command;
  bool escaped;
};

TEST(LineEditor, EditingKeys) {
  // In the fourth case two Lefts put the cursor between a and b, so Backspace removes the a. Right
  // at the end and Backspace at the start do nothing and don't end the edit.
  const EditCase kCases[] = {
      {"", "\"12.5\" Enter", 10, "12.5", 3, false},
      {"abc", "x Enter", 10, "abcx", 3, false},                   // cursor starts at the end
      {"abc", "Home x Enter", 10, "xabc", 3, false},
      {"abc", "Left Left Backspace Enter", 10, "bc", 3, false},
      {"abc", "Home Del Enter", 10, "bc", 3, false},
      {"abc", "Home Right Del End y Enter", 10, "acy", 3, false},
      {"abc", "Backspace Backspace Backspace Backspace z Enter", 10, "z", 3, false},
      {"abcdef", "Ctrl-Y \"q\" Enter", 10, "q", 3, false},
      {"abc", "\"defgh\" Enter", 5, "abcde", 3, false},            // at most maxLen characters
      {"abc", "Left Right Right Right \"d\" Enter", 10, "abcd", 3, false},
      {"abc", "Esc", 10, "abc", 0, true},
      {"abc", "F3", 10, "abc", 23, false},                         // bound key ends the edit
      {"abc", "d Down", 10, "abcd", kCmdDown, false},
  };
  for (const EditCase& c : kCases) {
    FakePlatform fp;
    fp.kit.AddEditCommand(23, keys::F3);
    fp.kit.AddEditCommand(kCmdDown, keys::Down);
    fp.Keys(c.script);
    std::string text = c.start;
    // Starts as the opposite of the expected value, so Edit has to set it in both outcomes.
    bool escaped = !c.escaped;
    fp.kit.Edit("", 5, 10, c.maxLen, 0x1E, 0x7E, 0x7E, escaped, text);
    EXPECT_EQ(text, c.text) << c.script;
    EXPECT_EQ(fp.kit.LastEditCommand(), c.command) << c.script;
    EXPECT_EQ(escaped, c.escaped) << c.script;
    // An edit that ended too early would leave keys behind in the script.
    EXPECT_EQ(fp.terminal.PendingKeys(), 0) << c.script;
  }
}

TEST(LineEditor, DrawsPromptAndPaddedField) {
  FakePlatform fp;
  fp.Keys("Enter");
  std::string text = "ab";
  bool escaped = false;
  // The prompt fills columns 3 to 8 and the field the next 6 cells, 9 to 14; column 15 keeps the
  // screen's own attribute.
  fp.kit.Edit("Name: ", 4, 3, 6, 0x1E, 0x7E, 0x7E, escaped, text);
  EXPECT_EQ(fp.Text(4, 3, 12), "Name: ab    ");
  EXPECT_EQ(fp.Attr(4, 3), 0x1E);
  EXPECT_EQ(fp.Attr(4, 9), 0x7E);
  EXPECT_EQ(fp.Attr(4, 14), 0x7E);
  EXPECT_EQ(fp.Attr(4, 15), 0x07);
  EXPECT_EQ(fp.terminal.Cursor().col, 11);  // after "ab"
}

TEST(LineEditor, RebindingAKeyTakesTheNewCommand) {
  FakePlatform fp;
  EXPECT_TRUE(fp.kit.AddEditCommand(21, keys::F1));
  EXPECT_TRUE(fp.kit.AddEditCommand(40, keys::F1));
  fp.Keys("F1");
  std::string text;
  bool escaped = false;
  fp.kit.Edit("", 1, 1, 5, 7, 7, 7, escaped, text);
  EXPECT_EQ(fp.kit.LastEditCommand(), 40);
  fp.kit.ClearEditCommands();
  // Enter still ends the edit with 3 after the clearing, so it doesn't depend on the added
  // commands.
  fp.Keys("F1 Enter");
  fp.kit.Edit("", 1, 1, 5, 7, 7, 7, escaped, text);
  EXPECT_EQ(fp.kit.LastEditCommand(), 3);  // an unbound F1 is ignored
}

TEST(LineEditor, ScrollsATextLongerThanTheField) {
  FakePlatform fp;
  fp.Keys("Enter");
  std::string text = "abcdefghij";
  bool escaped = false;
  // The limit of 4 sizes the field but doesn't cut a text that is already longer. The cursor
  // starts after the last character, so the last four are in view.
  fp.kit.Edit("", 2, 1, 4, 7, 7, 7, escaped, text);
  EXPECT_EQ(text, "abcdefghij");  // nothing lost
  EXPECT_EQ(fp.Text(2, 1, 5), "ghij ");
}

// --- keys and time

TEST(TextKitTime, WaitForKeyLeavesTheKeyAndEndsAtOnce) {
  FakePlatform fp;
  fp.Keys("x");
  // This only looks for the key: no simulated time passes, and ReadKey still gets it.
  EXPECT_TRUE(fp.kit.WaitForKeyOrTimeout(4000));
  EXPECT_EQ(fp.terminal.NowMs(), 0);
  EXPECT_EQ(fp.kit.ReadKey(), KeyForChar('x'));
  EXPECT_FALSE(fp.kit.WaitForKeyOrTimeout(3000));
  EXPECT_EQ(fp.terminal.NowMs(), 3000);
  // Reading from an empty script throws instead of blocking, which lets a test end code that waits
  // for keys.
  EXPECT_THROW(fp.kit.ReadKey(), ScriptEnded);
}

TEST(TextKitTime, KeyWaitsPresentTheScreen) {
  FakePlatform fp;
  fp.kit.FastWrite("shown", 12, 1, 0x1E);
  EXPECT_NE(fp.terminal.ScreenLine(12).substr(0, 5), "shown");
  // Called for its side effect of presenting the buffer; until then the write is not on the
  // terminal.
  fp.kit.KeyPressed();
  EXPECT_EQ(fp.terminal.ScreenLine(12).substr(0, 5), "shown");
  EXPECT_EQ(fp.terminal.Attr(12, 1), 0x1E);
}

}  // namespace
}  // namespace talverne
