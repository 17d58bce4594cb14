/*
 * Draws a double-line box in three passes: the corners, the two sides row by row, then the top and
 * bottom edges. The bottom edge comes last, so its new line decides where the cursor is left.
 */
#include "app/frame.h"

#include <string>

namespace folimatic {

namespace {
constexpr char kTopLeft = static_cast<char>(201);
constexpr char kTopRight = static_cast<char>(187);
constexpr char kBottomLeft = static_cast<char>(200);
constexpr char kBottomRight = static_cast<char>(188);
constexpr char kVertical = static_cast<char>(186);
constexpr char kHorizontal = static_cast<char>(205);
constexpr int kLeft = 1;
constexpr int kRight = 79;
}  // namespace

void DrawBox(Console& console, int top, int bottom) {
  console.SetColour(kFrameForeground, kFrameBackground);
  const auto at = [&console](int row, int column, char ch, Ending ending) {
    console.MoveCursor(row, column);
    console.WriteText(std::string_view(&ch, 1), ending);
  };
  at(top, kLeft, kTopLeft, Ending::NewLine);
  at(top, kRight, kTopRight, Ending::NewLine);
  at(bottom, kLeft, kBottomLeft, Ending::NewLine);
  at(bottom, kRight, kBottomRight, Ending::NewLine);
  // Just the rows strictly between the corners: 2 to 22 for the frame of rows 1 to 23, and none
  // when bottom is top + 1.
  for (int row = top + 1; row < bottom; ++row) {
    at(row, kLeft, kVertical, Ending::SameLine);
    at(row, kRight, kVertical, Ending::SameLine);
  }
  // 79 - 1 - 1 = 77 characters, filling columns 2 to 78 so the corners stay intact.
  const std::string edge(kRight - kLeft - 1, kHorizontal);
  console.MoveCursor(top, kLeft + 1);
  console.WriteText(edge, Ending::NewLine);
  console.MoveCursor(bottom, kLeft + 1);
  console.WriteText(edge, Ending::NewLine);
}

void DrawFrame(Console& console) { DrawBox(console, 1, 23); }

}  // namespace folimatic
