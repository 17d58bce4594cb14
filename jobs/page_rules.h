// What the four page jobs share: the questions of their dialogues, the rule
// by which form feeds open pages, the page range test, the blanking of form
// feeds for the jobs that cut pages by a line count, and the finish tones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>

#include "jobs/job_screen.h"
#include "platform/channels.h"
#include "platform/console.h"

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
std::string AskAndOpenSource(Console& console, Channels& channels, int row,
                             Channels::Here here = Channels::Here::current());

// Asks for a file name at `row`, column 5.
std::string AskNameAt(Console& console, int row, std::string_view prompt);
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

// The finish tones, one after the other, each `ticks` long.
void PlayTones(Console& console, std::initializer_list<int> hertz, double ticks);

// What a job's range line shows while the lines go by.
struct RangeText {
  int row = 3;
  std::string_view endOfFilePrefix;
  std::string_view fileName;
  std::int64_t firstPage = 1;
  std::int16_t lastPage = END_OF_FILE_PAGE;
};

// The range line and the page counter while the lines go by: they are drawn
// again and again over themselves. The screen remembers which of them still
// stand, untouched by any other write since they were drawn; drawing one of
// those again, with the same content in the same colour, changes no cell, so
// only the cursor goes where the drawing would leave it. A range line that
// was written over is put back from the cells it wrote last time. (Frames
// keep track of themselves in the same way: see DrawFrame.)
class LoopScreen {
 public:
  // The texts of `range` must outlive the loop screen.
  explicit LoopScreen(Console& console, RangeText range = {}) : console_(console), range_(range) {}

  // The cursor to (row, 5), then the range line.
  void RangeLine() {
    // most of the time it stands on its one row, as drawn
    if (StillStands(rangeDrawn_)) {
      console_.MoveCursor(range_.row + 1, 1);
    } else {
      PutRangeLine();
    }
  }
  // The page counter at column 55 (the census's break counter at 50).
  void PageCounter(long long number, int column = 55) {
    if (StillStands(counter_) && number == counterNumber_ && column == counterColumn_) {
      console_.MoveCursor(kCounterRow + 1, 1);
    } else {
      DrawPageCounter(number, column);
    }
  }

 private:
  static constexpr int kCounterRow = 22;
  static constexpr int kRangeColumn = 5;
  // What was last drawn of a part, and the screen's ticket while it stands.
  struct Drawn {
    std::uint64_t ticket = 0;
    std::uint8_t attribute = 0;
  };
  bool StillStands(const Drawn& drawn) const {
    return console_.Stands(drawn.ticket) && console_.Attribute() == drawn.attribute;
  }
  void PutRangeLine();
  void DrawPageCounter(long long number, int column);

  Console& console_;
  RangeText range_;
  // what the range line wrote when it was last drawn in full
  Screen::Stamp rangeStamp_;
  // The stamp is one row and leaves the cursor at the start of the next row
  // and the colour as it was; then the ticket of that row (otherwise 0) and
  // the colour it was drawn in.
  bool rangeOnOneRow_ = false;
  Drawn rangeDrawn_;
  Drawn counter_;
  long long counterNumber_ = 0;
  int counterColumn_ = 0;
};

}  // namespace folimatic
