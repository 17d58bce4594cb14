// The frame: drawn again over whatever has touched its cells since, it writes
// only its own cells and leaves the cursor below its bottom row.
#include <gtest/gtest.h>

#include "jobs/frame.h"
#include "tests/support/scripted_console.h"

namespace folimatic {
namespace {

using testing::ScriptedConsole;
using testing::TextAt;

TEST(Frame, DrawnAgainOverEveryKindOfTouch) {
  struct Touch {
    const char* name;
    void (*touch)(Console&);
  };
  // Each touch damages the frame differently. "abcdef" from column 75 reaches column 80: the
  // redraw must replace only the e in column 79 and leave a to d and the f as they are.
  const Touch touches[] = {
      {"text over the right side", [](Console& c) { c.MoveCursor(5, 75); c.WriteText("abcdef", Ending::SameLine); }},
      {"text ending on the right side", [](Console& c) { c.MoveCursor(8, 76); c.WriteText("abcd", Ending::SameLine); }},
      {"text over the left side", [](Console& c) { c.MoveCursor(7, 1); c.WriteText("xy", Ending::SameLine); }},
      {"text on the top edge", [](Console& c) { c.MoveCursor(1, 30); c.WriteText("top", Ending::SameLine); }},
      {"text on the bottom edge", [](Console& c) { c.MoveCursor(23, 40); c.WriteText("bottom", Ending::SameLine); }},
      {"a scroll", [](Console& c) { c.MoveCursor(24, 1); c.WriteText("", Ending::NewLine); }},
      {"a form feed", [](Console& c) { c.WriteText("\f", Ending::SameLine); }},
      {"a clear", [](Console& c) { c.ClearScreen(); }},
      {"nothing", [](Console&) {}},
  };
  // The frame covers rows 1 to 23 and columns 1 to 79. Column 80 and rows 24 and 25 are never part
  // of it.
  const auto isFrameCell = [](int row, int column) {
    return (row == 1 || row == 23) ? column <= 79 : (row < 23 && (column == 1 || column == 79));
  };
  const auto frameGlyph = [](int row, int column) -> std::uint8_t {
    if (row == 1) return column == 1 ? 201 : column == 79 ? 187 : 205;
    if (row == 23) return column == 1 ? 200 : column == 79 ? 188 : 205;
    return 186;
  };
  for (const Touch& t : touches) {
    ScriptedConsole sc;
    sc.console.SetColour(15, 1);
    sc.console.ClearScreen();
    DrawFrame(sc.console);
    t.touch(sc.console);
    // A colour other than the frame's, so that the checks below show DrawFrame setting bright
    // white on blue itself and not using the current colour.
    sc.console.SetColour(14, 1);
    // A copy, since the second DrawFrame changes the live screen. It is taken after the touch, so
    // whatever the touch wrote outside the frame's cells counts as content to be kept.
    const Screen before = sc.screen();
    DrawFrame(sc.console);
    // every cell of the frame holds its glyph in bright white on blue, and
    // no other cell changed
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        const Cell cell = sc.screen().At(row, column);
        if (isFrameCell(row, column)) {
          EXPECT_EQ(cell, (Cell{frameGlyph(row, column), MakeAttribute(15, 1)}))
              << t.name << " at " << row << "," << column;
        } else {
          EXPECT_EQ(cell, before.At(row, column)) << t.name << " at " << row << "," << column;
        }
      }
    }
    // Checked after every touch, as each leaves the cursor somewhere else and DrawFrame must still
    // end at row 24, column 1.
    EXPECT_EQ(sc.screen().Row(), 24) << t.name;
    EXPECT_EQ(sc.screen().Column(), 1) << t.name;
    EXPECT_EQ(sc.screen().Attribute(), MakeAttribute(15, 1)) << t.name;
  }
}

TEST(Frame, TextInsideAndColumn80AreLeftAlone) {
  ScriptedConsole sc;
  sc.console.ClearScreen();
  sc.console.MoveCursor(5, 3);
  sc.console.WriteText("inside", Ending::SameLine);
  sc.console.MoveCursor(6, 80);
  sc.console.WriteText("z", Ending::SameLine);
  // The first call draws around text already there, the second over a finished frame. Neither may
  // blank column 2, "inside" or the z in column 80, and the bottom edge must stop at column 79.
  DrawFrame(sc.console);
  DrawFrame(sc.console);
  EXPECT_EQ(TextAt(sc.screen(), 5, 1, 8), "║ inside");
  EXPECT_EQ(TextAt(sc.screen(), 6, 79, 2), "║z");
  EXPECT_EQ(TextAt(sc.screen(), 1, 1, 2), "╔═");
  EXPECT_EQ(TextAt(sc.screen(), 23, 78, 3), "═╝ ");
}

}  // namespace
}  // namespace folimatic
