// The screen under any sequence of writes of any bytes (control codes
// included), numbers, tabs, moves to any place and clears: the cursor stays
// on the screen, a pending wrap only ever stands in column 80, every byte 7
// written asks for one beep, and the clear leaves blanks in the colour set.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using folimatic::Ending;
using folimatic::Screen;

void CheckCursor(const Screen& screen) {
  FUZZ_CHECK(screen.Row() >= 1 && screen.Row() <= folimatic::kRows);
  FUZZ_CHECK(screen.Column() >= 1 && screen.Column() <= folimatic::kColumns);
  if (screen.WrapPending()) FUZZ_CHECK(screen.Column() == folimatic::kColumns);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  folimatic::fuzzing::FuzzInput input(data, size);
  Screen screen;
  int beeps = 0;
  while (!input.Empty()) {
    const std::uint8_t step = input.Byte();
    const Ending ending = step & 0x80 ? Ending::NewLine : Ending::SameLine;
    switch (step % 8) {
      case 0:
      case 1:
      case 2: {
        const std::string_view text = input.Bytes(input.Between(0, 200));
        for (const char c : text) beeps += c == '\a';
        screen.WriteText(text, ending);
        break;
      }
      case 3:
        screen.MoveCursor(input.Between(-5, 30), input.Between(-5, 90));
        break;
      case 4: {
        const long long number = static_cast<std::int16_t>(input.Word());
        screen.WriteNumber(step & 0x40 ? number : number * 100003, ending);
        break;
      }
      case 5:
        screen.TabTo(input.Between(-5, 300));
        break;
      case 6: {
        const int foreground = input.Between(0, 31);
        const int background = input.Between(0, 7);
        screen.SetColour(foreground, background);
        if (step & 0x40) {
          screen.Clear();
          FUZZ_CHECK(screen.Row() == 1 && screen.Column() == 1);
          const folimatic::Cell blank{' ', folimatic::MakeAttribute(foreground, background)};
          for (int row = 1; row <= folimatic::kRows; ++row) {
            FUZZ_CHECK(screen.At(row, 1) == blank);
            FUZZ_CHECK(screen.At(row, folimatic::kColumns) == blank);
          }
        }
        break;
      }
      case 7: {
        const int row = input.Between(1, folimatic::kRows);
        const int column = input.Between(1, folimatic::kColumns);
        const std::uint8_t ch = input.Byte();
        const int cursorRow = screen.Row();
        const int cursorColumn = screen.Column();
        screen.PutGlyph(row, column, ch);
        FUZZ_CHECK(screen.At(row, column).ch == ch);
        FUZZ_CHECK(screen.Row() == cursorRow && screen.Column() == cursorColumn);
        if (step & 0x40) screen.NewLine();
        break;
      }
    }
    CheckCursor(screen);
  }
  FUZZ_CHECK(screen.TakeBeeps() == beeps);
  FUZZ_CHECK(screen.TakeBeeps() == 0);
  return 0;
}
