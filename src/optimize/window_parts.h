#pragma once
// Pieces the two windows of this subsystem share: the attributes of their fields and
// markers, and frame dividers.

#include <cstdint>
#include <string>

#include "platform/text_kit.h"

namespace talverne::optwin {

constexpr std::uint8_t kEditAttr = 126;   // a field being edited
constexpr std::uint8_t kFieldAttr = 112;  // a field shown
constexpr std::uint8_t kMarkerAttr = 30;  // the markers and the blanks beside them

// Left tee, 78 double bars, right tee.
inline std::string HorizontalDivider() { return "\xCC" + std::string(78, '\xCD') + "\xB9"; }

// Top tee, `bars` double vertical bars, bottom tee (written downwards).
inline std::string VerticalDivider(int bars) { return "\xCB" + std::string(static_cast<std::size_t>(bars), '\xBA') + "\xCA"; }

}  // namespace talverne::optwin
