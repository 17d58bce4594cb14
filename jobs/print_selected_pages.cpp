// Printer menu key P: the pages that the file's own form feeds cut, from a
// first to a last page, to the printer.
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

void SendSelectedPages(Channels& channels, PageRange pages, JobWatch& watch) {
  const KeptRuns kept(channels, watch);
  std::int64_t currentPage = 1;
  SourceLine currentLine;
  LineRun run;
  // each line behind its print zone
  const auto print = [&](const SourceLine& line) {
    channels.PrinterWrite("", Ending::NextZone);
    channels.PrinterWrite(line, Ending::NewLine);
  };
  while (!channels.AtEnd(kSourceChannel) && currentPage <= pages.last) {
    if (channels.TakeRun(kSourceChannel, run)) {
      if (!InRange(currentPage, pages.first, pages.last)) {
        watch.ReadRun(run, currentPage, RunHooks{});
        continue;
      }
      WriteLinesOfRun(
          run, currentPage, watch, RunHooks{.sent = true},
          [&](const LineRun& lines) { return channels.PrinterWriteRunQuietly(lines, Ending::NextZone); }, print);
      continue;
    }
    watch.BeforeRead();
    channels.ReadLine(kSourceChannel, currentLine);
    watch.Read(currentLine, currentPage);
    ApplyPageRule(currentLine, currentPage);
    if (!InRange(currentPage, pages.first, pages.last)) continue;
    watch.BeforeSend();
    print(currentLine);
    watch.Sent(currentPage);
  }
  // The closing form feed goes to the printer on every run; it and every
  // line are printed, or their failure reported, before the job is done.
  channels.PrinterWrite(std::string_view(&FORM_FEED, 1), Ending::NewLine);
  channels.CloseAll();
}

namespace {

// The frame drawn again before every read (over the panel's corners), the
// range line and the panel after it, and the counter for each line sent.
class PrintScreen final : public JobWatch {
 public:
  PrintScreen(Console& console, const RangeText& range) : screen_(console, range) {}
  void BeforeRead() override { screen_.Frame(); }
  void Read(const SourceLine& line, std::int64_t) override {
    screen_.RangeLine();
    screen_.Panel(line, 70, PanelVariant::RepeatAtWrap, previewRow_);
  }
  void BeforeSend() override {
    // the first line sent goes from where the panel left the cursor
    if (firstLineSent_) screen_.MoveCursor(15, 5);
  }
  void Sent(std::int64_t page) override {
    firstLineSent_ = true;
    screen_.RangeLine();
    screen_.PageCounter(page);
  }
  // What the run's last line leaves, over the panel of them all.
  void ReadRun(const LineRun& run, std::int64_t page, RunHooks each) override {
    if (!screen_.NotesRunsWhole() || !each.beforeRead || each.counted) {
      JobWatch::ReadRun(run, page, each);
      return;
    }
    screen_.Frame();
    screen_.RangeLine();
    screen_.PanelRun(run, 70, PanelVariant::RepeatAtWrap, previewRow_);
    if (!each.sent) return;
    if (firstLineSent_ || run.lines > 1) screen_.MoveCursor(15, 5);
    Sent(page);
  }

  void LettingGoOfRuns() override { screen_.LettingGoOfRuns(); }

 private:
  LoopScreen screen_;
  std::int16_t previewRow_ = kFirstPreviewRow;
  bool firstLineSent_ = false;
};

}  // namespace

void PrintSelectedPages(Devices& devices) {
  Console& console = devices.console;
  Channels& channels = devices.channels;

  const std::string sourceName = AskAndOpenSource(devices, 4);
  const std::int64_t firstPage = AskNumberAt(console, 5, "What is the first page to print  [1]   ", kDefaultFirstPage);
  const std::int16_t lastPage =
      AskNumberAt(console, 6, "What is the last page to print  [End of File]  ", END_OF_FILE_PAGE);
  // the same prefix in both forms of the range line
  console.MoveCursor(3, 5);
  RangeLine(console, "Checking  ", sourceName, firstPage, lastPage);
  DrawPreviewFrame(console);  // the questions stay on the screen

  PrintScreen screen(console, RangeText{3, "Checking  ", sourceName, firstPage, lastPage});
  SendSelectedPages(channels, PageRange{firstPage, LastPageReached(lastPage)}, screen);

  FinishJob(console, kPrintSelectedFinish);
}

}  // namespace folimatic
