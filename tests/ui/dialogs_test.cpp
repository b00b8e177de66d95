#include "ui/dialogs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/fake_platform.h"

namespace talverne {
namespace {

// ww1-like background so restoring can be seen.
void Background(FakePlatform& fp) {
  OpenWindow(fp.kit, "ww1", 1, 1, 80, 25, false, 0x07, 0x07, 0x07, "");
  fp.kit.FastWrite("background", 12, 30, 0x1E);
}

TEST(ShowWarning, LayoutAndColours) {
  FakePlatform fp;
  Background(fp);
  fp.Keys("Esc");
  ShowWarning(fp.kit, "Nothing designed yet!");
  // What was shown while the warning waited for its key:
  const MemoryTerminal& t = fp.terminal;
  std::string border;
  for (int i = 0; i < 25; ++i) border += "═";
  EXPECT_EQ(ScreenCellsText(t.Screen(), 10, 10, 61), "╔" + border + " WARNING " + border + "╗");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 13, 11, 59), Centre("Nothing designed yet!", 59));
  EXPECT_EQ(ScreenCellsText(t.Screen(), 15, 11, 59), Centre(" press ESC to exit ", 59));
  EXPECT_EQ(ScreenCellsText(t.Screen(), 16, 10, 1), "╚");
  EXPECT_EQ(ScreenCellsText(t.Screen(), 16, 70, 1), "╝");
  EXPECT_EQ(t.Attr(10, 10), 0x4F);
  EXPECT_EQ(t.Attr(13, 11), 0xCF);  // the message blinks
  EXPECT_EQ(t.Attr(15, 11), 0x4F);  // the prompt does not
  EXPECT_EQ(t.Attr(12, 40), 0x4F);
  EXPECT_EQ(t.Cursor().row, 15);
  EXPECT_EQ(t.Cursor().col, 50);
  EXPECT_EQ(t.Sounds(), (std::vector<int>{500, 0}));
  EXPECT_GE(t.NowMs(), 200);
  // Closed: the screen beneath is back.
  EXPECT_EQ(fp.Text(12, 30, 10), "background");
  EXPECT_EQ(fp.Text(13, 11, 5), "     ");
  EXPECT_EQ(fp.kit.WindowCount(), 1);
}

TEST(ShowWarning, ClosesOnlyOnEsc) {
  FakePlatform fp;
  Background(fp);
  fp.Keys("Enter a Space F1 Up Esc x");
  ShowWarning(fp.kit, "Bad file");
  EXPECT_EQ(fp.terminal.PendingKeys(), 1);  // x is for whoever reads next
  FakePlatform other;
  other.Keys("Enter a");
  EXPECT_THROW(ShowWarning(other.kit, "Bad file"), ScriptEnded);
}

TEST(ShowWarning, LongMessageStaysInsideTheFrame) {
  FakePlatform fp;
  const std::string path(70, 'p');
  fp.Keys("Esc");
  ShowWarning(fp.kit, "Cannot write " + path);
  const ScreenBuffer& s = fp.terminal.Screen();
  EXPECT_EQ(ScreenCellsText(s, 13, 70, 1), "║");
  EXPECT_EQ(ScreenCellsText(s, 14, 70, 1), "║");
  const std::string message = "Cannot write " + path;
  EXPECT_EQ(ScreenCellsText(s, 13, 11, 59), message.substr(0, 59));
  EXPECT_EQ(ScreenCellsText(s, 14, 11, 59), Centre(message.substr(59), 59));
}

