/*
 * Keeps a stack of text windows over one virtual screen, with direct writes, a line editor and
 * mouse clicks that act as keys. Drawing changes only the cells in screen_; the terminal gets them
 * when a key is tested or read, or when the program switches between text and graphics. A window
 * is made first, held as pending, and joins the stack only when displayed; to remove it, erase it
 * and then dispose of it. The editor records the fields it visits in the top window, so that a
 * click on another field can be reached by repeated Down commands across successive edits.
 */
#include "platform/text_kit.h"

#include <algorithm>

#include "platform/graphics.h"

namespace talverne {

namespace {
constexpr int kMaxWindows = 100;  // far above any real nesting; a leak ends in a clear failure
constexpr int kMaxBindings = 64;

// All six characters must be 0xFF to mean no frame; a single 0xFF among others is drawn like any
// character. A window made as framed keeps its one-cell inset even then.
bool IsNoFrame(const FrameChars& f) {
  return f.topLeft == 0xFF && f.bottomLeft == 0xFF && f.topRight == 0xFF && f.bottomRight == 0xFF &&
         f.horizontal == 0xFF && f.vertical == 0xFF;
}
}  // namespace

// The menu bar's row, where windows also write their "Exit (ESC)" label.
constexpr int kMenuBarRow = 2;

// Coordinates are absolute, 1-based and inclusive, with the frame inside them. A framed window
// from column 10 to 20 has its interior at 11 to 19; one only two columns wide has none, as its
// left edge then lies past its right.
struct TextKit::Window {
  int x1, y1, x2, y2;
  bool framed;
  bool clear;
  std::uint8_t windowAttr, frameAttr, headerAttr;
  std::string header;
  FrameChars frame;
  // The screen as the window found it (one block copy); the cells under x1..x2, y1..y2
  // come back from it when the window goes.
  std::unique_ptr<ScreenBuffer> saved;
  // Given at display from a counter, so a field walk can tell this window from a later one at the
  // same depth of the stack.
  int serial = 0;
  std::vector<FieldPlace> fields;  // edited in it so far
  bool fieldsKnown = false;        // a walk has been round them all
  int InteriorLeft() const { return framed ? x1 + 1 : x1; }
  int InteriorTop() const { return framed ? y1 + 1 : y1; }
  int InteriorRight() const { return framed ? x2 - 1 : x2; }
  int InteriorBottom() const { return framed ? y2 - 1 : y2; }
};

TextKit::TextKit(Terminal& terminal, FileSystem& files) : terminal_(terminal), files_(files) {}
TextKit::~TextKit() = default;

// --- window options

void TextKit::SetFrameChars(const FrameChars& f) { frame_ = f; }
// The options are accepted without effect: DisplayWindow draws a window in one step.
void TextKit::SetExplode(bool, bool, int) {}

// --- windows

bool TextKit::MakeWindow(int x1, int y1, int x2, int y2, bool framed, bool clear, bool /*saveUnder*/,
                         std::uint8_t windowAttr, std::uint8_t frameAttr, std::uint8_t headerAttr,
                         std::string_view header) {
  // Every window keeps what it covers: an unsaved one would leave a hole in the screen
  // beneath when it goes.
  if (failMake_) {
    failMake_ = false;
    return false;
  }
  // Difference between the edges, not a width: a framed window needs at least 2 x 2 cells, an
  // unframed one 1 x 1.
  const int minSize = framed ? 1 : 0;
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x2 - x1 < minSize || y2 - y1 < minSize) {
    return false;
  }
  if (static_cast<int>(windows_.size()) >= kMaxWindows) return false;
  // The values follow the member order of Window. The frame characters are copied, so a later
  // SetFrameChars leaves this window alone. A window still pending from an earlier call is dropped
  // here, never having touched the screen.
  pending_ = std::make_unique<Window>(Window{x1, y1, x2, y2, framed, clear, windowAttr, frameAttr, headerAttr,
                                            std::string(header), frame_, {}, 0, {}, false});
  return true;
}

