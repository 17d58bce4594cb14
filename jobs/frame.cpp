// Drawing the double-line frame.
#include "jobs/frame.h"

#include <string>
#include <string_view>

namespace folimatic {

void DrawBox(Console& console, int top, int bottom) {
  // Straight into the screen, as one drawing: no glyph of the frame acts on
  // the screen, and the whole frame is shown at the next flush.
  Screen& screen = console.screen();
  screen.SetColour(kFrameForeground, kFrameBackground);
  const auto glyph = [&screen](int row, int column, std::uint8_t ch) {
    screen.MoveCursor(row, column);
    const char byte = static_cast<char>(ch);
    screen.WriteText(std::string_view(&byte, 1), Ending::SameLine);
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
  screen.MoveCursor(top, kFrameLeft + 1);
  screen.WriteText(edge, Ending::NewLine);
  screen.MoveCursor(bottom, kFrameLeft + 1);
  screen.WriteText(edge, Ending::NewLine);
}

}  // namespace folimatic
