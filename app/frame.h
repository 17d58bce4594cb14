#pragma once

#include "platform/console.h"

namespace folimatic {

inline constexpr int kFrameForeground = 15;
inline constexpr int kFrameBackground = 1;

// The double-line frame on rows 1 to 23, columns 1 to 79, in bright white on
// blue; leaves the cursor at row 24, column 1. Writes only the frame's cells.
void DrawFrame(Console& console);

// The same frame between the given top and bottom rows (the preview panel
// uses rows 10 and 21); leaves the cursor at the start of the row below.
void DrawBox(Console& console, int top, int bottom);

}  // namespace folimatic