TEST(ShowMessage, LeavesItsKeyForTheNextReader) {
  FakePlatform fp;
  Background(fp);
  fp.Keys("F3");
  ShowMessage(fp.kit, "Printing  A.fil");
  EXPECT_EQ(fp.terminal.PendingKeys(), 1);
  const MemoryTerminal& t = fp.terminal;  // as shown while it waited
  EXPECT_EQ(ScreenCellsText(t.Screen(), 13, 11, 59), Centre("Printing  A.fil", 59));
  EXPECT_EQ(t.Attr(13, 30), 0xB0);  // blinking black on cyan
  EXPECT_EQ(t.Attr(11, 11), 0x30);
  EXPECT_EQ(ScreenCellsText(t.Screen(), 10, 38, 5), "═════");  // no header
  EXPECT_EQ(fp.terminal.NowMs(), 0);
  EXPECT_EQ(fp.kit.ReadKey(), keys::F3);
  EXPECT_EQ(fp.Text(12, 30, 10), "background");
}

TEST(ShowMessage, EndsAfterThreeSecondsWithoutAKey) {
  FakePlatform fp;
  ShowMessage(fp.kit, "Korvex netlist written to A.CIR");
  EXPECT_EQ(fp.terminal.NowMs(), 3000);
  EXPECT_EQ(fp.kit.WindowCount(), 0);
}

// --- FilePick

class FilePickTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fp.files.files["b.fil"] = "x";
    fp.files.files["a.fil"] = "x";
    fp.files.files["notes.txt"] = "x";
    fp.files.files["sub/c.fil"] = "x";
    OpenWindow(fp.kit, "ww1", 1, 1, 80, 25, false, 0x07, 0x07, 0x07, "");
  }
  FakePlatform fp;
};

TEST_F(FilePickTest, EnterOnEmptyFieldOpensThePickAndTheNameIsConfirmed) {
  // Field emptied, Enter opens the pick: "../", "sub/", "a.fil", "b.fil".
  fp.Keys("Ctrl-Y Enter Down Down Down snap Enter Enter");
  const std::string result = FilePick(fp.kit, true, "*.fil ", " Enter filename or *.*** ", "*.fil ");
  EXPECT_EQ(result, "b.fil");
  EXPECT_EQ(fp.kit.WindowCount(), 1);
}

// A name on disk may hold any character but "/" and NUL; one with a control character
// would break the netlist and report lines it ends up in, so no command takes it.
TEST(FilePick, NameWithAControlCharacterIsABadFilename) {
  for (const char* name : {"a\n.control.fil", "sub\r/b.fil", "c\x1b[2J.fil", "d\x7f.fil"}) {
    FakePlatform fp;
    fp.files.files[name] = "x";
    OpenWindow(fp.kit, "ww1", 1, 1, 80, 25, false, 0x07, 0x07, 0x07, "");
    const bool inFolder = std::string(name).find('/') != std::string::npos;
    fp.Keys(inFolder ? "Down Enter Down Enter Esc" : "Down Enter Esc");  // past "../" (and into the folder)
    const std::string result = FilePick(fp.kit, false, "*.fil", "", "*.fil");
    EXPECT_EQ(result, "") << name;
    EXPECT_EQ(fp.terminal.PendingKeys(), 0) << name;  // the Esc closed the warning
    EXPECT_NE(ScreenRowText(fp.terminal.Screen(), 13).find("Bad Filename"), std::string::npos) << name;
  }
}

TEST_F(FilePickTest, PickListShowsDirectoriesAndMatchingFiles) {
  fp.Keys("Ctrl-Y Enter");
  EXPECT_THROW(FilePick(fp.kit, true, "", " Save As: ", "*.fil "), ScriptEnded);
  const ScreenBuffer& s = fp.terminal.Screen();
  EXPECT_EQ(ScreenCellsText(s, 11, 31, 20), " ../                ");
  EXPECT_EQ(ScreenCellsText(s, 12, 31, 20), " sub/               ");
  EXPECT_EQ(ScreenCellsText(s, 13, 31, 20), " a.fil              ");
  EXPECT_EQ(ScreenCellsText(s, 14, 31, 20), " b.fil              ");
  EXPECT_EQ(ScreenCellsText(s, 15, 30, 1), "╚");  // fitted to the four entries
  EXPECT_EQ(fp.terminal.Attr(11, 31), 0x70);      // selected
  EXPECT_EQ(fp.terminal.Attr(12, 31), 0x0F);      // a directory
  EXPECT_EQ(fp.terminal.Attr(13, 31), 0x07);
  // The FW prompt window beneath.
  EXPECT_EQ(ScreenCellsText(s, 6, 25, 1), "╔");
  EXPECT_EQ(ScreenCellsText(s, 6, 42, 12), "═ Save As: ═");
}

