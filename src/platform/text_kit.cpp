#include "platform/text_kit.h"

#include <algorithm>

#include "platform/graphics.h"

namespace talverne {

namespace {
constexpr int kMaxWindows = 100;  // far above any real nesting; a leak ends in a clear failure
constexpr int kMaxBindings = 64;

bool IsNoFrame(const FrameChars& f) {
  return f.topLeft == 0xFF && f.bottomLeft == 0xFF && f.topRight == 0xFF && f.bottomRight == 0xFF &&
         f.horizontal == 0xFF && f.vertical == 0xFF;
}
}  // namespace

struct TextKit::Window {
  int x1, y1, x2, y2;
  bool framed;
  bool clear;
  std::uint8_t windowAttr, frameAttr, headerAttr;
  std::string header;
  FrameChars frame;
  std::vector<Cell> saved;  // the cells under x1..x2, y1..y2, row by row
  int InteriorLeft() const { return framed ? x1 + 1 : x1; }
  int InteriorTop() const { return framed ? y1 + 1 : y1; }
  int InteriorRight() const { return framed ? x2 - 1 : x2; }
  int InteriorBottom() const { return framed ? y2 - 1 : y2; }
};

TextKit::TextKit(Terminal& terminal, FileSystem& files) : terminal_(terminal), files_(files) {}
TextKit::~TextKit() = default;

// --- window options

void TextKit::SetFrameChars(const FrameChars& f) { frame_ = f; }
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
  const int minSize = framed ? 1 : 0;
  if (x1 < 1 || y1 < 1 || x2 > kScreenCols || y2 > kScreenRows || x2 - x1 < minSize || y2 - y1 < minSize) {
    return false;
  }
  if (static_cast<int>(windows_.size()) >= kMaxWindows) return false;
  pending_ = std::make_unique<Window>(Window{x1, y1, x2, y2, framed, clear, windowAttr, frameAttr, headerAttr,
                                            std::string(header), frame_, {}});
  return true;
}

bool TextKit::DisplayWindow() {
  if (failDisplay_) {
    failDisplay_ = false;
    pending_.reset();
    return false;
  }
  if (!pending_) return false;
  Window& w = *pending_;
  w.saved.reserve(static_cast<std::size_t>((w.x2 - w.x1 + 1) * (w.y2 - w.y1 + 1)));
  for (int r = w.y1; r <= w.y2; ++r) {
    for (int c = w.x1; c <= w.x2; ++c) w.saved.push_back(screen_.At(r, c));
  }
  if (w.framed) DrawFrame(w.x1, w.y1, w.x2, w.y2, w.frame, w.frameAttr, w.headerAttr, w.header);
  windows_.push_back(std::move(pending_));
  if (w.clear) ClearWindow();
  return true;
}

void TextKit::EraseTopWindow() {
  if (windows_.empty()) return;
  const Window& w = *windows_.back();
  std::size_t i = 0;
  for (int r = w.y1; r <= w.y2; ++r) {
    for (int c = w.x1; c <= w.x2; ++c) screen_.At(r, c) = w.saved[i++];
  }
}

void TextKit::DisposeWindow() {
  if (!windows_.empty()) windows_.pop_back();
}

int TextKit::WindowCount() const { return static_cast<int>(windows_.size()); }

void TextKit::ClearWindow() {
  if (windows_.empty()) {
    for (Cell& c : screen_.cells) c = Cell{};
    return;
  }
  const Window& w = *windows_.back();
  for (int r = w.InteriorTop(); r <= w.InteriorBottom(); ++r) {
    for (int c = w.InteriorLeft(); c <= w.InteriorRight(); ++c) screen_.At(r, c) = Cell{' ', w.windowAttr};
  }
}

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

