/*
 * Plays a scripted user and records what a program shows. Script text is parsed into a queue of
 * steps, which hold keys, clicks and snapshot requests; key reads and key tests first carry out
 * the snapshot requests at the front of the queue, then look at the key behind them. Snapshots are
 * taken from whatever was presented last, either the copied text screen or the graphics device.
 * Time and sound are only recorded.
 */
#include "platform/memory_terminal.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "platform/graphics.h"

namespace talverne {

namespace {

struct NamedKey {
  const char* name;
  Key key;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", keys::Enter}, {"Esc", keys::Esc},   {"Tab", keys::Tab},     {"Backspace", keys::Backspace},
    {"Del", keys::Del},     {"Ins", keys::Ins},   {"Up", keys::Up},       {"Down", keys::Down},
    {"Left", keys::Left},   {"Right", keys::Right}, {"Home", keys::Home}, {"End", keys::End},
    {"PgUp", keys::PgUp},   {"PgDn", keys::PgDn}, {"Space", 0x3920},      {"F1", keys::F1},
    {"F2", keys::F2},       {"F3", keys::F3},     {"F4", keys::F4},       {"F5", keys::F5},
    {"F6", keys::F6},       {"F7", keys::F7},     {"F8", keys::F8},       {"F9", keys::F9},
    {"F10", keys::F10},
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The key of a token outside quotes, or 0 when the token is unknown.
Key KeyOfToken(std::string_view token) {
  // Names must match exactly, including case, and are tried before the prefixed and
  // single-character forms.
  for (const NamedKey& n : kNamedKeys) {
    if (token == n.name) return n.key;
  }
  // Ctrl-A becomes character 1 and Ctrl-Z character 26. Ctrl-H, Ctrl-I and Ctrl-M therefore give
  // the same keys as Backspace, Tab and Enter.
  if (token.size() == 6 && token.substr(0, 5) == "Ctrl-" && token[5] >= 'A' && token[5] <= 'Z') {
    return KeyForChar(static_cast<char>(token[5] - 'A' + 1));
  }
  if (token.size() == 5 && token.substr(0, 4) == "Alt-" && token[4] >= 'A' && token[4] <= 'Z') {
    return AltKeyForLetter(token[4]);
  }
  if (token.size() == 1 && token[0] > ' ' && token[0] < 127) return KeyForChar(token[0]);
  return 0;
}

// A click token, "click:ROW,COL" (or rclick:, dclick:) on a cell of the screen.
bool ClickOfToken(std::string_view token, MouseClick& click) {
  static constexpr struct {
    std::string_view prefix;
    MouseButton button;
  } kClicks[] = {{"click:", MouseButton::Left}, {"rclick:", MouseButton::Right}, {"dclick:", MouseButton::DoubleLeft}};
  for (const auto& kind : kClicks) {
    if (!token.starts_with(kind.prefix)) continue;
    const std::string_view place = token.substr(kind.prefix.size());
    int row = 0, col = 0;
    const auto comma = place.find(',');
    auto number = [](std::string_view digits, int& value) {
      // Two digits are enough for 25 rows and 80 columns, and the limit also keeps the sum below
      // from overflowing.
      if (digits.empty() || digits.size() > 2) return false;
      for (char c : digits) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + (c - '0');
      }
      return true;
    };
    // A second comma fails as a non-digit in the column part. The cell must lie on the screen, and
    // click is assigned only after all these checks pass.
    if (comma == std::string_view::npos || !number(place.substr(0, comma), row) ||
        !number(place.substr(comma + 1), col) || !ScreenBuffer::Inside(row, col)) {
      return false;
    }
    click = MouseClick{row, col, kind.button};
    return true;
  }
  return false;
}

// Writes one to three bytes, which covers code points up to 0xFFFF. The box-drawing character
// U+2500 becomes E2 94 80.
void AppendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += static_cast<char>(u);
  } else if (u < 0x800) {
    out += static_cast<char>(0xC0 | (u >> 6));
    out += static_cast<char>(0x80 | (u & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (u >> 12));
    out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (u & 0x3F));
  }
}