// Second half of making a window; it succeeds once per MakeWindow, since the pending window moves
// to the stack. A forced failure drops the pending window too, so it must be made again.
bool TextKit::DisplayWindow() {
  if (failDisplay_) {
    failDisplay_ = false;
    pending_.reset();
    return false;
  }
  if (!pending_) return false;
  Window& w = *pending_;
  w.serial = ++windowSerial_;
  // Must come before the frame is drawn, or erasing the window would bring its own frame back.
  w.saved = std::make_unique<ScreenBuffer>(screen_);
  if (w.framed) DrawFrame(w.x1, w.y1, w.x2, w.y2, w.frame, w.frameAttr, w.headerAttr, w.header);
  // The push comes before the clearing because ClearWindow works on the top of the stack. The move
  // passes on the pointer, not the object, so w stays valid.
  windows_.push_back(std::move(pending_));
  if (w.clear) ClearWindow();
  return true;
}

// Puts back only the window's own rectangle; writes made outside it while it was up remain. The
// window stays on the stack, and still sets the origin for relative writes, until DisposeWindow.
void TextKit::EraseTopWindow() {
  if (windows_.empty()) return;
  const Window& w = *windows_.back();
  const auto width = static_cast<std::size_t>(w.x2 - w.x1 + 1);
  for (int r = w.y1; r <= w.y2; ++r) std::copy_n(&w.saved->At(r, w.x1), width, &screen_.At(r, w.x1));
}

// Leaves the screen as it is. The saved cells go with the window, so EraseTopWindow has to be
// called before this.
void TextKit::DisposeWindow() {
  if (!windows_.empty()) windows_.pop_back();
}

int TextKit::WindowCount() const { return static_cast<int>(windows_.size()); }

// Without a window the whole screen goes back to default cells; with one, only the interior is
// filled, in the window's attribute, and the frame stays.
void TextKit::ClearWindow() {
  if (windows_.empty()) {
    screen_.cells.fill(Cell{});
    return;
  }
  const Window& w = *windows_.back();
  const int top = w.InteriorTop(), bottom = w.InteriorBottom();
  const int left = w.InteriorLeft(), right = w.InteriorRight();
  if (top > bottom || left > right) return;
  // One row filled, the others copied from it: a copy moves many cells a step.
  const auto width = static_cast<std::size_t>(right - left + 1);
  Cell* const first = &screen_.At(top, left);
  std::fill_n(first, width, Cell{' ', w.windowAttr});
  for (int r = top + 1; r <= bottom; ++r) std::copy_n(first, width, &screen_.At(r, left));
}

// Each flag works once: the call it fails clears it again.
void TextKit::FailNextWindow(bool make, bool display) {
  failMake_ = make;
  failDisplay_ = display;
}

// --- writes

void TextKit::Put(int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (ScreenBuffer::Inside(row, col)) screen_.At(row, col) = Cell{ch, attr};
}

void TextKit::OriginOfCurrentWindow(int& row, int& col) const {
  if (windows_.empty()) {
    row = 1;
    col = 1;
    return;
  }
  row = windows_.back()->InteriorTop();
  col = windows_.back()->InteriorLeft();
}

// Clips to the screen, not to the window. Text of 5 characters at column 78 gives start 78 and
// last 81, so three are written, at 78 to 80; "ABCD" at column -1 shows only "CD", at columns 1
// and 2.
void TextKit::FastWrite(std::string_view text, int row, int col, std::uint8_t attr) {
  if (blink_) attr |= 0x80;
  if (row < 1 || row > kScreenRows) return;
  // Only the columns of the text that are on the screen; wide enough for any col.
  const long long start = col, stop = start + static_cast<long long>(text.size());
  const long long first = std::max(start, 1LL), last = std::min(stop, kScreenCols + 1LL);
  for (long long c = first; c < last; ++c) {
    const auto ch = static_cast<std::uint8_t>(text[static_cast<std::size_t>(c - start)]);
    screen_.At(row, static_cast<int>(c)) = Cell{ch, attr};
  }
}

