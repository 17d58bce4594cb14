// What the four page jobs share: the questions of their dialogues, the rule
// by which form feeds open pages, the page range test, the blanking of form
// feeds for the jobs that cut pages by a line count.
#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "jobs/job_screen.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/devices.h"

namespace folimatic {

// The typed answers are 16-bit; a job keeps its first page and its lines a
// page as wide as the counters they are compared with for every line.
inline constexpr int kQuestionColumn = 5;
inline constexpr std::int16_t kDefaultFirstPage = 1;
inline constexpr std::int16_t kDefaultLinesPerPage = 60;

// The start of every page job: the framed screen, the source's name asked at
// `row`, and the source opened at once, so that a missing file fails before
// the next question. The name as typed. A failure to open is reported at the
// job's own call.
std::string AskAndOpenSource(Devices& devices, int row, Channels::Here here = Channels::Here::current());

// Asks for a file name at `row`, column 5, completed from the devices' names.
std::string AskNameAt(Devices& devices, int row, std::string_view prompt);
// Asks a number question at `row`, column 5; an answer of 0 (an empty answer
// gives 0) becomes `ifZero`.
std::int16_t AskNumberAt(Console& console, int row, std::string_view prompt, std::int16_t ifZero);

// The page numbers and line counts of the jobs are 64-bit: no source is long
// enough to make them wrap, so a page past 32767 is never taken for another.

// A line that holds a form feed, anywhere and however many, opens the next
// page, and belongs to the page it opens.
void ApplyPageRule(std::string_view line, std::int64_t& page);
inline void ApplyPageRule(const SourceLine& line, std::int64_t& page) {
  if (HoldsFormFeed(line)) ++page;
}

// The last page that a last-page answer reaches: the end-of-file answer
// reaches every page to the end of the source, however many it holds; any
// other answer is that page.
constexpr std::int64_t LastPageReached(std::int16_t lastPage) {
  return lastPage == END_OF_FILE_PAGE ? std::numeric_limits<std::int64_t>::max() : lastPage;
}

// A page is chosen when it lies from `firstPage` to `lastPage` (signed).
constexpr bool InRange(std::int64_t page, std::int64_t firstPage, std::int64_t lastPage) {
  return firstPage <= page && page <= lastPage;
}

// Overwrites every form feed of `line` with a blank and says how many there
// were; the line keeps its length.
int BlankFormFeeds(std::string& line);
int BlankFormFeeds(SourceLine& line);

// Removes every form feed of `line`.
void RemoveFormFeeds(std::string& line);
void RemoveFormFeeds(SourceLine& line);

}  // namespace folimatic