bool WriteWholeFile(const std::string& path, const std::string& bytes, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // Closing flushes the buffered bytes, so the test below also catches a write that fails only at
  // that point.
  out.close();
  if (!out) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace

std::string TokenForMessage(std::string_view token) {
  constexpr std::size_t kShown = 80;
  if (token.size() <= kShown) return std::string(token);
  return std::string(token.substr(0, kShown)) + "...";
}

// Steps are appended as tokens are accepted, so after a failure the vector still holds those
// before the bad token. A caller that wants all or nothing must parse into a vector of its own, as
// PushScript does.
bool ParseKeyScript(std::string_view script, std::vector<ScriptStep>& steps, std::string* error) {
  int line = 1;
  std::size_t i = 0;
  auto fail = [&](std::string_view what) {
    if (error) *error = "line " + std::to_string(line) + ": " + std::string(what);
    return false;
  };
  while (i < script.size()) {
    const char c = script[i];
    if (c == '\n') {
      ++line;
      ++i;
      continue;
    }
    if (IsBlank(c)) {
      ++i;
      continue;
    }
    if (c == '#') {
      while (i < script.size() && script[i] != '\n') ++i;
      continue;
    }
    if (c == '"') {
      // start stays on the opening quote so that error messages show the string as written.
      const std::size_t start = i++;
      std::vector<ScriptStep> typed;
      bool closed = false;
      while (i < script.size()) {
        char s = script[i++];
        if (s == '"') {
          closed = true;
          break;
        }
        // A string cannot run over a line end. The line counter is not advanced here, so the
        // message names the line the string began on.
        if (s == '\n') break;
        if (s == '\\') {
          // A backslash may only precede a quote or another backslash.
          if (i >= script.size() || (script[i] != '"' && script[i] != '\\')) {
            return fail("bad escape in string " + TokenForMessage(script.substr(start, i - start + 1)));
          }
          s = script[i++];
        }
        if (static_cast<unsigned char>(s) < ' ' || static_cast<unsigned char>(s) >= 127) {
          return fail("character that cannot be typed in string " + TokenForMessage(script.substr(start, i - start)));
        }
        typed.push_back({false, KeyForChar(s)});
      }
      if (!closed) return fail("unterminated string " + TokenForMessage(script.substr(start, i - start)));
      // A closing quote must be followed by a blank, a comment or the end of the script; "ab"Enter
      // is refused as one token.
      if (i < script.size() && !IsBlank(script[i]) && script[i] != '#') {
        std::size_t end = i;
        while (end < script.size() && !IsBlank(script[end])) ++end;
        return fail("unknown token " + TokenForMessage(script.substr(start, end - start)));
      }
      // The keys of a string are added only now, so a bad string contributes none of them.
      steps.insert(steps.end(), typed.begin(), typed.end());
      continue;
    }
    // A token runs to the next blank, so a # inside it belongs to the token and starts no comment.
    const std::size_t start = i;
    while (i < script.size() && !IsBlank(script[i])) ++i;
    const std::string_view token = script.substr(start, i - start);
    if (token == "snap") {
      steps.push_back({true, 0});
      continue;
    }
    if (MouseClick click; ClickOfToken(token, click)) {
      steps.push_back({false, keys::Mouse, click});
      continue;
    }
    const Key k = KeyOfToken(token);
    if (k == 0) return fail("unknown token " + TokenForMessage(token));
    steps.push_back({false, k});
  }
  return true;
}

std::string ScreenCellsText(const ScreenBuffer& screen, int row, int col, int count) {
  std::string out;
  // The end is counted from the col passed in, not from the clipped start: col -1 with count 4
  // yields columns 1 and 2. A row outside the screen yields an empty string.
  for (int c = std::max(col, 1); c < col + count && c <= kScreenCols; ++c) {
    if (ScreenBuffer::Inside(row, c)) AppendUtf8(out, Cp437ToUnicode(screen.At(row, c).ch));
  }
  return out;
}

std::string ScreenRowText(const ScreenBuffer& screen, int row) { return ScreenCellsText(screen, row, 1, kScreenCols); }

std::string SnapshotText(const ScreenBuffer& screen) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    out += ScreenRowText(screen, r);
    out += '\n';
  }
  return out;
}

std::string SnapshotAttributes(const ScreenBuffer& screen) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      // The high half of the attribute is written first, so 0x1F appears as "1F".
      const std::uint8_t a = screen.At(r, c).attr;
      out += kHex[a >> 4];
      out += kHex[a & 0x0F];
    }
    out += '\n';
  }
  return out;
}