// Row 1, column 1 is the first interior cell: with the interior starting at row 6, row 3 lands on
// 6 + 3 - 1 = 8.
void TextKit::FastWriteWindow(std::string_view text, int row, int col, std::uint8_t attr) {
  int r0, c0;
  OriginOfCurrentWindow(r0, c0);
  FastWrite(text, r0 + row - 1, c0 + col - 1, attr);
}

void TextKit::VerticalWrite(std::string_view text, int row, int col, std::uint8_t attr) {
  if (blink_) attr |= 0x80;
  for (std::size_t i = 0; i < text.size(); ++i) {
    Put(row + static_cast<int>(i), col, static_cast<std::uint8_t>(text[i]), attr);
  }
}

// Draws through Put with the attributes as given, so SetBlink does not affect frames. The edge
// loops leave out the corners, which are set afterwards.
void TextKit::DrawFrame(int x1, int y1, int x2, int y2, const FrameChars& f, std::uint8_t frameAttr,
                        std::uint8_t headerAttr, std::string_view header) {
  if (IsNoFrame(f)) return;
  for (int c = x1 + 1; c < x2; ++c) {
    Put(y1, c, f.horizontal, frameAttr);
    Put(y2, c, f.horizontal, frameAttr);
  }
  for (int r = y1 + 1; r < y2; ++r) {
    Put(r, x1, f.vertical, frameAttr);
    Put(r, x2, f.vertical, frameAttr);
  }
  Put(y1, x1, f.topLeft, frameAttr);
  Put(y2, x1, f.bottomLeft, frameAttr);
  Put(y1, x2, f.topRight, frameAttr);
  Put(y2, x2, f.bottomRight, frameAttr);
  const int inner = x2 - x1 - 1;
  if (header.empty() || inner <= 0) return;
  if (static_cast<int>(header.size()) > inner) header = header.substr(0, static_cast<std::size_t>(inner));
  // An odd spare cell goes to the right: for x1 = 10, x2 = 20 and a header of 4, inner is 9 and
  // start is 11 + 5 / 2 = 13, leaving two frame cells before it and three after.
  const int start = x1 + 1 + (inner - static_cast<int>(header.size())) / 2;
  for (std::size_t i = 0; i < header.size(); ++i) {
    Put(y1, start + static_cast<int>(i), static_cast<std::uint8_t>(header[i]), headerAttr);
  }
}

// Only draws: nothing is saved and no window is added, so neither the origin nor EraseTopWindow
// knows about this frame.
void TextKit::FrameArea(int x1, int y1, int x2, int y2, std::uint8_t frameAttr, std::uint8_t headerAttr,
                        std::string_view header) {
  if (x2 <= x1 || y2 <= y1) return;
  DrawFrame(x1, y1, x2, y2, frame_, frameAttr, headerAttr, header);
}

void TextKit::DrawTexts(std::span<const ScreenText> texts) {
  for (const ScreenText& t : texts) FastWrite(t.text, t.row, t.col, t.attr);
}

// Stays in force for later writes, the editor's prompt and field included, until it is turned off.
void TextKit::SetBlink(bool on) { blink_ = on; }

// --- line editor

bool TextKit::AddEditCommand(int command, Key key) {
  // A negative count means no limit. With 2, two calls get past this test and all later ones fail
  // until the count is set again; rebinding a key uses up a call as well.
  if (failEditAfter_ == 0) return false;
  if (failEditAfter_ > 0) --failEditAfter_;
  // A key has one command, the latest given, while a command may have several keys. Rebinding
  // takes no new entry, so it works even when the table is full.
  for (Binding& b : bindings_) {
    if (b.key == key) {
      b.command = command;
      return true;
    }
  }
  if (static_cast<int>(bindings_.size()) >= kMaxBindings) return false;
  bindings_.push_back({key, command});
  return true;
}

// Also takes away the Down binding that walking to a clicked field depends on.
void TextKit::ClearEditCommands() { bindings_.clear(); }

void TextKit::FailEditCommandAfter(int successes) { failEditAfter_ = successes; }

void TextKit::Edit(std::string_view prompt, int row, int col, int maxLen, std::uint8_t promptAttr,
                   std::uint8_t textAttr, std::uint8_t /*controlAttr*/, bool& escaped, std::string& text) {
  RunEditor(prompt, row, col, maxLen, promptAttr, textAttr, nullptr, escaped, text);
}

