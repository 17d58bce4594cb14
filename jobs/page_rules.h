// What the four page jobs share: the questions of their dialogues, the rule
// by which form feeds open pages, the page range test, the blanking of form
// feeds for the jobs that cut pages by a line count, and the finish tones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/frame.h"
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

// The frame, the range line and the page counter while the lines go by:
// the jobs draw them again for every line, over themselves. The loop screen
// names the preview panel's inside as the screen's scratch area and notes the
// screen's damage count after each of its own drawings; while the count is
// unchanged, nothing else was written outside the panel, so a part drawn
// again with the same content in the same colour would change no cell and
// only the cursor goes where drawing it would leave it. Parts may meet: a
// range line too long for its row runs over the frame's sides (and a counter
// may run over the right side). Drawing the frame again then writes only the
// frame's cells that such a part covers, and drawing that part again writes
// only its own cells there.
class LoopScreen {
 public:
  // The texts of `range` must outlive the loop screen.
  explicit LoopScreen(Console& console, RangeText range = {});

  // The double-line frame on rows 1 to 23, as DrawFrame draws it.
  void Frame() {
    if (Undamaged() && frameShown_ && !Covers(rangeLine_) && !Covers(counter_)) {
      console_.SetColour(kFrameForeground, kFrameBackground);
      console_.MoveCursor(kFrameBottom + 1, 1);
      return;
    }
    DrawFrame();
  }
  // The cursor to (row, 5), then the range line.
  void RangeLine() {
    if (Stands(rangeLine_)) {
      console_.MoveCursor(rangeLine_.endRow, 1);
      return;
    }
    DrawRangeLine();
  }
  // The page counter at column 55 (the census's break counter at 50).
  void PageCounter(long long number, int column = 55) {
    if (number == counterNumber_ && column == counterColumn_ && Stands(counter_)) {
      console_.MoveCursor(counter_.endRow, 1);
      return;
    }
    DrawPageCounter(number, column);
  }

 private:
  struct CellAt {
    int row;
    int column;
    Cell cell;
  };
  // What the loop screen last drew of the range line or the counter.
  struct Part {
    bool shown = false;       // its cells hold what it drew, but where the frame was drawn over it
    bool underFrame = false;  // the frame was drawn again over its cells that meet the frame
    bool meetsKnown = false;  // its cells that meet the frame are known
    std::uint8_t attribute = 0;
    int firstRow = 0;
    int endRow = 0;  // the cursor ends at the start of this row
    bool meetsFrame = false;  // overFrame holds any cell
    std::vector<CellAt> overFrame;  // its cells on the frame's, as drawn, where they differ
  };
  static constexpr int kCounterRow = 22;
  static constexpr int kRangeColumn = 5;
  static constexpr int kFrameTop = 1;
  static constexpr int kFrameBottom = 23;

  bool Undamaged() const { return console_.screen().Damage() == damage_; }
  // The part stands as drawn, in the current colour.
  bool Stands(const Part& part) const {
    return Undamaged() && part.shown && !part.underFrame && part.attribute == console_.Attribute();
  }
  // The part's cells hold glyphs other than the frame's on the frame's cells.
  static bool Covers(const Part& part) { return part.shown && !part.underFrame && part.meetsFrame; }
  // Whatever else was written outside the panel since the loop screen last
  // drew undoes what it knows of the screen.
  void ForgetIfDamaged() {
    if (!Undamaged()) Forget();
  }
  void Forget();
  void NoteDamage() { damage_ = console_.screen().Damage(); }
  void DrawFrame();
  void DrawRangeLine();
  void DrawPageCounter(long long number, int column);
  // True, with the part's cells under the frame put back and the cursor
  // moved, when the part stands but for those cells.
  bool PutBack(Part& part);
  // After a drawing of `part` in full that began on `firstRow`; the frame
  // held its glyphs where the part was about to be drawn when `frameKnown`.
  void Drawn(Part& part, int firstRow, bool frameKnown, std::uint8_t attribute, bool mayStand);

  Console& console_;
  RangeText range_;
  bool rangeMayStand_ = true;  // false: its texts hold a byte that acts on the screen
  std::uint64_t damage_ = ~std::uint64_t{0};
  bool frameShown_ = false;  // the frame holds its glyphs but where a shown part covers it
  Part rangeLine_;
  Part counter_;
  long long counterNumber_ = 0;
  int counterColumn_ = 0;
};

}  // namespace folimatic
