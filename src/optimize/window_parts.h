#pragma once
// Pieces the two windows of this subsystem share: entry fields as data, choice markers and
// frame dividers.

#include <span>
#include <string>

#include "platform/text_kit.h"

namespace talverne::optwin {

// An entry field: absolute row and column, longest text, width it is shown padded to.
struct EntryField {
  int row;
  int col;
  int maxLen;
  int shownWidth;
};

inline void DrawField(TextKit& kit, const EntryField& f, const std::string& text) {
  kit.FastWrite(PadRight(text, f.shownWidth), f.row, f.col, 112);
}

// Edits the field's text (prompt empty, attributes 30, 126, 126) and returns the ending
// command; escaped tells Esc.
inline int EditField(TextKit& kit, const EntryField& f, std::string& text, bool& escaped) {
  kit.Edit("", f.row, f.col, f.maxLen, 30, 126, 126, escaped, text);
  return escaped ? 0 : kit.LastEditCommand();
}

// The marker (character 16) at the chosen row of a group, blanks at the others.
inline void DrawChoice(TextKit& kit, int col, std::span<const int> rows, int chosen, std::uint8_t attr = 30) {
  for (std::size_t i = 0; i < rows.size(); ++i) {
    kit.FastWrite(static_cast<int>(i) == chosen ? "\x10" : " ", rows[i], col, attr);
  }
}

// Left tee, 78 double bars, right tee.
inline std::string HorizontalDivider() { return "\xCC" + std::string(78, '\xCD') + "\xB9"; }

// Top tee, `bars` double vertical bars, bottom tee (written downwards).
inline std::string VerticalDivider(int bars) { return "\xCB" + std::string(static_cast<std::size_t>(bars), '\xBA') + "\xCA"; }

}  // namespace talverne::optwin
