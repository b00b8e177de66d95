/*
 * Drives MemoryTerminal with key scripts and checks the parsed steps, the keys it returns and the
 * snapshot files it writes. A script is parsed into key, click and snap steps, which are queued
 * and then consumed by key tests and reads. A snap is carried out when a key test or read reaches
 * it, not when it is queued, so the order of screen writes and reads decides what a snapshot
 * holds. Tests that check files share a fixture with a scratch directory.
 */
#include "platform/memory_terminal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/fake_platform.h"

namespace talverne {
namespace {

// Flattens steps to bare key codes and drops click positions, so the click test compares whole
// steps instead.
std::vector<Key> KeysOf(const std::vector<ScriptStep>& steps) {
  std::vector<Key> out;
  for (const ScriptStep& s : steps) out.push_back(s.snap ? Key(0xFFFF) : s.key);
  return out;
}

struct ParseCase {
  const char* script;
  std::vector<Key> keys;  // 0xFFFF marks a snap
};

// A quoted string gives one key per character, and an empty one gives none. A # outside quotes
// drops the rest of its line, here with an Enter and an unmatched quote in it.
TEST(KeyScript, EveryTokenKind) {
  const ParseCase kCases[] = {
      {"Enter Esc Tab Backspace", {keys::Enter, keys::Esc, keys::Tab, keys::Backspace}},
      {"Del Ins Up Down Left Right", {keys::Del, keys::Ins, keys::Up, keys::Down, keys::Left, keys::Right}},
      {"Home End PgUp PgDn Space", {keys::Home, keys::End, keys::PgUp, keys::PgDn, 0x3920}},
      {"F1 F7 F10", {keys::F1, keys::F7, keys::F10}},
      {"Ctrl-A Ctrl-Y Ctrl-Z", {0x1E01, keys::CtrlY, 0x2C1A}},
      {"Alt-F Alt-Z", {0x2100, 0x2C00}},
      {"a Z 7 . * ?", {0x1E61, 0x2C5A, 0x0837, 0x342E, 0x092A, 0x353F}},
      {"\"a b\"", {0x1E61, 0x3920, 0x3062}},
      {"\"\\\"\\\\#\"", {0x2822, 0x2B5C, 0x0423}},  // \" \\ and a # inside quotes
      {"\"\"", {}},
      {"snap x snap", {0xFFFF, 0x2D78, 0xFFFF}},
      {"a # comment Enter \"x\n  b\t\r\nc", {0x1E61, 0x3062, 0x2E63}},
      {"", {}},
  };
  for (const ParseCase& c : kCases) {
    std::vector<ScriptStep> steps;
    std::string error;
    ASSERT_TRUE(ParseKeyScript(c.script, steps, &error)) << c.script << ": " << error;
    EXPECT_EQ(KeysOf(steps), c.keys) << c.script;
  }
}

// Positions are row then column, counted from 1 up to 25 and 80. ReadKey reports just keys::Mouse
// for a click; its cell and button are then read from LastClick.
TEST(KeyScript, ClicksNameACellOfTheScreen) {
  std::vector<ScriptStep> steps;
  std::string error;
  ASSERT_TRUE(ParseKeyScript("click:1,1 rclick:25,80 x dclick:7,40", steps, &error)) << error;
  const std::vector<ScriptStep> kWant = {
      {false, keys::Mouse, {1, 1, MouseButton::Left}},
      {false, keys::Mouse, {25, 80, MouseButton::Right}},
      {false, KeyForChar('x'), {}},
      {false, keys::Mouse, {7, 40, MouseButton::DoubleLeft}},
  };
  EXPECT_EQ(steps, kWant);
  MemoryTerminal t;
  t.PushScript("dclick:7,40");
  EXPECT_EQ(t.ReadKey(), keys::Mouse);
  EXPECT_EQ(t.LastClick(), (MouseClick{7, 40, MouseButton::DoubleLeft}));
}

TEST(KeyScript, UnknownTokensAreErrors) {
  const char* kBad[] = {
      "enter",       // names are case-sensitive
      "F11", "Ctrl-a", "Alt-1", "Snap", "ab", "Esc Esc2",
      "\"open",      // unterminated
      "\"a\"b",      // a string runs into a token
      "\"\\n\"",     // unknown escape
      "\"é\"",       // cannot be typed
      "click:0,5", "click:26,1", "click:1,81", "click:3", "click:a,b", "click:1,2,3", "click:,4",
      "Click:1,1", "lclick:1,1", "click:001,1",
  };
  for (const char* script : kBad) {
    std::vector<ScriptStep> steps;
    // New for each script, since a message left by the one before would satisfy the check that
    // error is not empty.
    std::string error;
    EXPECT_FALSE(ParseKeyScript(script, steps, &error)) << script;
    EXPECT_FALSE(error.empty()) << script;
  }
  std::string error;
  std::vector<ScriptStep> steps;
  ParseKeyScript("Enter\nEsc\nBogus", steps, &error);
  EXPECT_EQ(error, "line 3: unknown token Bogus");
  MemoryTerminal t;
  EXPECT_THROW(t.PushScript("Enter Bogus"), std::invalid_argument);
  EXPECT_EQ(t.PendingKeys(), 0);  // nothing of a bad script is queued
}

// Binary mode keeps the bytes as stored, so offsets into the result are file offsets. A file that
// cannot be opened gives an empty string.
std::string ReadAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SnapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("talverne-snap-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Files left by an earlier run would break the checks that a snapshot does not exist.
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::filesystem::path dir_;
};

TEST_F(SnapTest, SnapShowsTheScreenAtTheNextKeyTest) {
  FakePlatform fp;
  fp.terminal.SetSnapDirectory(dir_.string());
  fp.Keys("snap a snap");
  fp.kit.FastWrite("title", 1, 1, 0x1B);
  fp.kit.FastWrite("\xC9", 25, 80, 0xCF);
  // The wait uses up the snap but leaves the a queued for ReadKey.
  EXPECT_TRUE(fp.kit.WaitForKeyOrTimeout(4000));  // writes 001 with the title
  fp.kit.FastWrite("menu ", 1, 1, 0x70);
  EXPECT_EQ(fp.kit.ReadKey(), KeyForChar('a'));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "002.txt"));  // not before the next key test
  EXPECT_THROW(fp.kit.ReadKey(), ScriptEnded);                // writes 002, then runs out
  EXPECT_EQ(fp.terminal.SnapshotsWritten(), 2);

