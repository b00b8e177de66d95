#include <gtest/gtest.h>

#include <span>

#include "support/fake_platform.h"

namespace talverne {
namespace {

constexpr MenuColors kBar{0x0E, 0x2E, 0x70, 0x7E, 0x76, 0x0E, 0x19, 0x78};
constexpr MenuColors kDrop{0x76, 0x2E, 0x70, 0x7E, 0x76, 0x0E, 0x19, 0x78};

// A tree shaped like the program's: sub-menus, a gap, a hot key that is not the first letter.
void BuildTestMenu(Menu& menu) {
  menu.DropDown(1, 2, 1, MenuOrientation::Horizontal, kNoFrame, kBar, "");
  menu.Item("File", 1, 1, 1, "");
  menu.DropDown(1, 3, 1, MenuOrientation::Vertical, kSingleFrame, kDrop, "");
  menu.Item("Open", 1, 1, 11, "");
  menu.Item("Save ", 2, 1, 12, "");
  menu.Item("Save as...", 3, 3, 13, "");
  menu.Item("Print Summary", 5, 1, 15, "");
  menu.Item("Netlist >", 6, 1, 16, "");
  menu.DropDown(12, 9, 1, MenuOrientation::Vertical, kSingleFrame, kDrop, "");
  menu.Item("KORVEX", 1, 1, 161, "");
  menu.Item("SWITCAP", 2, 1, 162, "");
  menu.CloseLevel();
  menu.Item("Quit", 7, 1, 17, "");
  menu.CloseLevel();
  menu.Item("Specify", 7, 1, 2, "");
  menu.DropDown(7, 3, 1, MenuOrientation::Vertical, kSingleFrame, kDrop, "");
  menu.Item("Low Pass", 1, 1, 21, "");
  menu.Item("Band Pass", 3, 1, 23, "");
  menu.Item("Band Reject", 4, 6, 24, "");
  menu.Item("Non-Standard", 6, 1, 25, "");
  menu.CloseLevel();
  menu.Item("Circuits", 30, 2, 4, "");
  menu.DropDown(30, 3, 1, MenuOrientation::Vertical, kSingleFrame, kDrop, "");
  menu.Item("RC Biquads >", 1, 1, 41, "");
  menu.DropDown(44, 4, 1, MenuOrientation::Vertical, kSingleFrame, kDrop, "");
  menu.Item("Akerberg-Mossberg", 1, 1, 411, "");
  menu.Item("Tow-Thomas", 2, 1, 412, "");
  menu.CloseLevel();
  menu.Item("SC Biquads", 2, 1, 42, "");
  menu.CloseLevel();
  menu.Item("Plots", 42, 1, 5, "");
  menu.DropDown(42, 3, 1, MenuOrientation::Vertical, kSingleFrame, kDrop, "");
  menu.Item("Bode", 1, 1, 51, "");
  menu.Item("S pole-zero", 2, 1, 52, "");
  menu.CloseLevel();
  menu.Finish();
}

struct MenuFixture : ::testing::Test {
  MenuFixture() {
    fp.kit.MakeWindow(1, 1, 80, 25, false, true, false, 0x07, 0x07, 0x07, "");
    fp.kit.DisplayWindow();
    fp.kit.MakeWindow(1, 2, 80, 25, false, true, false, 0x14, 0x14, 0x1C, "");
    fp.kit.DisplayWindow();
    BuildTestMenu(menu);
  }
  std::int32_t Choose(const char* script) {
    fp.Keys(script);
    const std::int32_t code = fp.kit.MenuChoice(menu);
    EXPECT_EQ(fp.terminal.PendingKeys(), 0) << script;
    return code;
  }
  FakePlatform fp;
  Menu menu;
};

struct ChoiceCase {
  const char* script;
  std::int32_t code;
};

// Each script on a fresh menu: the command it chooses, every key used.
void ExpectChoices(std::span<const ChoiceCase> cases) {
  for (const ChoiceCase& c : cases) {
    FakePlatform fresh;
    Menu m;
    BuildTestMenu(m);
    fresh.Keys(c.script);
    try {
      EXPECT_EQ(fresh.kit.MenuChoice(m), c.code) << c.script;
    } catch (const ScriptEnded&) {
      ADD_FAILURE() << c.script << ": no command chosen";
    }
    EXPECT_EQ(fresh.terminal.PendingKeys(), 0) << c.script;
  }
}

TEST_F(MenuFixture, KeysChooseCommands) {
  const ChoiceCase kCases[] = {
      {"Esc", 0},                              // Esc at the top bar is no command
      {"Enter Enter", 11},                     // Enter opens, Enter chooses
      {"Down Down Enter", 12},                 // Down opens, Down moves
      {"Right Enter Enter", 21},
      {"Left Enter Enter", 51},                // Left wraps to the last title
      {"f Up Enter", 17},                      // Up wraps to the last item
      {"s Down Down Down Enter", 25},          // the gap is skipped
      {"s b", 23}, {"s r", 24},                // hot key 6 of "Band Reject"
      {"S B", 23},                             // letter case does not matter
      {"i Enter Enter", 411},                  // the hot key of Circuits is its i
      {"i r t", 412},
      {"f n k", 161},
      {"f n Down Right Enter", 162},           // Right on a plain item does nothing
      {"f Down Down Down Down Right s", 162},  // Right opens the sub-menu
      {"f n Left Left Right Enter Enter", 21}, // Left closes one level each
      {"f n Esc Esc Right Down Enter", 21},
      {"f n Alt-P Enter", 51},                 // Alt+letter opens a title from any level
      {"Alt-S Down Enter", 23},
      {"x q 1 F10 f q", 17},                   // keys with no item are ignored
  };
  ExpectChoices(kCases);
}

TEST_F(MenuFixture, DropDownsStayOpenAfterACommand) {
  EXPECT_EQ(Choose("i r t"), 412);
  EXPECT_EQ(Choose("Enter"), 412);  // same item, same levels
  EXPECT_EQ(Choose("Up Enter"), 411);
  EXPECT_EQ(Choose("Left Down Enter"), 42);
  EXPECT_EQ(Choose("Esc Esc"), 0);
  EXPECT_EQ(Choose("Enter Enter"), 42);  // at the bar on Circuits; its drop-down keeps its item
}

TEST_F(MenuFixture, BarLayoutAndColours) {
  fp.Keys("snap");
  fp.kit.FastWrite(std::string(40, ' '), 2, 41, 0x7E);
  EXPECT_THROW(fp.kit.MenuChoice(menu), ScriptEnded);
  EXPECT_EQ(fp.Text(2, 1, 50), "File  Specify" + std::string(16, ' ') + "Circuits    Plots    ");
  EXPECT_EQ(fp.Attr(2, 1), 0x7E);   // the active title
  EXPECT_EQ(fp.Attr(2, 4), 0x7E);
  EXPECT_EQ(fp.Attr(2, 5), 0x70);   // the bar between titles
  EXPECT_EQ(fp.Attr(2, 7), 0x76);   // hot key
  EXPECT_EQ(fp.Attr(2, 8), 0x70);
  EXPECT_EQ(fp.Attr(2, 31), 0x76);  // the i of Circuits
  EXPECT_EQ(fp.Attr(2, 46), 0x70);  // the bar ends with Plots
  EXPECT_EQ(fp.Attr(2, 47), 0x7E);
  EXPECT_EQ(fp.Attr(3, 1), 0x14);
  EXPECT_FALSE(fp.terminal.Cursor().visible);
}

TEST_F(MenuFixture, DropDownAndSubMenuLayout) {
  EXPECT_THROW(Choose("f n"), ScriptEnded);
  // File at (1, 3): one blank each side of the longest label, rows by position.
  EXPECT_EQ(fp.Text(3, 1, 17), "┌───────────────┐");
  EXPECT_EQ(fp.Text(4, 1, 17), "│ Open          │");
  EXPECT_EQ(fp.Text(7, 1, 17), "│               │");  // position 4 is empty
  EXPECT_EQ(fp.Text(9, 1, 11), "│ Netlist >");
  EXPECT_EQ(fp.Text(11, 1, 11), "└──────────");
  // Netlist at (12, 9) over it.
  EXPECT_EQ(fp.Text(9, 12, 11), "┌─────────┐");
  EXPECT_EQ(fp.Text(10, 12, 11), "│ KORVEX  │");
  EXPECT_EQ(fp.Text(11, 12, 11), "│ SWITCAP │");
  EXPECT_EQ(fp.Text(12, 12, 11), "└─────────┘");
  EXPECT_EQ(fp.Attr(3, 1), 0x76);    // frame
  EXPECT_EQ(fp.Attr(4, 3), 0x76);    // hot key O
  EXPECT_EQ(fp.Attr(4, 4), 0x70);    // body
  EXPECT_EQ(fp.Attr(4, 2), 0x70);
  EXPECT_EQ(fp.Attr(9, 2), 0x7E);    // the open item stays selected, whole row
  EXPECT_EQ(fp.Attr(9, 5), 0x7E);
  EXPECT_EQ(fp.Attr(10, 14), 0x7E);  // KORVEX selected
  EXPECT_EQ(fp.Attr(11, 14), 0x76);  // S of SWITCAP, hot key
  EXPECT_EQ(fp.Attr(11, 15), 0x70);
  EXPECT_EQ(fp.Attr(13, 13), 0x78);  // shadow below
  EXPECT_EQ(fp.Attr(10, 23), 0x78);  // and to the right
  EXPECT_EQ(fp.Attr(9, 23), 0x14);
  EXPECT_EQ(fp.Attr(2, 1), 0x7E);    // File stays highlighted on the bar
}

TEST_F(MenuFixture, ClosingALevelRestoresWhatItCovered) {
  EXPECT_THROW(Choose("f n Left"), ScriptEnded);
  const ScreenBuffer withFile = fp.kit.screen();
  EXPECT_THROW(Choose("Right Left"), ScriptEnded);
  EXPECT_TRUE(fp.kit.screen().cells == withFile.cells);
}

TEST_F(MenuFixture, EraseAndRedraw) {
  const ScreenBuffer before = fp.kit.screen();
  EXPECT_EQ(Choose("p s"), 52);
  const ScreenBuffer open = fp.kit.screen();
  fp.kit.EraseMenuRemembering(menu);
  EXPECT_TRUE(fp.kit.screen().cells == before.cells);
  fp.kit.RedrawMenu(menu);
  EXPECT_TRUE(fp.kit.screen().cells == open.cells);
  EXPECT_EQ(Choose("Enter"), 52);  // the remembered drop-down is the open one
  fp.kit.EraseMenu(menu);
  EXPECT_TRUE(fp.kit.screen().cells == before.cells);
  EXPECT_EQ(Choose("Enter Enter"), 52);  // erased: the next choice starts at the bar, on Plots
}

TEST_F(MenuFixture, AWindowOverTheMenuGivesItBack) {
  EXPECT_EQ(Choose("f s"), 12);
  const ScreenBuffer open = fp.kit.screen();
  fp.kit.MakeWindow(10, 10, 70, 16, true, true, false, 0x4F, 0x4F, 0x4F, " WARNING ");
  fp.kit.DisplayWindow();
  fp.kit.EraseTopWindow();
  fp.kit.DisposeWindow();
  EXPECT_TRUE(fp.kit.screen().cells == open.cells);
}

}  // namespace
}  // namespace talverne