void TextKit::FastWrite(std::string_view text, int row, int col, std::uint8_t attr) {
  if (blink_) attr |= 0x80;
  for (std::size_t i = 0; i < text.size(); ++i) {
    Put(row, col + static_cast<int>(i), static_cast<std::uint8_t>(text[i]), attr);
  }
}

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
  const int start = x1 + 1 + (inner - static_cast<int>(header.size())) / 2;
  for (std::size_t i = 0; i < header.size(); ++i) {
    Put(y1, start + static_cast<int>(i), static_cast<std::uint8_t>(header[i]), headerAttr);
  }
}

void TextKit::FrameArea(int x1, int y1, int x2, int y2, std::uint8_t frameAttr, std::uint8_t headerAttr,
                        std::string_view header) {
  if (x2 <= x1 || y2 <= y1) return;
  DrawFrame(x1, y1, x2, y2, frame_, frameAttr, headerAttr, header);
}

void TextKit::DrawTexts(std::span<const ScreenText> texts) {
  for (const ScreenText& t : texts) FastWrite(t.text, t.row, t.col, t.attr);
}

void TextKit::SetBlink(bool on) { blink_ = on; }

// --- line editor

bool TextKit::AddEditCommand(int command, Key key) {
  if (failEditAfter_ == 0) return false;
  if (failEditAfter_ > 0) --failEditAfter_;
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

void TextKit::ClearEditCommands() { bindings_.clear(); }

void TextKit::FailEditCommandAfter(int successes) { failEditAfter_ = successes; }

void TextKit::Edit(std::string_view prompt, int row, int col, int maxLen, std::uint8_t promptAttr,
                   std::uint8_t textAttr, std::uint8_t /*controlAttr*/, bool& escaped, std::string& text) {
  escaped = false;
  maxLen = std::max(maxLen, 1);
  FastWrite(prompt, row, col, promptAttr);
  const int fieldCol = col + static_cast<int>(prompt.size());
  std::size_t pos = text.size();
  std::size_t offset = 0;  // first character shown, for a text longer than the field
  const auto width = static_cast<std::size_t>(maxLen);
  // The cursor shows where typing goes, and goes back to how it was.
  struct CursorBack {
    CursorState& cursor;
    bool visible;
    ~CursorBack() { cursor.visible = visible; }
  } cursorBack{cursor_, cursor_.visible};
  cursor_.visible = true;
  for (;;) {
    if (pos < offset) offset = pos;
    if (pos > offset + width) offset = pos - width;
    const std::string shown = text.size() > offset ? text.substr(offset, width) : std::string();
    FastWrite(PadRight(shown, maxLen), row, fieldCol, textAttr);
    cursor_.row = row;
    cursor_.col = fieldCol + static_cast<int>(pos - offset);

    const Key k = ReadKey();
    const std::uint8_t ch = KeyChar(k);
    if (ch == 27) {
      escaped = true;
      lastEditCommand_ = 0;
      return;
    }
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
      if (text.size() < width) text.insert(pos++, 1, static_cast<char>(ch));
    }
  }
}

// --- cursor, keys, time, sound

void TextKit::HideCursor() { cursor_.visible = false; }
void TextKit::ShowCursor() { cursor_.visible = true; }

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

bool TextKit::KeyPressed() {
  Present();
  return terminal_.KeyPressed();
}

Key TextKit::ReadKey() {
  Present();
  return terminal_.ReadKey();
}

void TextKit::Delay(int ms) { terminal_.Delay(ms); }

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
  graphics_ = &g;
  Present();
}

void TextKit::ShowText() {
  graphics_ = nullptr;
  Present();
}

// --- texts

std::string PadRight(std::string_view text, int length, char fill) {
  std::string s(text);
  if (static_cast<int>(s.size()) < length) s.append(static_cast<std::size_t>(length) - s.size(), fill);
  return s;
}

std::string Centre(std::string_view text, int width) {
  const int len = static_cast<int>(text.size());
  if (len >= width) return std::string(text);
  const int before = (width - len) / 2;
  std::string s(static_cast<std::size_t>(before), ' ');
  s += text;
  s.append(static_cast<std::size_t>(width - len - before), ' ');
  return s;
}

}  // namespace talverne
