#include "platform/screen.h"

#include <algorithm>
#include <cstring>

#include "platform/byte_scan.h"

namespace folimatic {

namespace {
constexpr int kTabWidth = 8;
constexpr int kFrameLeft = 1;
constexpr int kFrameRight = 79;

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

void Screen::TouchAll() {
  for (Frame& frame : frames_) frame.stands = false;
  for (Region& region : regions_) region.ticket = 0;
  frameBits_ = 0;
  regionBits_ = 0;
  stampSpoilt_ = true;  // what it touched is more than the stamp can hold
  standing_ = 0;
  edgeRows_ = 0;
}

void Screen::TouchBox(int top, int bottom) {
  // A box writes columns 1 to 79 of its top and bottom rows and columns 1
  // and 79 of the rows between: it meets every frame whose rows meet its
  // rows, and every region on its top or bottom row or reaching column 1 or
  // 79 between them.
  for (unsigned bits = frameBits_; bits != 0; bits &= bits - 1) {
    const int i = __builtin_ctz(bits);
    Frame& frame = frames_[static_cast<std::size_t>(i)];
    if (frame.top <= bottom && top <= frame.bottom) {
      frame.stands = false;
      frameBits_ &= ~(1U << i);
    }
  }
  for (unsigned bits = regionBits_; bits != 0; bits &= bits - 1) {
    const int i = __builtin_ctz(bits);
    Region& region = regions_[static_cast<std::size_t>(i)];
    if (region.row < top || region.row > bottom) continue;
    const bool edgeRow = region.row == top || region.row == bottom;
    if ((edgeRow && region.first <= kFrameRight) || region.first <= kFrameLeft ||
        (region.first <= kFrameRight && kFrameRight <= region.last)) {
      region.ticket = 0;
      regionBits_ &= ~(1U << i);
    }
  }
  if (stamping_) stampSpoilt_ = true;
  CountStanding();
}

void Screen::BeginStamp() {
  Settle();
  stamping_ = true;
  stampSpoilt_ = wrapPending_;  // a stamp starts from a plain cursor
  stampRuns_.clear();
  stampStart_.startRow = row_;
  stampStart_.startColumn = column_;
  stampStart_.startAttribute = attribute_;
  beepsAtStampStart_ = beepsEver_;
  CountStanding();
}

void Screen::EndStamp(Stamp& stamp) {
  Settle();
  stamp = Stamp{};
  stamp.usable = !stampSpoilt_ && beepsEver_ == beepsAtStampStart_;
  stamping_ = false;
  CountStanding();
  if (!stamp.usable) return;
  stamp.startRow = stampStart_.startRow;
  stamp.startColumn = stampStart_.startColumn;
  stamp.startAttribute = stampStart_.startAttribute;
  stamp.runs = stampRuns_;
  for (const Stamp::Run& run : stamp.runs) {
    const int from = Index(run.row, run.first);
    const int to = Index(run.row, run.last) + 1;
    stamp.chars.insert(stamp.chars.end(), chars_.begin() + from, chars_.begin() + to);
    stamp.attributes.insert(stamp.attributes.end(), attributes_.begin() + from, attributes_.begin() + to);
  }
  // a few runs are noted as standing, so that putting them back can be
  // skipped while nothing is written over them
  if (stamp.runs.size() <= kStandingRuns) {
    for (Stamp::Run& run : stamp.runs) run.ticket = NoteStanding(run.row, run.first, run.last);
  }
  stamp.endRow = row_;
  stamp.endColumn = column_;
  stamp.endWrapPending = wrapPending_;
  stamp.endAttribute = attribute_;
}

void Screen::PutStampCells(Stamp& stamp) {
  std::size_t at = 0;
  for (Stamp::Run& run : stamp.runs) {
    const auto length = static_cast<std::size_t>(run.last - run.first + 1);
    if (!Stands(run.ticket)) {
      const int from = Index(run.row, run.first);
      if (std::memcmp(chars_.data() + from, stamp.chars.data() + at, length) != 0 ||
          std::memcmp(attributes_.data() + from, stamp.attributes.data() + at, length) != 0) {
        Touch(run.row, run.first, run.last);
        std::memcpy(chars_.data() + from, stamp.chars.data() + at, length);
        std::memcpy(attributes_.data() + from, stamp.attributes.data() + at, length);
      }
      if (stamp.runs.size() <= kStandingRuns) run.ticket = NoteStanding(run.row, run.first, run.last);
    }
    at += length;
  }
}

void Screen::CountStanding() {
  standing_ = 0;
  edgeRows_ = 0;
  if (stamping_) {
    ++standing_;
    edgeRows_ = ~std::uint32_t{0};
  }
  for (unsigned bits = frameBits_; bits != 0; bits &= bits - 1) {
    const Frame& frame = frames_[static_cast<std::size_t>(__builtin_ctz(bits))];
    ++standing_;
    edgeRows_ |= (1U << frame.top) | (1U << frame.bottom);
  }
  for (unsigned bits = regionBits_; bits != 0; bits &= bits - 1) {
    ++standing_;
    edgeRows_ |= 1U << regions_[static_cast<std::size_t>(__builtin_ctz(bits))].row;
  }
}

std::uint64_t Screen::NoteStanding(int row, int first, int last) {
  Settle();
  // a free slot, or the one noted longest ago
  std::size_t index = 0;
  if (regionBits_ != (1U << regions_.size()) - 1) {
    index = static_cast<std::size_t>(__builtin_ctz(~regionBits_));
  } else {
    for (std::size_t i = 1; i < regions_.size(); ++i) {
      if (regions_[i].ticket < regions_[index].ticket) index = i;
    }
  }
  // the slot's index is in the ticket's low bits
  Region& slot = regions_[index];
  slot = Region{row, first, last, (++lastTicket_ << kSlotBits) | index};
  regionBits_ |= 1U << index;
  CountStanding();
  return slot.ticket;
}


void Screen::TouchSlow(int row, int first, int last) {
  Settle();  // a held mending comes before any write that may meet it
  if (stamping_ && !stampSpoilt_) {
    if (!stampRuns_.empty() && stampRuns_.back().row == row && first <= stampRuns_.back().last + 1 &&
        stampRuns_.back().first <= last + 1) {
      Stamp::Run& run = stampRuns_.back();  // joins the run before it
      run.first = std::min(run.first, first);
      run.last = std::max(run.last, last);
    } else {
      stampRuns_.push_back(Stamp::Run{row, first, last});
    }
  }
  const unsigned met = RegionsMeeting(row, first, last);
  for (unsigned bits = met; bits != 0; bits &= bits - 1) regions_[static_cast<std::size_t>(__builtin_ctz(bits))].ticket = 0;
  regionBits_ &= ~met;
  for (unsigned bits = frameBits_; bits != 0; bits &= bits - 1) {
    Frame& frame = frames_[static_cast<std::size_t>(__builtin_ctz(bits))];
    bool hit = false;
    if (row == frame.top || row == frame.bottom) {
      hit = first <= kFrameRight;
    } else if (row > frame.top && row < frame.bottom) {
      hit = (first <= kFrameLeft && kFrameLeft <= last) || (first <= kFrameRight && kFrameRight <= last);
    }
    if (hit) frame.damage |= 1U << row;  // a frame is mended row by row
  }
  if (met != 0) CountStanding();
}

void Screen::NoteFrame(int top, int bottom, const BoxGlyphs& glyphs) {
  Settle();
  Frame* slot = nullptr;
  for (Frame& frame : frames_) {
    if (frame.top == top && frame.bottom == bottom) slot = &frame;
  }
  for (Frame& frame : frames_) {
    if (slot == nullptr && !frame.stands) slot = &frame;
  }
  if (slot == nullptr) return;
  *slot = Frame{top, bottom, true, attribute_, glyphs, 0};
  frameBits_ |= 1U << (slot - frames_.data());
  CountStanding();
}

void Screen::PutBoxRow(int row, int top, int bottom, const BoxGlyphs& glyphs) {
  const auto put = [this](int r, int column, std::uint8_t ch) {
    const int index = Index(r, column);
    chars_[index] = ch;
    attributes_[index] = attribute_;
  };
  if (row != top && row != bottom) {
    put(row, kFrameLeft, glyphs.vertical);
    put(row, kFrameRight, glyphs.vertical);
    return;
  }
  const int index = Index(row, kFrameLeft + 1);
  std::memset(chars_.data() + index, glyphs.horizontal, kFrameRight - kFrameLeft - 1);
  std::memset(attributes_.data() + index, attribute_, kFrameRight - kFrameLeft - 1);
  if (row == top) {
    put(row, kFrameLeft, glyphs.topLeft);
    put(row, kFrameRight, glyphs.topRight);
  }
  if (row == bottom) {
    put(row, kFrameLeft, glyphs.bottomLeft);
    put(row, kFrameRight, glyphs.bottomRight);
  }
}

void Screen::PutBox(int top, int bottom, const BoxGlyphs& glyphs) {
  Settle();
  top = std::clamp(top, 1, kRows);
  bottom = std::clamp(bottom, top, kRows);
  for (int row = top; row <= bottom; ++row) PutBoxRow(row, top, bottom, glyphs);
  TouchBox(top, bottom);
  row_ = bottom;
  NewLine();
}

bool Screen::RepairFrame(Frame& frame, const BoxGlyphs& glyphs) {
  if (frame.bottom >= kTextViewRows || frame.attribute != attribute_ || !(frame.glyphs == glyphs)) return false;
  if (frame.damage != 0 && !Hold(frame)) MendFrame(frame);
  row_ = frame.bottom;
  NewLine();
  return true;
}

// Only the rows where something was written over the frame, and of the
// sides only a cell that no longer holds its glyph; in the frame's colour.
void Screen::MendFrame(Frame& frame) {
  const BoxGlyphs& glyphs = frame.glyphs;
  const std::uint8_t current = attribute_;
  attribute_ = frame.attribute;
  const auto mendSide = [this, &frame](int row, int column) {
    if (SideIntact(frame, row, column)) return;
    Touch(row, column, column);
    const int index = Index(row, column);
    chars_[index] = frame.glyphs.vertical;
    attributes_[index] = attribute_;
  };
  for (std::uint32_t damage = frame.damage; damage != 0; damage &= damage - 1) {
    const int row = __builtin_ctz(damage);
    if (row == frame.top || row == frame.bottom) {
      Touch(row, kFrameLeft, kFrameRight);
      PutBoxRow(row, frame.top, frame.bottom, glyphs);
    } else {
      mendSide(row, kFrameLeft);
      mendSide(row, kFrameRight);
    }
  }
  attribute_ = current;
  frame.damage = 0;
}

bool Screen::SideIntact(const Frame& frame, int row, int column) const {
  const int index = Index(row, column);
  return chars_[index] == frame.glyphs.vertical && attributes_[index] == frame.attribute;
}

template <typename Visit>
bool Screen::EachSideToMend(const Frame& frame, Visit visit) const {
  for (std::uint32_t damage = frame.damage; damage != 0; damage &= damage - 1) {
    const int row = __builtin_ctz(damage);
    for (const int column : {kFrameLeft, kFrameRight}) {
      if (!SideIntact(frame, row, column) && !visit(row, column)) return false;
    }
  }
  return true;
}

bool Screen::Hold(Frame& frame) {
  if (stamping_ || (frame.damage & ((1U << frame.top) | (1U << frame.bottom))) != 0) return false;
  // what mending would drop no longer stands for Stands
  unsigned regions = 0;
  EachSideToMend(frame, [this, &regions](int row, int column) {
    regions |= RegionsMeeting(row, column, column);
    return true;
  });
  for (unsigned bits = regions; bits != 0; bits &= bits - 1) {
    const int i = __builtin_ctz(bits);
    heldTickets_[static_cast<std::size_t>(i)] = regions_[static_cast<std::size_t>(i)].ticket;
    regions_[static_cast<std::size_t>(i)].ticket = 0;
  }
  regionBits_ &= ~regions;
  heldRegions_ = regions;
  heldFrame_ = static_cast<int>(&frame - frames_.data());
  // (the count of what stands and its rows still take them in: nothing is
  // counted again until the mending is done or dropped)
  return true;
}

void Screen::SettleSlow() {
  Frame& frame = frames_[static_cast<std::size_t>(heldFrame_)];
  heldFrame_ = -1;
  heldRegions_ = 0;  // they stay dropped
  CountStanding();
  MendFrame(frame);
  ++generation_;
}

void Screen::DropOrSettle(const Stamp& stamp) {
  const bool covered =
      EachSideToMend(frames_[static_cast<std::size_t>(heldFrame_)], [&stamp](int row, int column) {
        return std::any_of(stamp.runs.begin(), stamp.runs.end(), [row, column](const Stamp::Run& run) {
          return run.row == row && run.first <= column && column <= run.last;
        });
      });
  if (!covered) {
    SettleSlow();
    return;
  }
  // the stamp writes every cell of it again: what stood stands again
  for (unsigned bits = heldRegions_; bits != 0; bits &= bits - 1) {
    const int i = __builtin_ctz(bits);
    regions_[static_cast<std::size_t>(i)].ticket = heldTickets_[static_cast<std::size_t>(i)];
  }
  regionBits_ |= heldRegions_;
  heldFrame_ = -1;
  heldRegions_ = 0;
}

unsigned Screen::RegionsMeeting(int row, int first, int last) const {
  unsigned found = 0;
  for (unsigned bits = regionBits_; bits != 0; bits &= bits - 1) {
    const int i = __builtin_ctz(bits);
    const Region& region = regions_[static_cast<std::size_t>(i)];
    if (region.row == row && first <= region.last && region.first <= last) found |= 1U << i;
  }
  return found;
}

void Screen::Clear() {
  Settle();
  chars_.fill(' ');
  attributes_.fill(attribute_);
  TouchAll();
  row_ = 1;
  column_ = 1;
  wrapPending_ = false;
  ++generation_;
}

void Screen::SetColour(int foreground, int background) { attribute_ = MakeAttribute(foreground, background); }

void Screen::ScrollTextView() {
  Settle();
  const auto rowsMoved = static_cast<std::size_t>((kTextViewRows - 1) * kColumns);
  std::memmove(chars_.data(), chars_.data() + kColumns, rowsMoved);
  std::memmove(attributes_.data(), attributes_.data() + kColumns, rowsMoved);
  std::memset(chars_.data() + rowsMoved, ' ', kColumns);
  std::memset(attributes_.data() + rowsMoved, attribute_, kColumns);
  TouchAll();
}

void Screen::PutChar(std::uint8_t ch) {
  if (wrapPending_) NewLine();
  const char byte = static_cast<char>(ch);
  PutRun(&byte, 1);
}

void Screen::PutGlyph(int row, int column, std::uint8_t ch) {
  row = std::clamp(row, 1, kRows);
  column = std::clamp(column, 1, kColumns);
  Touch(row, column, column);
  const int index = Index(row, column);
  chars_[index] = ch;
  attributes_[index] = attribute_;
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
      ++beepsEver_;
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
      Settle();
      const auto cells = static_cast<std::size_t>(kTextViewRows * kColumns);
      std::memset(chars_.data(), ' ', cells);
      std::memset(attributes_.data(), attribute_, cells);
      TouchAll();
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
