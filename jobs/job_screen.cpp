// The job screen's parts drawn in full: the panel's frame, the range line
// and the page counter.
#include "jobs/job_screen.h"

#include <string.h>  // memrchr

#include <cstring>

#include "jobs/frame.h"

namespace folimatic {

namespace {

constexpr int kPreviewTop = 10;
constexpr int kPreviewBottom = 21;
constexpr int kCounterRow = 22;

}  // namespace

bool HoldsFormFeed(std::string_view line) {
  // An empty view may hold a null pointer, which memchr must not be given even for zero bytes.
  return !line.empty() && std::memchr(line.data(), FORM_FEED, line.size()) != nullptr;
}

bool LastLineHoldsFormFeed(std::string_view lines) {
  if (lines.empty()) return false;
  // The search leaves out the final byte, the newline that ends the last line. For the bytes a,
  // 10, b, 12, 10 it finds the newline at index 1, so the last line starts at 2 and the 2 bytes
  // tested hold the form feed. With a single line nothing is found and the start is 0.
  const void* before = memrchr(lines.data(), '\n', lines.size() - 1);
  const std::size_t start = before == nullptr ? 0 : static_cast<std::size_t>(static_cast<const char*>(before) - lines.data()) + 1;
  return HoldsFormFeed(lines.substr(start, lines.size() - 1 - start));
}

void DrawPreviewFrame(Console& console) { DrawBox(console, kPreviewTop, kPreviewBottom); }

void ShowOtherLine(Console& console, const SourceLine& line, int width) {
  if (HoldsFormFeed(line.text)) return;
  if (line.utf8) {
    console.WriteUtf8Text(line.text, width, Ending::NewLine);
  } else {
    // A negative width becomes zero first, since the cast would turn it into a huge count and show
    // the whole line.
    const auto shown = width < 0 ? std::size_t{0} : static_cast<std::size_t>(width);
    console.WriteText(line.text.substr(0, shown), Ending::NewLine);
  }
}

void RangeLine(Console& console, std::string_view endOfFilePrefix, std::string_view fileName,
               std::int64_t firstPage, std::int16_t lastPage) {
  // 9999 works as a marker here, so entering it as a page number also reads as the end of the
  // file.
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
