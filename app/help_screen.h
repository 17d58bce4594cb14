#pragma once

#include "platform/console.h"

namespace folimatic {

// One page of help on a red screen, until a key is pressed.
void HelpScreen(Console& console);

}  // namespace folimatic