void TextKit::EditFormField(int row, int col, int maxLen, std::uint8_t textAttr,
                            std::span<const FieldPlace> fields, std::size_t cursor, bool& escaped,
                            std::string& text) {
  const FormPlaces form{fields, cursor};
  walk_.reset();  // a form moves to a clicked field itself
  RunEditor("", row, col, maxLen, textAttr, textAttr, &form, escaped, text);
}

// Shared by both edit calls; lastEditCommand_ tells how the edit ended. The text is changed in
// place, so what was typed stays in it even when Esc sets escaped.
void TextKit::RunEditor(std::string_view prompt, int row, int col, int maxLen, std::uint8_t promptAttr,
                        std::uint8_t textAttr, const FormPlaces* form, bool& escaped, std::string& text) {
  escaped = false;
  maxLen = std::max(maxLen, 1);
  FastWrite(prompt, row, col, promptAttr);
  const int fieldCol = col + static_cast<int>(prompt.size());
  std::size_t pos = form ? std::min(form->cursor, text.size()) : text.size();
  std::size_t offset = 0;  // first character shown, for a text longer than the field
  const auto width = static_cast<std::size_t>(maxLen);
  const FieldPlace here{row, fieldCol, maxLen};
  // Remembered once per place, so that a walk that has come round can tell a click on a known
  // field from one beside them.
  if (!windows_.empty()) {
    std::vector<FieldPlace>& fields = windows_.back()->fields;
    if (std::find(fields.begin(), fields.end(), here) == fields.end()) fields.push_back(here);
  }
  // A walk under way passes through here without reading a key: this field is not the clicked one,
  // so the edit ends as if Down had been pressed and the window's loop opens the next. When the
  // field is the clicked one, pos is set and editing starts.
  if (walk_ && WalkToClickedField(here, nullptr, pos, text.size())) {
    lastEditCommand_ = kCmdDown;
    return;
  }
  // The cursor shows where typing goes, and goes back to how it was.
  struct CursorBack {
    CursorState& cursor;
    bool visible;
    ~CursorBack() { cursor.visible = visible; }
  } cursorBack{cursor_, cursor_.visible};
  cursor_.visible = true;
  for (;;) {
    // Scrolls only when the cursor leaves the visible part. With width 10, offset 0 and pos 12,
    // offset becomes 2 and characters 2 to 11 show. The cursor may stand one cell past the field,
    // where pos equals offset + width.
    if (pos < offset) offset = pos;
    if (pos > offset + width) offset = pos - width;
    const std::string shown = text.size() > offset ? text.substr(offset, width) : std::string();
    FastWrite(PadRight(shown, maxLen), row, fieldCol, textAttr);
    cursor_.row = row;
    cursor_.col = fieldCol + static_cast<int>(pos - offset);

    Key k = ReadEvent();
    if (k == keys::Mouse) {
      if (click_.button != MouseButton::Right && here.Holds(click_.row, click_.col)) {
        // With the field at column 20 and offset 2, a click at column 25 gives position 7; a click
        // beyond the text goes to its end.
        pos = std::min(text.size(), offset + static_cast<std::size_t>(click_.col - fieldCol));
        continue;
      }
      // A click on a key label becomes that key and goes on below as if it had been typed.
      k = KeyOfClick(click_);
      if (k == 0 && form) {
        const auto holds = [&](const FieldPlace& f) { return f.Holds(click_.row, click_.col); };
        // In a form, a click on one of its fields ends the edit with kCmdClick and the form makes
        // the move; clicks elsewhere are ignored.
        if (click_.button != MouseButton::Right && std::any_of(form->fields.begin(), form->fields.end(), holds)) {
          lastEditCommand_ = kCmdClick;
          return;
        }
        continue;
      }
      if (k == 0) {
        if (WalkToClickedField(here, &click_, pos, text.size())) {
          lastEditCommand_ = kCmdDown;
          return;
        }
        continue;
      }
    }
    const std::uint8_t ch = KeyChar(k);
    // Tested before the bindings, so Esc cancels even if a command is bound to it.
    if (ch == 27) {
      escaped = true;
      lastEditCommand_ = 0;
      return;
    }
    // Bindings come before the built-in keys, so a bound Enter or arrow gives its command instead
    // of its usual effect. Keys without a character match by scan code alone.
    for (const Binding& b : bindings_) {
      if (b.key == k || (KeyChar(b.key) == 0 && KeyChar(k) == 0 && KeyScan(b.key) == KeyScan(k))) {
        lastEditCommand_ = b.command;
        return;
      }
    }
    if (ch == '\r') {
      lastEditCommand_ = kCmdEnter;
      return;
    }
    // Both values mark a key known by its scan code, as on the PC keyboard, so neither is inserted
    // as text.
    if (ch == 0 || ch == 0xE0) {
      switch (KeyScan(k)) {
        case KeyScan(keys::Left):
          if (pos > 0) --pos;
          break;
        case KeyScan(keys::Right):
          if (pos < text.size()) ++pos;
          break;
        case KeyScan(keys::Home):
          pos = 0;
          break;
        case KeyScan(keys::End):
          pos = text.size();
          break;
        case KeyScan(keys::Del):
          if (pos < text.size()) text.erase(pos, 1);
          break;
        default:
          break;
      }
    } else if (ch == '\b') {
      if (pos > 0) text.erase(--pos, 1);
    } else if (ch == KeyChar(keys::CtrlY)) {
      text.clear();
      pos = 0;
    } else if (ch >= 32 && ch != 127 && ch != 255) {
      // A full field ignores typing. Text that came in longer than the field can be shortened, but
      // takes new characters only once it is below the width.
      if (text.size() < width) text.insert(pos++, 1, static_cast<char>(ch));
    }
  }
}

