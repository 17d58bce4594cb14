#pragma once

#include <functional>

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/failure.h"

namespace folimatic {

inline constexpr const char* kVersion = "1.3";

// The whole run: arms the error trap, prepares the screen and runs the main
// menu until the program ends; returns how it ended, with every channel
// closed. `prepare` lets a test reach the channels before the first menu.
ProgramEnd RunFolimatic(Console& console, const ChannelSettings& settings,
                        const std::function<void(Channels&)>& prepare = {});

}  // namespace folimatic
