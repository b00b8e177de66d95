#pragma once
// What the RC and SC biquad windows share: the frame around the stage-number column and the
// visible slice of a table line that scrolls sideways.

#include <cstdint>
#include <string>

#include "platform/text_kit.h"

namespace talverne {

// The colours of both circuit windows.
inline constexpr std::uint8_t kCircuitWindowAttr = 20;
inline constexpr std::uint8_t kCircuitTitleAttr = 28;
inline constexpr std::uint8_t kCircuitTableAttr = 30;
inline constexpr std::uint8_t kCircuitKeyWordAttr = 31;
inline constexpr std::uint8_t kCircuitEditAttr = 126;
inline constexpr std::uint8_t kCircuitHintAttr = 116;

// Left tee, 78 double bars, right tee: the line above the key hints (row 23).
inline const std::string kCircuitBottomDivider = "\xCC" + std::string(78, '\xCD') + "\xB9";

// Row 6: the line under the table header, with the top tee of the stage-number column.
inline void DrawCircuitHeaderDivider(TextKit& kit, std::uint8_t attr) {
  kit.FastWrite("\xCC" + std::string(11, '\xCD'), 6, 1, attr);
  kit.FastWrite("\xCB", 6, 11, attr);
  kit.FastWrite(std::string(68, '\xCD') + "\xB9", 6, 12, attr);
}

// Characters scroll..scroll+width-1 (scroll counts from 1) of line, padded to width.
inline std::string VisiblePart(const std::string& line, int scroll, int width) {
  const std::size_t from = static_cast<std::size_t>(scroll - 1);
  return PadRight(from < line.size() ? line.substr(from, static_cast<std::size_t>(width)) : std::string(), width);
}

}  // namespace talverne