// The windows walk their fields with the Down command, each in its own loop; the editor
// follows that walk rather than knowing any window's fields.
bool TextKit::WalkToClickedField(const FieldPlace& here, const MouseClick* click, std::size_t& pos,
                                 std::size_t length) {
  // Each step of a walk is a Down command the window has to act on, so without a binding for it no
  // walk starts or goes on.
  const bool downBound = std::any_of(bindings_.begin(), bindings_.end(),
                                     [](const Binding& b) { return b.command == kCmdDown; });
  if (windows_.empty() || !downBound) {
    walk_.reset();
    return false;
  }
  Window& w = *windows_.back();
  // With a click this starts a walk; without one it decides whether the walk under way passes over
  // the field just opened. True means that the edit should end with Down.
  if (click) {
    const bool inside = click->row >= w.InteriorTop() && click->row <= w.InteriorBottom() &&
                        click->col >= w.InteriorLeft() && click->col <= w.InteriorRight();
    if (click->button == MouseButton::Right || !inside) return false;
    // Once round, the window's fields are known: a click beside them starts no walk.
    const auto holds = [&](const FieldPlace& f) { return f.Holds(click->row, click->col); };
    if (w.fieldsKnown && std::none_of(w.fields.begin(), w.fields.end(), holds)) return false;
    // The starting field counts as passed, so a full round is noticed. With fields A, B and C and
    // a click on C from A, B is passed over and C takes the cursor; a click on an empty spot goes
    // through B and C and ends back at A.
    walk_ = FieldWalk{click->row, click->col, w.serial, {here}};
    return true;
  }
  FieldWalk& walk = *walk_;
  // Another window came to the top during the walk, so the clicked place no longer belongs to the
  // fields being opened.
  if (walk.window != w.serial) {
    walk_.reset();
    return false;
  }
  if (here.Holds(walk.row, walk.col)) {
    // No scroll offset is added, as the editor has just started at offset 0.
    pos = std::min(length, static_cast<std::size_t>(walk.col - here.col));
    walk_.reset();
    return false;
  }
  if (std::find(walk.passed.begin(), walk.passed.end(), here) != walk.passed.end()) {
    w.fieldsKnown = true;  // come round: no field lies there
    walk_.reset();
    return false;
  }
  walk.passed.push_back(here);
  return true;
}

