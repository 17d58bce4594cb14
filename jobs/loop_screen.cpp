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

LoopScreen::LoopScreen(Console& console, RangeText range)
    : console_(console), range_(range), rows_(std::make_unique<Row[]>(kRowsOfPanel)) {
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

void LoopScreen::Panel(const SourceLine& line, int width, PanelVariant variant, std::int16_t& previewRow) {
  Begin();
  if (previewRow < kFirstPreviewRow || previewRow > kLastPreviewRow || width > kWidest) {
    // never so in the jobs: drawn at once, as it stands
    DrawNow();
    console_.Defer(nullptr);
    struct Again {
      LoopScreen& screen;
      ~Again() { screen.console_.Defer(&screen); }
    } again{*this};
    PreviewPanel(console_, line, width, variant, previewRow);
    return;
  }
  switch (variant) {
    case PanelVariant::Advancing:
      ShowAt(previewRow, line, width);
      previewRow = previewRow >= kLastPreviewRow ? kFirstPreviewRow : static_cast<std::int16_t>(previewRow + 1);
      break;
    case PanelVariant::RepeatAtWrap:
      if (previewRow >= kLastPreviewRow) {
        ShowAt(previewRow, line, width);
        previewRow = kFirstPreviewRow;
      }
      ShowAt(previewRow, line, width);
      previewRow = static_cast<std::int16_t>(previewRow + 1);
      break;
  }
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
    if (AnyActs(shown)) {
      last_ = Last{};
      DrawNow();
      console_.MoveCursor(row, kPanelColumn);
      console_.WriteText(shown, Ending::NewLine);
      return;
    }
  }
  // what this line covers of the lines before it on its row no longer shows
  Row& lines = rows_[static_cast<std::size_t>(row - kFirstPreviewRow)];
  while (lines.count > 0 && lines.lines[lines.count - 1].length <= length) --lines.count;
  if (length > 0) {
    Shown& top = lines.lines[lines.count++];
    top.length = static_cast<std::uint8_t>(length);
    top.attribute = attribute_;
    std::memcpy(top.text, shown.data(), length);
  }
  // the line's end takes the cursor to the start of the next row
  last_ = Last{Op::Move, row + 1, 1};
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

void LoopScreen::DrawNow() {
  console_.Defer(nullptr);
  struct Again {
    LoopScreen& screen;
    ~Again() { screen.console_.Defer(&screen); }
  } again{*this};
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
  for (int row = 0; row < kRowsOfPanel; ++row) {
    Row& lines = rows_[static_cast<std::size_t>(row)];
    for (int n = 0; n < lines.count; ++n) {
      const Shown& shown = lines.lines[n];
      console_.SetAttribute(shown.attribute);
      console_.MoveCursor(kFirstPreviewRow + row, kPanelColumn);
      console_.WritePlainText(std::string_view(shown.text, shown.length), Ending::NewLine);
    }
    lines.count = 0;
  }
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
