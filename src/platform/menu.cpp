// The pull-down menu: a horizontal top bar with vertical drop-downs and sub-menus. The open
// levels and their highlighted items belong to the menu, so a command that returns finds
// the same drop-downs open at the next choice.

#include <algorithm>
#include <cctype>

#include "platform/text_kit.h"

namespace talverne {

struct MenuItem {
  std::string label;
  int position = 1;
  int hotKeyIndex = 1;
  std::int32_t code = 0;
  std::string help;
  int sub = -1;  // level opened by this item, or -1

  char HotKey() const {
    if (hotKeyIndex < 1 || hotKeyIndex > static_cast<int>(label.size())) return 0;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(label[static_cast<std::size_t>(hotKeyIndex - 1)])));
  }
};

struct MenuLevel {
  int col = 1, row = 1, helpRow = 0;
  MenuOrientation orientation = MenuOrientation::Vertical;
  FrameChars frame{};
  MenuColors colors{};
  std::string header;
  std::vector<MenuItem> items;
  int current = 0;

  // Where the level is drawn, and what it covers while it is.
  bool framed = false;
  int x1 = 1, y1 = 1, x2 = 1, y2 = 1;  // frame (or bar) rectangle
  int sx2 = 1, sy2 = 1;                 // including the shadow
  bool drawn = false;
  std::vector<Cell> saved;    // what lies beneath
  std::vector<Cell> painted;  // what the level drew there

  bool Covers(int r, int c) const { return drawn && r >= y1 && r <= sy2 && c >= x1 && c <= sx2; }
  bool Under(int r, int c) const { return drawn && r >= y1 && r <= y2 && c >= x1 && c <= x2; }  // shadow aside
  std::size_t IndexOf(int r, int c) const {
    return static_cast<std::size_t>((r - y1) * (sx2 - x1 + 1) + (c - x1));
  }
};

struct Menu::Impl {
  std::vector<MenuLevel> levels;
  std::vector<int> building;  // levels open during the build
  bool finished = false;
  std::vector<int> open;  // open levels, the top bar first
};

Menu::Menu() : impl_(std::make_unique<Impl>()) {}
Menu::~Menu() = default;

void Menu::DropDown(int col, int row, int helpRow, MenuOrientation orientation, const FrameChars& frame,
                    const MenuColors& colors, std::string header) {
  Impl& m = *impl_;
  MenuLevel level;
  level.col = col;
  level.row = row;
  level.helpRow = helpRow;
  level.orientation = orientation;
  level.frame = frame;
  level.colors = colors;
  level.header = std::move(header);
  const int index = static_cast<int>(m.levels.size());
  if (!m.building.empty()) {
    MenuLevel& parent = m.levels[static_cast<std::size_t>(m.building.back())];
    if (!parent.items.empty()) parent.items.back().sub = index;
  }
  m.levels.push_back(std::move(level));
  m.building.push_back(index);
}

void Menu::Item(std::string label, int position, int hotKeyIndex, std::int32_t code, std::string help) {
  Impl& m = *impl_;
  if (m.building.empty()) return;
  m.levels[static_cast<std::size_t>(m.building.back())].items.push_back(
      MenuItem{std::move(label), position, hotKeyIndex, code, std::move(help), -1});
}

void Menu::CloseLevel() {
  if (!impl_->building.empty()) impl_->building.pop_back();
}

