// Main menu key C: the census of a file's page breaks and lines, and the
// report of how many pages it holds.
#include "jobs/check_file.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "jobs/frame.h"
#include "jobs/job_screen.h"
#include "jobs/loop_screen.h"
#include "jobs/page_rules.h"

namespace folimatic {

namespace {

constexpr int kSourceChannel = 1;
constexpr int kCounterColumn = 50;
constexpr int kPanelWidth = 70;
// Pages between breaks that average fewer lines than this look suspicious.
constexpr std::int64_t kSuspiciousPageLength = 49;
struct PageSize {
  std::int64_t linesPerPage;
  std::string_view label;
};
constexpr PageSize kPageSizes[] = {{50, " 50"}, {55, " 55"}, {60, " 60"}};

struct Census {
  std::int64_t lineCount = 0;   // lines without a form feed
  std::int64_t breakCount = 0;  // lines with at least one
};

void Colour(Console& console, int foreground) { console.SetColour(foreground, kFrameBackground); }

// lines / linesPerPage rounded to the nearest whole page, a half going to
// the even neighbour; exact for any count.
std::int64_t PagesFor(std::int64_t lines, std::int64_t linesPerPage) {
  std::int64_t pages = lines / linesPerPage;
  std::int64_t rest = lines % linesPerPage;
  if (rest < 0) {  // floor division, so the rest lies in [0, linesPerPage)
    rest += linesPerPage;
    --pages;
  }
  if (2 * rest > linesPerPage || (2 * rest == linesPerPage && pages % 2 != 0)) ++pages;
  return pages;
}

std::string AskFileName(Console& console) {
  console.ClearScreen();
  console.WriteText("", Ending::NewLine);
  console.WriteText("", Ending::NewLine);
  console.WriteText("    Folimatic can check your file to see if it has page breaks", Ending::NewLine);
  console.WriteText("    in it and if so how many pages are there.", Ending::NewLine);
  console.WriteText("", Ending::NewLine);
  console.WriteText("    Also Folimatic will automatically check to see how many pages", Ending::NewLine);
  console.WriteText("    there will be based on different lines per page ", Ending::NewLine);
  DrawFrame(console);
  console.MoveCursor(9, 5);
  Colour(console, 14);
  return console.AskName("    What is the file name and path to Read  ");
}

Census Scan(Console& console, Channels& channels) {
  Census census;
  std::int16_t previewRow = kFirstPreviewRow;
  SourceLine currentLine;
  DrawPreviewFrame(console);
  LoopScreen screen(console);
  // the counter shows before the first read, which may wait for its line
  screen.PageCounter(census.breakCount, kCounterColumn);
  while (!channels.AtEnd(kSourceChannel)) {
    screen.PageCounter(census.breakCount, kCounterColumn);
    // A failing read is reported where the line would have been shown.
    console.MoveCursor(previewRow, 5);
    channels.ReadLine(kSourceChannel, currentLine);
    if (HoldsFormFeed(currentLine)) {
      ++census.breakCount;
    } else {
      ++census.lineCount;
    }
    PreviewPanel(console, currentLine, kPanelWidth, PanelVariant::Advancing, previewRow);
  }
  return census;
}

void ShowWarning(Console& console, std::string_view fileName) {
  for (int hertz : {1000, 1500, 1000, 1500, 1000}) console.PlayTone(hertz, 5);
  console.MoveCursor(9, 5);
  console.TabTo(20);
  console.SetColour(20, 7);
  console.WriteText("---------=[ Warning ]=---------", Ending::NewLine);
  Colour(console, 14);
  console.MoveCursor(11, 5);
  console.WriteText("     Folimatic reports a suspicious quantity of Page Breaks", Ending::NewLine);
  console.MoveCursor(12, 5);
  console.WriteText("     ", Ending::SameLine);
  console.WriteText(fileName, Ending::SameLine);
  console.WriteText("  may not be formatted properly", Ending::NewLine);
  Colour(console, 15);
}

void ShowEstimates(Console& console, int firstRow, std::string_view lead, std::int64_t lineCount) {
  int row = firstRow;
  for (const PageSize& size : kPageSizes) {
    console.MoveCursor(row++, 5);
    console.WriteText(lead, Ending::SameLine);
    Colour(console, 14);
    console.WriteNumber(PagesFor(lineCount, size.linesPerPage), Ending::SameLine);
    Colour(console, 15);
    console.WriteText(" Pages at", Ending::SameLine);
    Colour(console, 14);
    console.WriteText(size.label, Ending::SameLine);
    Colour(console, 15);
    console.WriteText(" Lines per page", Ending::NewLine);
  }
}

void ShowReport(Console& console, const Census& census, std::string_view fileName) {
  console.ClearScreen();
  DrawFrame(console);
  if (census.breakCount > 0) {
    console.MoveCursor(5, 5);
    Colour(console, 14);
    console.WriteText("        Folimatic was able to find page breaks .", Ending::NewLine);
    Colour(console, 15);
    console.MoveCursor(7, 5);
    Colour(console, 14);
    console.WriteText("              There are ", Ending::SameLine);
    console.WriteNumber(census.breakCount, Ending::SameLine);
    console.WriteText(" Page Breaks found using Folimatic.", Ending::NewLine);
    Colour(console, 15);
    if (kSuspiciousPageLength * census.breakCount > census.lineCount) ShowWarning(console, fileName);
    ShowEstimates(console, 14, "            There will be  ", census.lineCount);
  } else {
    console.MoveCursor(5, 5);
    console.WriteText("                  Folimatic did not find page breaks    ", Ending::NewLine);
    ShowEstimates(console, 10, "           There will be  ", census.lineCount);
  }
  console.MoveCursor(20, 10);
  console.WriteText("          Press any key to return to main menu", Ending::NewLine);
}

}  // namespace

void CheckFile(Devices& devices) {
  Console& console = devices.console;
  Channels& channels = devices.channels;

  const std::string fileName = AskFileName(console);
  Colour(console, 15);
  channels.OpenForReading(fileName, kSourceChannel);

  const Census census = Scan(console, channels);
  ShowReport(console, census, fileName);

  while (console.PollKey().empty()) {
  }
  channels.CloseAll();
}

}  // namespace folimatic