// --- cursor, keys, time, sound

void TextKit::HideCursor() { cursor_.visible = false; }
void TextKit::ShowCursor() { cursor_.visible = true; }

// Takes the column first, unlike the write calls, and counts from the interior of the top window.
void TextKit::GotoXY(int col, int row) {
  int r0, c0;
  OriginOfCurrentWindow(r0, c0);
  cursor_.row = r0 + row - 1;
  cursor_.col = c0 + col - 1;
}

void TextKit::Present() {
  if (graphics_) {
    terminal_.PresentGraphics(*graphics_);
  } else {
    terminal_.PresentText(screen_, cursor_);
  }
}

Key TextKit::KeyOfClick(const MouseClick& click) const {
  // On the graphics screen there are no text labels to read: the right button acts as Esc and
  // other clicks give no key.
  if (graphics_) return click.button == MouseButton::Right ? keys::Esc : Key{0};
  if (click.button == MouseButton::Right) return 0;
  // A dialog is modal: the labels of the windows it covers stay visible but answer no
  // click. The bar row is the exception; windows write their exit label there.
  if (!windows_.empty() && click.row != kMenuBarRow) {
    // The frame counts as part of the window, so a label written on its border can be clicked.
    const Window& w = *windows_.back();
    if (click.row < w.y1 || click.row > w.y2 || click.col < w.x1 || click.col > w.x2) return 0;
  }
  return KeyOfLabelAt(screen_, click.row, click.col);
}

bool TextKit::KeyPressed() {
  Present();
  return terminal_.KeyPressed();
}

// Shows the screen before waiting. Any read ends a walk, so a walk lives only across edits that
// return without reading. The click is fetched right after its key, since the terminal keeps only
// the last one.
Key TextKit::ReadEvent() {
  Present();
  walk_.reset();
  const Key k = terminal_.ReadKey();
  if (k == keys::Mouse) click_ = terminal_.LastClick();
  return k;
}

// Callers never see keys::Mouse: a click on a label returns that label's key, and any other click
// is dropped and the wait goes on.
Key TextKit::ReadKey() {
  for (;;) {
    const Key k = ReadEvent();
    if (k != keys::Mouse) return k;
    if (const Key clicked = KeyOfClick(click_)) return clicked;
  }
}

void TextKit::Delay(int ms) { terminal_.Delay(ms); }

// Leaves the key unread. Time passes in steps of 10 ms and the keyboard is tested once more after
// the last: 25 ms means tests at 0, 10, 20 and 30, and 0 means a single test.
bool TextKit::WaitForKeyOrTimeout(int ms) {
  for (int waited = 0;; waited += 10) {
    if (KeyPressed()) return true;
    if (waited >= ms) return false;
    terminal_.Delay(10);
  }
}

void TextKit::Sound(int hz) { terminal_.Sound(hz); }
void TextKit::NoSound() { terminal_.NoSound(); }

// --- graphics

void TextKit::ShowGraphics(const GraphicsDevice& g) {
  // Only the address is kept, so the device must live until ShowText or another ShowGraphics call.
  graphics_ = &g;
  Present();
}

void TextKit::ShowText() {
  // Text written while graphics were shown has gone to screen_ and appears now.
  graphics_ = nullptr;
  Present();
}

// --- key labels

