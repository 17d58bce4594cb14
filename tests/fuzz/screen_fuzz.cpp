// The screen under any sequence of writes of any bytes (control codes
// included, also as UTF-8 text cut at any number of cells), numbers, tabs,
// moves to any place and clears: the cursor stays on the screen, a pending
// wrap only ever stands in column 80, every byte 7 written asks for one
// beep, the clear leaves blanks in the colour set, and a two-cell character
// always stands whole.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/screen.h"
#include "platform/utf8_text.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using folimatic::Ending;
using folimatic::Screen;

void CheckCursor(const Screen& screen) {
  FUZZ_CHECK(screen.Row() >= 1 && screen.Row() <= folimatic::kRows);
  FUZZ_CHECK(screen.Column() >= 1 && screen.Column() <= folimatic::kColumns);
  if (screen.WrapPending()) FUZZ_CHECK(screen.Column() == folimatic::kColumns);
}

// Every right half has its wide character on its left, and every wide
// character its right half.
void CheckHalves(const Screen& screen) {
  for (int row = 1; row <= folimatic::kRows; ++row) {
    for (int column = 1; column <= folimatic::kColumns; ++column) {
      const folimatic::Cell cell = screen.At(row, column);
      if (cell.character == folimatic::kRightHalf) {
        FUZZ_CHECK(column > 1);
        FUZZ_CHECK(cell.ch == ' ');
        const char32_t left = screen.At(row, column - 1).character;
        FUZZ_CHECK(left != 0 && left != folimatic::kRightHalf);
        FUZZ_CHECK(folimatic::WidthOf(left) == folimatic::CharacterWidth::Two);
      } else if (cell.character != 0) {
        FUZZ_CHECK(cell.ch == '?');
        const auto width = folimatic::WidthOf(cell.character);
        FUZZ_CHECK(width == folimatic::CharacterWidth::One || width == folimatic::CharacterWidth::Two);
        if (width == folimatic::CharacterWidth::Two) {
          FUZZ_CHECK(column < folimatic::kColumns);
          FUZZ_CHECK(screen.At(row, column + 1).character == folimatic::kRightHalf);
        }
      }
    }
  }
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
        int bells = 0;
        for (const char c : text) bells += c == '\a';
        if (step & 0x40) {
          // cut at some cells, the text's bells ring up to where it was cut
          FUZZ_CHECK(screen.TakeBeeps() == beeps);
          beeps = 0;
          screen.WriteUtf8Text(text, input.Between(-2, 250), ending);
          FUZZ_CHECK(screen.TakeBeeps() <= bells);
        } else {
          beeps += bells;
          screen.WriteText(text, ending);
        }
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
        FUZZ_CHECK(screen.At(row, column) == (folimatic::Cell{ch, screen.Attribute()}));
        FUZZ_CHECK(screen.Row() == cursorRow && screen.Column() == cursorColumn);
        if (step & 0x40) screen.NewLine();
        break;
      }
    }
    CheckCursor(screen);
    CheckHalves(screen);
  }
  FUZZ_CHECK(screen.TakeBeeps() == beeps);
  FUZZ_CHECK(screen.TakeBeeps() == 0);
  return 0;
}