TEST_F(FilePickTest, PickedNameAppearsInTheFieldForConfirmation) {
  fp.Keys("Enter Down Down Enter");  // default is empty: the pick opens at once; a.fil
  EXPECT_THROW(FilePick(fp.kit, true, "", " Save As: ", "*.fil"), ScriptEnded);
  EXPECT_EQ(fp.Text(7, 26, 10), "a.fil     ");
  EXPECT_EQ(fp.Attr(7, 26), 0x7E);
}

TEST_F(FilePickTest, EnteringADirectory) {
  fp.Keys("Enter Down Enter Down Enter Enter");  // sub/, then ../ c.fil
  EXPECT_EQ(FilePick(fp.kit, true, "", " Save As: ", "*.fil"), "sub/c.fil");
}

TEST_F(FilePickTest, ALongFolderNameKeepsTheMaskInTheHeader) {
  fp.files.files["sub with space/d.fil"] = "x";
  fp.Keys("Enter Down Down Enter");  // "sub with space/"
  EXPECT_THROW(FilePick(fp.kit, true, "", " Save As: ", "*.fil"), ScriptEnded);
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 10, 30, 22), "╔ ...th space/*.fil ═╗");
  EXPECT_EQ(ScreenCellsText(fp.terminal.Screen(), 12, 31, 7), " d.fil ");
}

TEST_F(FilePickTest, ClimbingBackOutOfADirectory) {
  fp.Keys("Enter Down Enter Enter Down Down Enter Enter");  // sub/, ../, a.fil
  EXPECT_EQ(FilePick(fp.kit, true, "", " Save As: ", "*.fil"), "a.fil");
}

TEST_F(FilePickTest, EscGivesAnEmptyResultWithoutWarning) {
  fp.Keys("x Esc");
  EXPECT_EQ(FilePick(fp.kit, true, "A.fil", " Save As: ", "*.fil"), "");
  EXPECT_TRUE(fp.terminal.Sounds().empty());
  EXPECT_EQ(fp.kit.WindowCount(), 1);
}

// With the arrows of the window below still bound, a click beside the name (the dialog's
// last column) is no key: no pick list opens, typing goes on.
TEST_F(FilePickTest, AClickBesideTheNameOpensNoPickList) {
  RegisterEditKeys(fp.kit);
  fp.Keys("click:7,69 \"new.fil\" Enter");
  EXPECT_EQ(FilePick(fp.kit, true, "", " Save As: ", "*.fil"), "new.fil");
  EXPECT_EQ(fp.terminal.PendingKeys(), 0);
}

TEST_F(FilePickTest, TypedNameIsTheResult) {
  fp.Keys("Ctrl-Y \"new.fil\" Enter");
  EXPECT_EQ(FilePick(fp.kit, true, "Untitled", " Untitled Name File: ", "*.fil"), "new.fil");
}

TEST_F(FilePickTest, FailedPickThenEscWarnsBadFile) {
  fp.Keys("Enter Esc Esc snap Esc");  // pick cancelled, dialog cancelled, warning closed
  EXPECT_EQ(FilePick(fp.kit, true, "", " Save As: ", "*.fil"), "");
  EXPECT_EQ(fp.terminal.Sounds(), (std::vector<int>{500, 0}));
}

TEST_F(FilePickTest, NameTypedAfterAFailedPickIsTaken) {
  fp.Keys("Enter Esc \"z.fil\" Enter");
  EXPECT_EQ(FilePick(fp.kit, true, "", " Save As: ", "*.fil"), "z.fil");
  EXPECT_TRUE(fp.terminal.Sounds().empty());
}