namespace {

bool HasFrame(const FrameChars& f) {
  return !(f.topLeft == 0xFF && f.bottomLeft == 0xFF && f.topRight == 0xFF && f.bottomRight == 0xFF &&
           f.horizontal == 0xFF && f.vertical == 0xFF);
}

// Fixes where a level lies: a bar spans its items; a drop-down is as wide as its longest
// label plus a blank each side and as tall as its last position, kept on the screen.
void Layout(MenuLevel& l) {
  l.framed = HasFrame(l.frame);
  const int inset = l.framed ? 1 : 0;
  if (l.orientation == MenuOrientation::Horizontal) {
    int first = l.col, last = l.col;
    for (const MenuItem& it : l.items) {
      first = std::min(first, it.position);
      last = std::max(last, it.position + static_cast<int>(it.label.size()) - 1);
    }
    l.x1 = first - inset;
    l.x2 = last + inset;
    l.y1 = l.row;
    l.y2 = l.row + 2 * inset;
  } else {
    int width = 0, height = 0;
    for (const MenuItem& it : l.items) {
      width = std::max(width, static_cast<int>(it.label.size()) + 2);
      height = std::max(height, it.position);
    }
    width = std::max(width, static_cast<int>(l.header.size()));
    l.x1 = l.col;
    l.y1 = l.row;
    l.x2 = l.col + width - 1 + 2 * inset;
    l.y2 = l.row + height - 1 + 2 * inset;
  }
  // Keep it on the screen.
  if (l.x2 > kScreenCols) {
    const int shift = std::min(l.x2 - kScreenCols, l.x1 - 1);
    l.x1 -= shift;
    l.x2 -= shift;
  }
  if (l.y2 > kScreenRows) {
    const int shift = std::min(l.y2 - kScreenRows, l.y1 - 1);
    l.y1 -= shift;
    l.y2 -= shift;
  }
  const bool shadow = l.framed && l.orientation == MenuOrientation::Vertical;
  l.sx2 = std::min(l.x2 + (shadow ? 1 : 0), kScreenCols);
  l.sy2 = std::min(l.y2 + (shadow ? 1 : 0), kScreenRows);
  l.x1 = std::max(l.x1, 1);
  l.y1 = std::max(l.y1, 1);
  l.x2 = std::min(l.x2, kScreenCols);
  l.y2 = std::min(l.y2, kScreenRows);
}

// Row and first column of an item's label.
void ItemPlace(const MenuLevel& l, const MenuItem& it, int& row, int& col) {
  const int inset = l.framed ? 1 : 0;
  if (l.orientation == MenuOrientation::Horizontal) {
    row = l.y1 + inset;
    col = it.position;
  } else {
    row = l.y1 + inset + it.position - 1;
    col = l.x1 + inset + 1;
  }
}

// The item whose line (in a drop-down) or label (in a bar) holds a cell, or -1.
int ItemAt(const MenuLevel& l, int r, int c) {
  for (std::size_t i = 0; i < l.items.size(); ++i) {
    int row, col;
    ItemPlace(l, l.items[i], row, col);
    if (r != row) continue;
    const bool hit = l.orientation == MenuOrientation::Horizontal
                         ? c >= col && c < col + static_cast<int>(l.items[i].label.size())
                         : c > l.x1 - (l.framed ? 0 : 1) && c < l.x2 + (l.framed ? 0 : 1);
    if (hit) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace

void Menu::Finish() {
  Impl& m = *impl_;
  m.building.clear();
  for (MenuLevel& l : m.levels) {
    std::stable_sort(l.items.begin(), l.items.end(),
                     [](const MenuItem& a, const MenuItem& b) { return a.position < b.position; });
    Layout(l);
  }
  m.finished = true;
}

namespace {

void SaveUnder(ScreenBuffer& screen, MenuLevel& l) {
  l.saved.clear();
  for (int r = l.y1; r <= l.sy2; ++r) {
    for (int c = l.x1; c <= l.sx2; ++c) l.saved.push_back(screen.At(r, c));
  }
  l.drawn = true;
}

void KeepPainted(const ScreenBuffer& screen, MenuLevel& l) {
  l.painted.clear();
  for (int r = l.y1; r <= l.sy2; ++r) {
    for (int c = l.x1; c <= l.sx2; ++c) l.painted.push_back(screen.At(r, c));
  }
}

void RestoreUnder(ScreenBuffer& screen, MenuLevel& l) {
  if (!l.drawn) return;
  std::size_t i = 0;
  for (int r = l.y1; r <= l.sy2; ++r) {
    for (int c = l.x1; c <= l.sx2; ++c) screen.At(r, c) = l.saved[i++];
  }
  l.drawn = false;
  l.saved.clear();
  l.painted.clear();
}

void Put(ScreenBuffer& s, int row, int col, std::uint8_t ch, std::uint8_t attr) {
  if (ScreenBuffer::Inside(row, col)) s.At(row, col) = Cell{ch, attr};
}

void Paint(ScreenBuffer& s, const MenuLevel& l) {
  const MenuColors& k = l.colors;
  for (int r = l.y1; r <= l.y2; ++r) {
    for (int c = l.x1; c <= l.x2; ++c) Put(s, r, c, ' ', k.body);
  }
  if (l.framed) {
    const FrameChars& f = l.frame;
    for (int c = l.x1 + 1; c < l.x2; ++c) {
      Put(s, l.y1, c, f.horizontal, k.frame);
      Put(s, l.y2, c, f.horizontal, k.frame);
    }
    for (int r = l.y1 + 1; r < l.y2; ++r) {
      Put(s, r, l.x1, f.vertical, k.frame);
      Put(s, r, l.x2, f.vertical, k.frame);
    }
    Put(s, l.y1, l.x1, f.topLeft, k.frame);
    Put(s, l.y2, l.x1, f.bottomLeft, k.frame);
    Put(s, l.y1, l.x2, f.topRight, k.frame);
    Put(s, l.y2, l.x2, f.bottomRight, k.frame);
    const int inner = l.x2 - l.x1 - 1;
    const std::string header = l.header.substr(0, static_cast<std::size_t>(std::max(inner, 0)));
    const int start = l.x1 + 1 + (inner - static_cast<int>(header.size())) / 2;
    for (std::size_t i = 0; i < header.size(); ++i) {
      Put(s, l.y1, start + static_cast<int>(i), static_cast<std::uint8_t>(header[i]), k.header);
    }
  }
  for (std::size_t i = 0; i < l.items.size(); ++i) {
    const MenuItem& it = l.items[i];
    const bool selected = static_cast<int>(i) == l.current;
    int row, col;
    ItemPlace(l, it, row, col);
    const std::uint8_t attr = selected ? k.selected : k.body;
    if (l.orientation == MenuOrientation::Vertical && selected) {
      for (int c = l.x1 + (l.framed ? 1 : 0); c <= l.x2 - (l.framed ? 1 : 0); ++c) Put(s, row, c, ' ', attr);
    }
    for (std::size_t j = 0; j < it.label.size(); ++j) {
      const bool hot = !selected && static_cast<int>(j) + 1 == it.hotKeyIndex;
      Put(s, row, col + static_cast<int>(j), static_cast<std::uint8_t>(it.label[j]), hot ? k.hotKey : attr);
    }
  }
  // The shadow darkens what lies beside and below, keeping its characters.
  if (l.sx2 > l.x2) {
    for (int r = l.y1 + 1; r <= l.sy2; ++r) s.At(r, l.sx2).attr = k.shadow;
  }
  if (l.sy2 > l.y2) {
    for (int c = l.x1 + 1; c <= l.sx2; ++c) s.At(l.sy2, c).attr = k.shadow;
  }
  // The help of the highlighted item, when it has one.
  if (!l.items.empty() && l.helpRow >= 1 && l.helpRow <= kScreenRows) {
    const std::string& help = l.items[static_cast<std::size_t>(l.current)].help;
    if (!help.empty()) {
      const std::string line = PadRight(help, kScreenCols).substr(0, kScreenCols);
      for (int c = 1; c <= kScreenCols; ++c) {
        Put(s, l.helpRow, c, static_cast<std::uint8_t>(line[static_cast<std::size_t>(c - 1)]), k.help);
      }
    }
  }
}

// Something may have drawn over the open levels since they were painted (a window that
// opened beneath them while they were away, say). Where the screen no longer shows what
// the levels drew, it shows the new background: that becomes what the lowest level there
// gives back when it closes. Then every open level is painted again.
void Reconcile(ScreenBuffer& s, std::vector<MenuLevel>& levels, const std::vector<int>& open) {
  auto level = [&](int index) -> MenuLevel& { return levels[static_cast<std::size_t>(index)]; };
  for (int r = 1; r <= kScreenRows; ++r) {
    for (int c = 1; c <= kScreenCols; ++c) {
      MenuLevel* top = nullptr;
      MenuLevel* lowest = nullptr;
      for (int index : open) {
        MenuLevel& l = level(index);
        if (!l.Covers(r, c)) continue;
        if (!lowest) lowest = &l;
        top = &l;
      }
      if (top && !(s.At(r, c) == top->painted[top->IndexOf(r, c)])) {
        lowest->saved[lowest->IndexOf(r, c)] = s.At(r, c);
      }
    }
  }
}

void ShowOpenLevels(ScreenBuffer& s, std::vector<MenuLevel>& levels, const std::vector<int>& open) {
  Reconcile(s, levels, open);
  auto level = [&](int index) -> MenuLevel& { return levels[static_cast<std::size_t>(index)]; };
  for (int index : open) {
    MenuLevel& l = level(index);
    if (l.drawn) {
      // Beneath it lies what is saved; a shadow keeps those characters.
      std::size_t i = 0;
      for (int r = l.y1; r <= l.sy2; ++r) {
        for (int c = l.x1; c <= l.sx2; ++c) s.At(r, c) = l.saved[i++];
      }
    } else {
      SaveUnder(s, l);
    }
    Paint(s, l);
    KeepPainted(s, l);
  }
}

}  // namespace

std::int32_t TextKit::MenuChoice(Menu& menu) {
  Menu::Impl& m = menu.impl();
  if (!m.finished) menu.Finish();
  if (m.levels.empty()) return 0;
  if (m.open.empty()) m.open.push_back(0);
  auto level = [&](int index) -> MenuLevel& { return m.levels[static_cast<std::size_t>(index)]; };
  ShowOpenLevels(screen_, m.levels, m.open);
  auto openLevel = [&](int index) {
    MenuLevel& l = level(index);
    m.open.push_back(index);
    SaveUnder(screen_, l);
    Paint(screen_, l);
    KeepPainted(screen_, l);
  };
  auto repaint = [&](MenuLevel& l) {
    Paint(screen_, l);
    KeepPainted(screen_, l);
  };
  auto closeTop = [&] {
    RestoreUnder(screen_, level(m.open.back()));
    m.open.pop_back();
  };
  // Chooses the current item of the top level: opens its sub-menu or returns its code.
  auto choose = [&](std::int32_t& code) -> bool {
    MenuLevel& l = level(m.open.back());
    if (l.items.empty()) return false;
    const MenuItem& it = l.items[static_cast<std::size_t>(l.current)];
    if (it.sub >= 0 && !level(it.sub).items.empty()) {
      openLevel(it.sub);
      return false;
    }
    code = it.code;
    return true;
  };

  // The cursor stays out of the menu's way while it waits.
  const bool cursorWasVisible = cursor_.visible;
  cursor_.visible = false;
  struct CursorBack {
    CursorState& cursor;
    bool visible;
    ~CursorBack() { cursor.visible = visible; }
  } cursorBack{cursor_, cursorWasVisible};

  for (;;) {
    Key k = ReadEvent();
    if (k == keys::Mouse) {
      if (click_.button == MouseButton::Right) continue;
      const int r = click_.row, c = click_.col;
      std::size_t depth = m.open.size();
      while (depth > 0 && !level(m.open[depth - 1]).Under(r, c)) --depth;
      if (depth > 0) {
        // On an open level: the levels above it close, an item there is chosen as by Enter.
        while (m.open.size() > depth) closeTop();
        MenuLevel& hit = level(m.open.back());
        const int item = ItemAt(hit, r, c);
        if (item < 0) continue;
        hit.current = item;
        repaint(hit);
        std::int32_t code = 0;
        if (choose(code)) return code;
        continue;
      }
      // Beside the open drop-downs a click closes the last as Esc does; at the bar alone it
      // may land on a key label.
      if (m.open.size() > 1) {
        closeTop();
        continue;
      }
      k = KeyOfClick(click_);
      if (k == 0) continue;
    }
    MenuLevel& l = level(m.open.back());
    const int count = static_cast<int>(l.items.size());
    const bool horizontal = l.orientation == MenuOrientation::Horizontal;
    std::int32_t code = 0;

    if (const char letter = LetterOfAltKey(k)) {
      MenuLevel& bar = level(0);
      for (int i = 0; i < static_cast<int>(bar.items.size()); ++i) {
        if (bar.items[static_cast<std::size_t>(i)].HotKey() != letter) continue;
        while (m.open.size() > 1) closeTop();
        bar.current = i;
        repaint(bar);
        if (choose(code)) return code;
        break;
      }
      continue;
    }
    if (KeyChar(k) == 27) {
      if (m.open.size() == 1) return 0;
      closeTop();
      continue;
    }
    if (count == 0) continue;
    const Key previous = horizontal ? keys::Left : keys::Up;
    const Key next = horizontal ? keys::Right : keys::Down;
    if (k == previous || k == next) {
      l.current = (l.current + (k == next ? 1 : count - 1)) % count;
      repaint(l);
      continue;
    }
    if (KeyChar(k) == '\r' || (horizontal && k == keys::Down)) {
      if (choose(code)) return code;
      continue;
    }
    if (!horizontal && k == keys::Right) {
      const MenuItem& it = l.items[static_cast<std::size_t>(l.current)];
      if (it.sub >= 0) choose(code);
      continue;
    }
    if (!horizontal && k == keys::Left) {
      if (m.open.size() > 1) closeTop();
      continue;
    }
    const std::uint8_t ch = KeyChar(k);
    if (ch > ' ' && ch < 127) {
      const char letter = static_cast<char>(std::toupper(ch));
      for (int i = 0; i < count; ++i) {
        if (l.items[static_cast<std::size_t>(i)].HotKey() != letter) continue;
        l.current = i;
        repaint(l);
        if (choose(code)) return code;
        break;
      }
    }
  }
}

void TextKit::EraseMenu(Menu& menu) {
  Menu::Impl& m = menu.impl();
  Reconcile(screen_, m.levels, m.open);
  for (auto it = m.open.rbegin(); it != m.open.rend(); ++it) RestoreUnder(screen_, m.levels[static_cast<std::size_t>(*it)]);
  m.open.clear();
}

void TextKit::EraseMenuRemembering(Menu& menu) {
  Menu::Impl& m = menu.impl();
  Reconcile(screen_, m.levels, m.open);
  for (auto it = m.open.rbegin(); it != m.open.rend(); ++it) RestoreUnder(screen_, m.levels[static_cast<std::size_t>(*it)]);
}

void TextKit::RedrawMenu(Menu& menu) {
  Menu::Impl& m = menu.impl();
  if (!m.finished) menu.Finish();
  if (m.levels.empty()) return;
  if (m.open.empty()) m.open.push_back(0);
  ShowOpenLevels(screen_, m.levels, m.open);
}

}  // namespace talverne
