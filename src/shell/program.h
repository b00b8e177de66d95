#pragma once
// The whole program on a given platform: start-up, the command loop, shut-down.

#include "core/design_state.h"
#include "platform/platform.h"

namespace talverne {

// Returns the exit code (0 after Quit).
int RunProgram(DesignState& d, Platform& p);

}  // namespace talverne
