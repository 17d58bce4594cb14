// The loop screen: noting the job screen's drawings, and drawing them when
// the console catches up.
#include "jobs/loop_screen.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace folimatic {

namespace {

constexpr int kPanelColumn = 5;

bool AnyActs(std::string_view text) {
  return std::any_of(text.begin(), text.end(), [](char c) { return ActsOnScreen(static_cast<std::uint8_t>(c)); });
}

}  // namespace

LoopScreen::LoopScreen(Console& console, RangeText range) : console_(console), range_(range) {
  rangeActs_ = AnyActs(range_.endOfFilePrefix) || AnyActs(range_.fileName);
  console_.Defer(this);
}

LoopScreen::~LoopScreen() {
  console_.Defer(nullptr);
  try {
    CatchUp();
  } catch (...) {
    // Only the end of the program fails a drawing (the terminal gone): the
    // screen no longer matters then.
  }
}

void LoopScreen::PanelSlowly(const SourceLine& line, int width, PanelVariant variant, std::int16_t& previewRow) {
  Begin();
  if (previewRow < kFirstPreviewRow || previewRow > kLastPreviewRow || width > kWidest) {
    // never so in the jobs: drawn at once, as it stands
    const Undeferred now(*this);
    CatchUp();
    PreviewPanel(console_, line, width, variant, previewRow);
    return;
  }
  StepPanel(variant, previewRow, [&](int row) { ShowAt(row, line, width); });
}

void LoopScreen::ShowAt(int row, const SourceLine& line, int width) {
  const std::size_t length = std::min(line.text.size(), static_cast<std::size_t>(std::max(width, 0)));
  const std::string_view shown = line.text.substr(0, length);
  if (!line.plain) {
    if (HoldsFormFeed(line.text)) {
      // shows nothing: only the cursor moves there
      last_ = Last{Op::Move, row, kPanelColumn};
      return;
    }
    if (line.utf8 && !AnyActs(line.text)) {
      ShowUtf8At(row, line, width);
      return;
    }
    if (AnyActs(line.utf8 ? line.text : shown)) {
      last_ = Last{};
      DrawNow();
      console_.MoveCursor(row, kPanelColumn);
      ShowLine(console_, line, width);
      return;
    }
  }
  // bytes over a row's UTF-8 lines: those go first
  if (utf8Rows_[row - kFirstPreviewRow].count > 0) DrawNow();
  NotePanel();
  Row& copy = rows_[row - kFirstPreviewRow];
  if (length > 0) std::memcpy(copy.text, shown.data(), length);
  copy.extent = std::max(copy.extent, static_cast<int>(length));
  // the line's end takes the cursor to the start of the next row
  last_ = Last{Op::Move, row + 1, 1};
}

void LoopScreen::NotePanel() {
  if (panelNoted_ && panelAttribute_ == attribute_) return;
  if (panelNoted_) DrawNow();
  Begin();
  panelAttribute_ = attribute_;
  panelNoted_ = true;
}

void LoopScreen::PanelRun(const LineRun& run, int width, std::int16_t& previewRow) {
  Begin();
  if (run.lines == 0) return;
  if (previewRow < kFirstPreviewRow || previewRow > kLastPreviewRow || width > kWidest || width < 0) {
    for (std::size_t i = 0; i < run.lines; ++i) {
      Panel(SourceLine{run.Line(i), true, false, {}}, width, PanelVariant::Advancing, previewRow);
    }
    return;
  }
  // bytes over UTF-8 lines: those go first
  if (utf8Noted_ > 0) DrawNow();
  NotePanel();
  // From the last line back: a row shows of each line what the lines after
  // it on that row do not cover; once every row is covered across the
  // panel's width, nothing before shows.
  const auto lines = static_cast<std::int64_t>(run.lines);
  const int start = previewRow - kFirstPreviewRow;
  const auto rowOf = [start](std::int64_t i) { return static_cast<int>((start + i) % kRowsOfPanel); };
  int covered[kRowsOfPanel] = {};
  int rowsLeft = static_cast<int>(std::min<std::int64_t>(lines, kRowsOfPanel));
  for (std::int64_t i = lines - 1; i >= 0 && rowsLeft > 0; --i) {
    const int row = rowOf(i);
    const int length = static_cast<int>(std::min<std::uint32_t>(run.lengths[i], static_cast<std::uint32_t>(width)));
    if (length <= covered[row]) continue;
    Row& copy = rows_[row];
    std::memcpy(copy.text + covered[row], run.text.data() + run.starts[i] + covered[row],
                static_cast<std::size_t>(length - covered[row]));
    copy.extent = std::max(copy.extent, length);
    covered[row] = length;
    if (length == width) --rowsLeft;
  }
  const int lastRow = rowOf(lines - 1);
  previewRow = static_cast<std::int16_t>(kFirstPreviewRow + (lastRow + 1) % kRowsOfPanel);
  // the last line's end takes the cursor to the start of the row below it
  last_ = Last{Op::Move, kFirstPreviewRow + lastRow + 1, 1};
}

