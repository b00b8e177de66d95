#pragma once

#include "platform/text_kit.h"

namespace talverne {

// The whole pull-down tree with its positions, hot keys, codes and colours.
void BuildMainMenu(Menu& menu);

}  // namespace talverne
