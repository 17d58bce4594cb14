#pragma once

#include "platform/console.h"

namespace folimatic {

inline constexpr int kFrameForeground = 15;
inline constexpr int kFrameBackground = 1;
inline constexpr Screen::BoxGlyphs kDoubleLine{201, 187, 200, 188, 186, 205};

// The frame is the four corners, each followed by a new line; the vertical
// side at columns 1 and 79 of every row between; and the 77-character edge
// from column 2 on the top and bottom rows, each followed by a new line. So
// the cursor ends at the start of the row below the bottom, and only the
// frame's own cells are written. A frame that still stands is not drawn over
// itself: only the rows where something was written over it since are drawn
// again, and the cursor moves. (In the header: some jobs draw it for every
// line.)
//
// This one between the given top and bottom rows (the preview panel uses
// rows 10 and 21); leaves the cursor at the start of the row below.
inline void DrawBox(Console& console, int top, int bottom) {
  console.SetColour(kFrameForeground, kFrameBackground);
  if (!console.RepairBox(top, bottom, kDoubleLine)) console.PutBox(top, bottom, kDoubleLine);
}

// The double-line frame on rows 1 to 23, columns 1 to 79, in bright white on
// blue; leaves the cursor at row 24, column 1.
inline void DrawFrame(Console& console) { DrawBox(console, 1, 23); }

}  // namespace folimatic
