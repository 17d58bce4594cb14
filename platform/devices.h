#pragma once

#include "platform/channels.h"
#include "platform/console.h"
#include "platform/name_completion.h"

namespace folimatic {

// The devices a procedure works with, passed down from start-up.
struct Devices {
  Console& console;
  Channels& channels;
  // What the name questions complete typed names from.
  const name_completion::NameCompleter& names;
};

}  // namespace folimatic