namespace talverne {
namespace {

TEST_F(MenuFixture, ClosingAfterTheBackgroundChangedShowsTheNewBackground) {
  // The plot commands: menu away, information window gone and back, menu back.
  EXPECT_EQ(Choose("p s"), 52);
  fp.kit.EraseMenuRemembering(menu);
  fp.kit.EraseTopWindow();
  fp.kit.DisposeWindow();
  fp.kit.RedrawMenu(menu);
  fp.kit.MakeWindow(1, 2, 80, 25, false, true, false, 0x1C, 0x1C, 0x1C, "");
  fp.kit.DisplayWindow();
  fp.kit.FastWrite(std::string(34, ' '), 2, 47, 0x74);
  EXPECT_THROW(Choose("Esc"), ScriptEnded);
  EXPECT_EQ(fp.Text(3, 42, 14), "              ");  // the drop-down is gone
  EXPECT_EQ(fp.Attr(3, 42), 0x1C);                 // and shows the new window, not the old
  EXPECT_EQ(fp.Attr(6, 55), 0x1C);                 // also where its shadow was
  EXPECT_EQ(fp.Attr(2, 40), 0x70);                 // the bar is still drawn
  fp.kit.EraseMenu(menu);
  EXPECT_EQ(fp.Attr(2, 40), 0x1C);
  EXPECT_EQ(fp.Attr(2, 47), 0x74);                 // beside the bar, the program's own
}

}  // namespace
}  // namespace talverne

