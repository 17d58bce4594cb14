// The screen that the page jobs share while they read a source file: the
// framed preview panel, the range line and the page counter.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/console.h"
#include "platform/source_line.h"

namespace folimatic {

inline constexpr std::int16_t END_OF_FILE_PAGE = 9999;
inline constexpr char FORM_FEED = 12;

inline constexpr std::int16_t kFirstPreviewRow = 11;
inline constexpr std::int16_t kLastPreviewRow = 20;

// How the preview panel moves on to its next row.
enum class PanelVariant {
  Advancing,     // each line once; after row 20 the next goes to row 11
  RepeatAtWrap,  // the line that arrives at row 20 is shown again at row 11
};

bool HoldsFormFeed(std::string_view line);
inline bool HoldsFormFeed(const SourceLine& line) { return !line.plain && HoldsFormFeed(line.text); }
// Of lines each ended by a 10, whether the last holds a form feed.
bool LastLineHoldsFormFeed(std::string_view lines);

// The panel's frame on rows 10 to 21; leaves the cursor at row 22, column 1.
void DrawPreviewFrame(Console& console);
// ShowLine for a line that is not plain: one that may hold control bytes,
// or a line of UTF-8 text. (Apart, so that the plain line's way stays short.)
void ShowOtherLine(Console& console, const SourceLine& line, int width);
// The first `width` characters of a line (all of it when shorter), at the
// cursor; a line that holds a form feed shows nothing. A line of UTF-8 text
// shows as its characters, as many as take `width` cells.
inline void ShowLine(Console& console, const SourceLine& line, int width) {
  const auto shown = width < 0 ? std::size_t{0} : static_cast<std::size_t>(width);
  if (line.plain) {
    console.WritePlainText(line.text.substr(0, shown), Ending::NewLine);
  } else {
    ShowOtherLine(console, line, width);
  }
}

// The panel's rule for where a line goes: `show` is given each row it is
// shown at, in order, and `previewRow` moves on. With RepeatAtWrap the line
// that reaches the bottom row is shown there and again at the top, so the
// top row always repeats the last line of the panel.
template <typename ShowAt>
inline void StepPanel(PanelVariant variant, std::int16_t& previewRow, ShowAt show) {
  switch (variant) {
    case PanelVariant::Advancing:
      show(previewRow);
      previewRow = previewRow >= kLastPreviewRow ? kFirstPreviewRow : static_cast<std::int16_t>(previewRow + 1);
      break;
    case PanelVariant::RepeatAtWrap:
      if (previewRow >= kLastPreviewRow) {
        show(previewRow);
        previewRow = kFirstPreviewRow;
      }
      show(previewRow);
      previewRow = static_cast<std::int16_t>(previewRow + 1);
      break;
  }
}

// Shows the first `width` characters of `line` at `previewRow`, column 5 (a
// line that holds a form feed is not shown), and moves `previewRow` on.
// (In the header: it runs for every line.)
inline void PreviewPanel(Console& console, const SourceLine& line, int width, PanelVariant variant,
                         std::int16_t& previewRow) {
  StepPanel(variant, previewRow, [&](int row) {
    console.MoveCursor(row, 5);
    ShowLine(console, line, width);
  });
}
inline void PreviewPanel(Console& console, std::string_view line, int width, PanelVariant variant,
                         std::int16_t& previewRow) {
  PreviewPanel(console, SourceLine{line, false, false, {}}, width, variant, previewRow);
}
// "Checking ... From Page n  to End of File" or "... to Page m", from the
// cursor. The end-of-file form (lastPage == END_OF_FILE_PAGE) starts with
// `endOfFilePrefix`; the page form always with "Checking  ".
void RangeLine(Console& console, std::string_view endOfFilePrefix, std::string_view fileName,
               std::int64_t firstPage, std::int16_t lastPage);
// " Reviewing Page  n" on row 22 from `column`.
void PageCounter(Console& console, int column, long long number);

}  // namespace folimatic