TEST_F(FilePickTest, WithoutPromptThePickRunsOnce) {
  fp.Keys("Down Down Enter");
  EXPECT_EQ(FilePick(fp.kit, false, "", "", "*.fil"), "a.fil");
  fp.Keys("Esc Esc");
  EXPECT_EQ(FilePick(fp.kit, false, "", "", "*.fil"), "");  // "Bad file" closed by the second Esc
  EXPECT_EQ(fp.terminal.Sounds(), (std::vector<int>{500, 0}));
}

TEST_F(FilePickTest, PickScrollsALongList) {
  for (int i = 0; i < 30; ++i) fp.files.files["f" + std::to_string(100 + i) + ".fil"] = "";
  fp.Keys("PgDn PgDn Down End Up snap Enter");
  EXPECT_EQ(FilePick(fp.kit, false, "", "", "*.FIL"), "f128.fil");  // mask case ignored
  // Bottom row 60 is fitted to the screen: the list ends on row 25 and scrolls.
  const ScreenBuffer& s = fp.terminal.Screen();
  EXPECT_EQ(ScreenCellsText(s, 25, 30, 1), "╚");
  EXPECT_EQ(ScreenCellsText(s, 23, 31, 10), " f128.fil ");
  EXPECT_EQ(fp.terminal.Attr(23, 31), 0x70);
  EXPECT_EQ(ScreenCellsText(s, 10, 50, 1), "\u2191");  // more above
  EXPECT_EQ(ScreenCellsText(s, 25, 50, 1), "═");       // nothing below the last
}

// Entries on rows 11.. ("../", "sub/", "a.fil", "b.fil"), columns 31..49.
TEST_F(FilePickTest, AClickSelectsADoubleClickChooses) {
  struct Case {
    const char* script;
    const char* chosen;
  };
  const Case kCases[] = {
      {"click:14,35 Enter", "b.fil"},
      {"dclick:13,49", "a.fil"},
      {"dclick:12,31 dclick:12,40", "sub/c.fil"},  // a directory is entered: "../", "c.fil"
      {"click:14,35 click:15,35 click:5,5 rclick:11,35 click:14,30 Enter", "b.fil"},  // beside the entries
  };
  for (const Case& c : kCases) {
    fp.Keys(c.script);
    EXPECT_EQ(FilePick(fp.kit, false, "", "", "*.fil"), c.chosen) << c.script;
    EXPECT_EQ(fp.terminal.PendingKeys(), 0) << c.script;
  }
}

TEST_F(FilePickTest, AClickOnAScrollMarkTurnsThePage) {
  for (int i = 0; i < 30; ++i) fp.files.files["f" + std::to_string(100 + i) + ".fil"] = "";
  // Rows 11..24 show 14 of the 34 entries; the frame rows 10 and 25 carry the marks (none
  // above at first).
  fp.Keys("click:10,40 click:25,40 click:25,40 click:10,40 dclick:11,35");
  EXPECT_EQ(FilePick(fp.kit, false, "", "", "*.fil"), "f110.fil");  // entry 14, on top after PgUp
}

// --- fatal paths

TEST(FatalError, RestoresTheTerminalAndExitsWithOne) {
  FakePlatform fp;
  EXPECT_EXIT(
      {
        dup2(2, 1);  // the message goes to standard output; show it to the death test
        FatalMakeWindow(fp.kit, "ww1");
      },
      ::testing::ExitedWithCode(1), "Error: cannot MakeWindow ww1 in function FilePick\n");
  EXPECT_EXIT(
      {
        dup2(2, 1);
        fp.kit.FailNextWindow(false, true);
        OpenWindow(fp.kit, "MW", 10, 10, 70, 16, true, 0x4F, 0x4F, 0x4F, " WARNING ");
      },
      ::testing::ExitedWithCode(1), "Error: cannot DisplayWindow MW in function FilePick");
}

