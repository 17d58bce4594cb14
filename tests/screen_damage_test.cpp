// The screen's damage: which rows a viewer is told to look at again after
// each kind of write.
#include <gtest/gtest.h>

#include <functional>

#include "platform/screen.h"

namespace folimatic {
namespace {

// Runs a table of single writes against a screen and checks exactly which rows each one marks as
// damaged. Every case gets its own Screen, so no damage carries over from one to the next. The
// damage is read after the write, then cleared and read again.
TEST(ScreenDamage, NamesTheRowsWritten) {
  struct Case {
    const char* name;
    std::function<void(Screen&)> write;
    std::uint32_t rows;  // bit r for row r
  };
  // Rows count from 1, so bit 0 stays clear: a full redraw is kRows ones shifted up by one,
  // covering bits 1 to kRows.
  const Case cases[] = {
      {"text inside", [](Screen& s) { s.MoveCursor(12, 5); s.WriteText("inside", Ending::SameLine); }, 1U << 12},
      {"text up to the last inner column", [](Screen& s) { s.MoveCursor(20, 70); s.WriteText("123456789", Ending::SameLine); }, 1U << 20},
      {"text onto the right side", [](Screen& s) { s.MoveCursor(20, 70); s.WriteText("1234567890", Ending::SameLine); }, 1U << 20},
      {"text on the left side", [](Screen& s) { s.MoveCursor(15, 1); s.WriteText("x", Ending::SameLine); }, 1U << 15},
      {"text above the area", [](Screen& s) { s.MoveCursor(10, 5); s.WriteText("x", Ending::SameLine); }, 1U << 10},
      {"text too long for its row goes below", [](Screen& s) { s.MoveCursor(20, 5); s.WriteText(std::string(80, 'w'), Ending::SameLine); }, 1U << 21},
      {"a glyph inside", [](Screen& s) { s.PutGlyph(11, 2, 'g'); }, 1U << 11},
      {"a cell outside", [](Screen& s) { s.PutCell(3, 79, Cell{'c', 0x1F}); }, 1U << 3},
      {"UTF-8 text inside", [](Screen& s) { s.MoveCursor(12, 76); s.WriteUtf8Text("é漢", 3, Ending::SameLine); }, 1U << 12},
      {"a two-cell character onto the right side", [](Screen& s) { s.MoveCursor(12, 78); s.WriteUtf8Text("漢", 2, Ending::SameLine); }, 1U << 12},
      {"a move alone", [](Screen& s) { s.MoveCursor(3, 3); }, 0},
      {"a beep alone", [](Screen& s) { s.WriteText("\a", Ending::SameLine); }, 0},
      {"a clear", [](Screen& s) { s.Clear(); }, ((1U << kRows) - 1) << 1},
      {"a scroll", [](Screen& s) { s.MoveCursor(24, 1); s.NewLine(); }, ((1U << kRows) - 1) << 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Screen screen;
    // Drops whatever a new screen already reports, leaving only the damage of the write.
    screen.ClearDirty();
    c.write(screen);
    // Equality also fails on a row marked needlessly.
    EXPECT_EQ(screen.DirtyRows(), c.rows);
    // With no rows marked, Dirty() must still follow a cursor move.
    EXPECT_EQ(screen.Dirty(), c.rows != 0 || screen.CursorMoved());
    screen.ClearDirty();
    EXPECT_FALSE(screen.Dirty());
  }
}

}  // namespace
}  // namespace folimatic