namespace {

// The key named at a cell when the row reads "(F1)".."(F10)", "(ESC)" or "(Esc)" from there.
Key KeyNameAt(const ScreenBuffer& screen, int row, int col, int& length) {
  // The closing parenthesis is part of each name, so "(F1)" cannot match the start of "(F10)".
  static constexpr struct {
    std::string_view text;
    Key key;
  } kNames[] = {{"(F10)", keys::F10}, {"(F1)", keys::F1}, {"(F2)", keys::F2},   {"(F3)", keys::F3},
                {"(F4)", keys::F4},   {"(F5)", keys::F5}, {"(F6)", keys::F6},   {"(F7)", keys::F7},
                {"(F8)", keys::F8},   {"(F9)", keys::F9}, {"(ESC)", keys::Esc}, {"(Esc)", keys::Esc}};
  for (const auto& name : kNames) {
    const int n = static_cast<int>(name.text.size());
    // Keeps the comparison inside the row; At does not check its column, and the next cell would
    // be the first of the row below.
    if (col + n - 1 > kScreenCols) continue;
    bool same = true;
    for (int i = 0; i < n && same; ++i) {
      same = screen.At(row, col + i).ch == static_cast<std::uint8_t>(name.text[static_cast<std::size_t>(i)]);
    }
    if (same) {
      length = n;
      return name.key;
    }
  }
  return 0;
}

// Blanks, line-drawing characters and other bytes from 127 up end a label, so a window's border is
// never part of one.
bool IsLabelChar(std::uint8_t ch) { return ch > ' ' && ch < 127; }

}  // namespace

// Reads the row back from the screen, splits it into key names and texts, then gives each text to
// a neighbouring key. In "(F1) Help  (F2) Save" from column 1, columns 1 to 9 answer F1, 10 and 11
// nothing, and 12 to 20 F2.
Key KeyOfLabelAt(const ScreenBuffer& screen, int row, int col) {
  if (!ScreenBuffer::Inside(row, col)) return 0;
  auto ch = [&](int c) { return screen.At(row, c).ch; };
  // The row as key names and texts, left to right.
  struct Piece {
    int first, last;
    Key key;  // 0 for a text
  };
  std::vector<Piece> pieces;
  int length = 0;
  for (int c = 1; c <= kScreenCols;) {
    if (const Key k = KeyNameAt(screen, row, c, length)) {
      pieces.push_back({c, c + length - 1, k});
      c += length;
      continue;
    }
    if (!IsLabelChar(ch(c))) {
      ++c;
      continue;
    }
    const int first = c;
    int last = c++;
    while (c <= kScreenCols && !KeyNameAt(screen, row, c, length)) {
      // One blank between words keeps them in one text, as in "Save file"; two blanks, or a blank
      // before a key name, end it.
      const bool singleBlank = ch(c) == ' ' && c < kScreenCols && IsLabelChar(ch(c + 1)) &&
                               !KeyNameAt(screen, row, c + 1, length);
      if (!IsLabelChar(ch(c)) && !singleBlank) break;
      last = c++;
    }
    pieces.push_back({first, last, 0});
  }
  auto blanks = [&](int from, int to) {
    for (int c = from; c <= to; ++c) {
      if (ch(c) != ' ') return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    if (p.key != 0) {
      if (col >= p.first && col <= p.last) return p.key;
      continue;
    }
    const Piece* before = i > 0 ? &pieces[i - 1] : nullptr;
    const Piece* after = i + 1 < pieces.size() ? &pieces[i + 1] : nullptr;
    // A key up to one blank before the text wins over a key after it, so in "(F1) Help (F2)" the
    // text belongs to F1.
    if (before && before->key != 0 && p.first - before->last <= 2 && blanks(before->last + 1, p.first - 1)) {
      if (col > before->last && col <= p.last) return before->key;
    } else if (after && after->key != 0 && blanks(p.last + 1, after->first - 1)) {
      // For labels such as "Exit (ESC)", where the key follows at any distance of blanks; those
      // blanks answer the click too.
      if (col >= p.first && col < after->first) return after->key;
    }
  }
  return 0;
}

// --- texts

std::string PadRight(std::string_view text, int length, char fill) {
  // Text already longer than length comes back whole; the editor cuts its text to the field first.
  std::string s(text);
  if (static_cast<int>(s.size()) < length) s.append(static_cast<std::size_t>(length) - s.size(), fill);
  return s;
}

std::string Centre(std::string_view text, int width) {
  const int len = static_cast<int>(text.size());
  if (len >= width) return std::string(text);
  // An odd spare blank goes to the right: "abc" in width 8 gets two blanks before it and three
  // after.
  const int before = (width - len) / 2;
  std::string s(static_cast<std::size_t>(before), ' ');
  s += text;
  s.append(static_cast<std::size_t>(width - len - before), ' ');
  return s;
}

}  // namespace talverne
