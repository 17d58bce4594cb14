// Output-file menu key F: the file cut into pages of a number of lines, from
// a first to a last page, into a new file with a form-feed line after each
// completed page.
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

void WritePagesOfLines(Channels& channels, PageRange pages, std::int64_t linesPerPage, JobWatch& watch) {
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
      const auto copy = [&](CountLimits limits) {
        return channels.CopyRunQuietly(kSourceChannel, kNewFileChannel, limits);
      };
      // (every form feed is a blank, and its line counts as any other)
      const CountLimits limits{.lines = RunLinesOnPage(lineCount, linesPerPage), .formFeeds = SIZE_MAX};
      if (const std::size_t lines =
              CopyCountedLines(channels, watch, pageNumber, InRange(pageNumber, pages.first, pages.last), limits, copy)
                  .lines) {
        lineCount += static_cast<std::int64_t>(lines);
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
          [&](const LineRun& lines) { return channels.WriteRunQuietly(kNewFileChannel, lines); },
          [&](const SourceLine& line) { channels.WriteLine(kNewFileChannel, line.text); });
      continue;
    }
    watch.BeforeRead();
    channels.ReadLine(kSourceChannel, currentLine);
    ++lineCount;
    BlankFormFeeds(currentLine);  // the count stays as it is
    watch.Read(currentLine, pageNumber);
    if (lineCount == linesPerPage) {
      // this line completes page pageNumber: it is written with its form-feed line
      if (InRange(pageNumber, pages.first, pages.last)) {
        channels.WriteLine(kNewFileChannel, currentLine.text);
        channels.WriteLine(kNewFileChannel, formFeedLine);
      }
      ++pageNumber;
      lineCount = 0;
    }
    watch.Counted(pageNumber);
    // a line that completed a page has a count of 0 and is not written again
    if (lineCount > 0 && InRange(pageNumber, pages.first, pages.last)) {
      channels.WriteLine(kNewFileChannel, currentLine.text);
    }
  }
  // Every line is in the new file, or its failure reported, before the job
  // says it has finished.
  channels.CloseAll();
}

void FormatWithPageBreaks(Devices& devices) {
  Console& console = devices.console;
  Channels& channels = devices.channels;

  const std::string sourceName = AskAndOpenSource(devices, 5);
  const std::string newFileName = AskNameAt(devices, 6, "What is the name and path of the new file to write ");
  const std::int64_t firstPage = AskNumberAt(console, 7, "What is the first page to save   [1]  ", kDefaultFirstPage);
  const std::int16_t lastPage =
      AskNumberAt(console, 8, "What is the last page to save [End of File] ", END_OF_FILE_PAGE);
  const std::int64_t linesPerPage =
      AskNumberAt(console, 9, "Print how many lines per page  [60]   ", kDefaultLinesPerPage);
  // the questions leave the screen
  console.ClearScreen();
  DrawFrame(console);
  console.MoveCursor(3, 5);
  RangeLine(console, "Checking   ", sourceName, firstPage, lastPage);
  DrawFrame(console);
  // an existing file is replaced; the source itself is refused by the opening
  channels.OpenForWriting(newFileName, kNewFileChannel);
  DrawPreviewFrame(console);

  LineCountScreen screen(console, RangeText{3, "Checking   ", sourceName, firstPage, lastPage});
  // the counter shows before the first read, which may wait for its line
  screen.Start(1);
  WritePagesOfLines(channels, PageRange{firstPage, LastPageReached(lastPage)}, linesPerPage, screen);

  FinishJob(console, kFormatFinish);
}

}  // namespace folimatic
