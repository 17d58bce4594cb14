// The 80 by 25 text screen as the program sees it: cells of a code page 437
// byte and a PC colour attribute, the current colour and the cursor, and the
// rules by which text is written. It touches no device; the console shows it.
#pragma once

#include <array>
#include <cstdint>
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

// Bytes that act when written instead of showing: 7 beeps, 9 tabs, 10 and 13
// end the line, 11 homes the cursor, 12 clears, 28 to 31 move the cursor.
constexpr bool ActsOnScreen(std::uint8_t ch) {
  constexpr std::uint32_t kActing = (1U << 7) | (0x1FU << 9) | (0xFU << 28);
  return ch < 32 && ((kActing >> ch) & 1U) != 0;
}

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t attribute = MakeAttribute(7, 0);
  bool operator==(const Cell&) const = default;
};

class Screen {
 public:
  Screen();

  void Clear();                     // all 25 rows blank in the current colour; cursor home
  void SetColour(int foreground, int background);
  // Clamped to the screen.
  void MoveCursor(int row, int column) {
    row_ = row < 1 ? 1 : (row > kRows ? kRows : row);
    column_ = column < 1 ? 1 : (column > kColumns ? kColumns : column);
    wrapPending_ = false;
    ++generation_;
  }
  void WriteText(std::string_view text, Ending ending);
  // WriteText for a text that holds no byte that acts on the screen.
  void WritePlainText(std::string_view text, Ending ending) {
    // most such texts fit on the rest of the row with room to spare
    if (!wrapPending_ && static_cast<long long>(text.size()) <= kColumns - column_) {
      PutRun(text.data(), static_cast<int>(text.size()));
      if (ending == Ending::NewLine) NewLine();
      return;
    }
    WritePlainTextAcross(text, ending);
  }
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
    ++generation_;
  }

  // Puts one byte into the cell under the cursor as its glyph, without the
  // control-code meanings and without moving the cursor (the line editor).
  void PutGlyph(int row, int column, std::uint8_t ch);

  int Row() const { return row_; }
  int Column() const { return column_; }
  std::uint8_t Attribute() const { return attribute_; }
  // A character stands in column 80 and the next one will start a new row.
  bool WrapPending() const { return wrapPending_; }
  Cell At(int row, int column) const {
    const int index = Index(row, column);
    return Cell{chars_[index], attributes_[index]};
  }

  // A frame in the current colour: the corners, the sides on the rows between
  // `top` and `bottom` in columns 1 and 79, and the edges between them. The
  // cursor ends at the start of the row below the bottom (below row 24 the
  // text view scrolls, as a new line there does). Nothing inside changes.
  struct BoxGlyphs {
    std::uint8_t topLeft, topRight, bottomLeft, bottomRight, vertical, horizontal;
    bool operator==(const BoxGlyphs&) const = default;
  };
  void PutBox(int top, int bottom, const BoxGlyphs& glyphs);
  // The same for a frame noted by NoteFrame that still stands, drawn in the
  // current colour with the same glyphs and above row 24, whatever was
  // written over it since: only the rows written over are drawn again. False,
  // with nothing done, for any other frame.
  bool RepairBox(int top, int bottom, const BoxGlyphs& glyphs) {
    Settle();  // a mending held back comes first
    for (Frame& frame : frames_) {
      if (!frame.stands || frame.top != top || frame.bottom != bottom) continue;
      if (frame.damage == 0 && bottom < kTextViewRows && frame.attribute == attribute_ && frame.glyphs == glyphs) {
        MoveCursor(bottom + 1, 1);  // nothing to draw: the cursor goes where drawing leaves it
        return true;
      }
      return RepairFrame(frame, glyphs);
    }
    return false;
  }

  // Frames drawn by the frame routine are remembered, and the rows where
  // anything was written over one since: drawing it again changes only those.
  void NoteFrame(int top, int bottom, const BoxGlyphs& glyphs);

  // RepairBox may hold back mending the sides of a frame until the cells
  // are next written or looked at: when the next thing is a stamp put back
  // over every cell the mending would write, the mending is never done, as
  // it would be undone at once. (Some jobs draw a frame and a status line
  // that run over each other one after the other for every line.) Writes,
  // stamps, notes and clears see to it themselves; whoever reads the cells
  // (At) calls Settle first. Stands answers as if the mending were done.
  void Settle() {
    if (heldFrame_ >= 0) [[unlikely]] SettleSlow();
  }

  // Items that a writer draws again and again at one place (a status line,
  // a counter): the writer notes the cells of one row that the item it has
  // just written covers and gets a ticket; the note is dropped as soon as one
  // of those cells is written, cleared or scrolled. While it stands, writing
  // the same item again in the same colour would change no cell.
  std::uint64_t NoteStanding(int row, int first, int last);
  bool Stands(std::uint64_t ticket) const {
    return ticket != 0 && regions_[ticket & ((1U << kSlotBits) - 1)].ticket == ticket;
  }

  // What a drawing wrote: the cells of every row it wrote, and the cursor
  // and colour before and after. A drawing that starts from the same cursor
  // in the same colour writes the same cells again, whatever they held, so
  // the stamp can stand in for drawing it once more.
  struct Stamp {
    struct Run {
      int row = 0;
      int first = 0;
      int last = 0;
      std::uint64_t ticket = 0;  // while it stands (see NoteStanding)
    };
    bool usable = false;  // false: the drawing cleared, scrolled or beeped
    std::vector<Run> runs;
    std::vector<std::uint8_t> chars;  // the runs' cells, one run after the other
    std::vector<std::uint8_t> attributes;
    int startRow = 0;
    int startColumn = 0;
    std::uint8_t startAttribute = 0;
    int endRow = 0;
    int endColumn = 0;
    bool endWrapPending = false;
    std::uint8_t endAttribute = 0;
  };
  // Notes every cell written from now on...
  void BeginStamp();
  // ...up to now, into `stamp`.
  void EndStamp(Stamp& stamp);
  // Does what drawing the stamp's drawing again would do, writing only the
  // cells that differ; false (and nothing done) when the cursor or the
  // colour is not where that drawing began.
  bool PutStamp(Stamp& stamp) {
    if (!stamp.usable || row_ != stamp.startRow || column_ != stamp.startColumn || wrapPending_ ||
        attribute_ != stamp.startAttribute) {
      return false;
    }
    if (heldFrame_ >= 0) [[unlikely]] DropOrSettle(stamp);
    for (const Stamp::Run& run : stamp.runs) {
      if (!Stands(run.ticket)) {
        PutStampCells(stamp);
        break;
      }
    }
    row_ = stamp.endRow;
    column_ = stamp.endColumn;
    wrapPending_ = stamp.endWrapPending;
    attribute_ = stamp.endAttribute;
    ++generation_;
    return true;
  }

  // Beeps asked for by byte 7 since the last call.
  int TakeBeeps();
  bool BeepsPending() const { return beeps_ != 0; }
  // Counts every change of a cell or of the cursor, so a viewer can tell
  // whether anything needs showing.
  std::uint64_t Generation() const { return generation_; }

 private:
  static int Index(int row, int column) { return (row - 1) * kColumns + (column - 1); }
  void PutChar(std::uint8_t ch);
  // Writes `length` plain bytes at the cursor; they fit on the cursor's row.
  [[gnu::always_inline]] void PutRun(const char* text, int length) {
    Touch(row_, column_, column_ + length - 1);
    const int index = Index(row_, column_);
    CopyBytes(chars_.data() + index, text, static_cast<std::size_t>(length));
    FillBytes(attributes_.data() + index, attribute_, static_cast<std::size_t>(length));
    column_ += length;
    if (column_ > kColumns) {
      column_ = kColumns;
      wrapPending_ = true;  // column 80 holds the cursor until the next character
    }
    ++generation_;
  }
  void WritePlainTextAcross(std::string_view text, Ending ending);
  static constexpr int kTextViewRows = 24;  // rows 1 to 24 scroll as one view; row 25 never does
  // Cells from `first` to `last` of `row` are about to change.
  void Touch(int row, int first, int last) {
    if (standing_ == 0) return;
    if (first > 1 && last < 79 && ((edgeRows_ >> row) & 1U) == 0) return;
    TouchSlow(row, first, last);
  }
  void TouchAll();
  void TouchBox(int top, int bottom);
  // The cells of the stamp's runs that no longer stand, put back.
  void PutStampCells(Stamp& stamp);
  void ScrollTextView();
  void ControlCode(std::uint8_t ch);
  void Tab();

  // The cells as two planes, so that a run of text is one copy and one fill.
  std::array<std::uint8_t, kRows * kColumns> chars_{};
  std::array<std::uint8_t, kRows * kColumns> attributes_{};
  struct Frame {
    int top = 0;
    int bottom = 0;
    bool stands = false;
    std::uint8_t attribute = 0;
    BoxGlyphs glyphs{};
    std::uint32_t damage = 0;  // the rows where its cells were written over
  };
  void PutBoxRow(int row, int top, int bottom, const BoxGlyphs& glyphs);
  bool RepairFrame(Frame& frame, const BoxGlyphs& glyphs);
  void MendFrame(Frame& frame);
  // Holds back mending a frame whose damage is all on its sides.
  bool Hold(Frame& frame);
  void SettleSlow();
  // A held mending: dropped when every cell it would write is one of the
  // stamp's, otherwise done now.
  void DropOrSettle(const Stamp& stamp);
  // A side cell of the frame that holds its glyph in its colour.
  bool SideIntact(const Frame& frame, int row, int column) const;
  // Calls visit(row, column) for each side cell on the frame's damaged rows
  // that mending would write, while it answers true; false when it did not.
  template <typename Visit>
  bool EachSideToMend(const Frame& frame, Visit visit) const;
  // The standing regions that cells `first` to `last` of `row` meet, one
  // bit each.
  unsigned RegionsMeeting(int row, int first, int last) const;
  std::array<Frame, 4> frames_{};
  struct Region {
    int row = 0;
    int first = 0;
    int last = 0;
    std::uint64_t ticket = 0;  // 0: nothing stands here
  };
  static constexpr int kSlotBits = 3;
  static constexpr std::size_t kStandingRuns = 4;  // of a stamp, at most
  std::array<Region, 1U << kSlotBits> regions_{};
  int heldFrame_ = -1;  // the frame whose mending is held back, if any
  // The regions that mending it would drop stand no more meanwhile; their
  // tickets are kept, to stand again if it is dropped.
  unsigned heldRegions_ = 0;
  std::array<std::uint64_t, 1U << kSlotBits> heldTickets_{};
  std::uint64_t lastTicket_ = 0;
  int standing_ = 0;  // frames and regions that stand (and a stamp being taken)
  // Which frames and regions stand, one bit each.
  unsigned frameBits_ = 0;
  unsigned regionBits_ = 0;
  // A stamp being taken: every write goes through TouchSlow, which notes it.
  bool stamping_ = false;
  bool stampSpoilt_ = false;
  std::uint64_t beepsEver_ = 0;
  std::uint64_t beepsAtStampStart_ = 0;
  std::vector<Stamp::Run> stampRuns_;
  Stamp stampStart_;  // the cursor and colour when the stamp began
  // Rows on which a write anywhere can drop a standing item: the top and
  // bottom rows of standing frames and the rows of standing regions. On
  // other rows only a write reaching column 1 or 79 can.
  std::uint32_t edgeRows_ = 0;
  void CountStanding();
  void TouchSlow(int row, int first, int last);
  int row_ = 1;
  int column_ = 1;
  bool wrapPending_ = false;  // a character stands in column 80; the next one starts a new row
  std::uint8_t attribute_ = MakeAttribute(7, 0);
  int beeps_ = 0;
  std::uint64_t generation_ = 0;
};

}  // namespace folimatic
