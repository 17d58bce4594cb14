#pragma once

#include "platform/channels.h"
#include "platform/console.h"

namespace folimatic {

// The devices a procedure works with, passed down from start-up.
struct Devices {
  Console& console;
  Channels& channels;
};

}  // namespace folimatic
