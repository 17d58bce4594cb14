// The loop screen: noting the job screen's drawings, and drawing them when
// the console catches up.
#include "jobs/loop_screen.h"

#include <string.h>  // memrchr

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <type_traits>

#include "platform/byte_scan.h"

namespace folimatic {

namespace {

constexpr int kPanelColumn = 5;

bool AnyActs(std::string_view text) {
  // (bytes that act are below 32, which most text holds none of)
  for (std::size_t i = FirstControlByte(text.data(), text.size()); i < text.size();
       i += 1 + FirstControlByte(text.data() + i + 1, text.size() - i - 1)) {
    if (ActsOnScreen(static_cast<std::uint8_t>(text[i]))) return true;
  }
  return false;
}

// A tab writes blanks up to the next tab stop (columns 9, 17, 25, ...), at
// least one: how many, after `shown` cells from the panel's column.
constexpr std::size_t TabBlanks(std::size_t shown) {
  constexpr auto kTabStops = static_cast<std::size_t>(kTabWidth);
  return kTabStops - (kPanelColumn + shown - 1) % kTabStops;
}

// Whether a line whose tabs' blanks run past its row, `cells` wide, leaves
// nothing of its own in the panel's next row when the line after it shows
// at least `nextCells` there: it reaches no further than that row's end,
// and its cells from that row's column 5 on are no more.
bool WideLineCovered(std::size_t cells, std::size_t nextCells) {
  constexpr auto kTwoRows = static_cast<std::size_t>(2 * kColumns - (kPanelColumn - 1));
  constexpr auto kNextPanel = static_cast<std::size_t>(kColumns);  // its cell at the next row's column 5
  return cells <= kTwoRows && (cells <= kNextPanel || cells - kNextPanel <= nextCells);
}

// The bytes that `text` shows from the panel's column, when the only bytes
// of it that act are tabs and what it shows stays within the first `room`
// columns of the row; otherwise nothing.
std::optional<std::string_view> WithTabsAsBlanks(std::string_view text, char* into, std::size_t room) {
  std::size_t shown = 0;
  while (!text.empty()) {
    // the bytes up to the next byte below 32 that acts, a tab, then its blanks
    std::size_t bytes = 0;
    while (bytes < text.size()) {
      bytes += FirstControlByte(text.data() + bytes, text.size() - bytes);
      if (bytes == text.size() || text[bytes] == '\t') break;
      if (ActsOnScreen(static_cast<std::uint8_t>(text[bytes]))) return std::nullopt;
      ++bytes;  // a glyph
    }
    if (shown + bytes > room) return std::nullopt;
    std::memcpy(into + shown, text.data(), bytes);
    shown += bytes;
    text.remove_prefix(bytes);
    if (text.empty()) break;
    text.remove_prefix(1);
    const std::size_t blanks = TabBlanks(shown);
    if (shown + blanks > room) return std::nullopt;
    std::memset(into + shown, ' ', blanks);
    shown += blanks;
  }
  return std::string_view(into, shown);
}

// The cells that the first bytes of a counted line, `text` (no more than
// the widest panel's), show: its form feeds as blanks when `blanks`, its
// tabs as the blanks up to the next tab stop; nothing when those run past
// `room`.
constexpr std::size_t kMostShown = 80;
std::optional<std::string_view> CountedCells(std::string_view text, bool blanks, char* into, std::size_t room) {
  char blanked[kMostShown];
  if (blanks && HoldsFormFeed(text)) {
    const std::size_t size = std::min(text.size(), kMostShown);
    std::memcpy(blanked, text.data(), size);
    FormFeedsToBlanks(blanked, size);
    text = std::string_view(blanked, size);
  }
  return WithTabsAsBlanks(text, into, room);
}

// How many cells the first `shown` bytes (no more than a few rows' worth)
// of a line at `start` in `bytes` show, with its tabs as the blanks up to
// the next tab stop (as WithTabsAsBlanks makes them); with kFindEnd, of
// those before its end (a 10, or 13 10), found with them. Its first tab is
// at `firstTab` (below `shown`): the bytes before it are plain. The rest is
// looked at 64 bytes at a time, read past the line where `bytes` goes on:
// the bytes below 32 of a line's are its tabs, its form feeds (a cell each,
// shown as blanks) and its end.
template <bool kFindEnd>
std::size_t CellsOfTabbedLine(std::string_view bytes, std::size_t start, std::size_t firstTab, std::size_t shown) {
  std::size_t cells = firstTab + TabBlanks(firstTab);
  std::size_t counted = firstTab + 1;  // of the line's bytes
  for (std::size_t base = counted; base < shown; base += 64) {
    const char* at = bytes.data() + start + base;
    char last[64];
    if (bytes.size() - start - base < 64) {
      // (a 0 past the bytes ends the line)
      std::memset(last, 0, sizeof last);
      std::memcpy(last, at, bytes.size() - start - base);
      at = last;
    }
    std::uint64_t marks = ControlBits64(at);
    if (shown - base < 64) marks &= (std::uint64_t{1} << (shown - base)) - 1;
    for (; marks != 0; marks &= marks - 1) {
      const auto i = static_cast<std::size_t>(__builtin_ctzll(marks));
      if (at[i] == '\t') {
        cells += base + i - counted;
        cells += TabBlanks(cells);
        counted = base + i + 1;
      } else if (kFindEnd && at[i] != '\f') {
        return cells + base + i - counted;
      }
    }
  }
  return cells + shown - counted;
}

// The line of `bytes` from `start` to its 10 at `end`, without its 13 10
// or 10; with `end` npos, the bytes from `start` on.
[[gnu::always_inline]] inline std::string_view LineOf(std::string_view bytes, std::size_t start, std::size_t end) {
  if (end == std::string_view::npos) return bytes.substr(start);
  const std::size_t stop = end > start && bytes[end - 1] == '\r' ? end - 1 : end;
  return std::string_view(bytes.data() + start, stop - start);
}

// The first of the counted lines in `rest`, without its end, taken off it.
std::string_view NextCountedLine(std::string_view& rest) {
  const std::size_t end = rest.find('\n');
  const std::string_view text = LineOf(rest, 0, end);
  rest.remove_prefix(end + 1);
  return text;
}

// The lines of `bytes`, each ended by a 10, from the last back: their 10s
// are found 64 bytes at a time, and the lines of each 64 bytes follow from
// their bits alone.
class LinesBack {
 public:
  explicit LinesBack(std::string_view bytes) : data_(bytes.data()), end_(bytes.size() - 1), low_(end_) {}
  // The line before the last one given: where it starts, and its 10; false
  // when none is left.
  bool Next(std::size_t& start, std::size_t& end) {
    while (bits_ == 0) {
      if (low_ < 64) return NextOfTheFirstBytes(start, end);
      low_ -= 64;
      bits_ = ByteBits64(data_ + low_, '\n');
    }
    const int top = 63 - __builtin_clzll(bits_);
    bits_ ^= std::uint64_t{1} << top;
    end = end_;
    end_ = low_ + static_cast<std::size_t>(top);
    start = end_ + 1;
    return true;
  }

