// Drawing again without drawing: a frame that is mended row by row (or whose
// mending is held back, and dropped when an item put back writes over it at
// once), and an item put back from the stamp of what it wrote, leave every
// cell, the cursor and the colour exactly as drawing them in full would,
// whatever was written over them in between.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using folimatic::Ending;
using folimatic::Screen;

constexpr Screen::BoxGlyphs kGlyphSets[] = {{201, 187, 200, 188, 186, 205}, {'+', '+', '+', '+', '|', '-'}};
constexpr int kFrames[][2] = {{1, 23}, {10, 21}, {3, 3}, {2, 5}};

void ExpectSame(const Screen& held, const Screen& full) {
  // the cells as anyone who looks at them sees them; the screen under test
  // keeps what it holds back
  Screen quick = held;
  quick.Settle();
  for (int row = 1; row <= folimatic::kRows; ++row) {
    for (int column = 1; column <= folimatic::kColumns; ++column) {
      FUZZ_CHECK(quick.At(row, column) == full.At(row, column));
    }
  }
  FUZZ_CHECK(quick.Row() == full.Row());
  FUZZ_CHECK(quick.Column() == full.Column());
  FUZZ_CHECK(quick.WrapPending() == full.WrapPending());
  FUZZ_CHECK(quick.Attribute() == full.Attribute());
}

struct Item {
  int row = 1;
  int column = 1;
  std::string text;
  Screen::Stamp stamp;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  folimatic::fuzzing::FuzzInput input(data, size);
  // Three items drawn again and again at their places, as a job's status
  // lines are; any bytes, control codes included.
  std::array<Item, 3> items;
  for (Item& item : items) {
    item.row = input.Between(1, folimatic::kRows);
    item.column = input.Between(1, folimatic::kColumns);
    item.text = std::string(input.Bytes(input.Between(0, 120)));
  }
  Screen quick;
  Screen full;
  while (!input.Empty()) {
    const std::uint8_t step = input.Byte();
    switch (step % 6) {
      case 0: {  // someone else writes
        const std::string_view text = input.Bytes(input.Between(0, 90));
        const Ending ending = step & 0x80 ? Ending::NewLine : Ending::SameLine;
        quick.WriteText(text, ending);
        full.WriteText(text, ending);
        break;
      }
      case 1: {
        const int row = input.Between(0, 26);
        const int column = input.Between(0, 81);
        quick.MoveCursor(row, column);
        full.MoveCursor(row, column);
        break;
      }
      case 2: {
        const int foreground = input.Between(0, 3) * 5;
        const int background = input.Between(0, 1);
        quick.SetColour(foreground, background);
        full.SetColour(foreground, background);
        if (step & 0x40) {
          quick.Clear();
          full.Clear();
        }
        break;
      }
      case 3: {  // a frame
        const auto* frame = kFrames[input.Between(0, 3)];
        const Screen::BoxGlyphs& glyphs = kGlyphSets[step & 0x40 ? 1 : 0];
        if (!quick.RepairBox(frame[0], frame[1], glyphs)) {
          quick.PutBox(frame[0], frame[1], glyphs);
          quick.NoteFrame(frame[0], frame[1], glyphs);
        }
        full.PutBox(frame[0], frame[1], glyphs);
        break;
      }
      case 4: {  // an item
        Item& item = items[static_cast<std::size_t>(input.Between(0, 2))];
        quick.MoveCursor(item.row, item.column);
        if (!quick.PutStamp(item.stamp)) {
          quick.BeginStamp();
          quick.WriteText(item.text, Ending::NewLine);
          quick.EndStamp(item.stamp);
        }
        full.MoveCursor(item.row, item.column);
        full.WriteText(item.text, Ending::NewLine);
        break;
      }
      case 5: {
        const int row = input.Between(1, folimatic::kRows);
        const int column = input.Between(1, folimatic::kColumns);
        const std::uint8_t ch = input.Byte();
        quick.PutGlyph(row, column, ch);
        full.PutGlyph(row, column, ch);
        break;
      }
    }
    ExpectSame(quick, full);
  }
  FUZZ_CHECK(quick.TakeBeeps() == full.TakeBeeps());
  return 0;
}