TEST(FatalError, ShutsTheTerminalDownFirst) {
  struct Recording : MemoryTerminal {
    void Shutdown() override {
      std::fputs("[shutdown]", stderr);
      MemoryTerminal::Shutdown();
    }
  };
  Recording t;
  MemoryFileSystem files;
  TextKit kit(t, files);
  EXPECT_EXIT(
      {
        dup2(2, 1);
        FatalError(kit, "boom");
      },
      ::testing::ExitedWithCode(1), "\\[shutdown\\]boom");
}

TEST(RegisterEditKeys, BindsFunctionKeysAndArrows) {
  FakePlatform fp;
  RegisterEditKeys(fp.kit);
  const std::pair<const char*, int> kCases[] = {{"F1", 21}, {"F4", 24}, {"F7", 27}, {"Up", 28}, {"Down", 29}};
  for (const auto& [key, command] : kCases) {
    fp.Keys(key);
    std::string text;
    bool escaped = false;
    fp.kit.Edit("", 1, 1, 5, 7, 7, 7, escaped, text);
    EXPECT_EQ(fp.kit.LastEditCommand(), command) << key;
  }
}

TEST(RegisterEditKeys, AFailedBindingIsFatal) {
  const std::pair<int, const char*> kCases[] = {
      {0, "Error Adding Command F1"}, {4, "Error Adding Command F5"},
      {7, "Error Adding Up Key"},     {8, "Error Adding Down Key"},
  };
  for (const auto& [successes, message] : kCases) {
    FakePlatform fp;
    fp.kit.FailEditCommandAfter(successes);
    EXPECT_EXIT(
        {
          dup2(2, 1);
          RegisterEditKeys(fp.kit);
        },
        ::testing::ExitedWithCode(1), message);
  }
}

// --- name helpers

TEST(FindLastDot, Cases) {
  struct Case {
    const char* name;
    int before;
    int dotPos;
    bool found;
  };
  const Case kCases[] = {
      {"A.B.FIL", 0, 4, true},          // the last of two dots
      {"NAME", 7, 7, false},            // none: the position is left as it was
      {"", 3, 3, false},
      {".fil", 0, 1, true},
      {"ABCDEFGHIJKLMNO.X", 0, 16, true},
      {"ABCDEFGHIJKLMNOP.X", 5, 5, false},  // only the first 16 characters count
      {"A.CDEFGHIJKLMNOPQ.X", 0, 2, true},
  };
  for (const Case& c : kCases) {
    int dot = c.before;
    bool found = !c.found;
    FindLastDot(c.name, dot, found);
    EXPECT_EQ(dot, c.dotPos) << c.name;
    EXPECT_EQ(found, c.found) << c.name;
  }
}

TEST(NameHelpers, BlankFromAndOverwriteExtension) {
  struct Case {
    const char* name;
    int dot;
    const char* ext;
    const char* result;
  };
  const Case kCases[] = {
      {"FILTER.fil", 7, ".CIR", "FILTER.CIR"},
      {"A.FIL", 2, ".SWC", "A.SWC"},
      {"ABCDEFGH.Fil", 9, ".CIR", "ABCDEFGH.CIR"},
      {"AB.F", 3, ".CIR", "AB.C"},  // a short extension: the length does not change
  };
  for (const Case& c : kCases) {
    std::string name = c.name;
    BlankFrom(name, c.dot);
    EXPECT_EQ(name.size(), std::string(c.name).size()) << c.name;
    OverwriteExtension(name, c.dot, c.ext);
    EXPECT_EQ(name, c.result) << c.name;
  }
  std::string s = "ABCDEFGHIJKLMNOPQRS";
  BlankFrom(s, 15);
  EXPECT_EQ(s, "ABCDEFGHIJKLMN  QRS");  // through position 16 only
  std::string shortName = "AB";
  BlankFrom(shortName, 5);
  EXPECT_EQ(shortName, "AB");
}

}  // namespace
}  // namespace talverne
