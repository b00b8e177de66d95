#pragma once
// The text window kit: overlapping framed windows on the 80 x 25 virtual screen, direct
// writes, the single-line field editor with bindable commands, the pull-down menu, the
// directory pick list, cursor, keys, delay and sound. Rows and columns count from 1 and
// are absolute unless a call says "window": window row 1, column 1 is the first cell
// inside the current window's frame.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"
#include "platform/screen.h"
#include "platform/terminal.h"

namespace talverne {

class FileSystem;
class GraphicsDevice;

// top-left, bottom-left, top-right, bottom-right, horizontal, vertical (code page 437)
struct FrameChars {
  std::uint8_t topLeft, bottomLeft, topRight, bottomRight, horizontal, vertical;
};
inline constexpr FrameChars kDoubleFrame{0xC9, 0xC8, 0xBB, 0xBC, 0xCD, 0xBA};
inline constexpr FrameChars kSingleFrame{0xDA, 0xC0, 0xBF, 0xD9, 0xC4, 0xB3};
inline constexpr FrameChars kNoFrame{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A fixed text of a window layout: absolute row, column, attribute, text (code page 437
// bytes; "\x10" is the marker ►).
struct ScreenText {
  int row;
  int col;
  std::uint8_t attr;
  const char* text;
};

// Editor command codes.
inline constexpr int kCmdEnter = 3;
inline constexpr int kCmdF1 = 21;  // F1..F7 = 21..27 as bound by RegisterEditKeys
inline constexpr int kCmdUp = 28;
inline constexpr int kCmdDown = 29;
inline constexpr int kCmdClick = 30;  // a form's editor: another of its fields was clicked
inline constexpr int kCmdLeft = 31;   // for a window that binds the arrows to its own moves
inline constexpr int kCmdRight = 32;

// frame, header, body, selected item, hot key, help, disabled item, shadow
struct MenuColors {
  std::uint8_t frame, header, body, selected, hotKey, help, disabled, shadow;
};
enum class MenuOrientation { Horizontal, Vertical };

// A pull-down menu tree, built by calls in the order of the kit: a drop-down opens a level
// below the item added last (the top bar is the first drop-down), items fill the open
// level, CloseLevel returns to the level above, Finish ends the build.
class Menu {
 public:
  Menu();
  ~Menu();
  void DropDown(int col, int row, int helpRow, MenuOrientation orientation, const FrameChars& frame,
                const MenuColors& colors, std::string header);
  // position: column in a horizontal bar, row inside a vertical drop-down (1-based);
  // hotKeyIndex: 1-based index of the hot-key character in the label.
  void Item(std::string label, int position, int hotKeyIndex, std::int32_t code, std::string help);
  void CloseLevel();
  void Finish();

  struct Impl;
  Impl& impl() { return *impl_; }

 private:
  std::unique_ptr<Impl> impl_;
};

struct PickColors {
  std::uint8_t window, frame, header, selected, alternate1, alternate2;
};

class TextKit {
 public:
  // A field of a window: row, first column, width.
  struct FieldPlace {
    int row, col, width;
    bool Holds(int r, int c) const { return r == row && c >= col && c < col + width; }
    friend bool operator==(const FieldPlace&, const FieldPlace&) = default;
  };

  TextKit(Terminal& terminal, FileSystem& files);
  ~TextKit();

  Terminal& terminal() { return terminal_; }
  ScreenBuffer& screen() { return screen_; }
  const ScreenBuffer& screen() const { return screen_; }

  // --- window options
  void SetFrameChars(const FrameChars& f);
  void SetExplode(bool on, bool sound, int delay);  // kept for fidelity; has no effect

  // --- windows (a stack; the top window is the current one). Every window keeps what it
  // covers, whatever saveUnder says, and gives it back when erased.
  bool MakeWindow(int x1, int y1, int x2, int y2, bool framed, bool clear, bool saveUnder,
                  std::uint8_t windowAttr, std::uint8_t frameAttr, std::uint8_t headerAttr,
                  std::string_view header);
  bool DisplayWindow();   // draws the window made last
  void EraseTopWindow();  // restores what the top window covered
  void DisposeWindow();   // forgets the top window
  int WindowCount() const;
  void ClearWindow();     // blanks the interior of the current window in its attribute
  // Makes the next MakeWindow/DisplayWindow fail (tests of the fatal paths).
  void FailNextWindow(bool make, bool display);

  // --- writes
  void FastWrite(std::string_view text, int row, int col, std::uint8_t attr);        // absolute
  void FastWriteWindow(std::string_view text, int row, int col, std::uint8_t attr);  // window
  void VerticalWrite(std::string_view text, int row, int col, std::uint8_t attr);    // absolute
  void FrameArea(int x1, int y1, int x2, int y2, std::uint8_t frameAttr, std::uint8_t headerAttr,
                 std::string_view header);
  void DrawTexts(std::span<const ScreenText> texts);
  void SetBlink(bool on);  // while on, writes set the blink bit of their attribute

  // --- line editor
  // Edits `text` at absolute (row, col), at most maxLen characters. Enter ends with command
  // 3; Esc sets `escaped` (command 0); a bound key ends with its command. The field is
  // drawn padded to maxLen in textAttr while editing. A click in the field moves the
  // cursor; a click elsewhere in the window walks the window's fields (Edit ends with the
  // Down command until it is called for the field clicked, or has come round).
  void Edit(std::string_view prompt, int row, int col, int maxLen, std::uint8_t promptAttr,
            std::uint8_t textAttr, std::uint8_t controlAttr, bool& escaped, std::string& text);
  // The editor of a form, which knows its fields: as Edit with no prompt, but the cursor
  // starts at `cursor` (at most the text's end), and a left click on another of `fields`
  // ends it with kCmdClick, LastClick() telling where; a click beside them does nothing.
  void EditFormField(int row, int col, int maxLen, std::uint8_t textAttr, std::span<const FieldPlace> fields,
                     std::size_t cursor, bool& escaped, std::string& text);
  const MouseClick& LastClick() const { return click_; }
  int LastEditCommand() const { return lastEditCommand_; }
  void SetLastEditCommand(int c) { lastEditCommand_ = c; }
  // Binds a key to a command (a key bound again takes the new command). False on failure.
  bool AddEditCommand(int command, Key key);
  void ClearEditCommands();
  // Makes AddEditCommand fail once `successes` more bindings have been added (tests of the
  // fatal paths); negative = never.
  void FailEditCommandAfter(int successes);

  // --- menu
  // Runs the menu until a command is chosen; Esc at the top bar returns 0. A click on a
  // title or an item chooses it as Enter does; beside the open drop-downs it closes the
  // last as Esc does.
  std::int32_t MenuChoice(Menu& menu);
  void EraseMenu(Menu& menu);
  void EraseMenuRemembering(Menu& menu);  // the open drop-downs come back with RedrawMenu
  void RedrawMenu(Menu& menu);

  // --- directory pick: 0 when a file was chosen (its name in `chosen`), else an error code
  // (1 = cancelled with Esc, 2 = no window). The list starts in the current directory,
  // ".." first, sub-directories then files; entering a directory lists it; the chosen name
  // carries the directory path it was found in ("sub/a.fil", "../b.fil"). A click selects
  // an entry, a double click chooses it.
  int DirectoryPick(const std::string& mask, int leftCol, int topRow, int bottomRow, int maxCols,
                    const PickColors& colors, std::string& chosen);

  // --- cursor, keys, time, sound
  void HideCursor();
  void ShowCursor();
  void GotoXY(int col, int row);  // window position (absolute when no window is open)
  // KeyPressed counts a click as a key (it stays for the next read, as a key does).
  // ReadKey gives for a click the key whose label it lands on (KeyOfLabelAt), and while
  // graphics are shown Esc for the right button; a click that stands for no key is skipped.
  bool KeyPressed();
  Key ReadKey();
  void Delay(int ms);
  // Waits until a key is pressed (not read) or `ms` have passed, looking every 10 ms.
  // True when a key is waiting.
  bool WaitForKeyOrTimeout(int ms);
  void Sound(int hz);
  void NoSound();

  // --- graphics: while shown, key waits present the graphics screen instead of the text
  void ShowGraphics(const GraphicsDevice& g);
  void ShowText();  // back to the text screen, redrawn as it was
  bool GraphicsShown() const { return graphics_ != nullptr; }

  struct Window;
  struct Binding {
    Key key;
    int command;
  };

 private:
  // Edit and EditFormField; `form` is null for Edit.
  struct FormPlaces {
    std::span<const FieldPlace> fields;
    std::size_t cursor;
  };
  void RunEditor(std::string_view prompt, int row, int col, int maxLen, std::uint8_t promptAttr,
                 std::uint8_t textAttr, const FormPlaces* form, bool& escaped, std::string& text);
  void Present();
  // The next key, or keys::Mouse with its place in click_; the screen is presented first.
  Key ReadEvent();
  Key KeyOfClick(const MouseClick& click) const;
  // Starts or goes on with a walk to the field at a click; true when Edit is to end with
  // the Down command to take the window's next field.
  bool WalkToClickedField(const FieldPlace& here, const MouseClick* click, std::size_t& pos, std::size_t length);
  void DrawFrame(int x1, int y1, int x2, int y2, const FrameChars& f, std::uint8_t frameAttr,
                 std::uint8_t headerAttr, std::string_view header);
  void Put(int row, int col, std::uint8_t ch, std::uint8_t attr);
  void OriginOfCurrentWindow(int& row, int& col) const;

  Terminal& terminal_;
  FileSystem& files_;
  ScreenBuffer screen_;
  CursorState cursor_;
  std::vector<std::unique_ptr<Window>> windows_;
  std::unique_ptr<Window> pending_;  // made, not yet displayed
  FrameChars frame_ = kDoubleFrame;
  std::vector<Binding> bindings_;
  int lastEditCommand_ = 0;
  bool blink_ = false;
  bool failMake_ = false, failDisplay_ = false;
  int failEditAfter_ = -1;
  const GraphicsDevice* graphics_ = nullptr;
  MouseClick click_{};
  // A walk through the current window's fields to the one clicked.
  struct FieldWalk {
    int row, col;
    int window;  // serial of the window walked
    std::vector<FieldPlace> passed;
  };
  std::optional<FieldWalk> walk_;
  int windowSerial_ = 0;
};

// The key a click on a cell gives through the key labels on the screen: a key named in
// parentheses ("(F1)".."(F10)", "(ESC)", "(Esc)"), the text just after it ("(F7) PLOT",
// one blank between) or otherwise the text before it on the same row, with only blanks
// between ("Find Order  (F3)"). A text is a run of printable characters with single
// blanks inside. 0 when the click lands on no label.
Key KeyOfLabelAt(const ScreenBuffer& screen, int row, int col);

// --- texts
std::string PadRight(std::string_view text, int length, char fill = ' ');
// (width - length) div 2 blanks before, the rest after; a text as long as the width or
// longer is returned unchanged.
std::string Centre(std::string_view text, int width);

}  // namespace talverne
