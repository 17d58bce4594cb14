// The 80 by 25 text screen as the program sees it: cells of a code page 437
// byte (or a character beyond the code page, from UTF-8 text) and a PC colour
// attribute, the current colour and the cursor, the rules by which text is
// written, and the dirty rows that say what was written since. It touches no
// device; the console shows it.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/byte_scan.h"
#include "platform/ending.h"

namespace folimatic {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// PC text attribute: bits 0-3 foreground, bits 4-6 background, bit 7 blink.
constexpr std::uint8_t MakeAttribute(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground & 15) | ((background & 7) << 4) | ((foreground & 16) << 3));
}
constexpr int ForegroundOf(std::uint8_t attribute) { return attribute & 15; }
constexpr int BackgroundOf(std::uint8_t attribute) { return (attribute >> 4) & 7; }
constexpr bool BlinksOf(std::uint8_t attribute) { return (attribute & 0x80) != 0; }

// A tab writes blanks up to the next of the columns 1, 9, 17, ...
inline constexpr int kTabWidth = 8;

// Bytes that act when written instead of showing: 7 beeps, 9 tabs, 10 and 13
// end the line, 11 homes the cursor, 12 clears, 28 to 31 move the cursor.
constexpr bool ActsOnScreen(std::uint8_t ch) {
  constexpr std::uint32_t kActing = (1U << 7) | (0x1FU << 9) | (0xFU << 28);
  return ch < 32 && ((kActing >> ch) & 1U) != 0;
}

