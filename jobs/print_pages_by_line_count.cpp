// Printer menu key F: the file cut into pages of a number of lines, from a
// first to a last page, to the printer with a form feed after each page.
#include <cstdint>
#include <string>

#include "jobs/frame.h"
#include "jobs/job_finish.h"
#include "jobs/job_screen.h"
#include "jobs/line_runs.h"
#include "jobs/loop_screen.h"
#include "jobs/page_jobs.h"
#include "jobs/page_rules.h"

namespace folimatic {

void SendPagesByLineCount(Channels& channels, PageRange pages, std::int64_t linesPerPage, JobWatch& watch) {
  const KeptRuns kept(channels, watch);
  const std::string_view formFeedLine(&FORM_FEED, 1);
  std::int64_t pageNumber = 1;
  std::int64_t lineCount = 0;
  SourceLine currentLine;
  LineRun run;
  const RunHooks each{.counted = true};
  const bool counts = watch.TakesCounts();
  while (!channels.AtEnd(kSourceChannel) && pageNumber <= pages.last) {
    // the run of lines before the one that completes the page
    if (counts) {
      const auto copy = [&](CountLimits limits) { return channels.PrinterCopyRunQuietly(kSourceChannel, limits); };
      // Each form feed is a blank that takes a line off the count. With no
      // more of them than the count stands at, and a line for each line,
      // no line brings the count down to 0 (where a line is not sent), and
      // the lines stop before the one that completes the page.
      const CountLimits limits{.lines = RunLinesOnPage(lineCount, linesPerPage),
                               .formFeeds = lineCount > 0 ? static_cast<std::size_t>(lineCount) : 0};
      const CountedLines counted =
          CopyCountedLines(channels, watch, pageNumber, InRange(pageNumber, pages.first, pages.last), limits, copy);
      if (counted.lines > 0) {
        lineCount += static_cast<std::int64_t>(counted.lines) - static_cast<std::int64_t>(counted.formFeeds);
        continue;
      }
    }
    if (channels.TakeRun(kSourceChannel, run, RunLinesOnPage(lineCount, linesPerPage))) {
      lineCount += static_cast<std::int64_t>(run.lines);
      if (!InRange(pageNumber, pages.first, pages.last)) {
        watch.ReadRun(run, pageNumber, each);
        continue;
      }
      WriteLinesOfRun(
          run, pageNumber, watch, each,
          [&](const LineRun& lines) { return channels.PrinterWriteRunQuietly(lines, Ending::SameLine); },
          [&](const SourceLine& line) { channels.PrinterWrite(line, Ending::NewLine); });
      continue;
    }
    watch.BeforeRead();
    channels.ReadLine(kSourceChannel, currentLine);
    ++lineCount;
    // each form feed becomes a blank and takes one line off the count
    lineCount -= BlankFormFeeds(currentLine);
    watch.Read(currentLine, pageNumber);
    if (lineCount == linesPerPage) {
      ++pageNumber;
      lineCount = 0;
      // the line that completes the last chosen page is held back
      if (pages.first < pageNumber && pageNumber <= pages.last) {
        channels.PrinterWrite(currentLine, Ending::NewLine);
        channels.PrinterWrite(formFeedLine, Ending::NewLine);
      }
    }
    watch.Counted(pageNumber);
    // a line that completed a page, or leaves the count at 0 or below, is not sent here
    if (lineCount > 0 && InRange(pageNumber, pages.first, pages.last)) {
      channels.PrinterWrite(currentLine, Ending::NewLine);
    }
  }

  // The last lines are printed, or their failure reported, before the job
  // says it has finished.
  // the held-back line goes out only when the page it completed was chosen
  if (pageNumber > pages.last && pages.first <= pages.last && pages.last >= 1) {
    channels.PrinterWrite(currentLine, Ending::NewLine);
  }
  channels.PrinterWrite(formFeedLine, Ending::NewLine);
  channels.CloseAll();
}

void PrintPagesByLineCount(Devices& devices) {
  Console& console = devices.console;
  Channels& channels = devices.channels;

  const std::string sourceName = AskAndOpenSource(devices, 4);
  const std::int64_t firstPage = AskNumberAt(console, 5, "What is the first page to print  [1]  ", kDefaultFirstPage);
  const std::int16_t lastPage =
      AskNumberAt(console, 6, "What is the last page to print  [End of File] ", END_OF_FILE_PAGE);
  const std::int64_t linesPerPage =
      AskNumberAt(console, 7, " Print how many lines per page  [60]   ", kDefaultLinesPerPage);
  // the questions stay on the screen for the whole run
  console.MoveCursor(3, 5);
  RangeLine(console, "Checking  ", sourceName, firstPage, lastPage);
  DrawFrame(console);
  DrawPreviewFrame(console);

  LineCountScreen screen(console, RangeText{3, "Checking   ", sourceName, firstPage, lastPage});
  // the counter shows before the first read, which may wait for its line
  screen.Start(1);
  SendPagesByLineCount(channels, PageRange{firstPage, LastPageReached(lastPage)}, linesPerPage, screen);

  FinishJob(console, kPrintByLineCountFinish);
}

}  // namespace folimatic
