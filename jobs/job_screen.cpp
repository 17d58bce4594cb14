#include "jobs/job_screen.h"

#include <cstring>

#include "app/frame.h"

namespace folimatic {

namespace {

constexpr int kPreviewTop = 10;
constexpr int kPreviewBottom = 21;
constexpr int kPreviewColumn = 5;
constexpr int kCounterRow = 22;

// The first `width` characters of a line (all of it when shorter), at the
// cursor; a line that holds a form feed shows nothing.
void ShowLine(Console& console, const SourceLine& line, int width) {
  const auto shown = width < 0 ? std::size_t{0} : static_cast<std::size_t>(width);
  if (line.plain) {
    console.WritePlainText(line.text.substr(0, shown), Ending::NewLine);
  } else if (!HoldsFormFeed(line.text)) {
    console.WriteText(line.text.substr(0, shown), Ending::NewLine);
  }
}

}  // namespace

bool HoldsFormFeed(std::string_view line) {
  return !line.empty() && std::memchr(line.data(), FORM_FEED, line.size()) != nullptr;
}

void DrawPreviewFrame(Console& console) { DrawBox(console, kPreviewTop, kPreviewBottom); }

void PreviewPanel(Console& console, const SourceLine& line, int width, PanelVariant variant,
                  std::int16_t& previewRow) {
  console.MoveCursor(previewRow, kPreviewColumn);
  switch (variant) {
    case PanelVariant::Advancing:
      ShowLine(console, line, width);
      previewRow = previewRow >= kLastPreviewRow ? kFirstPreviewRow : static_cast<std::int16_t>(previewRow + 1);
      break;
    case PanelVariant::RepeatAtWrap:
      // The line that reaches the bottom row is shown there and again at
      // the top, so the top row always repeats the last line of the panel.
      if (previewRow >= kLastPreviewRow) {
        ShowLine(console, line, width);
        previewRow = kFirstPreviewRow;
      }
      console.MoveCursor(previewRow, kPreviewColumn);
      ShowLine(console, line, width);
      previewRow = static_cast<std::int16_t>(previewRow + 1);
      break;
  }
}

void RangeLine(Console& console, std::string_view endOfFilePrefix, std::string_view fileName,
               std::int16_t firstPage, std::int16_t lastPage) {
  const bool toEndOfFile = lastPage == END_OF_FILE_PAGE;
  console.WriteText(toEndOfFile ? endOfFilePrefix : std::string_view("Checking  "), Ending::SameLine);
  console.WriteText(fileName, Ending::SameLine);
  console.WriteText("     From Page ", Ending::SameLine);
  console.WriteNumber(firstPage, Ending::SameLine);
  if (toEndOfFile) {
    console.WriteText("  to End of File", Ending::NewLine);
  } else {
    console.WriteText("  to Page ", Ending::SameLine);
    console.WriteNumber(lastPage, Ending::NewLine);
  }
}

void PageCounter(Console& console, int column, long long number) {
  console.MoveCursor(kCounterRow, column);
  console.WriteText(" Reviewing Page  ", Ending::SameLine);
  console.WriteNumber(number, Ending::NewLine);
}

}  // namespace folimatic
