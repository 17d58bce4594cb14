// The job screen while the lines go by: the frame, the range line, the page
// counter and the preview panel that the jobs draw for every line. What
// drawing them would do is noted, and drawn into the screen model only when
// someone may look: when a frame is due, before the program waits, before
// anything else is written, a failure reported included.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs/frame.h"
#include "jobs/job_screen.h"
#include "jobs/job_watch.h"
#include "platform/console.h"
#include "platform/source_line.h"

namespace folimatic {

// What a form feed among lines counted in one go is to the panel: a blank
// (the job makes every form feed one), or a page break, whose line shows
// nothing.
enum class CountedFormFeed : std::uint8_t { Blank, Break };

// The highest number that the page counter writes as wide as `number`
// (`number` itself when it is below 0).
long long LastOfSameWidth(long long number);

// What a job's range line shows while the lines go by.
struct RangeText {
  int row = 3;
  std::string_view endOfFilePrefix;
  std::string_view fileName;
  std::int64_t firstPage = 1;
  std::int16_t lastPage = END_OF_FILE_PAGE;
};

// Each call stands for the drawing of the same name done at once; the
// screen, the cursor and the colour are as those drawings would leave them
// whenever the console catches up. Where a line holds bytes that act on the
// screen (moving the cursor, clearing, beeping), everything noted is drawn
// first and that line at once, so that its acts fall where they would; a
// line whose tabs' blanks run past its row onto the next is drawn on
// catching up, in order with the others such, before the panel's rows:
// what it writes past them only such lines write (and the frame: where it
// meets those noted after it, they are written again after it), and the
// rows' copies take it as they take every line.
//
// Why it is right: the panel's rows (11 to 20, columns 5 to 74) are written
// by nothing else while the lines go by, so a row ends up as its lines laid
// over each other in order: a copy of each row, written as the screen would
// be, holds it (in one colour: a change of colour draws what is noted
// first). A run of lines is kept as it stands until someone may look, the
// reader lets its block go, or one of its rows takes a line on its own; a
// row then takes of the runs, from the last back, only what the lines after
// them leave showing. Lines counted in one go are kept as their bytes, and
// found from the last back only as far as the rows they leave showing
// need. Lines of UTF-8 text are kept so too (those shown one by one copied
// into a run of their own), and found with the cells they take: a row keeps,
// in order, those that take more cells than every line after them. The
// frame, the range line and the counter are drawn the same again and again
// (the counter's number only grows), so drawing each once, in the order of
// their last drawings, leaves their cells as drawing all of them would,
// also where they meet.
class LoopScreen final : public DeferredDrawing {
 public:
  // The texts of `range` must outlive the loop screen.
  explicit LoopScreen(Console& console, RangeText range = {});
  // Catches up: what is noted is on the screen.
  ~LoopScreen();
  LoopScreen(const LoopScreen&) = delete;
  LoopScreen& operator=(const LoopScreen&) = delete;

  // The double-line frame on rows 1 to 23, in its colour.
  void Frame() { NotePart(frame_); }
  // The cursor to (row, 5), then the range line.
  void RangeLine() {
    NotePart(rangeLine_);
    if (rangeActs_) DrawNow();
  }
  // The page counter at column 55 (the census's break counter at 50).
  void PageCounter(long long number, int column = 55) {
    // A number of another width lies elsewhere (a long one starts on the
    // next row) and may leave the one before it showing: what is noted is
    // drawn first.
    if (number < sameWidthLow_ || number > sameWidthHigh_ || column != counterColumn_) {
      if (counter_.stamp != 0) DrawNow();
      SetSameWidth(number);
    }
    counterNumber_ = number;
    counterColumn_ = column;
    NotePart(counter_);
  }
  void MoveCursor(int row, int column) {
    Begin();
    last_ = Last{Op::Move, row, column};
  }
  // The first `width` bytes of the line at `previewRow`, column 5 (a line
  // that holds a form feed shows nothing), and `previewRow` moved on, as
  // PreviewPanel does.
  void Panel(const SourceLine& line, int width, PanelVariant variant, std::int16_t& previewRow) {
    // Most lines: plain, not on the panel's last row (where the variants
    // differ), into rows that hold bytes of this colour already.
    if (line.plain && pending_ && panelNoted_ && utf8Noted_ == 0 && runsNoted_ == 0 && panelAttribute_ == attribute_ &&
        previewRow >= kFirstPreviewRow &&
        previewRow < kLastPreviewRow && width >= 0 && width <= kWidest) {
      const std::size_t length = std::min(line.text.size(), static_cast<std::size_t>(width));
      Row& copy = rows_[previewRow - kFirstPreviewRow];
      if (length > 0) std::memcpy(copy.text, line.text.data(), length);
      copy.extent = std::max(copy.extent, static_cast<int>(length));
      last_ = Last{Op::Move, previewRow + 1, 1};
      ++previewRow;
      return;
    }
    PanelSlowly(line, width, variant, previewRow);
  }

