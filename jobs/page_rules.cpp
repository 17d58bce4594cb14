#include "jobs/page_rules.h"

#include <algorithm>
#include <cstring>

#include "app/frame.h"
#include "jobs/job_screen.h"

namespace folimatic {

std::string AskTextAt(Console& console, int row, std::string_view prompt) {
  console.MoveCursor(row, kQuestionColumn);
  return console.AskText(prompt);
}

std::int16_t AskNumberAt(Console& console, int row, std::string_view prompt, std::int16_t ifZero) {
  console.MoveCursor(row, kQuestionColumn);
  const std::int16_t answer = console.AskNumber(prompt);
  return answer == 0 ? ifZero : answer;
}

void ApplyPageRule(std::string_view line, std::int16_t& page) {
  if (HoldsFormFeed(line)) page = OneMore(page);
}

int BlankFormFeeds(std::string& line) {
  int count = 0;
  char* at = line.data();
  char* const end = at + line.size();
  while ((at = static_cast<char*>(std::memchr(at, FORM_FEED, static_cast<std::size_t>(end - at)))) != nullptr) {
    *at++ = ' ';
    ++count;
  }
  return count;
}

void RemoveFormFeeds(std::string& line) { line.erase(std::remove(line.begin(), line.end(), FORM_FEED), line.end()); }

void PlayTones(Console& console, std::initializer_list<int> hertz, double ticks) {
  for (const int tone : hertz) console.PlayTone(tone, ticks);
}

namespace {

constexpr int kRangeColumn = 5;
constexpr std::uint8_t kFrameAttribute = MakeAttribute(kFrameForeground, kFrameBackground);

// Bytes that, written to the screen, move the cursor or clear instead of
// showing: text that holds none of them stays on its own row.
constexpr bool MovesAbout(unsigned char ch) { return (ch >= 9 && ch <= 13) || (ch >= 28 && ch <= 31); }
bool StaysOnItsRow(std::string_view text) {
  unsigned char lowest = 255;  // most text holds no control byte at all: one quick pass
  for (const char ch : text) lowest = std::min(lowest, static_cast<unsigned char>(ch));
  if (lowest >= 32) return true;
  for (const char ch : text) {
    if (MovesAbout(static_cast<unsigned char>(ch)) || ch == 7) return false;
  }
  return true;
}
// Columns that a number takes on the screen: sign or blank, digits, blank.
int NumberWidth(std::int16_t number) {
  int digits = 1;
  for (int rest = number < 0 ? -number : number; rest >= 10; rest /= 10) ++digits;
  return digits + 2;
}

}  // namespace

bool LoopScreen::Untouched() {
  const Screen& screen = console_.screen();
  if (tracking_ && screen.Generation() == generation_ && screen.Attribute() == attribute_) return true;
  frameStands_ = rangeStands_ = counterStands_ = false;
  return false;
}

void LoopScreen::Drawn() {
  tracking_ = true;
  generation_ = console_.screen().Generation();
  attribute_ = console_.screen().Attribute();
}

void LoopScreen::DrawFrame() {
  if (Untouched() && frameStands_ && attribute_ == kFrameAttribute) {
    console_.MoveCursor(24, 1);
  } else {
    folimatic::DrawFrame(console_);
    frameStands_ = true;
  }
  Drawn();
}

void LoopScreen::RangeLine(int row, std::string_view endOfFilePrefix, std::string_view fileName,
                           std::int16_t firstPage, std::int16_t lastPage) {
  if (Untouched() && rangeStands_ && row == rangeRow_ && attribute_ == rangeAttribute_ && firstPage == rangeFirst_ &&
      lastPage == rangeLast_ && endOfFilePrefix == rangePrefix_ && fileName == rangeName_) {
    console_.MoveCursor(row + 1, 1);
    Drawn();
    return;
  }
  console_.MoveCursor(row, kRangeColumn);
  folimatic::RangeLine(console_, endOfFilePrefix, fileName, firstPage, lastPage);
  const bool toEndOfFile = lastPage == END_OF_FILE_PAGE;
  const std::string_view prefix = toEndOfFile ? endOfFilePrefix : std::string_view("Checking  ");
  const std::size_t length = prefix.size() + fileName.size() + 15 + static_cast<std::size_t>(NumberWidth(firstPage)) +
                             (toEndOfFile ? 16 : 10 + static_cast<std::size_t>(NumberWidth(lastPage)));
  // a range line that ends before the frame's right side touches nothing else
  const bool fits = row >= 2 && row <= 9 && kRangeColumn - 1 + length <= 78 && StaysOnItsRow(prefix) &&
                    StaysOnItsRow(fileName);
  if (!fits) frameStands_ = counterStands_ = false;
  rangeStands_ = fits;
  rangeRow_ = row;
  rangePrefix_ = endOfFilePrefix;
  rangeName_ = fileName;
  rangeFirst_ = firstPage;
  rangeLast_ = lastPage;
  rangeAttribute_ = console_.screen().Attribute();
  Drawn();
}

void LoopScreen::PreviewPanel(std::string_view line, int width, PanelVariant variant, std::int16_t& previewRow) {
  Untouched();
  // a line shown from column 5, at most 70 characters wide, within the
  // panel's rows, touches nothing but its row of the panel
  const bool inside = previewRow >= kFirstPreviewRow && previewRow <= kLastPreviewRow && width >= 0 && width <= 70 &&
                      (HoldsFormFeed(line) || StaysOnItsRow(line.substr(0, static_cast<std::size_t>(width))));
  folimatic::PreviewPanel(console_, line, width, variant, previewRow);
  if (!inside) frameStands_ = rangeStands_ = counterStands_ = false;
  Drawn();
}

void LoopScreen::PageCounter(long long number, int column) {
  if (Untouched() && counterStands_ && number == counterNumber_ && column == counterColumn_ &&
      attribute_ == counterAttribute_) {
    console_.MoveCursor(23, 1);
  } else {
    folimatic::PageCounter(console_, column, number);
    counterStands_ = true;
    counterNumber_ = number;
    counterColumn_ = column;
    counterAttribute_ = console_.screen().Attribute();
  }
  Drawn();
}

void LoopScreen::MoveCursor(int row, int column) {
  Untouched();
  console_.MoveCursor(row, column);
  Drawn();
}

}  // namespace folimatic