  const std::string first = ReadAll(dir_ / "001.txt");
  std::istringstream lines(first);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    if (count == 1) {
      EXPECT_EQ(line, "title" + std::string(75, ' '));
    }
    if (count == 25) {
      // Byte 0xC9 is written as a UTF-8 glyph of three bytes, so this line has 80 glyphs but 82
      // bytes.
      EXPECT_EQ(line, std::string(79, ' ') + "╔");
    }
  }
  EXPECT_EQ(count, 25);
  const std::string attr = ReadAll(dir_ / "001.attr");
  // A cell takes two hex digits and a row ends in a newline: 80 * 2 + 1 = 161 bytes.
  ASSERT_EQ(attr.size(), 25u * 161u);
  // The five cells of "title" have 1B; the sixth was not written and has 07.
  EXPECT_EQ(attr.substr(0, 12), "1B1B1B1B1B07");
  // Row 25 starts at 24 * 161 = 3864 and its column 80 at 158 within the row, so these are the
  // file's last three bytes.
  EXPECT_EQ(attr.substr(24 * 161 + 158, 3), "CF\n");
  EXPECT_EQ(ReadAll(dir_ / "002.txt").substr(0, 6), "menu  ");

  std::string error;
  EXPECT_TRUE(fp.terminal.WriteSnapshot("final", &error)) << error;
  EXPECT_TRUE(std::filesystem::exists(dir_ / "final.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "final.attr"));
}

// The snap is still taken off the queue, which lets KeyPressed see the x behind it.
TEST(MemoryTerminal, SnapWithoutDirectoryDoesNothing) {
  MemoryTerminal t;
  t.PushScript("snap x");
  EXPECT_TRUE(t.KeyPressed());
  EXPECT_EQ(t.SnapshotsWritten(), 0);
  EXPECT_EQ(t.ReadKey(), KeyForChar('x'));
}

// Delay moves the terminal's own clock, and a negative delay does not turn it back. NoSound is
// recorded as a 0 in the list of sounds.
TEST(MemoryTerminal, ClockSoundAndShutdown) {
  MemoryTerminal t;
  t.Delay(200);
  t.Delay(-5);
  EXPECT_EQ(t.NowMs(), 200);
  t.Sound(500);
  t.NoSound();
  EXPECT_EQ(t.Sounds(), (std::vector<int>{500, 0}));
  t.Shutdown();
  EXPECT_EQ(t.ShutdownCalls(), 1);
}

}  // namespace
}  // namespace talverne

namespace talverne {
namespace {

// Text and picture snaps share one count, so the first text file here is 002. The mode counts when
// the snap is reached, hence ShowText before the second read.
TEST_F(SnapTest, WhileGraphicsAreShownSnapsArePictures) {
  FakePlatform fp;
  fp.terminal.SetSnapDirectory(dir_.string());
  fp.graphics.Initialize();
  fp.graphics.SetColor(14);
  fp.graphics.Line(0, 0, 639, 479);
  fp.Keys("snap x snap");
  fp.kit.ShowGraphics(fp.graphics);
  EXPECT_EQ(fp.kit.ReadKey(), KeyForChar('x'));
  EXPECT_TRUE(fp.terminal.GraphicsShown());
  fp.kit.ShowText();
  EXPECT_FALSE(fp.terminal.GraphicsShown());
  EXPECT_THROW(fp.kit.ReadKey(), ScriptEnded);
  const std::string png = ReadAll(dir_ / "001.png");
  // The PNG signature has a non-letter byte first, so the name starts at offset 1.
  EXPECT_EQ(png.substr(1, 3), "PNG");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "001.txt"));
  EXPECT_TRUE(std::filesystem::exists(dir_ / "002.txt"));  // text again
  EXPECT_FALSE(std::filesystem::exists(dir_ / "002.png"));
}

}  // namespace
}  // namespace talverne
