// The loop screen: the frame, the range line and the page counter that the
// jobs draw again for every line, drawn again only where they were damaged.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "jobs/frame.h"
#include "jobs/job_screen.h"
#include "jobs/job_watch.h"
#include "platform/console.h"

namespace folimatic {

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

// The job screen of the two jobs that cut pages by a line count: the range
// line before every read (from the first read on, its end-of-file form stands
// one column further right than first drawn), the panel for every line, and
// the counter once the line's page is known.
class LineCountScreen final : public JobWatch {
 public:
  LineCountScreen(Console& console, const RangeText& range) : console_(console), screen_(console, range) {}
  // The counter before the first read, which may wait for its line.
  void Start(std::int64_t page) { screen_.PageCounter(page); }
  void BeforeRead() override { screen_.RangeLine(); }
  void Read(const SourceLine& line, std::int64_t) override {
    PreviewPanel(console_, line, 60, PanelVariant::Advancing, previewRow_);
  }
  void Counted(std::int64_t page) override { screen_.PageCounter(page); }

 private:
  Console& console_;
  LoopScreen screen_;
  std::int16_t previewRow_ = kFirstPreviewRow;
};

}  // namespace folimatic
