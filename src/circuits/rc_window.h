#pragma once
// The RC biquads window with its Round (Select Component Families) and Resize dialogs.

#include "core/design_state.h"
#include "platform/platform.h"

namespace talverne {

inline constexpr int kAkerbergMossbergCommand = 411;
inline constexpr int kTowThomasCommand = 412;

// Shows the parts of every stage of the synthesized circuit (command 411 Akerberg-Mossberg,
// 412 Tow-Thomas), scrolling sideways; F1 rounds, F2 resizes, Esc returns.
void ShowRcWindow(DesignState& d, Platform& p, int command);

// The Select Component Families dialog: on OK the parts are rounded to the chosen families
// and every stage is analysed again.
void SelectComponentFamilies(DesignState& d, Platform& p);

// New base values for one stage, which is then synthesized again.
void ResizeDialog(DesignState& d, Platform& p);

}  // namespace talverne
