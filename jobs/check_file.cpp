// Main menu key C: the census of a file's page breaks and lines, and the
// report of how many pages it holds.
#include "jobs/check_file.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

#include "jobs/frame.h"
#include "jobs/job_screen.h"
#include "jobs/loop_screen.h"
#include "jobs/page_jobs.h"
#include "jobs/page_rules.h"

namespace folimatic {

// Integer division gives the whole pages and the doubled remainder decides the rounding, so no
// floating point is involved. At 50 lines a page, 125 lines leave 25 over 2 pages, a tie that
// stays at the even 2; 175 lines leave 25 over 3 and go up to 4; 20 lines give 0. linesPerPage
// must be above zero.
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

// Each pass of the loop takes lines in one of three ways, tried in this order: a block counted at
// once, a run without breaks, or a single line. The first two fall through when they take nothing,
// and the single read then moves the file on.
Census CountPageBreaks(Channels& channels, JobWatch& watch) {
  const KeptRuns kept(channels, watch);
  Census census;
  SourceLine currentLine;
  LineRun run;
  const bool counts = watch.TakesCounts();
  while (!channels.AtEnd(kSourceChannel)) {
    // plain lines hold no break (but for those the face takes over breaks):
    // those at hand are counted in one go, and the face finds any it shows
    // in their bytes
    if (counts) {
      const CountLimits limits{.formFeeds = watch.FormFeedsCountedOver(census.breakCount)};
      if (const CountedLines counted = channels.CountRun(kSourceChannel, limits); counted.lines > 0) {
        const auto breaks = static_cast<std::int64_t>(counted.formFeedLines);
        // counted.lines includes the lines with form feeds, so 40 lines of which 3 hold one add 37
        // here and 3 to breakCount.
        census.lineCount += static_cast<std::int64_t>(counted.lines) - breaks;
        // The page passed is that of the block's first line, so breakCount grows only afterwards;
        // CensusScreen adds the block's own breaks itself and would otherwise count them twice.
        watch.ReadCount(counted, census.breakCount + 1);
        census.breakCount += breaks;
        continue;
      }
    }
    if (channels.TakeRun(kSourceChannel, run)) {
      census.lineCount += static_cast<std::int64_t>(run.lines);
      watch.ReadRun(run, census.breakCount + 1, RunHooks{});
      continue;
    }
    watch.BeforeRead();
    channels.ReadLine(kSourceChannel, currentLine);
    watch.Read(currentLine, census.breakCount + 1);
    if (HoldsFormFeed(currentLine)) {
      ++census.breakCount;
    } else {
      ++census.lineCount;
    }
  }
  return census;
}

namespace {

struct PageSize {
  std::int64_t linesPerPage;
  std::string_view label;
};
constexpr PageSize kPageSizes[] = {{50, " 50"}, {55, " 55"}, {60, " 60"}};
// Only the number of entries is compared; the lengths themselves must be kept equal to
// kCensusPageSizes by hand.
static_assert(std::size(kPageSizes) == std::size(kCensusPageSizes));

void Colour(Console& console, int foreground) { console.SetColour(foreground, kFrameBackground); }

std::string AskFileName(Console& console, const name_completion::NameCompleter& names) {
  console.ClearScreen();
  console.WriteText("", Ending::NewLine);
  console.WriteText("", Ending::NewLine);
  console.WriteText("    Folimatic can check your file to see if it has page breaks", Ending::NewLine);
  console.WriteText("    in it and if so how many pages are there.", Ending::NewLine);
  console.WriteText("", Ending::NewLine);
  console.WriteText("    Also Folimatic will automatically check to see how many pages", Ending::NewLine);
  console.WriteText("    there will be based on different lines per page ", Ending::NewLine);
  DrawFrame(console);
  // DrawFrame leaves the cursor at row 24, so the question needs its own position inside the
  // frame.
  console.MoveCursor(9, 5);
  Colour(console, 14);
  return console.AskName("    What is the file name and path to Read  ", names);
}

// The CensusScreen lives only for this count: it is gone before the report clears the screen.
Census Scan(Console& console, Channels& channels) {
  DrawPreviewFrame(console);
  CensusScreen screen(console);
  screen.Start();
  return CountPageBreaks(channels, screen);
}

// Fills rows 9 to 12, between the break total on row 7 and the estimates from row 14.
void ShowWarning(Console& console, std::string_view fileName) {
  for (int hertz : {1000, 1500, 1000, 1500, 1000}) console.PlayTone(hertz, 5);
  console.MoveCursor(9, 5);
  console.TabTo(20);
  console.SetColour(20, 7);
  console.WriteText("---------=[ Warning ]=---------", Ending::NewLine);
  // The heading changed the background too; Colour brings back the frame's blue along with the new
  // foreground.
  Colour(console, 14);
  console.MoveCursor(11, 5);
  console.WriteText("     Folimatic reports a suspicious quantity of Page Breaks", Ending::NewLine);
  console.MoveCursor(12, 5);
  console.WriteText("     ", Ending::SameLine);
  console.WriteText(fileName, Ending::SameLine);
  console.WriteText("  may not be formatted properly", Ending::NewLine);
  Colour(console, 15);
}

// Writes one row per page size from firstRow down: rows 14 to 16 when breaks were found, 10 to 12
// when not. The caller's lead text carries the indent.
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
    // With 10 breaks the warning appears up to 489 lines, as 49 * 10 is above 489, and not from
    // 490 on.
    if (LooksSuspicious(census)) ShowWarning(console, fileName);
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

  const std::string fileName = AskFileName(console, devices.names);
  Colour(console, 15);
  channels.OpenForReading(fileName, kSourceChannel);

  const Census census = Scan(console, channels);
  ShowReport(console, census, fileName);

  // Polls until a key arrives, so the report stays up; the source channel is closed only after
  // that.
  while (console.PollKey().empty()) {
  }
  channels.CloseAll();
}

}  // namespace folimatic
