// The loop screen against drawing every line: whatever the lines shown in
// the panel hold, whatever else is written anywhere and in whatever order the
// frame, the range line, the counter and the panel are noted, every cell, the
// cursor, the colour and the beeps are exactly as drawing each at once
// whenever anyone looks.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>

#include "jobs/frame.h"
#include "jobs/job_screen.h"
#include "jobs/loop_screen.h"
#include "jobs/page_rules.h"
#include "platform/source_line.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/counted_tabs.h"
#include "tests/support/scripted_console.h"

namespace {

using folimatic::Console;
using folimatic::Ending;
using folimatic::Screen;
using folimatic::testing::ScriptedConsole;

void ExpectSame(const Screen& quick, const Screen& full) {
  for (int row = 1; row <= folimatic::kRows; ++row) {
    for (int column = 1; column <= folimatic::kColumns; ++column) {
      FUZZ_CHECK(quick.At(row, column) == full.At(row, column));
    }
  }
  FUZZ_CHECK(quick.Row() == full.Row());
  FUZZ_CHECK(quick.Column() == full.Column());
  FUZZ_CHECK(quick.WrapPending() == full.WrapPending());
  FUZZ_CHECK(quick.Attribute() == full.Attribute());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  folimatic::fuzzing::FuzzInput input(data, size);
  // any bytes in the name; long names run over the frame
  const std::string name(input.Bytes(input.Between(0, 120)));
  const std::string_view prefix = input.Byte() & 1 ? "Checking  " : "Checking   ";
  const auto firstPage = static_cast<std::int16_t>(input.Word());
  const std::int16_t lastPage = input.Byte() & 1 ? folimatic::END_OF_FILE_PAGE : static_cast<std::int16_t>(input.Word());
  ScriptedConsole quick;
  ScriptedConsole full;
  for (ScriptedConsole* each : {&quick, &full}) {
    each->console.ClearScreen();
    folimatic::DrawFrame(each->console);
    folimatic::DrawPreviewFrame(each->console);
  }
  // The runs' lines stay where they are until the loop screen is told that
  // they go, as a reader's do until its next block.
  struct KeptRun {
    std::string text;
    std::vector<std::uint32_t> starts;
    std::vector<std::uint32_t> lengths;
  };
  std::deque<KeptRun> kept;
  folimatic::LoopScreen loop(quick.console, folimatic::RangeText{3, prefix, name, firstPage, lastPage});
  std::int16_t quickRow = folimatic::kFirstPreviewRow;
  std::int16_t fullRow = folimatic::kFirstPreviewRow;
  while (!input.Empty()) {
    const std::uint8_t step = input.Byte();
    switch (step % 7) {
      case 0:
        loop.Frame();
        folimatic::DrawFrame(full.console);
        break;
      case 1:
        loop.RangeLine();
        full.console.MoveCursor(3, 5);
        folimatic::RangeLine(full.console, prefix, name, firstPage, lastPage);
        break;
      case 2: {  // the counter, now and then one too wide for its row
        const int column = step & 0x40 ? 50 : 55;
        const long long number =
            step & 0x80 ? static_cast<long long>(input.Word()) * 1000003 : static_cast<std::int16_t>(input.Byte() % 4);
        loop.PageCounter(number, column);
        folimatic::PageCounter(full.console, column, number);
        break;
      }
      case 3: {  // a line in the panel, mostly plain, now and then of a UTF-8 source
        const std::string line(input.Bytes(input.Between(0, 90)));
        const auto variant = step & 0x40 ? folimatic::PanelVariant::Advancing : folimatic::PanelVariant::RepeatAtWrap;
        const int width = step & 0x08 ? 60 : 70;
        // now and then a line of UTF-8 text, which is never plain
        const bool utf8 = (step & 0x80) != 0;
        // plain as the reader says: no byte below 32
        bool plain = true;
        for (const char c : line) plain = plain && static_cast<unsigned char>(c) >= 32;
        plain = plain && !utf8;
        if (plain && (step & 0x10) != 0) {
          // a run of plain lines at once, as the jobs take them, or lines
          // counted in one go (those of a UTF-8 source now and then, or
          // with form feeds that show as blanks or are breaks, or with
          // tabs); now and then the runs before it go first
          const std::uint8_t kind = input.Byte();
          if (step & 0x20) {
            loop.LettingGoOfRuns();
            for (KeptRun& gone : kept) std::fill(gone.text.begin(), gone.text.end(), '#');
            kept.clear();
          }
          std::string& text = kept.emplace_back().text;
          std::vector<std::uint32_t>& starts = kept.back().starts;
          std::vector<std::uint32_t>& lengths = kept.back().lengths;
          const std::string_view end = kind & 0x02 ? "\n" : "\r\n";
          const bool utf8Source = (kind & 0x08) != 0;
          const bool formFeeds = (kind & 0x11) == 0x11;
          // the lines may hold tabs; counted lines' form feeds may be page
          // breaks, whose lines show nothing
          const bool tabs = (kind & 0x20) != 0;
          const bool breaks = formFeeds && (kind & 0x40) != 0;
          for (int count = input.Between(1, kind & 0x04 ? 400 : 40); count > 0; --count) {
            const std::size_t length = input.Between(0, 90);
            starts.push_back(static_cast<std::uint32_t>(text.size()));
            for (std::size_t i = 0; i < length; ++i) {
              const auto byte = static_cast<char>(32 + input.Byte() % 95);
              // a UTF-8 source's lines hold characters of one cell
              // and of two, combining marks and bytes of no character
              if (utf8Source && byte >= 'A' && byte <= 'D') {
                static constexpr std::string_view kPieces[] = {"\xC3\xA9", "\xE4\xB8\xAD", "\xCC\x81", "\xFF"};
                text += kPieces[byte - 'A'];
                continue;
              }
              text += formFeeds && byte == '~' ? '\f' : tabs && (byte == '}' || byte == '|') ? '\t' : byte;
            }
            lengths.push_back(static_cast<std::uint32_t>(text.size() - starts.back()));
            text += end;
          }
          starts.push_back(static_cast<std::uint32_t>(text.size()));
          const bool anyTab = text.find('\t') != std::string::npos;
          const folimatic::LineRun run{text, starts.data(), lengths.data(), lengths.size(), false, anyTab, utf8Source};
          if (kind & 0x01) {
            const std::vector<folimatic::CountedTab> tabbed = folimatic::testing::CountedTabsOf(text);
            loop.PanelCounted(folimatic::testing::WithTabbed(
                                  folimatic::CountedLines{text, run.lines, utf8Source, anyTab, formFeeds}, tabbed),
                              width, variant, quickRow,
                              breaks ? folimatic::CountedFormFeed::Break : folimatic::CountedFormFeed::Blank);
            for (std::size_t i = 0; i < run.lines; ++i) {
              std::string shown(run.Line(i));
              const bool isBreak = breaks && shown.find('\f') != std::string::npos;
              if (!isBreak) std::replace(shown.begin(), shown.end(), '\f', ' ');
              const bool plain = !utf8Source && !isBreak && shown.find('\t') == std::string::npos;
              const folimatic::SourceLine line{shown, plain, utf8Source, {}};
              folimatic::PreviewPanel(full.console, line, width, variant, fullRow);
            }
          } else {
            loop.PanelRun(run, width, variant, quickRow);
            for (std::size_t i = 0; i < run.lines; ++i) {
              const folimatic::SourceLine line{run.Line(i), false, utf8Source, {}};
              folimatic::PreviewPanel(full.console, line, width, variant, fullRow);
            }
          }
          break;
        }
        const folimatic::SourceLine read{line, plain, utf8, {}};
        loop.Panel(read, width, variant, quickRow);
        folimatic::PreviewPanel(full.console, read, width, variant, fullRow);
        break;
      }
      case 4: {  // someone else writes anywhere
        const int row = input.Between(1, folimatic::kRows);
        const int column = input.Between(1, folimatic::kColumns);
        const std::string text(input.Bytes(input.Between(0, 30)));
        for (ScriptedConsole* each : {&quick, &full}) {
          each->console.MoveCursor(row, column);
          each->console.WriteText(text, step & 0x80 ? Ending::NewLine : Ending::SameLine);
        }
        break;
      }
      case 5: {
        const int foreground = input.Between(0, 3) * 5;
        const int background = input.Between(0, 1);
        quick.console.SetColour(foreground, background);
        full.console.SetColour(foreground, background);
        break;
      }
      case 6:
        if (step & 0x40) {
          folimatic::DrawPreviewFrame(quick.console);
          folimatic::DrawPreviewFrame(full.console);
        } else {
          const int row = input.Between(1, folimatic::kRows);
          const int column = input.Between(1, folimatic::kColumns);
          loop.MoveCursor(row, column);
          full.console.MoveCursor(row, column);
        }
        break;
    }
    // someone looks now and then (a frame due, a wait, a failure report)
    if (step & 0x20) ExpectSame(quick.screen(), full.screen());
    FUZZ_CHECK(quickRow == fullRow);
  }
  ExpectSame(quick.screen(), full.screen());
  FUZZ_CHECK(quick.backend.Beeps() == full.backend.Beeps());
  return 0;
}
