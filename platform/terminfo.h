// The key sequences that the terminal database gives for the terminal named
// by TERM.
#pragma once

#include <vector>

#include "platform/key_decoder.h"

namespace folimatic {

// Empty when TERM is unset or unknown.
std::vector<KeySequence> TerminfoKeySequences(int outputDescriptor);

}  // namespace folimatic
