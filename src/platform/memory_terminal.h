#pragma once
// The in-memory terminal: keys from a script, a virtual clock, snapshots of what was shown.
// The headless runner drives the whole program with it; unit tests drive single windows:
//
//   MemoryTerminal t;
//   t.PushScript("F3 \"12.5\" Enter Esc");   // or t.PushKeys({keys::F3, keys::Esc});
//   ... run the window ...                     // a ReadKey past the last key throws ScriptEnded
//   t.ScreenLine(5);                           // row 5 as last shown, UTF-8
//   t.Attr(5, 10);                             // attribute byte of row 5, column 10
//
// What the terminal holds is what the kit presented at its last key read or key test; the
// kit's own screen() is the live model (tests/support/fake_platform.h reads that one).

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal.h"

namespace talverne {

// One step of a key script: a key, a click (key keys::Mouse), or `snap`.
struct ScriptStep {
  bool snap = false;
  Key key = 0;
  MouseClick click{};
  friend bool operator==(const ScriptStep&, const ScriptStep&) = default;
};

// A token as a message shows it: at most 80 characters, "..." after a cut.
std::string TokenForMessage(std::string_view token);

// Parses a key script (named keys, quoted strings, single characters, `#` comments, `snap`,
// clicks `click:ROW,COL`, `rclick:ROW,COL` and `dclick:ROW,COL` on a 1-based screen cell).
// False with a message naming the first bad token and its line.
bool ParseKeyScript(std::string_view script, std::vector<ScriptStep>& steps, std::string* error);

// The screen as snapshot text: 25 lines of 80 characters, code page 437 as UTF-8, each
// ending in "\n"; and the attributes, 25 lines of 160 upper-case hex digits.
std::string SnapshotText(const ScreenBuffer& screen);
std::string SnapshotAttributes(const ScreenBuffer& screen);
// One row (1..25) of the screen as UTF-8 text, 80 characters.
std::string ScreenRowText(const ScreenBuffer& screen, int row);
// `count` cells of a row from column `col` (clipped to the screen) as UTF-8 text.
std::string ScreenCellsText(const ScreenBuffer& screen, int row, int col, int count);

class MemoryTerminal : public Terminal {
 public:
  // --- keys
  // Appends a script; throws std::invalid_argument with the parser's message on a bad token.
  void PushScript(std::string_view script);
  void PushKeys(std::initializer_list<Key> keys);
  void PushKey(Key k);
  void PushText(std::string_view text);  // each character as its key
  void PushClick(int row, int col, MouseButton button = MouseButton::Left);
  void PushSnap();
  int PendingKeys() const;               // keys and clicks left (snaps not counted)

  // --- snapshots: `snap` steps write DIR/NNN.txt + .attr (or .png while graphics are shown)
  void SetSnapDirectory(std::string dir) { snapDir_ = std::move(dir); }
  // Writes DIR/<name>.txt + .attr, or DIR/<name>.png while graphics are shown. False with a
  // reason when a file cannot be written (or no directory was set).
  bool WriteSnapshot(const std::string& name, std::string* error);
  int SnapshotsWritten() const { return snapCount_; }
  const std::string& LastSnapshotError() const { return snapError_; }

  // --- what was shown last
  const ScreenBuffer& Screen() const { return screen_; }
  std::string ScreenLine(int row) const { return ScreenRowText(screen_, row); }
  std::uint8_t Attr(int row, int col) const;
  const CursorState& Cursor() const { return cursor_; }
  bool GraphicsShown() const { return graphicsShown_; }
  const GraphicsDevice* Graphics() const { return graphics_; }

  // --- clock and sound
  long long NowMs() const { return nowMs_; }
  const std::vector<int>& Sounds() const { return sounds_; }  // Hz of each Sound, 0 for NoSound
  int ShutdownCalls() const { return shutdownCalls_; }

  // --- Terminal
  void PresentText(const ScreenBuffer& screen, const CursorState& cursor) override;
  void PresentGraphics(const GraphicsDevice& graphics) override;
  bool KeyPressed() override;
  Key ReadKey() override;
  MouseClick LastClick() const override { return lastClick_; }
  void Delay(int ms) override;
  void Sound(int hz) override;
  void NoSound() override;
  void Shutdown() override;

 private:
  void TakeSnaps();

  std::deque<ScriptStep> steps_;
  MouseClick lastClick_{};
  ScreenBuffer screen_;
  CursorState cursor_;
  bool graphicsShown_ = false;
  const GraphicsDevice* graphics_ = nullptr;
  std::string snapDir_;
  int snapCount_ = 0;
  std::string snapError_;
  long long nowMs_ = 0;
  std::vector<int> sounds_;
  int shutdownCalls_ = 0;
};

}  // namespace talverne
