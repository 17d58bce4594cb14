// Writing into the screen model: text, numbers, tabs, control codes and the
// scroll of the text view, each noting the rows and the damage it makes.
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_scan.h"

namespace folimatic {

namespace {
constexpr int kTabWidth = 8;

// Length of the leading part of `text` (at most `limit` bytes) that holds no
// acting control byte.
std::size_t PlainPrefix(const char* text, std::size_t limit) {
  std::size_t i = 0;
  while ((i += FirstControlByte(text + i, limit - i)) < limit) {
    if (ActsOnScreen(static_cast<std::uint8_t>(text[i]))) return i;
    ++i;
  }
  return limit;
}
}  // namespace

Screen::Screen() { Clear(); }

void Screen::PutCell(int row, int column, Cell cell) {
  row = std::clamp(row, 1, kRows);
  column = std::clamp(column, 1, kColumns);
  NoteWrite(row);
  const int index = Index(row, column);
  chars_[index] = cell.ch;
  attributes_[index] = cell.attribute;
}

void Screen::Clear() {
  chars_.fill(' ');
  attributes_.fill(attribute_);
  NoteWriteEverywhere();
  MoveCursor(1, 1);
}

void Screen::SetColour(int foreground, int background) { attribute_ = MakeAttribute(foreground, background); }

void Screen::ScrollTextView() {
  const auto rowsMoved = static_cast<std::size_t>((kTextViewRows - 1) * kColumns);
  std::memmove(chars_.data(), chars_.data() + kColumns, rowsMoved);
  std::memmove(attributes_.data(), attributes_.data() + kColumns, rowsMoved);
  std::memset(chars_.data() + rowsMoved, ' ', kColumns);
  std::memset(attributes_.data() + rowsMoved, attribute_, kColumns);
  NoteWriteEverywhere();
}

void Screen::PutChar(std::uint8_t ch) {
  if (wrapPending_) NewLine();
  const char byte = static_cast<char>(ch);
  PutRun(&byte, 1);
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
    case 12: {
      const auto cells = static_cast<std::size_t>(kTextViewRows * kColumns);
      std::memset(chars_.data(), ' ', cells);
      std::memset(attributes_.data(), attribute_, cells);
      NoteWriteEverywhere();
      MoveCursor(1, 1);
      break;
    }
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

void Screen::WriteText(std::string_view text, Ending ending) {
  // An item longer than the rest of the row starts on the next row, unless
  // the cursor is in column 1.
  const int rest = wrapPending_ ? 0 : kColumns - column_ + 1;
  if (column_ != 1 && static_cast<long long>(text.size()) > rest) NewLine();
  const char* next = text.data();
  const char* const end = next + text.size();
  while (next < end) {
    if (ActsOnScreen(static_cast<std::uint8_t>(*next))) {
      ControlCode(static_cast<std::uint8_t>(*next++));
      continue;
    }
    // the plain bytes that fit on the row go in one copy
    if (wrapPending_) NewLine();
    const auto room = static_cast<std::size_t>(kColumns - column_ + 1);
    const std::size_t run = PlainPrefix(next, std::min(room, static_cast<std::size_t>(end - next)));
    PutRun(next, static_cast<int>(run));
    next += run;
  }
  if (ending == Ending::NewLine) NewLine();
}

void Screen::WritePlainTextAcross(std::string_view text, Ending ending) {
  const int rest = wrapPending_ ? 0 : kColumns - column_ + 1;
  if (column_ != 1 && static_cast<long long>(text.size()) > rest) NewLine();
  while (!text.empty()) {
    if (wrapPending_) NewLine();
    const auto run = std::min(static_cast<std::size_t>(kColumns - column_ + 1), text.size());
    PutRun(text.data(), static_cast<int>(run));
    text.remove_prefix(run);
  }
  if (ending == Ending::NewLine) NewLine();
}

void Screen::WriteNumber(long long number, Ending ending) {
  // a blank or a minus sign, the digits, one blank
  char text[24];
  char* digit = text + sizeof text;
  *--digit = ' ';
  unsigned long long magnitude =
      number < 0 ? 0ULL - static_cast<unsigned long long>(number) : static_cast<unsigned long long>(number);
  do {
    *--digit = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  *--digit = number < 0 ? '-' : ' ';
  WriteText(std::string_view(digit, static_cast<std::size_t>(text + sizeof text - digit)), ending);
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
