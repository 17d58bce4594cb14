// The page-break census: how many lines of a file hold a form feed, how many
// do not, and how many pages those make at 50, 55 and 60 lines a page.
#pragma once

#include <cstdint>

#include "jobs/job_screen.h"
#include "jobs/job_watch.h"
#include "jobs/loop_screen.h"
#include "platform/channels.h"
#include "platform/devices.h"

namespace folimatic {

struct Census {
  std::int64_t lineCount = 0;   // lines without a form feed
  std::int64_t breakCount = 0;  // lines with at least one
};

// The page lengths the census reports.
inline constexpr std::int64_t kCensusPageSizes[] = {50, 55, 60};

// Counts the lines of the source open on channel 1 to its end; `watch` is
// given each line with the page it lies on (one more than the breaks before
// it). Leaves the channel open.
Census CountPageBreaks(Channels& channels, JobWatch& watch);

// lines / linesPerPage rounded to the nearest whole page, a half going to
// the even neighbour; exact for any count.
std::int64_t PagesFor(std::int64_t lines, std::int64_t linesPerPage);

// Breaks that lie closer together than 49 lines on average look suspicious:
// the file may not be formatted properly.
constexpr bool LooksSuspicious(const Census& census) { return 49 * census.breakCount > census.lineCount; }

// The break counter before every read and the panel for every line (lines
// counted in one go are found in their bytes only when someone may look;
// a break among them shows nothing, and moves the counter on for the lines
// after it).
class CensusScreen final : public JobWatch {
 public:
  static constexpr int kCounterColumn = 50;
  static constexpr int kPanelWidth = 70;

  explicit CensusScreen(Console& console) : screen_(console) {}
  // The counter before the first read, which may wait for its line.
  void Start() { screen_.PageCounter(0, kCounterColumn); }
  void BeforeRead() override {
    screen_.PageCounter(breaks_, kCounterColumn);
    // A failing read is reported where the line would have been shown.
    screen_.MoveCursor(previewRow_, 5);
  }
  // on `page`, the breaks before this line are one fewer
  void Read(const SourceLine& line, std::int64_t page) override {
    breaks_ = page - 1 + (HoldsFormFeed(line) ? 1 : 0);
    screen_.Panel(line, kPanelWidth, PanelVariant::Advancing, previewRow_);
  }
  // No line of the run is a break, and the counter stays as it is.
  void ReadRun(const LineRun& run, std::int64_t page, RunHooks) override {
    breaks_ = page - 1;
    screen_.PageCounter(breaks_, kCounterColumn);
    screen_.PanelRun(run, kPanelWidth, PanelVariant::Advancing, previewRow_);
  }
  bool TakesCounts() const override { return true; }
  // (as long as the counter keeps its width)
  std::size_t FormFeedsCountedOver(std::int64_t breaks) const override {
    return static_cast<std::size_t>(LastOfSameWidth(breaks) - breaks);
  }
  // The counter stands as it was drawn before the last line was read.
  void ReadCount(const CountedLines& counted, std::int64_t page) override {
    const auto breaks = static_cast<std::int64_t>(counted.formFeedLines);
    const bool lastBreaks = breaks > 0 && LastLineHoldsFormFeed(counted.bytes);
    screen_.PageCounter(page - 1 + breaks - (lastBreaks ? 1 : 0), kCounterColumn);
    screen_.PanelCounted(counted, kPanelWidth, PanelVariant::Advancing, previewRow_, CountedFormFeed::Break);
    breaks_ = page - 1 + breaks;
  }

  void LettingGoOfRuns() override { screen_.LettingGoOfRuns(); }

 private:
  LoopScreen screen_;
  std::int64_t breaks_ = 0;
  std::int16_t previewRow_ = kFirstPreviewRow;
};

// Main menu key C: counts a file's page breaks and lines and reports how
// many pages it holds.
void CheckFile(Devices& devices);

}  // namespace folimatic
