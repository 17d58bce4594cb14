// The whole run of the program: the error trap armed, the main menu until the
// end, and every channel closed on the way out.
#pragma once

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/failure.h"

namespace folimatic {

inline constexpr const char* kVersion = "1.3";

// The whole run: arms the error trap, prepares the screen and runs the main
// menu until the program ends; returns how it ended, with every channel
// closed.
ProgramEnd RunFolimatic(Console& console, const ChannelSettings& settings);

}  // namespace folimatic