// What the right half of a two-cell character holds (see Cell).
inline constexpr char32_t kRightHalf = 0xFFFFFFFF;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attribute = MakeAttribute(7, 0);
  // 0: the cell shows the glyph of ch. Otherwise the character it shows
  // (ch then holds '?', its stand-in where only ASCII shows), or kRightHalf
  // in the right half of a two-cell character that stands in the cell to
  // its left (ch a blank).
  char32_t character = 0;
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen();

  void Clear();                     // all 25 rows blank in the current colour; cursor home
  void SetColour(int foreground, int background);
  void SetAttribute(std::uint8_t attribute) { attribute_ = attribute; }
  // Clamped to the screen.
  void MoveCursor(int row, int column) {
    row_ = row < 1 ? 1 : (row > kRows ? kRows : row);
    column_ = column < 1 ? 1 : (column > kColumns ? kColumns : column);
    wrapPending_ = false;
    cursorMoved_ = true;
  }
  void WriteText(std::string_view text, Ending ending);
  // WriteText for a text that holds no byte that acts on the screen.
  void WritePlainText(std::string_view text, Ending ending) {
    // most such texts fit on the rest of a row that holds no character
    // beyond the code page, with room to spare
    if (!wrapPending_ && static_cast<long long>(text.size()) <= kColumns - column_ && !HoldsCharacters(row_)) {
      PutBytes(text.data(), static_cast<int>(text.size()));
      if (ending == Ending::NewLine) NewLine();
      return;
    }
    WritePlainTextAcross(text, ending);
  }
  // UTF-8 text: of `text`, the longest start that takes at most `cells`
  // cells, written by the rules of WriteText (its bytes below 128 act and
  // show as there). Each character beyond ASCII takes the cells WidthOf
  // gives it: two for a wide one (one that would start in column 80 starts
  // the next row, a blank left there), none for a combining mark, which is
  // left out, one of U+FFFD for one of no known width. A byte that is part
  // of no whole character shows as its code page 437 glyph, in one cell.
  void WriteUtf8Text(std::string_view text, int cells, Ending ending);
  // Of `text`, the longest start that takes at most `cells` cells as
  // WriteUtf8Text counts them: its bytes, and the cells it takes.
  struct Utf8Fit {
    std::size_t bytes = 0;
    int cells = 0;
  };
  static Utf8Fit FitUtf8(std::string_view text, int cells);
  void WriteNumber(long long number, Ending ending);
  void TabTo(int column);
  void NewLine() {
    column_ = 1;
    wrapPending_ = false;
    if (row_ >= kTextViewRows) {
      ScrollTextView();
      row_ = kTextViewRows;
    } else {
      ++row_;
    }
    cursorMoved_ = true;
  }

  // Puts one byte into a cell as its glyph in the current colour, without
  // the control-code meanings and without moving the cursor (the line editor).
  void PutGlyph(int row, int column, std::uint8_t ch) { PutCell(row, column, Cell{ch, attribute_}); }
  // Puts a cell as it is, glyph (or character, in that one cell) and
  // colour; the cursor stays.
  void PutCell(int row, int column, Cell cell);

  int Row() const { return row_; }
  int Column() const { return column_; }
  std::uint8_t Attribute() const { return attribute_; }
  // A character stands in column 80 and the next one will start a new row.
  bool WrapPending() const { return wrapPending_; }
  Cell At(int row, int column) const {
    const int index = Index(row, column);
    // a row without a character holds none in the plane (which may not be made yet)
    const bool held = ((characterRows_ >> row) & 1U) != 0;
    return Cell{chars_[index], attributes_[index], held ? characters_[index] : 0};
  }

  // Beeps asked for by byte 7 since the last call.
  int TakeBeeps();
  bool BeepsPending() const { return beeps_ != 0; }


  // What a viewer needs to show again: the rows written since the last
  // ClearDirty (bit r for row r), and whether the cursor moved.
  std::uint32_t DirtyRows() const { return dirtyRows_; }
  bool CursorMoved() const { return cursorMoved_; }
  bool Dirty() const { return dirtyRows_ != 0 || cursorMoved_; }
  void ClearDirty() {
    dirtyRows_ = 0;
    cursorMoved_ = false;
  }

 private:
  static int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void PutChar(std::uint8_t ch);
  // Cells of `row` are written.
  void NoteWrite(int row) { dirtyRows_ |= 1U << row; }
  void NoteWriteEverywhere() { dirtyRows_ = ((1U << kRows) - 1) << 1; }
  // Writes `length` plain bytes at the cursor; they fit on the cursor's row.
  void PutRun(const char* text, int length) {
    if (HoldsCharacters(row_)) [[unlikely]] DropCharacters(row_, column_, column_ + length - 1);
    PutBytes(text, length);
  }
  // The same on a row that holds no character beyond the code page.
  void PutBytes(const char* text, int length) {
    NoteWrite(row_);
    const int index = Index(row_, column_);
    if (length > 0) {  // an empty text may have no storage at all
      std::memcpy(chars_.data() + index, text, static_cast<std::size_t>(length));
      std::memset(attributes_.data() + index, attribute_, static_cast<std::size_t>(length));
    }
    column_ += length;
    if (column_ > kColumns) {
      column_ = kColumns;
      wrapPending_ = true;  // column 80 holds the cursor until the next character
    }
    cursorMoved_ = true;
  }
  void WritePlainTextAcross(std::string_view text, Ending ending);
  // Writes a character beyond the code page in `cells` cells (1 or 2) at the
  // cursor, as PutChar writes a byte.
  void PutCharacter(char32_t character, int cells);
  // The row may hold a cell with a character beyond the code page.
  bool HoldsCharacters(int row) const { return ((characterRows_ >> row) & 1U) != 0; }
  // Cells `first` to `last` of `row` are to be written over: they lose
  // their characters, and a two-cell character that only one half of lies
  // among them leaves a blank in its other half.
  void DropCharacters(int row, int first, int last);
  void MakeCharacters() {
    if (characters_.empty()) characters_.assign(kRows * kColumns, 0);
  }
  // The characters of the rows in `rows` (bit r for row r) are gone.
  void ForgetCharacters(std::uint32_t rows);
  static constexpr int kTextViewRows = 24;  // rows 1 to 24 scroll as one view; row 25 never does
  void ScrollTextView();
  void ControlCode(std::uint8_t ch);
  void Tab();

  // The cells as two planes, so that a run of text is one copy and one fill.
  std::array<std::uint8_t, kRows * kColumns> chars_{};
  std::array<std::uint8_t, kRows * kColumns> attributes_{};
  // A third plane: the characters beyond the code page (see Cell), 0 in
  // every other cell. It is made at the first such character, so that a
  // screen without one stays as small as it was; writing looks at it only
  // on the rows whose bit is set in characterRows_.
  std::vector<char32_t> characters_;
  std::uint32_t characterRows_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;  // a character stands in column 80; the next one starts a new row
  std::uint8_t attribute_ = MakeAttribute(7, 0);
  int beeps_ = 0;
  std::uint32_t dirtyRows_ = 0;
  bool cursorMoved_ = false;
};

}  // namespace folimatic
