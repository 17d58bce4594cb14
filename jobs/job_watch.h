// What a running job shows of itself, and the pages it takes: the seam
// between a job's rules, which both faces run, and the face that watches it
// (the job screen, or the command line's progress).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "platform/source_line.h"

namespace folimatic {

// The pages a job takes, from `first` to `last`, both counted from 1 as the
// page rule counts them; `last` is kLastPageOfFile for every page to the end.
inline constexpr std::int64_t kLastPageOfFile = std::numeric_limits<std::int64_t>::max();
struct PageRange {
  std::int64_t first = 1;
  std::int64_t last = kLastPageOfFile;
};

// Which hooks a job's loop calls for each line of a run, besides Read.
struct RunHooks {
  bool beforeRead = true;
  bool counted = false;
  bool sent = false;
};

// The moments of a job's line loop at which a face may show something. Each
// job calls the ones it has, in the order its loop meets them; a face draws
// or counts there. Every hook does nothing unless a face says otherwise.
// A face may keep the runs it was shown until they go (see KeptRuns).
class JobWatch : public RunKeeper {
 public:
  virtual ~JobWatch() = default;
  void LettingGoOfRuns() override {}
  // Before each line is read: the read may wait or fail.
  virtual void BeforeRead() {}
  // A line was read (form feeds already made blanks where the job does so);
  // `page` is the page it belongs to before any form feed of it opens the
  // next one.
  virtual void Read(const SourceLine& line, std::int64_t page) {
    static_cast<void>(line);
    static_cast<void>(page);
  }
  // A run of plain lines read in one go, all on `page`: as the hooks of
  // `each` for every line of it, in their order. A face may note the run as
  // a whole where that leaves what it shows as the lines one by one would.
  virtual void ReadRun(const LineRun& run, std::int64_t page, RunHooks each) {
    for (std::size_t i = 0; i < run.lines; ++i) {
      if (each.beforeRead) BeforeRead();
      Read(run.At(i), page);
      if (each.counted) Counted(page);
      if (each.sent) {
        BeforeSend();
        Sent(page);
      }
    }
  }
  // Whether the face is content to be told of plain lines by their bytes
  // and their number (ReadCount) where it would be shown each of them: a job
  // may then count them without taking each line.
  virtual bool TakesCounts() const { return false; }
  // How many form feeds such a face may be told of among the lines counted
  // in one go, after `breaks` breaks: the census then counts on over its
  // breaks.
  virtual std::size_t FormFeedsCountedOver(std::int64_t breaks) const {
    static_cast<void>(breaks);
    return 0;
  }
  // Plain lines read in one go, all on `page`, told as they were counted
  // (when the face TakesCounts).
  virtual void ReadCount(const CountedLines& counted, std::int64_t page) {
    static_cast<void>(counted);
    static_cast<void>(page);
  }
  // The line's page is known after the job's page rule.
  virtual void Counted(std::int64_t page) { static_cast<void>(page); }
  // Before the line goes to the printer, and after it went, on `page`.
  virtual void BeforeSend() {}
  virtual void Sent(std::int64_t page) { static_cast<void>(page); }
};

}  // namespace folimatic
