// How the page jobs take a run of plain lines at once (see LineRun): none
// holds a form feed, so the page stays as it is through the run, and every
// line goes out unchanged.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jobs/job_watch.h"
#include "jobs/page_jobs.h"
#include "platform/channels.h"
#include "platform/source_line.h"

namespace folimatic {

// The lines of a run that a job writes, as its loop would take them one by
// one. As many as `quietly(run)` writes at once go in one go: it writes
// only lines that nothing is sent or waited for on, so that nobody can see
// them go before the watch is shown them, with the hooks `each`. The line
// that would send what is written on its way goes on its own, shown with
// the hooks of `each` around `write(line)` as the loop shows every line, so
// that whatever waits or fails there sees the screen as the loop leaves it.
template <typename Quietly, typename Write>
void WriteLinesOfRun(LineRun run, std::int64_t page, JobWatch& watch, RunHooks each, Quietly quietly, Write write) {
  while (run.lines > 0) {
    const std::size_t quiet = quietly(run);
    if (quiet > 0) {
      watch.ReadRun(run.First(quiet), page, each);
      run = run.After(quiet);
      continue;
    }
    const SourceLine line = run.At(0);
    if (each.beforeRead) watch.BeforeRead();
    watch.Read(line, page);
    if (each.counted) watch.Counted(page);
    if (each.sent) watch.BeforeSend();
    write(line);
    if (each.sent) watch.Sent(page);
    run = run.After(1);
  }
}

// For a face that looks at no line on its own (JobWatch::TakesCounts): the
// plain lines at hand that go out as they stand, within `limits`, counted
// and, on a chosen page, written by `copy(limits)` in one go, and told to
// the watch; the lines (none: they go as the loop takes them).
template <typename Copy>
CountedLines CopyCountedLines(Channels& channels, JobWatch& watch, std::int64_t page, bool chosen, CountLimits limits,
                             Copy copy) {
  const CountedLines counted = chosen ? copy(limits) : channels.CountRun(kSourceChannel, limits);
  if (counted.lines > 0) watch.ReadCount(counted, page);
  return counted;
}

// How many lines of a run the jobs that cut pages by a line count take
// before the line that completes the page: none while the count stands
// below 0, since such a line does not go out.
constexpr std::size_t RunLinesOnPage(std::int64_t lineCount, std::int64_t linesPerPage) {
  if (lineCount < 0) return 0;
  // a count of 0 or less per page is never reached
  if (linesPerPage <= lineCount) return SIZE_MAX;
  return static_cast<std::size_t>(linesPerPage - lineCount - 1);
}

}  // namespace folimatic
