// The expected screen's drawing and its comparison with a shown screen.
#include "tests/support/expected_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/cp437.h"
#include "tests/support/scripted_console.h"

namespace folimatic::testing {

namespace {
void PutCharacters(std::u32string& cells, int column, std::u32string_view text) {
  // Columns count from 1 and indexes from 0: column 79 gives index 78, which leaves room for two
  // characters, and a longer text loses the rest.
  const auto at = static_cast<std::size_t>(column - 1);
  // As many cells go out as come in, so the row keeps its width.
  cells.replace(at, std::min(text.size(), cells.size() - at), text.substr(0, cells.size() - at));
}

void AppendCells(std::string& text, const std::u32string& cells) {
  for (const char32_t c : cells) AppendUtf8(text, c);
}
}  // namespace

ExpectedScreen::ExpectedScreen(char colour)
    : chars_(kRows, std::u32string(kColumns, U' ')), colours_(kRows, std::string(kColumns, colour)) {}

ExpectedScreen& ExpectedScreen::Put(int row, int column, std::string_view text) {
  std::u32string glyphs;
  // Here one byte fills one cell, which is why the colouring overload can take the byte count as
  // the width.
  for (const char c : text) glyphs += Cp437ToUnicode(static_cast<std::uint8_t>(c));
  PutCharacters(chars_[static_cast<std::size_t>(row - 1)], column, glyphs);
  return *this;
}

ExpectedScreen& ExpectedScreen::PutUtf8(int row, int column, std::string_view text) {
  std::u32string characters;
  while (!text.empty()) {
    const Utf8Character read = ReadUtf8(text);
    // Bad UTF-8 fails the test and ends the reading, but the characters before it are still drawn.
    EXPECT_EQ(read.status, Utf8Character::Status::Whole) << "expected text that is not UTF-8";
    if (read.status != Utf8Character::Status::Whole) break;
    characters += read.character;
    text.remove_prefix(read.length);
  }
  PutCharacters(chars_[static_cast<std::size_t>(row - 1)], column, characters);
  return *this;
}

ExpectedScreen& ExpectedScreen::Put(int row, int column, std::string_view text, char colour) {
  Put(row, column, text);
  // The last painted column is capped as the text is: five bytes at column 78 would end at 82, so
  // 78 to 80 are painted. Empty text paints nothing.
  return Paint(row, column, std::min(column + static_cast<int>(text.size()) - 1, kColumns), colour);
}

ExpectedScreen& ExpectedScreen::Frame(int top, int bottom) {
  for (int row = top + 1; row < bottom; ++row) Put(row, 1, "\xBA").Put(row, 79, "\xBA");
  // Two corners and 77 cells make 79 columns, so column 80 keeps what it held.
  const std::string edge(77, '\xCD');
  Put(top, 1, "\xC9" + edge + "\xBB");
  Put(bottom, 1, "\xC8" + edge + "\xBC");
  return *this;
}

ExpectedScreen& ExpectedScreen::Paint(int row, int from, int to, char colour) {
  // Both ends are included and nothing is clipped here, so the caller keeps the columns within 1
  // to 80.
  for (int column = from; column <= to; ++column) {
    colours_[static_cast<std::size_t>(row - 1)][static_cast<std::size_t>(column - 1)] = colour;
  }
  return *this;
}

ExpectedScreen& ExpectedScreen::Cursor(int row, int column) {
  row_ = row;
  column_ = column;
  return *this;
}

std::string ExpectedScreen::RowText(int row) const {
  std::string text;
  AppendCells(text, chars_[static_cast<std::size_t>(row - 1)]);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string ExpectedScreen::Text() const {
  std::string text;
  for (const std::u32string& cells : chars_) {
    // Trailing blanks stay, since ScreenText keeps them too.
    AppendCells(text, cells);
    text += '\n';
  }
  return text;
}

std::string ExpectedScreen::RowColours(int row) const { return colours_[static_cast<std::size_t>(row - 1)]; }

std::string ExpectedScreen::Colours() const {
  std::string map;
  for (const std::string& row : colours_) map += row + '\n';
  return map;
}

void ExpectedScreen::ExpectText(const Screen& shown) const {
  EXPECT_EQ(ScreenText(shown), Text());
  if (row_ != 0) {
    EXPECT_EQ(shown.Row(), row_);
    EXPECT_EQ(shown.Column(), column_);
  }
}

void ExpectedScreen::ExpectRows(const Screen& shown) const {
  // The qualifier picks the free function, which the member of the same name would hide. A
  // differing row does not stop the loop, so each one is reported with its number.
  for (int row = 1; row <= kRows; ++row) EXPECT_EQ(testing::RowText(shown, row), RowText(row)) << "row " << row;
  if (row_ != 0) {
    EXPECT_EQ(shown.Row(), row_);
    EXPECT_EQ(shown.Column(), column_);
  }
}

void ExpectedScreen::ExpectColours(const Screen& shown) const { EXPECT_EQ(ColourMap(shown), Colours()); }

void ExpectedScreen::ExpectTextIn(const Screen& shown, char colour) const {
  ExpectText(shown);
  // One flag for the whole screen gives a single failure instead of one for each wrong cell.
  // Blanks may have any colour.
  bool allTextInColour = true;
  for (int row = 1; row <= kRows; ++row) {
    const std::string letters = testing::RowColours(shown, row);
    for (int column = 1; column <= kColumns; ++column) {
      if (shown.At(row, column).ch != ' ' && letters[static_cast<std::size_t>(column - 1)] != colour) {
        allTextInColour = false;
      }
    }
  }
  EXPECT_TRUE(allTextInColour);
}

}  // namespace folimatic::testing