 private:
  // Among the first bytes, fewer than 64, before low_.
  bool NextOfTheFirstBytes(std::size_t& start, std::size_t& end) {
    if (over_) return false;
    end = end_;
    const void* ten = ::memrchr(data_, '\n', low_);
    if (ten == nullptr) {
      start = 0;
      over_ = true;
      return true;
    }
    end_ = low_ = static_cast<std::size_t>(static_cast<const char*>(ten) - data_);
    start = end_ + 1;
    return true;
  }

  const char* data_;
  std::size_t end_;  // the 10 of the last line given
  std::size_t low_;  // bits_ holds the 10s before end_ of the 64 bytes from low_
  std::uint64_t bits_ = 0;
  bool over_ = false;
};

}  // namespace

LoopScreen::LoopScreen(Console& console, RangeText range) : console_(console), range_(range) {
  rangeActs_ = AnyActs(range_.endOfFilePrefix) || AnyActs(range_.fileName);
  console_.Defer(this);
}

LoopScreen::~LoopScreen() {
  console_.Defer(nullptr);
  console_.HoldFlushes();
  try {
    CatchUp();
  } catch (...) {
    // Only the end of the program fails a drawing (the terminal gone): the
    // screen no longer matters then.
  }
  console_.ReleaseFlushes();
}

void LoopScreen::PanelSlowly(const SourceLine& line, int width, PanelVariant variant, std::int16_t& previewRow) {
  Begin();
  if (previewRow < kFirstPreviewRow || previewRow > kLastPreviewRow || width > kWidest) {
    // never so in the jobs: drawn at once, as it stands
    const Undeferred now(*this);
    CatchUp();
    PreviewPanel(console_, line, width, variant, previewRow);
    return;
  }
  if (line.utf8 && width >= 0 && !AnyActs(line.text)) {
    NoteUtf8Line(line.text, width, variant, previewRow);
    return;
  }
  StepPanel(variant, previewRow, [&](int row) { ShowAt(row, line, width); });
}

void LoopScreen::ShowAt(int row, const SourceLine& line, int width) {
  std::size_t length = std::min(line.text.size(), static_cast<std::size_t>(std::max(width, 0)));
  std::string_view shown = line.text.substr(0, length);
  char blanked[kRowCells];
  const bool formFeed = !line.plain && HoldsFormFeed(line.text);
  // most lines that are not plain hold tabs and nothing else that acts
  const std::optional<std::string_view> withBlanks =
      line.plain || line.utf8 || formFeed ? std::nullopt : WithTabsAsBlanks(shown, blanked, kRowCells);
  if (withBlanks) {
    shown = *withBlanks;
    length = shown.size();
  } else if (!line.plain) {
    if (formFeed) {
      // shows nothing: only the cursor moves there
      last_ = Last{Op::Move, row, kPanelColumn};
      return;
    }
    // (UTF-8 text that acts on nothing is noted as a run)
    if (line.utf8 || AnyActs(shown)) {
      last_ = Last{};
      DrawNow();
      console_.MoveCursor(row, kPanelColumn);
      ShowLine(console_, line, width);
      return;
    }
  }
  // bytes over a row's UTF-8 lines: those go first
  if (utf8Rows_[row - kFirstPreviewRow].count > 0 || (runsNoted_ > 0 && runs_[0].utf8)) DrawNow();
  NotePanel();
  PutRunsInRow(row - kFirstPreviewRow);
  Row& copy = rows_[row - kFirstPreviewRow];
  if (length > 0) std::memcpy(copy.text, shown.data(), length);
  copy.extent = std::max(copy.extent, static_cast<int>(length));
  // the line's end takes the cursor to the start of the next row
  last_ = Last{Op::Move, row + 1, 1};
}

void LoopScreen::NotePanel() {
  if (panelNoted_ && panelAttribute_ == attribute_) return;
  if (panelNoted_) DrawNow();
  Begin();
  panelAttribute_ = attribute_;
  panelNoted_ = true;
}

namespace {

// The rows (0 for the panel's top) that show the i-th of the lines put into
// the panel from `previewRow` on, as StepPanel puts them: one, or with
// RepeatAtWrap a line at the bottom shown again at the top (`second`).
struct RunRows {
  PanelVariant variant;
  int start;  // previewRow's row
  struct Rows {
    int first;
    int second;  // -1: none
  };
  static constexpr int kRows = kLastPreviewRow - kFirstPreviewRow + 1;
  Rows Of(std::size_t i) const {
    if (variant == PanelVariant::Advancing) return {static_cast<int>((static_cast<std::size_t>(start) + i) % kRows), -1};
    // the rows below the top take the lines in turn, the top repeating the
    // bottom; a line put at the top itself comes only first
    std::size_t turn = static_cast<std::size_t>(start) - 1 + i;
    if (start == 0) {
      if (i == 0) return {0, -1};
      turn = i - 1;
    }
    const int row = 1 + static_cast<int>(turn % (kRows - 1));
    return {row, row == kRows - 1 ? 0 : -1};
  }
  // The rows of line i - 1, from `at`, those of line i (i > 0).
  Rows Before(Rows at, std::size_t i) const {
    if (variant == PanelVariant::Advancing) return {at.first == 0 ? kRows - 1 : at.first - 1, -1};
    if (start == 0 && i == 1) return {0, -1};
    const int row = at.first == 1 ? kRows - 1 : at.first - 1;
    return {row, row == kRows - 1 ? 0 : -1};
  }
};

}  // namespace

void LoopScreen::PanelRun(const LineRun& run, int width, PanelVariant variant, std::int16_t& previewRow) {
  Begin();
  if (run.lines == 0) return;
  // (a tab of UTF-8 text is drawn where it falls)
  if (previewRow < kFirstPreviewRow || previewRow > kLastPreviewRow || width > kWidest || width < 0 ||
      (run.utf8 && run.tabs)) {
    for (std::size_t i = 0; i < run.lines; ++i) Panel(run.At(i), width, variant, previewRow);
    return;
  }
  if (run.tabs) {
    NoteTabbedRun(run, width, variant, previewRow);
    return;
  }
  NoteRun(run, false, run.utf8, width, variant, previewRow);
}

void LoopScreen::NoteTabbedRun(const LineRun& run, int width, PanelVariant variant, std::int16_t& previewRow) {
  const auto shownBytes = static_cast<std::size_t>(width);
  tabbedScratch_.clear();
  coveredWide_.clear();
  std::size_t from = 0;  // the first line not yet kept
  int cells = width;
  const auto keep = [&](std::size_t to) {
    if (to == from) return;
    NoteRun(run.After(from).First(to - from), false, false, width, variant, previewRow);
    KeepTabbedLines(cells);
  };
  // The lines that hold a tab among the bytes shown: the tabs are found in
  // the run's bytes as a whole, each then in its line (its first tab; the
  // search goes on from the next line).
  const char* const bytes = run.text.data();
  const std::size_t end = run.starts[run.lines];
  std::size_t i = 0;
  for (std::size_t at = run.starts[0]; at < end;) {
    const void* tab = std::memchr(bytes + at, '\t', end - at);
    if (tab == nullptr) break;
    const auto offset = static_cast<std::size_t>(static_cast<const char*>(tab) - bytes);
    while (run.starts[i + 1] <= offset) ++i;
    at = run.starts[i + 1];
    if (offset - run.starts[i] >= shownBytes) continue;
    const std::size_t shown = std::min(static_cast<std::size_t>(run.lengths[i]), shownBytes);
    const std::size_t lineCells = CellsOfTabbedLine<false>(run.text, run.starts[i], offset - run.starts[i], shown);
    if (lineCells <= kRowCells) {
      const int n = static_cast<int>(lineCells);
      const auto line = static_cast<std::uint32_t>(i - from);
      tabbedScratch_.push_back(TabbedLine{line, line, n, 0});
      cells = std::max(cells, n);
      continue;
    }
    // its blanks run past the row: kept with the run where the next line
    // covers what it writes into the next row's panel, else shown on its
    // own, after the lines before it
    if (i + 1 < run.lines && !Utf8Noted() &&
        WideLineCovered(lineCells, std::min(static_cast<std::size_t>(run.lengths[i + 1]), shownBytes))) {
      const auto line = static_cast<std::uint32_t>(i - from);
      KeepCoveredWide(TabbedLine{line, line, kRowCells, 0}, run.Line(i).substr(0, shown), lineCells, false);
      cells = kRowCells;
      continue;
    }
    keep(i);
    const SourceLine line = run.At(i);
    StepPanel(variant, previewRow, [&](int row) { ShowWideAt(row, line, lineCells, width, variant); });
    from = i + 1;
    cells = width;
  }
  keep(run.lines);
}

void LoopScreen::PanelCounted(const CountedLines& counted, int width, PanelVariant variant, std::int16_t& previewRow,
                              CountedFormFeed formFeeds) {
  Begin();
  if (counted.lines == 0) return;
  const bool inPanel = previewRow >= kFirstPreviewRow && previewRow <= kLastPreviewRow && width <= kWidest && width >= 0;
  if (counted.utf8 && !counted.tabs && inPanel) {
    // lines of UTF-8 text that act on nothing: kept as a run, and found
    // from their end back with the cells they show
    NoteCounted(counted.bytes, counted.lines, formFeeds, counted.formFeeds > 0, width, width, variant, previewRow,
                true);
    return;
  }
  if (counted.utf8 || !inPanel) {
    std::string_view rest = counted.bytes;
    for (std::size_t i = 0; i < counted.lines; ++i) {
      std::string_view text = NextCountedLine(rest);
      const bool formFeed = counted.formFeeds > 0 && HoldsFormFeed(text);
      if (formFeed && formFeeds == CountedFormFeed::Break) {
        Panel(SourceLine{text, false, false, {}}, width, variant, previewRow);
        continue;
      }
      std::string blanked;
      if (formFeed) {
        blanked = text;
        FormFeedsToBlanks(blanked.data(), blanked.size());
        text = blanked;
      }
      const bool plain = !counted.utf8 && (!counted.tabs || text.find('\t') == std::string_view::npos);
      Panel(SourceLine{text, plain, counted.utf8, {}}, width, variant, previewRow);
    }
    return;
  }
  if (counted.tabs) {
    NoteTabbedLines(counted, formFeeds, width, variant, previewRow);
    return;
  }
  NoteCounted(counted.bytes, counted.lines, formFeeds, counted.formFeeds > 0, width, width, variant, previewRow);
}

void LoopScreen::NoteTabbedLines(const CountedLines& counted, CountedFormFeed formFeeds, int width,
                                 PanelVariant variant, std::int16_t& previewRow) {
  const std::string_view bytes = counted.bytes;
  const bool anyFormFeed = counted.formFeeds > 0;
  const bool blanks = anyFormFeed && formFeeds == CountedFormFeed::Blank;
  const bool breaks = anyFormFeed && formFeeds == CountedFormFeed::Break;
  const auto shownBytes = static_cast<std::size_t>(width);
  tabbedScratch_.clear();
  coveredWide_.clear();
  std::size_t from = 0;      // where the lines not yet kept start
  std::size_t fromLine = 0;  // and how many lines come before them
  int cells = width;
  for (std::size_t t = 0; t < counted.tabbedCount; ++t) {
    const CountedTab& tabbed = counted.tabbed[t];
    if (tabbed.firstTab >= shownBytes) continue;  // past the bytes shown
    const std::size_t start = tabbed.start;
    if (breaks && HoldsFormFeed(LineOf(bytes, start, bytes.find('\n', start)))) continue;  // shows nothing
    const std::size_t lineCells = CellsOfTabbedLine<true>(bytes, start, tabbed.firstTab, shownBytes);
    if (lineCells <= kRowCells) {
      const int n = static_cast<int>(lineCells);
      const auto line = static_cast<std::uint32_t>(tabbed.line - fromLine);
      tabbedScratch_.push_back(TabbedLine{static_cast<std::uint32_t>(start - from), line, n, 0});
      cells = std::max(cells, n);
      continue;
    }
    // its blanks run past the row: kept with the lines where the next one
    // covers what it writes into the next row's panel, else shown on its
    // own, after the lines before it
    const std::size_t end = bytes.find('\n', start);
    if (end != std::string_view::npos && end + 1 < bytes.size() && !Utf8Noted()) {
      const std::string_view next = LineOf(bytes, end + 1, bytes.find('\n', end + 1));
      const std::size_t nextCells = breaks && HoldsFormFeed(next) ? 0 : std::min(next.size(), shownBytes);
      if (WideLineCovered(lineCells, nextCells)) {
        const auto line = static_cast<std::uint32_t>(tabbed.line - fromLine);
        KeepCoveredWide(TabbedLine{static_cast<std::uint32_t>(start - from), line, kRowCells, 0},
                        LineOf(bytes, start, end).substr(0, shownBytes), lineCells, blanks);
        cells = kRowCells;
        continue;
      }
    }
    if (start > from) {
      NoteCounted(bytes.substr(from, start - from), tabbed.line - fromLine, formFeeds, anyFormFeed, cells, width,
                  variant, previewRow);
    }
    const std::string_view text = LineOf(bytes, start, end);
    SourceLine line{text, false, false, {}};
    if (blanks && HoldsFormFeed(text)) {
      std::string& copy = line.Own();
      FormFeedsToBlanks(copy.data(), copy.size());
    }
    StepPanel(variant, previewRow, [&](int row) { ShowWideAt(row, line, lineCells, width, variant); });
    from = end + 1;
    fromLine = tabbed.line + 1;
    cells = width;
  }
  if (from < bytes.size()) {
    NoteCounted(bytes.substr(from), counted.lines - fromLine, formFeeds, anyFormFeed, cells, width, variant,
                previewRow);
  }
}

void LoopScreen::ShowWideAt(int row, const SourceLine& line, std::size_t cells, int width, PanelVariant variant) {
  // the last row it writes on, from column 5
  const auto lastRow = static_cast<std::size_t>(row) + (kPanelColumn - 1 + cells - 1) / kColumns;
  if (Utf8Noted() || lastRow > static_cast<std::size_t>(row) + 1) {
    ShowAt(row, line, width);  // everything noted first
    return;
  }
  // Kept as a run of its own, which the rows' copies take as they take
  // every line; what it writes past the panel's rows (only such lines
  // write there, and the frame) is drawn when the console catches up,
  // before the rows' copies write over what it leaves in them, and again
  // after the frame if it came after the frame.
  MakeRoomForRun(false, width, variant);
  const int k = runsNoted_++;
  std::string& bytes = runBytes_[k];
  bytes.assign(line.text.substr(0, static_cast<std::size_t>(width)));
  runs_[k] = NotedRun{LineRun{bytes, nullptr, nullptr, 1}, row - kFirstPreviewRow};
  runs_[k].wide = true;
  runs_[k].ownBytes = true;
  widestUpTo_[k] = std::max(k > 0 ? widestUpTo_[k - 1] : 0, kRowCells);
  runWidth_ = width;
  runVariant_ = variant;
  NoteWideLine(bytes, row, static_cast<int>(cells), false);
  // (its line end leaves no wrap pending)
  last_ = Last{Op::Move, static_cast<int>(lastRow) + 1, 1};
}

void LoopScreen::KeepCoveredWide(const TabbedLine& line, std::string_view text, std::size_t cells, bool blanks) {
  tabbedScratch_.push_back(line);
  coveredWide_.push_back(CoveredWide{line.line, text, static_cast<int>(cells), blanks});
}

void LoopScreen::NoteWideLine(std::string_view text, int row, int cells, bool blanks) {
  // An older one on the same row that takes no more cells leaves nothing
  // of its own past the panel's rows.
  std::vector<WideLine>& lines = wideLines_[row - kFirstPreviewRow];
  std::erase_if(lines, [&](const WideLine& older) { return older.cells <= cells; });
  WideLine& wide = lines.emplace_back(WideLine{std::string(text), row, cells, runWidth_, attribute_, ++stamp_});
  if (blanks) FormFeedsToBlanks(wide.text.data(), wide.text.size());
}

void LoopScreen::DrawWideLinesPastFrame(std::uint64_t frameStamp) {
  for (const WideLine* each : wideOrder_) {
    const WideLine& wide = *each;
    if (wide.stamp < frameStamp) continue;
    // its cells from the frame's column on, and on the next row those up to
    // its panel and from the frame's column on (on the row below the panel,
    // all of them)
    char cells[2 * kColumns];
    const std::optional<std::string_view> shown = WithTabsAsBlanks(wide.text, cells, sizeof cells);
    if (!shown || shown->size() <= kRowCells) continue;
    console_.SetAttribute(wide.attribute);
    // its cells [from, to) that it has, from the column of the row
    const auto write = [&](int row, int column, std::size_t from, std::size_t to) {
      to = std::min(to, shown->size());
      if (from >= to) return;
      console_.MoveCursor(row, column);
      console_.WritePlainText(shown->substr(from, to - from), Ending::SameLine);
    };
    constexpr std::size_t kNextRow = kColumns - kPanelColumn + 1;  // its first cell on the next row
    constexpr std::size_t kNextFrame = kColumns + kRowCells;       // its cell at that row's frame column
    write(wide.row, kPanelColumn + kRowCells, kRowCells, kNextRow);
    if (wide.row == kLastPreviewRow) {
      write(wide.row + 1, 1, kNextRow, SIZE_MAX);
      continue;
    }
    write(wide.row + 1, 1, kNextRow, kNextRow + kPanelColumn - 1);
    write(wide.row + 1, kPanelColumn + kRowCells, kNextFrame, SIZE_MAX);
  }
}

void LoopScreen::LayWideUnder(const NotedRun& noted, int row, int& covered) {
  // its cells from column 5 on, on its row and from column 1 of the next
  // (no more than two rows' worth: a longer one is not kept)
  char cells[2 * kColumns];
  const std::optional<std::string_view> shown = WithTabsAsBlanks(noted.run.text, cells, sizeof cells);
  if (!shown) return;
  const int length = static_cast<int>(shown->size());
  if (row == noted.start) {
    if (covered < kRowCells) LayLineUnder(rows_[row], shown->data(), kRowCells, covered);
    return;
  }
  // (the next row's column 5 takes its cell 80)
  constexpr int kNextRowPanel = kColumns;
  const int onNext = std::min(length - kNextRowPanel, kRowCells);
  if (onNext > covered) LayLineUnder(rows_[row], shown->data() + kNextRowPanel, onNext, covered);
}

void LoopScreen::WriteRow(int index) {
  Row& copy = rows_[index];
  if (copy.extent == 0) return;
  console_.SetAttribute(panelAttribute_);
  console_.MoveCursor(kFirstPreviewRow + index, kPanelColumn);
  console_.WritePlainText(std::string_view(copy.text, static_cast<std::size_t>(copy.extent)), Ending::SameLine);
  copy.extent = 0;
}

void LoopScreen::NoteCounted(std::string_view bytes, std::size_t lines, CountedFormFeed formFeeds, bool anyFormFeed,
                             int cells, int width, PanelVariant variant, std::int16_t& previewRow, bool utf8) {
  NoteRun(LineRun{bytes, nullptr, nullptr, lines}, true, utf8, width, variant, previewRow);
  NotedRun& noted = runs_[runsNoted_ - 1];
  noted.formFeedsAsBlanks = anyFormFeed && formFeeds == CountedFormFeed::Blank;
  noted.breaks = anyFormFeed && formFeeds == CountedFormFeed::Break;
  KeepTabbedLines(cells);
  // a page break shows nothing, and leaves the cursor at its row
  if (noted.breaks && LastLineHoldsFormFeed(bytes)) {
    const int lastRow = (previewRow - kFirstPreviewRow + kRowsOfPanel - 1) % kRowsOfPanel;
    last_ = Last{Op::Move, kFirstPreviewRow + lastRow, kPanelColumn};
  }
}

void LoopScreen::KeepTabbedLines(int cells) {
  const int k = runsNoted_ - 1;
  NotedRun& noted = runs_[k];
  noted.cells = cells;
  widestUpTo_[k] = std::max(widestUpTo_[k], cells);
  noted.tabbedFrom = tabbed_.size();
  noted.tabbedCount = tabbedScratch_.size();
  int widest = 0;
  for (TabbedLine& line : tabbedScratch_) line.widestUpTo = widest = std::max(widest, line.cells);
  tabbed_.insert(tabbed_.end(), tabbedScratch_.begin(), tabbedScratch_.end());
  tabbedScratch_.clear();
  // its wide lines kept with it, for what they write past the panel's rows
  const RunRows rows{runVariant_, noted.start};
  for (const CoveredWide& wide : coveredWide_) {
    const RunRows::Rows at = rows.Of(wide.line);
    for (const int row : {at.first, at.second}) {
      if (row >= 0) NoteWideLine(wide.text, kFirstPreviewRow + row, wide.cells, wide.blanks);
    }
  }
  coveredWide_.clear();
}

void LoopScreen::MakeRoomForRun(bool utf8, int width, PanelVariant variant) {
  // bytes over UTF-8 lines, or UTF-8 lines over bytes: those go first (no
  // row takes bytes while UTF-8 runs are kept)
  const auto rowBytes = [this] {
    return std::any_of(std::begin(rows_), std::end(rows_), [](const Row& row) { return row.extent > 0; });
  };
  if (utf8 ? runsNoted_ > 0 ? !runs_[0].utf8 : rowBytes() : Utf8Noted()) DrawNow();
  NotePanel();
  if (runsNoted_ > 0 && (runsNoted_ == kRunsNoted || width != runWidth_ || variant != runVariant_)) PutRunsInRows();
}

void LoopScreen::NoteUtf8Line(std::string_view text, int width, PanelVariant variant, std::int16_t& previewRow) {
  // Lines noted one by one go into a run of their own, their bytes kept
  // with it (copied again if they show: the run's place is taken again once
  // the runs are put), up to a few thousand bytes.
  constexpr std::size_t kRunBytes = 16 * 1024;
  // (a line that shows nothing may have moved the row on since)
  if (runsNoted_ > 0 && runs_[runsNoted_ - 1].utf8 && runs_[runsNoted_ - 1].ownBytes &&
      runs_[runsNoted_ - 1].rowAfter == previewRow &&
      width == runWidth_ && variant == runVariant_ && panelAttribute_ == attribute_ &&
      runBytes_[runsNoted_ - 1].size() < kRunBytes) {
    NotedRun& noted = runs_[runsNoted_ - 1];
    std::string& bytes = runBytes_[runsNoted_ - 1];
    bytes.append(text);
    bytes.push_back('\n');
    noted.run.text = bytes;
    ++noted.run.lines;
    MovePast(noted, previewRow);
    return;
  }
  MakeRoomForRun(true, width, variant);
  std::string& bytes = runBytes_[runsNoted_];
  bytes.assign(text);
  bytes.push_back('\n');
  NoteRun(LineRun{bytes, nullptr, nullptr, 1}, true, true, width, variant, previewRow);
  runs_[runsNoted_ - 1].ownBytes = true;
}

void LoopScreen::NoteRun(const LineRun& run, bool counted, bool utf8, int width, PanelVariant variant,
                         std::int16_t& previewRow) {
  MakeRoomForRun(utf8, width, variant);
  const int start = previewRow - kFirstPreviewRow;
  const int k = runsNoted_++;
  runs_[k] = NotedRun{run, start, counted, false, false, width};
  runs_[k].utf8 = utf8;
  widestUpTo_[k] = std::max(k > 0 ? widestUpTo_[k - 1] : 0, width);
  runWidth_ = width;
  runVariant_ = variant;
  MovePast(runs_[k], previewRow);
}

void LoopScreen::MovePast(NotedRun& noted, std::int16_t& previewRow) {
  const RunRows::Rows last = RunRows{runVariant_, noted.start}.Of(noted.run.lines - 1);
  const int lastShown = last.second >= 0 ? last.second : last.first;
  previewRow = static_cast<std::int16_t>(kFirstPreviewRow + (lastShown + 1) % kRowsOfPanel);
  noted.rowAfter = previewRow;
  // the last line's end takes the cursor to the start of the row below it
  last_ = Last{Op::Move, kFirstPreviewRow + lastShown + 1, 1};
}

// The row shows of each line what the lines after it do not cover: the
// runs from the last back, each from its last line on the row back through
// the lines on it (every tenth, or with RepeatAtWrap every ninth, and on the
// rows below the top never a line put at the top itself), until the row is
// covered across the panel's width; nothing before shows then.
void LoopScreen::PutRunsInRows() {
  if (runsNoted_ == 0) return;
  if (runs_[0].utf8) {
    PutUtf8Runs();
    return;
  }
  int covered[kRowsOfPanel] = {};
  for (int k = runsNoted_ - 1; k >= 0; --k) {
    if (runs_[k].wide) {
      const int row = runs_[k].start;
      if (k >= putFrom_[row]) LayWideUnder(runs_[k], row, covered[row]);
      if (row + 1 < kRowsOfPanel && k >= putFrom_[row + 1]) LayWideUnder(runs_[k], row + 1, covered[row + 1]);
    } else {
      // into every row at once, but for the rows that hold what is newer
      int cells[kRowsOfPanel];
      for (int row = 0; row < kRowsOfPanel; ++row) cells[row] = k >= putFrom_[row] ? covered[row] : kRowCells;
      LayUnder(k, cells);
      for (int row = 0; row < kRowsOfPanel; ++row) {
        if (k >= putFrom_[row]) covered[row] = cells[row];
      }
    }
    // no line before shows where every row is covered as far as those lines reach
    if (k > 0 && std::all_of(std::begin(covered), std::end(covered),
                             [&](int cells) { return cells >= widestUpTo_[k - 1]; })) {
      break;
    }
  }
  runsNoted_ = 0;
  tabbed_.clear();
  std::fill(std::begin(putFrom_), std::end(putFrom_), 0);
}

void LoopScreen::PutRunsInRow(int row) {
  if (runsNoted_ > 0 && runs_[0].utf8) {
    // (one walk back finds what every row takes, as soon as what one takes)
    PutUtf8Runs();
    return;
  }
  int covered = 0;
  for (int k = runsNoted_ - 1; k >= putFrom_[row] && covered < widestUpTo_[k]; --k) {
    if (runs_[k].wide) {
      if (runs_[k].start == row || runs_[k].start + 1 == row) LayWideUnder(runs_[k], row, covered);
    } else {
      int cells[kRowsOfPanel];
      std::fill(std::begin(cells), std::end(cells), kRowCells);
      cells[row] = covered;
      LayUnder(k, cells);
      covered = cells[row];
    }
  }
  putFrom_[row] = runsNoted_;
}

// No line shows more cells than the panel's width but one that holds a tab:
// the lines are walked back until every row is covered that far, then only
// the tabbed lines before them.
void LoopScreen::LayUnder(int k, int (&covered)[kRowsOfPanel]) {
  const NotedRun& noted = runs_[k];
  if (noted.counted) {
    LayTabbedUnder(noted, LayCountedUnder(k, covered), covered);
    return;
  }
  for (int row = 0; row < kRowsOfPanel; ++row) {
    if (covered[row] < runWidth_) LayRunUnder(noted, row, covered[row]);
  }
  // (those a row went through take no more cells than its cover)
  LayTabbedUnder(noted, noted.tabbedCount, covered);
}

void LoopScreen::LayTabbedUnder(const NotedRun& noted, std::size_t count, int (&covered)[kRowsOfPanel]) {
  const TabbedLine* tabbed = tabbed_.data() + noted.tabbedFrom;
  const RunRows rows{runVariant_, noted.start};
  int lowest = *std::min_element(std::begin(covered), std::end(covered));
  for (std::size_t j = count; j-- > 0 && lowest < tabbed[j].widestUpTo;) {
    const TabbedLine& line = tabbed[j];
    const RunRows::Rows at = rows.Of(line.line);
    bool laid = false;
    for (const int row : {at.first, at.second}) {
      if (row < 0 || line.cells <= covered[row]) continue;
      LayCountedLineUnder(noted, TabbedText(noted, line), true, line.cells, rows_[row], covered[row]);
      laid = true;
    }
    if (laid) lowest = *std::min_element(std::begin(covered), std::end(covered));
  }
}

std::string_view LoopScreen::TabbedText(const NotedRun& noted, const TabbedLine& line) const {
  if (!noted.counted) return noted.run.Line(line.line);
  // (no further than a few bytes past those shown)
  const std::string_view head = noted.run.text.substr(line.start, static_cast<std::size_t>(runWidth_) + 2);
  return LineOf(head, 0, head.find('\n'));
}

void LoopScreen::LayRunUnder(const NotedRun& noted, int row, int& covered) {
  const int width = runWidth_;
  const bool repeats = runVariant_ == PanelVariant::RepeatAtWrap;
  const std::size_t stride = repeats ? kRowsOfPanel - 1 : kRowsOfPanel;
  const LineRun& run = noted.run;
  const RunRows rows{runVariant_, noted.start};
  // the run's last line on the row: among its last twenty lines, which
  // reach every row the run reaches
  std::size_t last = SIZE_MAX;
  for (std::size_t i = run.lines; i-- > 0 && run.lines - i <= 2 * kRowsOfPanel;) {
    const RunRows::Rows at = rows.Of(i);
    if (at.first == row || at.second == row) {
      last = i;
      break;
    }
  }
  if (last == SIZE_MAX) return;
  Row& copy = rows_[row];
  const std::size_t lowest = repeats && noted.start == 0 && row != 0 ? 1 : 0;
  // the run's tabbed lines up to line i
  const TabbedLine* tabbed = tabbed_.data() + noted.tabbedFrom;
  std::size_t tabbedUpTo = noted.tabbedCount;
  for (std::size_t i = last;; i -= stride) {
    while (tabbedUpTo > 0 && tabbed[tabbedUpTo - 1].start > i) --tabbedUpTo;
    const bool lineTabbed = tabbedUpTo > 0 && tabbed[tabbedUpTo - 1].start == i;
    const int length = lineTabbed ? tabbed[tabbedUpTo - 1].cells
                                  : static_cast<int>(std::min(run.lengths[i], static_cast<std::uint32_t>(width)));
    if (length > covered) {
      if (lineTabbed) {
        LayCountedLineUnder(noted, run.Line(i), true, length, copy, covered);
      } else {
        LayLineUnder(copy, run.text.data() + run.starts[i], length, covered);
      }
      if (covered >= width) break;
    }
    if (i < lowest + stride) break;
  }
}

void LoopScreen::LayCountedLineUnder(const NotedRun& noted, std::string_view text, bool tabbed, int length, Row& copy,
                                     int& covered) {
  if (noted.breaks && HoldsFormFeed(text)) return;  // shows nothing
  const int from = covered;
  if (tabbed) {
    // (a line kept with its run may run on past the row)
    char shown[2 * kColumns];
    static_cast<void>(CountedCells(text.substr(0, static_cast<std::size_t>(runWidth_)), noted.formFeedsAsBlanks, shown,
                                   sizeof shown));
    LayLineUnder(copy, shown, length, covered);
  } else {
    LayLineUnder(copy, text.data(), length, covered);
    if (noted.formFeedsAsBlanks) FormFeedsToBlanks(copy.text + from, static_cast<std::size_t>(length - from));
  }
}

void LoopScreen::LayLineUnder(Row& copy, const char* line, int length, int& covered) {
  std::memcpy(copy.text + covered, line + covered, static_cast<std::size_t>(length - covered));
  copy.extent = std::max(copy.extent, length);
  covered = length;
}

std::size_t LoopScreen::LayCountedUnder(int k, int (&covered)[kRowsOfPanel]) {
  // From the last line back, each found by the 10 that ends the line before
  // it, into its rows, for as long as a row is not covered as far as the
  // panel's width.
  const NotedRun& noted = runs_[k];
  const TabbedLine* tabbed = tabbed_.data() + noted.tabbedFrom;
  std::size_t tabbedLeft = noted.tabbedCount;
  std::size_t nextTabbed = tabbedLeft > 0 ? tabbed[tabbedLeft - 1].start : SIZE_MAX;
  const int width = runWidth_;
  const std::string_view bytes = noted.run.text;
  int open = 0;
  for (int row = 0; row < kRowsOfPanel; ++row) open += covered[row] < width ? 1 : 0;
  if (open == 0) return tabbedLeft;
  const RunRows rows{runVariant_, noted.start};
  std::size_t i = noted.run.lines - 1;
  RunRows::Rows at = rows.Of(i);
  LinesBack lines(bytes);
  std::size_t start = 0;
  std::size_t end = 0;
  std::string_view text;
  int length = 0;
  bool lineTabbed = false;
  // (a row covered as far as the line reaches takes nothing of it)
  const auto layUnder = [&](int row) {
    if (length <= covered[row]) return;
    const bool wasOpen = covered[row] < width;
    LayCountedLineUnder(noted, text, lineTabbed, length, rows_[row], covered[row]);
    if (wasOpen && covered[row] >= width) --open;
  };
  const auto measure = [&] {
    text = LineOf(bytes, start, end);
    lineTabbed = start == nextTabbed;
    if (lineTabbed) {
      length = tabbed[--tabbedLeft].cells;
      nextTabbed = tabbedLeft > 0 ? tabbed[tabbedLeft - 1].start : SIZE_MAX;
    } else {
      length = static_cast<int>(std::min(text.size(), static_cast<std::size_t>(width)));
    }
  };
  // A line is passed by its bytes alone where they are no more than its
  // rows' cover: it shows no more cells than it has bytes, unless it holds
  // a tab.
  if (runVariant_ == PanelVariant::RepeatAtWrap) {
    while (open > 0 && lines.Next(start, end)) {
      const int cover = at.second >= 0 ? std::min(covered[at.first], covered[at.second]) : covered[at.first];
      if (start == nextTabbed || end - start > static_cast<std::size_t>(cover)) {
        measure();
        layUnder(at.first);
        if (at.second >= 0) layUnder(at.second);
      }
      if (i > 0) at = rows.Before(at, i--);
    }
    return tabbedLeft;
  }
  // (the advancing panel's rows are stepped back on their own)
  int row = at.first;
  while (lines.Next(start, end)) {
    if (start == nextTabbed || end - start > static_cast<std::size_t>(covered[row])) {
      measure();
      layUnder(row);
      if (open == 0) break;
    }
    row = row == 0 ? kRowsOfPanel - 1 : row - 1;
  }
  return tabbedLeft;
}

void LoopScreen::PutUtf8Runs() {
  // Of the rows' lines, from the last back, those that take more cells than
  // every line after them (the others show nothing once those are drawn
  // over them); then into each row's list, the oldest first.
  Utf8FoundRows found;
  int count[kRowsOfPanel] = {};
  int covered[kRowsOfPanel] = {};
  for (int k = runsNoted_ - 1; k >= 0; --k) {
    FindUtf8Under(k, covered, found, count);
    if (k > 0 && std::all_of(std::begin(covered), std::end(covered),
                             [&](int cells) { return cells >= widestUpTo_[k - 1]; })) {
      break;
    }
  }
  for (int row = 0; row < kRowsOfPanel; ++row) {
    for (int n = count[row]; n-- > 0;) {
      const Utf8Found& line = found[row][n];
      Utf8Line& noted = AddUtf8Line(row, line.text, runWidth_, line.cells, !line.copy);
      if (line.blanks) FormFeedsToBlanks(noted.text.data(), noted.text.size());
    }
  }
  runsNoted_ = 0;
}

void LoopScreen::FindUtf8Under(int k, int (&covered)[kRowsOfPanel], Utf8FoundRows& found,
                               int (&count)[kRowsOfPanel]) {
  const NotedRun& noted = runs_[k];
  int open = 0;
  for (int row = 0; row < kRowsOfPanel; ++row) open += covered[row] < noted.cells ? 1 : 0;
  const RunRows rows{runVariant_, noted.start};
  std::size_t i = noted.run.lines - 1;
  RunRows::Rows at = rows.Of(i);
  // A line takes no more cells than it has bytes: one whose bytes are no
  // more than its row's cover shows nothing.
  const auto find = [&](int row, std::string_view text) {
    if (text.size() <= static_cast<std::size_t>(covered[row])) return;
    if (noted.breaks && HoldsFormFeed(text)) return;  // shows nothing
    const int cells = console_.Utf8Cells(text, runWidth_);
    if (cells <= covered[row]) return;
    const bool blanks = noted.formFeedsAsBlanks && HoldsFormFeed(text);
    found[row][count[row]++] = Utf8Found{text, cells, blanks || noted.ownBytes, blanks};
    covered[row] = cells;
    if (cells >= noted.cells) --open;
  };
  const auto findAt = [&](std::string_view text) {
    find(at.first, text);
    if (at.second >= 0) find(at.second, text);
    if (i > 0) at = rows.Before(at, i--);
  };
  if (!noted.counted) {
    for (std::size_t line = noted.run.lines; open > 0 && line-- > 0;) findAt(noted.run.Line(line));
    return;
  }
  const std::string_view bytes = noted.run.text;
  LinesBack lines(bytes);
  std::size_t start = 0;
  std::size_t end = 0;
  while (open > 0 && lines.Next(start, end)) findAt(LineOf(bytes, start, end));
}

long long LastOfSameWidth(long long number) {
  if (number < 0) return number;
  long long high = 9;
  while (number > high) {
    high = high > std::numeric_limits<long long>::max() / 10 ? std::numeric_limits<long long>::max() : high * 10 + 9;
  }
  return high;
}

void LoopScreen::SetSameWidth(long long number) {
  if (number < 0) {
    sameWidthLow_ = sameWidthHigh_ = number;  // rare enough to draw every change
    return;
  }
  sameWidthHigh_ = LastOfSameWidth(number);
  constexpr long long kLowestOfTheWidest = 1'000'000'000'000'000'000;
  sameWidthLow_ = sameWidthHigh_ == 9                                         ? 0
                  : sameWidthHigh_ == std::numeric_limits<long long>::max() ? kLowestOfTheWidest
                                                                              : (sameWidthHigh_ + 1) / 10;
}

LoopScreen::Utf8Line& LoopScreen::AddUtf8Line(int index, std::string_view text, int width, int cells,
                                              bool borrowed) {
  Utf8Row& lines = utf8Rows_[index];
  // An older line that takes no more cells shows nothing once this one is
  // drawn over it (a wide character this one cuts in two is blanked either
  // way). So a row's lines take fewer cells from the oldest on, and those
  // that this one covers are the newest.
  while (lines.count > 0 && lines.lines[lines.count - 1].cells <= cells) {
    --lines.count;
    --utf8Noted_;
  }
  if (lines.count == kUtf8LinesARow) DrawOldestUtf8(index);
  Utf8Line& noted = lines.lines[lines.count++];
  ++utf8Noted_;
  noted.owned = !borrowed;
  if (borrowed) {
    noted.borrowed = text;
  } else {
    noted.text.assign(text);
  }
  noted.width = width;
  noted.cells = cells;
  noted.attribute = panelAttribute_;
  return noted;
}

void LoopScreen::DrawOldestUtf8(int index) {
  // (no other row, and nothing else noted, meets it)
  Utf8Row& lines = utf8Rows_[index];
  {
    const Undeferred now(*this);
    const Utf8Line& oldest = lines.lines[0];
    console_.SetAttribute(oldest.attribute);
    console_.MoveCursor(kFirstPreviewRow + index, kPanelColumn);
    ShowLine(console_, SourceLine{oldest.Text(), false, true, {}}, oldest.width);
    console_.SetAttribute(attribute_);
  }
  std::rotate(std::begin(lines.lines), std::begin(lines.lines) + 1, std::begin(lines.lines) + lines.count);
  --lines.count;
  --utf8Noted_;
}

void LoopScreen::KeepUtf8Lines() {
  for (Utf8Row& lines : utf8Rows_) {
    for (int n = 0; n < lines.count; ++n) {
      Utf8Line& noted = lines.lines[n];
      if (noted.owned) continue;
      noted.text.assign(noted.borrowed);
      noted.owned = true;
    }
  }
}

void LoopScreen::DrawNow() {
  const Undeferred now(*this);
  CatchUp();
}

void LoopScreen::Draw(Op op) {
  switch (op) {
    case Op::Frame:
      console_.SetColour(kFrameForeground, kFrameBackground);
      folimatic::DrawFrame(console_);
      break;
    case Op::Range:
      console_.MoveCursor(range_.row, kPanelColumn);
      folimatic::RangeLine(console_, range_.endOfFilePrefix, range_.fileName, range_.firstPage, range_.lastPage);
      break;
    case Op::Counter:
      folimatic::PageCounter(console_, counterColumn_, counterNumber_);
      break;
    case Op::None:
    case Op::Move:
    case Op::Panel:
      break;
  }
}

void LoopScreen::CatchUp() {
  if (!pending_) return;
  pending_ = false;
  PutRunsInRows();
  // The lines whose tabs' blanks ran past their rows, in their order: the
  // rows' copies write over what they leave in the panel's rows.
  wideOrder_.clear();
  for (const std::vector<WideLine>& lines : wideLines_) {
    for (const WideLine& wide : lines) wideOrder_.push_back(&wide);
  }
  std::sort(wideOrder_.begin(), wideOrder_.end(),
            [](const WideLine* a, const WideLine* b) { return a->stamp < b->stamp; });
  for (const WideLine* each : wideOrder_) {
    const WideLine& wide = *each;
    console_.SetAttribute(wide.attribute);
    console_.MoveCursor(wide.row, kPanelColumn);
    ShowLine(console_, SourceLine{wide.text, false, false, {}}, wide.width);
  }
  // the panel's rows next: nothing else meets them
  if (panelNoted_) {
    for (int row = 0; row < kRowsOfPanel; ++row) WriteRow(row);
    panelNoted_ = false;
  }
  for (int row = 0; row < kRowsOfPanel; ++row) {
    Utf8Row& lines = utf8Rows_[row];
    for (int n = 0; n < lines.count; ++n) {
      const Utf8Line& noted = lines.lines[n];
      console_.SetAttribute(noted.attribute);
      console_.MoveCursor(kFirstPreviewRow + row, kPanelColumn);
      ShowLine(console_, SourceLine{noted.Text(), false, true, {}}, noted.width);
    }
    lines.count = 0;
  }
  utf8Noted_ = 0;
  // the parts, each once, in the order of their last drawings
  Part* parts[] = {&frame_, &rangeLine_, &counter_};
  std::sort(std::begin(parts), std::end(parts), [](const Part* a, const Part* b) { return a->stamp < b->stamp; });
  for (Part* part : parts) {
    if (part->stamp == 0) continue;
    console_.SetAttribute(part->attribute);
    Draw(part->op);
    if (part->op == Op::Frame) DrawWideLinesPastFrame(part->stamp);
    part->stamp = 0;
  }
  for (std::vector<WideLine>& lines : wideLines_) lines.clear();
  wideOrder_.clear();
  // the cursor where the last drawing left it, and its colour
  if (last_.op == Op::Move) console_.MoveCursor(last_.row, last_.column);
  last_ = Last{};
  console_.SetAttribute(attribute_);
}

}  // namespace folimatic
