#pragma once
// The SC Biquads window: stage kinds and capacitors, and the unit-capacitor resize.

#include "core/design_state.h"
#include "platform/platform.h"

namespace talverne {

// Shows every stage's kind and capacitors, scrolling sideways (and down, for more stages
// than fit); F1 sets the unit capacitor from the field, Esc returns.
void ShowScWindow(DesignState& d, Platform& p);

}  // namespace talverne
