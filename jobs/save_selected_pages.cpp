// Output-file menu key P: the pages that the file's own form feeds cut, from
// a first to a last page, into a new file.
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

void WriteSelectedPages(Channels& channels, PageRange pages, JobWatch& watch) {
  const KeptRuns kept(channels, watch);
  std::int64_t currentPage = 1;
  bool firstSelectedLineMet = false;
  SourceLine currentLine;
  LineRun run;
  const bool counts = watch.TakesCounts();
  while (!channels.AtEnd(kSourceChannel) && currentPage <= pages.last) {
    if (counts) {
      const auto copy = [&](CountLimits limits) {
        return channels.CopyRunQuietly(kSourceChannel, kNewFileChannel, limits);
      };
      const bool chosen = InRange(currentPage, pages.first, pages.last);
      if (CopyCountedLines(channels, watch, currentPage, chosen, CountLimits{}, copy).lines > 0) {
        // a plain line gives up no form feed
        if (chosen) firstSelectedLineMet = true;
        continue;
      }
    }
    if (channels.TakeRun(kSourceChannel, run)) {
      const RunHooks each{.beforeRead = false};
      if (!InRange(currentPage, pages.first, pages.last)) {
        watch.ReadRun(run, currentPage, each);
        continue;
      }
      // a plain line gives up no form feed
      firstSelectedLineMet = true;
      WriteLinesOfRun(
          run, currentPage, watch, each,
          [&](const LineRun& lines) { return channels.WriteRunQuietly(kNewFileChannel, lines); },
          [&](const SourceLine& line) { channels.WriteLine(kNewFileChannel, line.text); });
      continue;
    }
    channels.ReadLine(kSourceChannel, currentLine);
    // the counter shows every line's page before its form feed raises it
    watch.Read(currentLine, currentPage);
    ApplyPageRule(currentLine, currentPage);
    if (!InRange(currentPage, pages.first, pages.last)) continue;
    if (!firstSelectedLineMet) {
      firstSelectedLineMet = true;
      // the line that opens the first chosen page gives up its form feeds, so
      // the new file starts with that page's text and no page break
      if (pages.first > 1 && currentPage == pages.first && HoldsFormFeed(currentLine)) {
        RemoveFormFeeds(currentLine);
        if (currentLine.text.empty()) continue;
      }
    }
    channels.WriteLine(kNewFileChannel, currentLine.text);
  }
  channels.CloseAll();
}

namespace {

// The preview panel and the page counter for every line.
class SaveScreen final : public JobWatch {
 public:
  SaveScreen(Console& console, std::int16_t& previewRow) : screen_(console), row_(previewRow) {}
  void Read(const SourceLine& line, std::int64_t page) override {
    screen_.Panel(line, 70, PanelVariant::RepeatAtWrap, row_);
    screen_.PageCounter(page);
  }
  void ReadRun(const LineRun& run, std::int64_t page, RunHooks each) override {
    if (each.beforeRead || each.counted || each.sent) {
      JobWatch::ReadRun(run, page, each);
      return;
    }
    screen_.PanelRun(run, 70, PanelVariant::RepeatAtWrap, row_);
    screen_.PageCounter(page);
  }
  // lines counted in one go are shown as a run is
  bool TakesCounts() const override { return true; }
  void ReadCount(const CountedLines& counted, std::int64_t page) override {
    screen_.PanelCounted(counted, 70, PanelVariant::RepeatAtWrap, row_);
    screen_.PageCounter(page);
  }

  void LettingGoOfRuns() override { screen_.LettingGoOfRuns(); }

 private:
  LoopScreen screen_;
  std::int16_t& row_;
};

}  // namespace

void SaveSelectedPages(Devices& devices, std::int16_t& previewRow) {
  Console& console = devices.console;
  Channels& channels = devices.channels;

  const std::string sourceName = AskAndOpenSource(devices, 5);
  const std::string newFileName = AskNameAt(devices, 6, "What is the name and path of the new file to write ");
  const std::int64_t firstPage = AskNumberAt(console, 7, "What is the first page to save   [1]  ", kDefaultFirstPage);
  const std::int16_t lastPage =
      AskNumberAt(console, 8, "What is the last page to save   [End Of File] ", END_OF_FILE_PAGE);
  console.MoveCursor(2, 5);
  RangeLine(console, "Checking   ", sourceName, firstPage, lastPage);
  // an existing file is replaced; the source itself is refused by the opening
  channels.OpenForWriting(newFileName, kNewFileChannel);
  console.MoveCursor(4, 5);
  console.WriteText("Writing    FileName  ", Ending::SameLine);
  console.WriteText(newFileName, Ending::NewLine);
  DrawPreviewFrame(console);  // the questions stay on the screen

  // the frame and the range line stand as drawn; the preview row goes on
  // from where the previous save of this menu visit left it
  SaveScreen screen(console, previewRow);
  WriteSelectedPages(channels, PageRange{firstPage, LastPageReached(lastPage)}, screen);

  FinishJob(console, kSaveSelectedFinish);
}

}  // namespace folimatic
