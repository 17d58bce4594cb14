// Drawing the double-line frame.
#include "jobs/frame.h"

#include <string>
#include <string_view>

namespace folimatic {

void DrawBox(Console& console, int top, int bottom) {
  console.SetColour(kFrameForeground, kFrameBackground);
  const auto glyph = [&console](int row, int column, std::uint8_t ch) {
    console.MoveCursor(row, column);
    const char byte = static_cast<char>(ch);
    console.WriteText(std::string_view(&byte, 1), Ending::SameLine);
  };
  const BoxGlyphs& g = kDoubleLine;
  glyph(top, kFrameLeft, g.topLeft);
  glyph(top, kFrameRight, g.topRight);
  glyph(bottom, kFrameLeft, g.bottomLeft);
  glyph(bottom, kFrameRight, g.bottomRight);
  for (int row = top + 1; row < bottom; ++row) {
    glyph(row, kFrameLeft, g.vertical);
    glyph(row, kFrameRight, g.vertical);
  }
  const std::string edge(kFrameRight - kFrameLeft - 1, static_cast<char>(g.horizontal));
  console.MoveCursor(top, kFrameLeft + 1);
  console.WriteText(edge, Ending::NewLine);
  console.MoveCursor(bottom, kFrameLeft + 1);
  console.WriteText(edge, Ending::NewLine);
}

}  // namespace folimatic
