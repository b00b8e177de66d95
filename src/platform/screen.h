#pragma once
// The 80 x 25 virtual text screen: every text drawing lands here first.

#include <array>
#include <cstdint>

namespace talverne {

inline constexpr int kScreenCols = 80;
inline constexpr int kScreenRows = 25;

// A code page 437 character byte and an attribute byte (background x 16 + foreground,
// bit 7 = blink).
struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attr = 0x07;
  friend bool operator==(const Cell&, const Cell&) = default;
};

using ScreenCells = std::array<Cell, kScreenCols * kScreenRows>;

// Every cell blank, formed once: a screen starts as one block copy of it, where the
// cells' own initializers would store them one at a time.
const ScreenCells& BlankCells();

struct ScreenBuffer {
  ScreenBuffer() : cells(BlankCells()) {}
  ScreenCells cells;
  // row 1..25, col 1..80; out-of-range positions are ignored by writers and read as blank.
  static bool Inside(int row, int col) { return row >= 1 && row <= kScreenRows && col >= 1 && col <= kScreenCols; }
  Cell& At(int row, int col) { return cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))]; }
  const Cell& At(int row, int col) const {
    return cells[static_cast<std::size_t>((row - 1) * kScreenCols + (col - 1))];
  }
};

// Code page 437 byte -> Unicode code point, for the terminal and for snapshots.
char32_t Cp437ToUnicode(std::uint8_t ch);

}  // namespace talverne
