#pragma once
// The RC biquads window with its Round (Select Component Families) and Resize dialogs.

#include "core/design_state.h"
#include "platform/platform.h"
#include "ui/commands.h"

namespace talverne {

// Shows the parts of every stage of the synthesized circuit (command AkerbergMossberg or
// TowThomas), scrolling sideways; F1 rounds, F2 resizes, Esc returns.
void ShowRcWindow(DesignState& d, Platform& p, Command command);

// The Select Component Families dialog: on OK the parts are rounded to the chosen families
// and every stage is analysed again.
void SelectComponentFamilies(DesignState& d, Platform& p);

// New base values for one stage, which is then synthesized again.
void ResizeDialog(DesignState& d, Platform& p);

}  // namespace talverne
