#include "jobs/loop_screen.h"

#include <algorithm>

namespace folimatic {

LoopScreen::LoopScreen(Console& console, RangeText range) : console_(console), range_(range) {
  // the panel's inside, rows 11 to 20 between the frame's sides
  console_.screen().SetScratchArea(kFirstPreviewRow, kLastPreviewRow, kFrameLeft + 1, kFrameRight - 1);
  for (const std::string_view text : {range_.endOfFilePrefix, range_.fileName}) {
    for (const char c : text) rangeMayStand_ = rangeMayStand_ && !ActsOnScreen(static_cast<std::uint8_t>(c));
  }
}

void LoopScreen::Forget() {
  frameShown_ = false;
  rangeLine_.shown = false;
  counter_.shown = false;
}

void LoopScreen::DrawFrame() {
  ForgetIfDamaged();
  console_.SetColour(kFrameForeground, kFrameBackground);
  if (frameShown_) {
    const std::uint8_t attribute = console_.Attribute();
    for (Part* part : {&rangeLine_, &counter_}) {
      if (!Covers(*part)) continue;
      for (const CellAt& at : part->overFrame) {
        console_.screen().PutCell(at.row, at.column,
                                  Cell{FrameGlyph(kFrameTop, kFrameBottom, at.row, at.column), attribute});
      }
      part->underFrame = true;
    }
    console_.MoveCursor(kFrameBottom + 1, 1);
  } else {
    folimatic::DrawFrame(console_);
    frameShown_ = true;
    for (Part* part : {&rangeLine_, &counter_}) {
      if (!part->shown) continue;
      if (!part->meetsKnown) {
        part->shown = false;
      } else if (!part->overFrame.empty()) {
        part->underFrame = true;
      }
    }
  }
  NoteDamage();
}

bool LoopScreen::PutBack(Part& part) {
  if (!part.shown || part.attribute != console_.Attribute()) return false;
  if (part.underFrame) {
    for (const CellAt& at : part.overFrame) console_.screen().PutCell(at.row, at.column, at.cell);
    part.underFrame = false;
    NoteDamage();
  }
  console_.MoveCursor(part.endRow, 1);
  return true;
}

void LoopScreen::Drawn(Part& part, int firstRow, bool frameKnown, std::uint8_t attribute, bool mayStand) {
  const Screen& screen = console_.screen();
  NoteDamage();
  const int endRow = screen.Row();
  // A drawing that may have moved, cleared or scrolled anything, or that
  // ends on the last rows (where a new line may have scrolled), is drawn in
  // full every time.
  if (!mayStand || endRow >= kRows - 1 || screen.Column() != 1 || screen.WrapPending()) {
    Forget();
    return;
  }
  part.shown = true;
  part.underFrame = false;
  part.attribute = attribute;
  part.firstRow = firstRow;
  part.endRow = endRow;
  // the other part, where it shares a row with this one, was written over
  Part& other = &part == &rangeLine_ ? counter_ : rangeLine_;
  const bool shareRows = other.shown && firstRow < other.endRow && other.firstRow < endRow;
  if (shareRows) {
    if (Covers(other)) frameKnown = false;
    other.shown = false;
  }
  part.overFrame.clear();
  part.meetsFrame = false;
  part.meetsKnown = frameKnown;
  if (!frameKnown) {
    frameShown_ = false;
    return;
  }
  // the frame's cells on the part's rows that it wrote over
  const std::uint8_t frameAttribute = MakeAttribute(kFrameForeground, kFrameBackground);
  for (int row = std::max(firstRow, kFrameTop); row < endRow && row <= kFrameBottom; ++row) {
    const bool edge = row == kFrameTop || row == kFrameBottom;
    for (int column = kFrameLeft; column <= kFrameRight; column += edge ? 1 : kFrameRight - kFrameLeft) {
      const Cell cell = screen.At(row, column);
      if (cell != Cell{FrameGlyph(kFrameTop, kFrameBottom, row, column), frameAttribute}) {
        part.overFrame.push_back(CellAt{row, column, cell});
      }
    }
  }
  part.meetsFrame = !part.overFrame.empty();
}

void LoopScreen::DrawRangeLine() {
  ForgetIfDamaged();
  if (PutBack(rangeLine_)) return;
  const bool frameKnown = frameShown_ && !Covers(rangeLine_);
  const std::uint8_t attribute = console_.Attribute();
  console_.MoveCursor(range_.row, kRangeColumn);
  folimatic::RangeLine(console_, range_.endOfFilePrefix, range_.fileName, range_.firstPage, range_.lastPage);
  Drawn(rangeLine_, range_.row, frameKnown, attribute, rangeMayStand_);
}

void LoopScreen::DrawPageCounter(long long number, int column) {
  ForgetIfDamaged();
  if (number == counterNumber_ && column == counterColumn_ && PutBack(counter_)) return;
  const bool frameKnown = frameShown_ && !Covers(counter_);
  const std::uint8_t attribute = console_.Attribute();
  folimatic::PageCounter(console_, column, number);
  counterNumber_ = number;
  counterColumn_ = column;
  Drawn(counter_, kCounterRow, frameKnown, attribute, true);
}

}  // namespace folimatic
