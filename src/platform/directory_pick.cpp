// The directory pick list: the files of a directory that match a mask and its
// sub-directories, in a scrolling framed list.

#include <algorithm>

#include "platform/files.h"
#include "platform/text_kit.h"

namespace talverne {

namespace {

constexpr int kPickChosen = 0;
constexpr int kPickCancelled = 1;
constexpr int kPickNoWindow = 2;

std::string Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return std::string(s);
}

std::string Joined(const std::string& dir, const std::string& name) { return dir.empty() ? name : dir + "/" + name; }

// The directory reached by entering `sub` from `dir`; ".." climbs out of the last folder.
std::string Entered(const std::string& dir, const std::string& sub) {
  if (sub != "..") return Joined(dir, sub);
  const std::size_t slash = dir.rfind('/');
  const std::string last = slash == std::string::npos ? dir : dir.substr(slash + 1);
  if (dir.empty() || last == "..") return Joined(dir, "..");
  return slash == std::string::npos ? std::string() : dir.substr(0, slash);
}

struct PickEntry {
  std::string name;
  bool directory;
};

}  // namespace

int TextKit::DirectoryPick(const std::string& mask, int leftCol, int topRow, int bottomRow, int maxCols,
                           const PickColors& colors, std::string& chosen) {
  std::string pattern = Trimmed(mask);
  if (pattern.empty()) pattern = "*.*";
  std::string dir;
  for (;;) {
    std::vector<PickEntry> entries{{"..", true}};
    for (const DirEntry& e : files_.List(dir, pattern)) {
      if (e.name == "." || e.name == "..") continue;
      entries.push_back({e.name, e.directory});
    }
    std::sort(entries.begin() + 1, entries.end(), [](const PickEntry& a, const PickEntry& b) {
      if (a.directory != b.directory) return a.directory;
      return a.name < b.name;
    });

    // Fit the list to the screen: as wide as the names allowed, as tall as the entries need.
    const int cols = std::clamp(maxCols, 8, kScreenCols - 2);
    const int x1 = std::clamp(leftCol, 1, kScreenCols - cols - 1);
    const int x2 = x1 + cols + 1;
    const int count = static_cast<int>(entries.size());
    int y2 = std::min({bottomRow, kScreenRows, topRow + count + 1});
    int y1 = std::clamp(topRow, 1, kScreenRows - 2);
    if (y2 < y1 + 2) y2 = y1 + 2;
    const int visible = y2 - y1 - 1;

    // A header too long for the frame keeps its end, where the folder entered and the mask
    // stand; the frame's last column is left to the scroll mark.
    std::string header = " " + Joined(dir, pattern) + " ";
    const std::size_t room = static_cast<std::size_t>(cols - 1);
    if (header.size() > room) header = " ..." + header.substr(header.size() - (room - 4));
    if (!MakeWindow(x1, y1, x2, y2, true, true, true, colors.window, colors.frame, colors.header, header) ||
        !DisplayWindow()) {
      return kPickNoWindow;
    }
    const bool cursorWasVisible = cursor_.visible;
    HideCursor();
    int current = 0, top = 0;
    int result = -1;
    while (result < 0) {
      if (current < top) top = current;
      if (current >= top + visible) top = current - visible + 1;
      for (int i = 0; i < visible; ++i) {
        const int index = top + i;
        std::string label;
        std::uint8_t attr = colors.window;
        if (index < count) {
          const PickEntry& e = entries[static_cast<std::size_t>(index)];
          label = e.directory ? e.name + "/" : e.name;
          if (e.directory) attr = colors.alternate1;
          if (index == current) attr = colors.selected;
        }
        if (static_cast<int>(label.size()) > cols - 1) label.resize(static_cast<std::size_t>(cols - 1));
        FastWrite(PadRight(" " + label, cols), y1 + 1 + i, x1 + 1, attr);
      }
      // Scroll marks on the frame when entries lie above or below the visible part.
      const bool above = top > 0, below = top + visible < count;
      Put(y1, x2 - 1, above ? 0x18 : frame_.horizontal, above ? colors.alternate2 : colors.frame);
      Put(y2, x2 - 1, below ? 0x19 : frame_.horizontal, below ? colors.alternate2 : colors.frame);

      Key k = ReadEvent();
      if (k == keys::Mouse) {
        // A click selects an entry, a double click chooses it; on a frame row with a
        // scroll mark it turns the page.
        const MouseClick& c = click_;
        k = 0;
        const bool left = c.button != MouseButton::Right;
        if (left && c.col > x1 && c.col < x2 && c.row > y1 && c.row < y2 && top + (c.row - y1 - 1) < count) {
          current = top + (c.row - y1 - 1);
          if (c.button == MouseButton::DoubleLeft) k = keys::Enter;
        } else if (left && c.col > x1 && c.col < x2 && ((c.row == y1 && above) || (c.row == y2 && below))) {
          k = c.row == y1 ? keys::PgUp : keys::PgDn;
        }
      }
      if (KeyChar(k) == 27) {
        result = kPickCancelled;
      } else if (KeyChar(k) == '\r') {
        const PickEntry& e = entries[static_cast<std::size_t>(current)];
        if (e.directory) {
          dir = Entered(dir, e.name);
          result = 100;  // list again
        } else {
          chosen = Joined(dir, e.name);
          result = kPickChosen;
        }
      } else if (KeyChar(k) == 0) {
        switch (k) {
          case keys::Up: current = std::max(current - 1, 0); break;
          case keys::Down: current = std::min(current + 1, count - 1); break;
          case keys::PgUp: current = std::max(current - visible, 0); break;
          case keys::PgDn: current = std::min(current + visible, count - 1); break;
          case keys::Home: current = 0; break;
          case keys::End: current = count - 1; break;
          default: break;
        }
      }
    }
    EraseTopWindow();
    DisposeWindow();
    cursor_.visible = cursorWasVisible;
    if (result != 100) return result;
  }
}

}  // namespace talverne