  // The lines of the run one after the other, as Panel shows them. The run
  // is kept as it is, and its lines put into the panel's rows only when
  // someone may look or it goes (LettingGoOfRuns), and then only what the
  // lines after it leave showing.
  void PanelRun(const LineRun& run, int width, PanelVariant variant, std::int16_t& previewRow);
  // The same for lines counted in one go: kept as a run is, and found from
  // their end back only as far as what they leave showing. Their lines that
  // hold a tab (the reader tells which) are measured at once, with the
  // cells they show.
  void PanelCounted(const CountedLines& counted, int width, PanelVariant variant, std::int16_t& previewRow,
                    CountedFormFeed formFeeds = CountedFormFeed::Blank);
  // Before the runs shown go: what they show is put into the panel's rows.
  void LettingGoOfRuns() {
    PutRunsInRows();
    KeepUtf8Lines();
  }
  // True when a run of lines may be noted as a whole, each part once after
  // the panel: the range line acts on nothing, so drawing it again and
  // again leaves the same cells.
  bool NotesRunsWhole() const { return !rangeActs_; }

  void CatchUp() override;

 private:
  enum class Op : std::uint8_t { None, Move, Panel, Frame, Range, Counter };
  // A part noted since the last catch-up: when it was last drawn, and the
  // colour it was drawn in.
  struct Part {
    Op op;
    std::uint64_t stamp = 0;  // 0: nothing noted
    std::uint8_t attribute = 0;
  };
  // A panel row as the lines noted since the last catch-up wrote it: its
  // first `extent` bytes from column 5 on, all in the panel's colour.
  static constexpr int kWidest = 70;
  // A row holds the cells from column 5 up to the frame at column 79 (the
  // blanks of a line's tabs may take it past the panel's width).
  static constexpr int kRowCells = 74;
  struct Row {
    int extent = 0;
    char text[kRowCells];
  };
  static constexpr int kRowsOfPanel = kLastPreviewRow - kFirstPreviewRow + 1;
  // A line of UTF-8 text noted for a row: its characters take cells that
  // its bytes do not tell, so the row's last few are kept whole and drawn
  // in order.
  struct Utf8Line {
    std::string text;
    std::string_view borrowed;  // the counted line's bytes, until they go
    bool owned = true;          // the text is in `text`
    std::string_view Text() const { return owned ? std::string_view(text) : borrowed; }
    int width = 0;
    int cells = 0;  // that it takes
    std::uint8_t attribute = 0;
  };
  // (each line drops the older ones it covers, so that a row holds more
  // only while its lines grow shorter)
  static constexpr int kUtf8LinesARow = 16;
  struct Utf8Row {
    int count = 0;
    Utf8Line lines[kUtf8LinesARow];
  };
  // The last drawing, which leaves the cursor where it is.
  struct Last {
    Op op = Op::None;
    int row = 0;
    int column = 0;
  };

