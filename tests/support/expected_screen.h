// An expected screen, drawn by hand from the layout of a screen: text put at
// its places, the double-line frame, colours painted and the cursor, read
// back in the forms the scripted console gives a shown screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/screen.h"

namespace folimatic::testing {

class ExpectedScreen {
 public:
  // 25 blank rows, every cell in the colour of `colour` (a letter of
  // ColourMap: 'W' bright white on blue, 'K' grey on black, ...).
  explicit ExpectedScreen(char colour = 'W');

  // `text` in code page 437 bytes from (row, column) on, cut at column 80.
  ExpectedScreen& Put(int row, int column, std::string_view text);
  // The same, painted in `colour` as well.
  ExpectedScreen& Put(int row, int column, std::string_view text, char colour);
  // UTF-8 text, one character to a cell, from (row, column) on, cut at
  // column 80.
  ExpectedScreen& PutUtf8(int row, int column, std::string_view text);
  // The double-line frame from row `top` to row `bottom`, columns 1 to 79.
  ExpectedScreen& Frame(int top = 1, int bottom = 23);
  // Cells `from` to `to` of `row` in `colour`.
  ExpectedScreen& Paint(int row, int from, int to, char colour);
  ExpectedScreen& Cursor(int row, int column);

  // As ScreenText, RowText, ColourMap and RowColours give them.
  std::string Text() const;
  std::string RowText(int row) const;
  std::string Colours() const;
  std::string RowColours(int row) const;

  // The shown screen holds this text and, when one was given, this cursor.
  void ExpectText(const Screen& shown) const;
  // The same row by row, each row's trailing blanks left out.
  void ExpectRows(const Screen& shown) const;
  void ExpectColours(const Screen& shown) const;
  // ExpectText, and every cell that holds more than a blank is in `colour`.
  void ExpectTextIn(const Screen& shown, char colour) const;

 private:
  std::vector<std::u32string> chars_;  // 25 rows of 80 characters
  std::vector<std::string> colours_;  // 25 rows of 80 letters
  int row_ = 0;                       // 0: no cursor expected
  int column_ = 0;
};

}  // namespace folimatic::testing
