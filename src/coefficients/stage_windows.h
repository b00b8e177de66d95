#pragma once
// The two small windows the Filter Coefficients window opens: one stage retyped in the
// domain shown (d.TableView), and a new order of the stages.

#include "core/design_state.h"
#include "platform/platform.h"

namespace talverne {

// Stage n, 1 <= n <= StageCount. True when F1 stored the new values (Approximation = User);
// false after ESC, with nothing changed.
bool EditStageWindow(DesignState& d, Platform& p, int n);

// True when F1 stored a new order of the stages (both domains move together); false after
// ESC, with nothing changed.
bool ReorderWindow(DesignState& d, Platform& p);

}  // namespace talverne