void LoopScreen::SetSameWidth(long long number) {
  if (number < 0) {
    sameWidthLow_ = sameWidthHigh_ = number;  // rare enough to draw every change
    return;
  }
  long long low = 0;
  long long high = 9;
  while (number > high) {
    low = high + 1;
    high = high > std::numeric_limits<long long>::max() / 10 ? std::numeric_limits<long long>::max() : high * 10 + 9;
  }
  sameWidthLow_ = low;
  sameWidthHigh_ = high;
}

void LoopScreen::ShowUtf8At(int row, const SourceLine& line, int width) {
  Utf8Row& lines = utf8Rows_[row - kFirstPreviewRow];
  // a full row, or one that holds bytes, is drawn first
  if (lines.count == kUtf8LinesARow || rows_[row - kFirstPreviewRow].extent > 0) DrawNow();
  Begin();
  Utf8Line& noted = lines.lines[lines.count++];
  ++utf8Noted_;
  noted.text.assign(line.text);
  noted.width = width;
  noted.attribute = attribute_;
  last_ = Last{Op::Move, row + 1, 1};
}

void LoopScreen::DrawNow() {
  const Undeferred now(*this);
  CatchUp();
}

void LoopScreen::Draw(Op op) {
  switch (op) {
    case Op::Frame:
      console_.SetColour(kFrameForeground, kFrameBackground);
      folimatic::DrawFrame(console_);
      break;
    case Op::Range:
      console_.MoveCursor(range_.row, kPanelColumn);
      folimatic::RangeLine(console_, range_.endOfFilePrefix, range_.fileName, range_.firstPage, range_.lastPage);
      break;
    case Op::Counter:
      folimatic::PageCounter(console_, counterColumn_, counterNumber_);
      break;
    case Op::None:
    case Op::Move:
    case Op::Panel:
      break;
  }
}

void LoopScreen::CatchUp() {
  if (!pending_) return;
  pending_ = false;
  // the panel's rows first: nothing else meets them
  if (panelNoted_) {
    console_.SetAttribute(panelAttribute_);
    for (int row = 0; row < kRowsOfPanel; ++row) {
      Row& copy = rows_[row];
      if (copy.extent == 0) continue;
      console_.MoveCursor(kFirstPreviewRow + row, kPanelColumn);
      console_.WritePlainText(std::string_view(copy.text, static_cast<std::size_t>(copy.extent)), Ending::SameLine);
      copy.extent = 0;
    }
    panelNoted_ = false;
  }
  for (int row = 0; row < kRowsOfPanel; ++row) {
    Utf8Row& lines = utf8Rows_[row];
    for (int n = 0; n < lines.count; ++n) {
      const Utf8Line& noted = lines.lines[n];
      console_.SetAttribute(noted.attribute);
      console_.MoveCursor(kFirstPreviewRow + row, kPanelColumn);
      ShowLine(console_, SourceLine{noted.text, false, true, {}}, noted.width);
    }
    lines.count = 0;
  }
  utf8Noted_ = 0;
  // the parts, each once, in the order of their last drawings
  Part* parts[] = {&frame_, &rangeLine_, &counter_};
  std::sort(std::begin(parts), std::end(parts), [](const Part* a, const Part* b) { return a->stamp < b->stamp; });
  for (Part* part : parts) {
    if (part->stamp == 0) continue;
    console_.SetAttribute(part->attribute);
    Draw(part->op);
    part->stamp = 0;
  }
  // the cursor where the last drawing left it, and its colour
  if (last_.op == Op::Move) console_.MoveCursor(last_.row, last_.column);
  last_ = Last{};
  console_.SetAttribute(attribute_);
}

}  // namespace folimatic