namespace talverne {
namespace {

// Bar on row 2: File 1..4, Specify 7..13, Circuits 30..37, Plots 42..46. File drops down
// at rows 4.. (Open, Save, Save as..., -, Print Summary, Netlist >, Quit), columns 2..16;
// Netlist's sub-menu at rows 10..11, columns 13..21.
TEST(MenuClicks, ClicksChooseCommands) {
  const ChoiceCase kCases[] = {
      {"click:2,2 click:4,5", 11},                  // a title opens, an item chooses
      {"click:2,9 click:7,10", 24},
      {"dclick:2,44 dclick:5,45", 52},              // a double click is a click
      {"click:2,2 click:4,16", 11},                  // the whole line of an item counts
      {"click:2,2 click:9,5 click:11,15", 162},     // an item with ">" opens its sub-menu
      {"click:2,32 click:4,33 click:6,47", 412},
      {"click:2,2 click:2,44 Enter", 51},           // another title
      {"click:2,2 click:9,5 click:5,5", 12},        // a lower level closes the sub-menu
      {"click:2,2 click:20,60 Right Enter Enter", 21},  // outside: closes as Esc
      {"click:2,2 click:9,5 click:20,60 Down Enter", 17},  // one level
      {"click:2,2 click:7,5 click:3,5 Enter", 11},  // an empty line, the frame: nothing
      {"click:2,2 rclick:4,5 Down Enter", 12},      // the right button: nothing
      {"click:2,20 click:2,60 Enter Enter", 11},    // the bar between titles, beside it
  };
  ExpectChoices(kCases);
}

TEST(MenuClicks, AtTheBarAKeyLabelIsItsKey) {
  FakePlatform fp;
  Menu m;
  BuildTestMenu(m);
  fp.kit.FastWrite("Exit (ESC)", 2, 69, 0x74);
  fp.Keys("click:2,70");
  EXPECT_EQ(fp.kit.MenuChoice(m), 0);
  // With a drop-down open it closes that: Down opens File again, on Open.
  fp.Keys("click:2,2 click:2,70 Down Enter");
  EXPECT_EQ(fp.kit.MenuChoice(m), 11);
}

}  // namespace
}  // namespace talverne