  // Before noting: after a catch-up, what others did since is the start.
  void Begin() {
    if (!pending_) {
      attribute_ = std::as_const(console_).screen().Attribute();
      pending_ = true;
    }
  }
  void NotePart(Part& part) {
    Begin();
    part.stamp = ++stamp_;
    if (part.op == Op::Frame) attribute_ = MakeAttribute(kFrameForeground, kFrameBackground);
    part.attribute = attribute_;
    last_ = Last{part.op};
  }
  // The numbers written as wide as `number`.
  void SetSameWidth(long long number);
  void PanelSlowly(const SourceLine& line, int width, PanelVariant variant, std::int16_t& previewRow);
  // Before noting bytes in the panel's rows, which hold one colour.
  void NotePanel();
  // Before a run is kept: what it may not be kept with is drawn or put.
  void MakeRoomForRun(bool utf8, int width, PanelVariant variant);
  // A run (or counted lines) kept from `previewRow` on, and `previewRow`
  // moved past it.
  void NoteRun(const LineRun& run, bool counted, bool utf8, int width, PanelVariant variant,
               std::int16_t& previewRow);
  // Counted lines kept as a run, with the tabbed lines found in them
  // (`tabbedScratch_`) and the most cells one of them shows.
  void NoteCounted(std::string_view bytes, std::size_t lines, CountedFormFeed formFeeds, bool anyFormFeed, int cells,
                   int width, PanelVariant variant, std::int16_t& previewRow, bool utf8 = false);
  // A run whose lines may hold tabs, as counted lines that hold them are
  // kept.
  void NoteTabbedRun(const LineRun& run, int width, PanelVariant variant, std::int16_t& previewRow);
  // Of the run just kept: the tabbed lines found in it (`tabbedScratch_`),
  // and the most cells one of its lines shows; its lines kept whose blanks
  // run past their rows (`coveredWide_`) are noted as wide lines.
  void KeepTabbedLines(int cells);
  // Counted lines that hold tabs: each tabbed line's cells are found; a line
  // whose blanks run past the row is kept with them as a row's cells where
  // the line after it covers what it writes into the next row's panel (and
  // noted as a wide line for what it writes past the panel's rows), else
  // shown on its own (ShowWideAt), the lines on either side of it kept as
  // counted lines of their own.
  void NoteTabbedLines(const CountedLines& counted, CountedFormFeed formFeeds, int width, PanelVariant variant,
                       std::int16_t& previewRow);
  // The runs kept, into the panel's rows, or into one row (0 for the top)
  // before it takes a line.
  void PutRunsInRows();
  void PutRunsInRow(int row);
  // The same for runs of UTF-8 lines, into every row's list.
  void PutUtf8Runs();
  // A line of UTF-8 text, one of the lines found from the last back: its
  // text, its cells, and whether its bytes are copied and its form feeds
  // show as blanks.
  struct Utf8Found {
    std::string_view text;
    int cells;
    bool copy;    // its bytes go before the runs do
    bool blanks;  // (and are changed)
  };
  // (their cells grow from the last line back: a row finds at most one for
  // each number of cells)
  using Utf8FoundRows = Utf8Found[kRowsOfPanel][kWidest + 1];
  // Of the UTF-8 lines noted as run k, those that show in each row
  // where the lines after them take `covered` cells, from the last back,
  // into `found` (`count` in each row), and the rows' cover after them.
  void FindUtf8Under(int k, int (&covered)[kRowsOfPanel], Utf8FoundRows& found, int (&count)[kRowsOfPanel]);
  // True when something is noted in the rows' UTF-8 lines or as UTF-8 runs.
  bool Utf8Noted() const { return utf8Noted_ > 0 || (runsNoted_ > 0 && runs_[0].utf8); }
  struct NotedRun;
  struct TabbedLine;
  // `previewRow` past the run just kept, and the cursor past its last line.
  void MovePast(NotedRun& noted, std::int16_t& previewRow);
  // Of a run kept, what the runs after it leave showing, into `row` or
  // (counted lines) into every row, with the cells of each row that the runs
  // after it cover (all of them for a row that takes none of it).
  // Run k into the rows, `covered` as far as the runs after it (all of it
  // for a row that takes none of it).
  void LayUnder(int k, int (&covered)[kRowsOfPanel]);
  // Into `row`, or every row, only as far as the panel's width: past it
  // only tabbed lines show. LayCountedUnder gives how many of the run's
  // tabbed lines are left before the lines it went through.
  void LayRunUnder(const NotedRun& noted, int row, int& covered);
  std::size_t LayCountedUnder(int k, int (&covered)[kRowsOfPanel]);
  // Of the run's first `count` tabbed lines, from the last back, what each
  // shows past its rows' cover, for as long as an older one may.
  void LayTabbedUnder(const NotedRun& noted, std::size_t count, int (&covered)[kRowsOfPanel]);
  std::string_view TabbedText(const NotedRun& noted, const TabbedLine& line) const;
  // Of a wide line, what shows in `row`, its own or the next.
  void LayWideUnder(const NotedRun& noted, int row, int& covered);
  // A line's first `length` cells, more than the `covered` ones the lines
  // after it take, into the row's copy where they show.
  static void LayLineUnder(Row& copy, const char* line, int length, int& covered);
  // One of the counted lines, or a tabbed line of a run, `text`, with the
  // cells it shows.
  [[gnu::noinline]] void LayCountedLineUnder(const NotedRun& noted, std::string_view text, bool tabbed, int length,
                                             Row& copy, int& covered);
  // One line shown at `row`, as ShowLine shows it.
  void ShowAt(int row, const SourceLine& line, int width);
  // A line of UTF-8 text that acts on nothing, noted as a run of its own.
  void NoteUtf8Line(std::string_view text, int width, PanelVariant variant, std::int16_t& previewRow);
  // The line, `cells` wide, into the row's list (0 for the top) as the
  // newest, in the panel's colour: the row's older lines that it covers are
  // dropped, and a row that holds its most draws its oldest at once.
  // `borrowed`: the text stays until the runs go (counted lines), and is
  // copied only then.
  Utf8Line& AddUtf8Line(int index, std::string_view text, int width, int cells, bool borrowed);
  // The UTF-8 lines noted from counted lines, copied before their bytes go.
  void KeepUtf8Lines();
  void DrawOldestUtf8(int index);
  // A counted line whose tabs' blanks run past the row, `cells` wide, onto
  // the next: kept as a run of its own for the panel's rows, and drawn on
  // catching up for what it writes past them (drawn at once after all that
  // is noted, when it runs on further or UTF-8 lines are noted).
  void ShowWideAt(int row, const SourceLine& line, std::size_t cells, int width, PanelVariant variant);
  // Of the lines being noted, one whose tabs' blanks run past its row,
  // `cells` wide, kept with them as `line` (a row's cells), to be noted as
  // a wide line once their run is.
  void KeepCoveredWide(const TabbedLine& line, std::string_view text, std::size_t cells, bool blanks);
  // A line whose tabs' blanks run past its row, `cells` wide, shown at
  // `row`, for what it writes past the panel's rows; `blanks`: its form
  // feeds show as blanks.
  void NoteWideLine(std::string_view text, int row, int cells, bool blanks);
  // What the wide lines drawn after the frame write where the frame, drawn
  // now, met them.
  void DrawWideLinesPastFrame(std::uint64_t frameStamp);
  // The row's noted bytes (0 for the top) onto the screen.
  void WriteRow(int index);
  // While one stands, the console defers nothing to the loop screen, which
  // draws through it as anyone else does, and flushes nothing for the frame
  // rate (the drawing stands for what is noted).
  class Undeferred {
   public:
    explicit Undeferred(LoopScreen& screen) : screen_(screen), deferred_(screen.console_.Deferred()) {
      screen_.console_.Defer(nullptr);
      screen_.console_.HoldFlushes();
    }
    // (as it stood: one may stand in a catch-up, or at the loop screen's end)
    ~Undeferred() {
      screen_.console_.ReleaseFlushes();
      screen_.console_.Defer(deferred_);
    }
    Undeferred(const Undeferred&) = delete;
    Undeferred& operator=(const Undeferred&) = delete;

