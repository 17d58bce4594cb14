// The page-break census: how many lines of a file hold a form feed, how many
// do not, and how many pages those make at 50, 55 and 60 lines a page.
#pragma once

#include <cstdint>

#include "jobs/job_watch.h"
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

// Main menu key C: counts a file's page breaks and lines and reports how
// many pages it holds.
void CheckFile(Devices& devices);

}  // namespace folimatic
