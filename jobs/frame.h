// The double-line frame that the menus, the help screen and the job screens
// draw round their text, in bright white on blue.
#pragma once

#include <cstdint>

#include "platform/console.h"

namespace folimatic {

inline constexpr int kFrameForeground = 15;
inline constexpr int kFrameBackground = 1;
inline constexpr int kFrameLeft = 1;
inline constexpr int kFrameRight = 79;

struct BoxGlyphs {
  std::uint8_t topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal;
};
inline constexpr BoxGlyphs kDoubleLine{201, 187, 200, 188, 186, 205};

// The frame's glyph at (row, column), one of its cells, when it runs from
// row `top` to row `bottom`.
constexpr std::uint8_t FrameGlyph(int top, int bottom, int row, int column) {
  const BoxGlyphs& g = kDoubleLine;
  if (row == top) return column == kFrameLeft ? g.topLeft : column == kFrameRight ? g.topRight : g.horizontal;
  if (row == bottom) return column == kFrameLeft ? g.bottomLeft : column == kFrameRight ? g.bottomRight : g.horizontal;
  return g.vertical;
}

// The frame is the four corners; the vertical side at columns 1 and 79 of
// every row between; and the 77-character edge from column 2 on the top and
// bottom rows, each followed by a new line. So the cursor ends at the start of
// the row below the bottom, and only the frame's own cells are written.
//
// This one between the given top and bottom rows (the preview panel uses
// rows 10 and 21), in the frame's colour, which stays set.
void DrawBox(Console& console, int top, int bottom);

// The frame on rows 1 to 23, columns 1 to 79; leaves the cursor at row 24,
// column 1.
inline void DrawFrame(Console& console) { DrawBox(console, 1, 23); }

}  // namespace folimatic