   private:
    LoopScreen& screen_;
    DeferredDrawing* deferred_;
  };
  // Draws what is noted now, for a drawing whose acts must fall where they
  // would.
  void DrawNow();
  void Draw(Op op);

  Console& console_;
  RangeText range_;
  bool rangeActs_ = false;  // the range line's texts hold a byte that acts on the screen
  bool pending_ = false;    // something is noted
  std::uint8_t attribute_ = 0;  // the colour drawing at once would have left
  std::uint8_t panelAttribute_ = 0;  // the colour of the rows' noted bytes
  bool panelNoted_ = false;
  std::uint64_t stamp_ = 0;
  Part frame_{Op::Frame};
  Part rangeLine_{Op::Range};
  Part counter_{Op::Counter};
  long long counterNumber_ = 0;
  int counterColumn_ = 55;
  long long sameWidthLow_ = 1;  // none yet
  long long sameWidthHigh_ = 0;
  Last last_;
  Row rows_[kRowsOfPanel];
  Utf8Row utf8Rows_[kRowsOfPanel];
  int utf8Noted_ = 0;  // lines in utf8Rows_
  // The runs shown since their lines were last put into the rows, from
  // `start` (previewRow's row), all of one width and variant, newer after
  // older; those from putFrom_[row] on are newer than what the row holds.
  // Counted lines are kept as a run with its text and number of lines only.
  struct NotedRun {
    LineRun run;
    int start = 0;
    bool counted = false;
    // (counted lines) their form feeds show as blanks; or a line that holds
    // one shows nothing
    bool formFeedsAsBlanks = false;
    bool breaks = false;
    // no line of the run shows more cells
    int cells = 0;
    // their tabbed lines in `tabbed_`
    std::size_t tabbedFrom = 0;
    std::size_t tabbedCount = 0;
    // its lines are UTF-8 text: shown by their characters, each in its
    // row's list of UTF-8 lines once put (the runs kept are all of one
    // kind)
    bool utf8 = false;
    // its bytes are the run's place's own (`runBytes_`)
    bool ownBytes = false;
    // one line whose tabs' blanks run past its row (`start`) onto the next
    bool wide = false;
    std::int16_t rowAfter = 0;  // previewRow past its last line
  };
  // A line that holds a tab among the bytes it shows: where it starts in
  // the counted lines' bytes (or its index in the run), and the cells it
  // shows.
  struct TabbedLine {
    std::uint32_t start;
    std::uint32_t line;  // its index in the run
    int cells;
    int widestUpTo;  // the most cells of the run's tabbed lines up to it
  };
  static constexpr int kRunsNoted = 128;
  NotedRun runs_[kRunsNoted];
  // The lines kept whose tabs' blanks run past their rows, in their order,
  // but those that a later one on the same row writes over: each to be
  // drawn in full at `row`, before the rows' copies.
  struct WideLine {
    std::string text;
    int row;
    int cells;
    int width;
    std::uint8_t attribute;
    std::uint64_t stamp;  // when it was drawn, as the parts' are
  };
  // (each row's apart, for what a new one on it drops)
  std::vector<WideLine> wideLines_[kRowsOfPanel];
  std::vector<const WideLine*> wideOrder_;  // all of them in their order, on catching up
  std::string runBytes_[kRunsNoted];
  int runsNoted_ = 0;
  // the tabbed lines of the runs kept, in their order, and of the counted
  // lines being noted
  std::vector<TabbedLine> tabbed_;
  std::vector<TabbedLine> tabbedScratch_;
  // Of the lines being noted, those whose tabs' blanks run past their rows
  // but whose next lines cover what they write into the next rows' panel:
  // kept with the lines around them as lines of a row's cells, and noted
  // as wide lines once the run they are kept with is.
  struct CoveredWide {
    std::uint32_t line;  // its index in the run
    std::string_view text;
    int cells;
    bool blanks;
  };
  std::vector<CoveredWide> coveredWide_;
  // the most cells a line of the runs up to each shows
  int widestUpTo_[kRunsNoted] = {};
  int putFrom_[kRowsOfPanel] = {};
  int runWidth_ = 0;
  PanelVariant runVariant_ = PanelVariant::Advancing;
};

// The job screen of the two jobs that cut pages by a line count: the range
// line before every read (from the first read on, its end-of-file form stands
// one column further right than first drawn), the panel for every line, and
// the counter once the line's page is known.
class LineCountScreen final : public JobWatch {
 public:
  LineCountScreen(Console& console, const RangeText& range) : screen_(console, range) {}
  // The counter before the first read, which may wait for its line.
  void Start(std::int64_t page) { screen_.PageCounter(page); }
  void BeforeRead() override { screen_.RangeLine(); }
  void Read(const SourceLine& line, std::int64_t) override {
    screen_.Panel(line, 60, PanelVariant::Advancing, previewRow_);
  }
  void Counted(std::int64_t page) override { screen_.PageCounter(page); }
  void ReadRun(const LineRun& run, std::int64_t page, RunHooks each) override {
    if (!screen_.NotesRunsWhole() || !each.beforeRead || !each.counted) {
      JobWatch::ReadRun(run, page, each);
      return;
    }
    screen_.RangeLine();
    screen_.PanelRun(run, 60, PanelVariant::Advancing, previewRow_);
    screen_.PageCounter(page);
  }
  // lines counted in one go are shown as a run is
  bool TakesCounts() const override { return screen_.NotesRunsWhole(); }
  void ReadCount(const CountedLines& counted, std::int64_t page) override {
    screen_.RangeLine();
    screen_.PanelCounted(counted, 60, PanelVariant::Advancing, previewRow_);
    screen_.PageCounter(page);
  }

  void LettingGoOfRuns() override { screen_.LettingGoOfRuns(); }

 private:
  LoopScreen screen_;
  std::int16_t previewRow_ = kFirstPreviewRow;
};

}  // namespace folimatic
