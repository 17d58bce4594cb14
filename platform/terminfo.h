// What the terminal database says about the terminal named by TERM: whether
// it can place its cursor, and the sequences its special keys send.
#pragma once

#include <vector>

#include "platform/key_decoder.h"

namespace folimatic {

struct TerminfoEntry {
  // The cursor can be moved to any cell: false for a dumb or a hardcopy
  // terminal, which cannot show a screen. An unset or unknown TERM is taken
  // as a terminal of the usual ANSI kind.
  bool placesCursor = true;
  std::vector<KeySequence> keys;
};

TerminfoEntry LookUpTerminal(int outputDescriptor);

}  // namespace folimatic
