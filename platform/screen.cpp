#include "platform/screen.h"

#include <algorithm>
#include <string>

namespace folimatic {

namespace {
constexpr int kTextViewRows = 24;  // rows 1 to 24 scroll as one view; row 25 never does
constexpr int kTabWidth = 8;
}  // namespace

Screen::Screen() { Clear(); }

void Screen::Clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attribute_});
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  ++generation_;
}

void Screen::SetColour(int foreground, int background) { attribute_ = MakeAttribute(foreground, background); }

void Screen::MoveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kRows);
  column_ = std::clamp(column, 1, kColumns);
  wrapPending_ = false;
  ++generation_;
}

void Screen::ScrollTextView() {
  std::copy(cells_.begin() + kColumns, cells_.begin() + kTextViewRows * kColumns, cells_.begin());
  std::fill(cells_.begin() + (kTextViewRows - 1) * kColumns, cells_.begin() + kTextViewRows * kColumns,
            Cell{' ', attribute_});
}

void Screen::NewLine() {
  column_ = 1;
  wrapPending_ = false;
  if (row_ >= kTextViewRows) {
    ScrollTextView();
    row_ = kTextViewRows;
  } else {
    ++row_;
  }
  ++generation_;
}

void Screen::PutChar(std::uint8_t ch) {
  if (wrapPending_) NewLine();
  cells_[Index(row_, column_)] = Cell{ch, attribute_};
  if (column_ < kColumns) {
    ++column_;
  } else {
    wrapPending_ = true;  // column 80 holds the cursor until the next character
  }
  ++generation_;
}

void Screen::PutGlyph(int row, int column, std::uint8_t ch) {
  cells_[Index(std::clamp(row, 1, kRows), std::clamp(column, 1, kColumns))] = Cell{ch, attribute_};
  ++generation_;
}

void Screen::Tab() {
  // Blanks up to the next of the columns 9, 17, 25, ...; at least one.
  do {
    PutChar(' ');
  } while (!wrapPending_ && (column_ - 1) % kTabWidth != 0);
}

void Screen::ControlCode(std::uint8_t ch) {
  switch (ch) {
    case 7:
      ++beeps_;
      break;
    case 9:
      Tab();
      break;
    case 10:
    case 13:
      NewLine();
      break;
    case 11:
      MoveCursor(1, 1);
      break;
    case 12:
      std::fill(cells_.begin(), cells_.begin() + kTextViewRows * kColumns, Cell{' ', attribute_});
      MoveCursor(1, 1);
      break;
    case 28:
      MoveCursor(row_, column_ + 1);
      break;
    case 29:
      MoveCursor(row_, column_ - 1);
      break;
    case 30:
      MoveCursor(row_ - 1, column_);
      break;
    case 31:
      MoveCursor(std::min(row_ + 1, kTextViewRows), column_);
      break;
    default:
      PutChar(ch);
      break;
  }
}

namespace {
// Bytes that act instead of showing: 7, 9 to 13 and 28 to 31.
constexpr bool IsActingControl(std::uint8_t ch) { return ch == 7 || (ch >= 9 && ch <= 13) || (ch >= 28 && ch <= 31); }
}  // namespace

void Screen::WriteText(std::string_view text, Ending ending) {
  // An item longer than the rest of the row starts on the next row, unless
  // the cursor is in column 1.
  const int rest = wrapPending_ ? 0 : kColumns - column_ + 1;
  if (column_ != 1 && static_cast<long long>(text.size()) > rest) NewLine();
  for (std::size_t i = 0; i < text.size();) {
    const auto ch = static_cast<std::uint8_t>(text[i]);
    if (IsActingControl(ch)) {
      ControlCode(ch);
      ++i;
      continue;
    }
    // A run of plain bytes that fits on the row goes in one copy.
    if (wrapPending_) NewLine();
    std::size_t run = 0;
    const std::size_t room = static_cast<std::size_t>(kColumns - column_ + 1);
    while (run < room && i + run < text.size() && !IsActingControl(static_cast<std::uint8_t>(text[i + run]))) ++run;
    Cell* cell = &cells_[Index(row_, column_)];
    for (std::size_t k = 0; k < run; ++k) cell[k] = Cell{static_cast<std::uint8_t>(text[i + k]), attribute_};
    column_ += static_cast<int>(run);
    if (column_ > kColumns) {
      column_ = kColumns;
      wrapPending_ = true;
    }
    i += run;
    ++generation_;
  }
  if (ending == Ending::NewLine) NewLine();
}

void Screen::WriteNumber(long long number, Ending ending) {
  std::string text = number < 0 ? "-" : " ";
  const unsigned long long magnitude =
      number < 0 ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
  text += std::to_string(magnitude);
  text += ' ';
  WriteText(text, ending);
}

void Screen::TabTo(int column) {
  column = std::clamp(column, 1, kColumns);
  const int current = wrapPending_ ? kColumns + 1 : column_;
  if (current > column) NewLine();
  while (column_ < column) PutChar(' ');
}

int Screen::TakeBeeps() {
  const int beeps = beeps_;
  beeps_ = 0;
  return beeps;
}

}  // namespace folimatic
