// Writing into the screen model: text, numbers, tabs, control codes and the
// scroll of the text view, each noting the rows and the damage it makes.
#include "platform/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_scan.h"
#include "platform/utf8_text.h"

namespace folimatic {

namespace {
constexpr std::uint32_t kAllRows = ((1U << kRows) - 1) << 1;
constexpr std::uint32_t kTextViewRowBits = kAllRows & ~(1U << kRows);
constexpr char32_t kReplacement = U'\uFFFD';

// How a piece of UTF-8 text shows: in how many cells, and as which
// character (0: the glyph of its byte).
struct Shown {
  int cells = 1;
  char32_t character = 0;
};
Shown ShownAs(const Utf8Piece& piece) {
  if (piece.character == 0) return {};
  switch (WidthOf(piece.character)) {
    case CharacterWidth::None:
      return {0, kReplacement};
    case CharacterWidth::One:
      return {1, piece.character};
    case CharacterWidth::Two:
      return {2, piece.character};
    case CharacterWidth::NotShown:
      break;
  }
  return {1, kReplacement};
}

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
  if (HoldsCharacters(row)) DropCharacters(row, column, column);
  const int index = Index(row, column);
  chars_[index] = cell.ch;
  attributes_[index] = cell.attribute;
  if (cell.character != 0) {
    MakeCharacters();
    characters_[index] = cell.character;
    characterRows_ |= 1U << row;
  }
}

void Screen::DropCharacters(int row, int first, int last) {
  const int before = Index(row, 1) - 1;  // before + column: the cell of that column
  const auto blank = [&](int column) {
    chars_[before + column] = ' ';
    characters_[before + column] = 0;
    NoteWrite(row);
  };
  if (first > 1 && characters_[before + first] == kRightHalf) blank(first - 1);
  if (last < kColumns && characters_[before + last + 1] == kRightHalf) blank(last + 1);
  std::fill(characters_.begin() + before + first, characters_.begin() + before + last + 1, 0);
}

void Screen::ForgetCharacters(std::uint32_t rows) {
  for (std::uint32_t held = characterRows_ & rows; held != 0; held &= held - 1) {
    const int row = __builtin_ctz(held);
    std::fill_n(characters_.begin() + Index(row, 1), kColumns, 0);
  }
  characterRows_ &= ~rows;
}

void Screen::Clear() {
  chars_.fill(' ');
  attributes_.fill(attribute_);
  ForgetCharacters(kAllRows);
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
  if ((characterRows_ & kTextViewRowBits) != 0) {
    std::memmove(characters_.data(), characters_.data() + kColumns, rowsMoved * sizeof(char32_t));
    std::fill_n(characters_.begin() + static_cast<std::ptrdiff_t>(rowsMoved), kColumns, 0);
    // row r + 1 moves to row r; row 24 is blank and row 25 stays
    const std::uint32_t rowsUpTo23 = kTextViewRowBits & ~(1U << kTextViewRows);
    characterRows_ = ((characterRows_ >> 1) & rowsUpTo23) | (characterRows_ & (1U << kRows));
  }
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
      ForgetCharacters(kTextViewRowBits);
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

Screen::Utf8Fit Screen::FitUtf8(std::string_view text, int cells) {
  Utf8Fit fit;
  while (fit.bytes < text.size() && fit.cells < cells) {
    // printable ASCII takes a cell a byte
    const std::size_t ascii = FirstNonAsciiByte(text.data() + fit.bytes, text.size() - fit.bytes);
    if (ascii > 0) {
      const std::size_t taken = std::min(ascii, static_cast<std::size_t>(cells - fit.cells));
      fit.bytes += taken;
      fit.cells += static_cast<int>(taken);
      continue;
    }
    const Utf8Piece piece = NextUtf8Piece(text.substr(fit.bytes));
    const int more = ShownAs(piece).cells;
    if (fit.cells + more > cells) break;
    fit.cells += more;
    fit.bytes += piece.length;
  }
  // a combining mark after the last cell takes none
  while (fit.cells <= cells && fit.bytes < text.size() && static_cast<unsigned char>(text[fit.bytes]) >= 0x80) {
    const Utf8Piece piece = NextUtf8Piece(text.substr(fit.bytes));
    if (ShownAs(piece).cells != 0) break;
    fit.bytes += piece.length;
  }
  return fit;
}

void Screen::WriteUtf8Text(std::string_view text, int cells, Ending ending) {
  // the longest start that takes at most `cells` cells
  const Utf8Fit fit = FitUtf8(text, cells);
  const std::size_t cut = fit.bytes;
  const int taken = fit.cells;
  text = text.substr(0, cut);
  // An item longer than the rest of the row starts on the next row, unless
  // the cursor is in column 1.
  const int rest = wrapPending_ ? 0 : kColumns - column_ + 1;
  if (column_ != 1 && taken > rest) NewLine();
  while (!text.empty()) {
    const auto first = static_cast<std::uint8_t>(text.front());
    if (ActsOnScreen(first)) {
      ControlCode(first);
      text.remove_prefix(1);
      continue;
    }
    if (first < 0x80) {
      // the ASCII bytes that fit on the row go in one copy
      if (wrapPending_) NewLine();
      const auto room = std::min(static_cast<std::size_t>(kColumns - column_ + 1), text.size());
      std::size_t run = 1;
      while (run < room && static_cast<std::uint8_t>(text[run]) < 0x80 &&
             !ActsOnScreen(static_cast<std::uint8_t>(text[run]))) {
        ++run;
      }
      PutRun(text.data(), static_cast<int>(run));
      text.remove_prefix(run);
      continue;
    }
    const Utf8Piece piece = NextUtf8Piece(text);
    const Shown shown = ShownAs(piece);
    if (shown.character == 0) {
      PutChar(first);
    } else if (shown.cells > 0) {
      PutCharacter(shown.character, shown.cells);
    }
    text.remove_prefix(piece.length);
  }
  if (ending == Ending::NewLine) NewLine();
}

void Screen::PutCharacter(char32_t character, int cells) {
  // a wide character does not begin in column 80: a blank there, and it
  // starts the next row
  if (cells == 2 && !wrapPending_ && column_ == kColumns) PutChar(' ');
  if (wrapPending_) NewLine();
  const int last = column_ + cells - 1;
  NoteWrite(row_);
  if (HoldsCharacters(row_)) DropCharacters(row_, column_, last);
  const int index = Index(row_, column_);
  MakeCharacters();
  chars_[index] = '?';
  attributes_[index] = attribute_;
  characters_[index] = character;
  if (cells == 2) {
    chars_[index + 1] = ' ';
    attributes_[index + 1] = attribute_;
    characters_[index + 1] = kRightHalf;
  }
  characterRows_ |= 1U << row_;
  column_ = last + 1;
  if (column_ > kColumns) {
    column_ = kColumns;
    wrapPending_ = true;
  }
  cursorMoved_ = true;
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