// --- keys

void MemoryTerminal::PushScript(std::string_view script) {
  std::vector<ScriptStep> steps;
  std::string error;
  // Parsing into a local vector first means a bad script queues nothing.
  if (!ParseKeyScript(script, steps, &error)) throw std::invalid_argument(error);
  steps_.insert(steps_.end(), steps.begin(), steps.end());
}

void MemoryTerminal::PushKeys(std::initializer_list<Key> keys) {
  for (Key k : keys) PushKey(k);
}

void MemoryTerminal::PushKey(Key k) { steps_.push_back({false, k}); }

void MemoryTerminal::PushText(std::string_view text) {
  for (char c : text) PushKey(KeyForChar(c));
}

void MemoryTerminal::PushClick(int row, int col, MouseButton button) {
  steps_.push_back({false, keys::Mouse, MouseClick{row, col, button}});
}

void MemoryTerminal::PushSnap() { steps_.push_back({true, 0}); }

int MemoryTerminal::PendingKeys() const {
  int n = 0;
  for (const ScriptStep& s : steps_) n += s.snap ? 0 : 1;
  return n;
}

// --- snapshots

bool MemoryTerminal::WriteSnapshot(const std::string& name, std::string* error) {
  if (snapDir_.empty()) {
    if (error) *error = "no snapshot directory";
    return false;
  }
  const std::string base = snapDir_ + "/" + name;
  if (graphicsShown_ && graphics_) return WriteGraphicsPng(*graphics_, base + ".png", error);
  return WriteWholeFile(base + ".txt", SnapshotText(screen_), error) &&
         WriteWholeFile(base + ".attr", SnapshotAttributes(screen_), error);
}

// Runs before each key test and key read, so a snapshot shows what was presented before the key
// that follows it. A snap at the end of a script is taken only if another test or read comes.
void MemoryTerminal::TakeSnaps() {
  while (!steps_.empty() && steps_.front().snap) {
    steps_.pop_front();
    // Without a directory the step is used up but not counted.
    if (snapDir_.empty()) continue;
    char name[16];
    // Files are numbered from 001. The number advances even when the write fails, and a later
    // success does not clear the stored error.
    std::snprintf(name, sizeof name, "%03d", ++snapCount_);
    std::string error;
    if (!WriteSnapshot(name, &error)) snapError_ = error;
  }
}

std::uint8_t MemoryTerminal::Attr(int row, int col) const {
  return ScreenBuffer::Inside(row, col) ? screen_.At(row, col).attr : 0x07;
}

// --- Terminal

void MemoryTerminal::PresentText(const ScreenBuffer& screen, const CursorState& cursor) {
  // The screen is copied, so later changes to the caller's buffer do not show until the next call.
  screen_ = screen;
  cursor_ = cursor;
  graphicsShown_ = false;
}

void MemoryTerminal::PresentGraphics(const GraphicsDevice& graphics) {
  // Only the address is kept, so the device must outlive its use here, and a snapshot shows its
  // pixels as they are when the snapshot is written.
  graphics_ = &graphics;
  graphicsShown_ = true;
}

bool MemoryTerminal::KeyPressed() {
  TakeSnaps();
  // With leading snaps gone, a non-empty queue has a key or click at its front.
  return !steps_.empty();
}

Key MemoryTerminal::ReadKey() {
  TakeSnaps();
  // Running out of steps throws rather than waits, which ends a program loop that would otherwise
  // ask for keys forever.
  if (steps_.empty()) throw ScriptEnded();
  const Key k = steps_.front().key;
  // The click position is saved before the step is removed; other keys leave the previous click in
  // place.
  if (k == keys::Mouse) lastClick_ = steps_.front().click;
  steps_.pop_front();
  return k;
}

void MemoryTerminal::Delay(int ms) {
  // Moves the virtual clock without waiting; zero and negative delays leave it unchanged.
  if (ms > 0) nowMs_ += ms;
}

void MemoryTerminal::Sound(int hz) { sounds_.push_back(hz); }
void MemoryTerminal::NoSound() { sounds_.push_back(0); }
void MemoryTerminal::Shutdown() { ++shutdownCalls_; }

}  // namespace talverne
