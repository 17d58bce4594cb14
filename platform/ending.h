#pragma once

namespace folimatic {

// How an item of text ends: NewLine goes to the start of the next row (or
// printer line), SameLine leaves the position behind the item, NextZone
// (printer only) moves on to the next 14-column print zone.
enum class Ending { NewLine, SameLine, NextZone };

}  // namespace folimatic
