// The loop screen of the page jobs leaves every cell, the cursor and the
// colour exactly as drawing each part in full would, whatever the lines hold
// and whatever else writes over the frame or looks at the screen.
#include "jobs/loop_screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jobs/frame.h"
#include "jobs/job_screen.h"
#include "tests/support/counted_tabs.h"
#include "tests/support/scripted_console.h"

namespace folimatic {
namespace {

using testing::ScreenText;
using testing::ScriptedConsole;

void ExpectSameScreen(const Screen& drawn, const Screen& full) {
  EXPECT_EQ(ScreenText(drawn), ScreenText(full));
  EXPECT_EQ(testing::ColourMap(drawn), testing::ColourMap(full));
  EXPECT_EQ(drawn.Row(), full.Row());
  EXPECT_EQ(drawn.Column(), full.Column());
  EXPECT_EQ(drawn.Attribute(), full.Attribute());
}

// A line as the reader gives it: plain when no byte is below 32.
SourceLine AsRead(std::string_view text) {
  const bool plain = std::none_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 32; });
  return SourceLine{text, plain, false, {}};
}

TEST(LoopScreen, LeavesTheScreenAsFullDrawingsWould) {
  const std::vector<std::string> lines = {
      "plain text",         "a\ttab\tor\ttwo\tthat\trun\tfar\tto\tthe\tright\tside", "up\x1e\x1e\x1e" "and over",
      "\x0b" "home",           "new\nline",  "carriage\rreturn", "\f", "text\fwith a form feed", "bell\a",
      std::string(100, 'w'), "",          "left\x1d\x1d\x1d\x1d\x1d\x1d\x1d" "side", "down\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f\x1f",
  };
  const std::vector<std::string> names = {"src.txt", std::string(70, 'n'), "beep\a.txt"};
  // page numbers of every width: past 16 bits, and of six digits or more,
  // which run over the frame's side and, from eight on, onto the next row
  const std::vector<std::int64_t> firstPages = {1, 32766, 99'998, 9'999'998};
  for (const std::string& name : names) {
    for (const PanelVariant variant : {PanelVariant::RepeatAtWrap, PanelVariant::Advancing}) {
      for (const std::int64_t firstPage : firstPages) {
        SCOPED_TRACE(name + ", from page " + std::to_string(firstPage));
        ScriptedConsole quick;
        ScriptedConsole full;
        for (ScriptedConsole* each : {&quick, &full}) {
          each->console.ClearScreen();
          DrawFrame(each->console);
          DrawPreviewFrame(each->console);
        }
        // the range line changes once, half way
        auto screen = std::make_unique<LoopScreen>(quick.console, RangeText{3, "Checking  ", name, 1, END_OF_FILE_PAGE});
        std::int16_t quickRow = kFirstPreviewRow;
        std::int16_t fullRow = kFirstPreviewRow;
        std::int64_t page = firstPage;
        for (int pass = 0; pass < 60; ++pass) {
          SCOPED_TRACE(pass);
          // mostly plain lines, now and then one of the others
          const std::string& line = pass % 3 == 0 ? lines[static_cast<std::size_t>(pass / 3) % lines.size()] : lines[0];
          const std::int16_t last = pass < 30 ? END_OF_FILE_PAGE : 40;
          if (pass == 30) {
            screen.reset();
            screen = std::make_unique<LoopScreen>(quick.console, RangeText{3, "Checking  ", name, 1, last});
          }
          screen->Frame();
          DrawFrame(full.console);
          if (pass % 5 == 4) {
            // the frame as drawn is what anyone looking now sees, even where
            // the range line is about to be put back over it
            ExpectSameScreen(quick.screen(), full.screen());
          }
          if (pass % 6 == 2 || pass % 6 == 3) {
            // the panel's frame drawn again over the corners it shares
            DrawPreviewFrame(quick.console);
            DrawPreviewFrame(full.console);
          }
          if (pass % 11 == 10) {
            // an error reported before the range line, over the frame's side
            for (ScriptedConsole* each : {&quick, &full}) {
              each->console.MoveCursor(4, 1);
              each->console.WriteText("Disk", Ending::SameLine);
            }
          }
          screen->RangeLine();
          full.console.MoveCursor(3, 5);
          RangeLine(full.console, "Checking  ", name, 1, last);
          screen->Panel(AsRead(line), 70, variant, quickRow);
          PreviewPanel(full.console, line, 70, variant, fullRow);
          if (pass % 7 == 0) ++page;
          screen->MoveCursor(15, 5);
          full.console.MoveCursor(15, 5);
          screen->PageCounter(page);
          PageCounter(full.console, 55, page);
          if (pass % 4 == 3) {
            // text that runs over the frame's sides far from the range line
            for (ScriptedConsole* each : {&quick, &full}) {
              each->console.MoveCursor(18, 75);
              each->console.WriteText("over the side", Ending::SameLine);
            }
          }
          if (pass % 17 == 16) {
            // someone else writes: an error message in its own colour
            for (ScriptedConsole* each : {&quick, &full}) {
              each->console.SetColour(14, 1);
              each->console.WriteText("Disk full", Ending::NewLine);
            }
          }
          // looked at now and then: what was noted in between is drawn then
          if (pass % 4 == 1 || pass == 59) ExpectSameScreen(quick.screen(), full.screen());
          EXPECT_EQ(quickRow, fullRow);
        }
        EXPECT_EQ(quick.backend.Beeps(), full.backend.Beeps());
      }
    }
  }
}

// Lines counted in one go show, row by row, what each leaves of the older
// lines on its row: here the newest ten lines are 20 bytes long, the ten
// before them 68 and the oldest 75, so that every row holds pieces of three
// lines. Then one line on its own over a row (before anyone looked), a run
// of lines, and counted lines again. Runs of lines that hold tabs show the
// same way.
TEST(LoopScreen, CountedLinesShowWhatDrawingEachLineLeaves) {
  // `formFeeds`: counted with their form feeds, which show as the blanks
  // the job makes them, or are page breaks (`breaks`), whose lines show
  // nothing; `tabs`: some lines hold tabs, which show as blanks up to the
  // next tab stop; `runs`: the same lines taken as runs (with their starts
  // and lengths) rather than counted
  struct Case {
    std::string_view end;
    PanelVariant variant;
    bool formFeeds = false;
    bool breaks = false;
    bool tabs = false;
    bool runs = false;
  };
  for (const auto& [end, variant, formFeeds, breaks, tabs, runs] :
       {Case{"\r\n", PanelVariant::Advancing}, Case{"\n", PanelVariant::Advancing},
        Case{"\r\n", PanelVariant::RepeatAtWrap}, Case{"\r\n", PanelVariant::Advancing, true},
        Case{"\r\n", PanelVariant::Advancing, true, true}, Case{"\n", PanelVariant::Advancing, false, false, true},
        Case{"\r\n", PanelVariant::RepeatAtWrap, true, false, true},
        Case{"\n", PanelVariant::Advancing, true, true, true},
        Case{"\r\n", PanelVariant::Advancing, false, false, true, true},
        Case{"\n", PanelVariant::RepeatAtWrap, false, false, true, true},
        Case{"\r\n", PanelVariant::Advancing, false, false, false, true}}) {
    SCOPED_TRACE(std::string(end.size() == 1 ? "10" : "13 10") +
                 (variant == PanelVariant::Advancing ? "" : ", repeating") + (formFeeds ? ", form feeds" : "") +
                 (breaks ? " as breaks" : "") + (tabs ? ", tabs" : "") + (runs ? ", runs" : ""));
    ScriptedConsole quick;
    ScriptedConsole full;
    for (ScriptedConsole* each : {&quick, &full}) DrawPreviewFrame(each->console);
    LoopScreen screen(quick.console);
    std::int16_t quickRow = kFirstPreviewRow + 3;
    std::int16_t fullRow = quickRow;
    // the counted bytes (and the runs' starts and lengths) stay until the
    // screen is looked at
    std::list<std::string> kept;
    std::list<std::vector<std::uint32_t>> keptPlaces;
    const auto look = [&] {
      screen.CatchUp();
      ExpectSameScreen(quick.screen(), full.screen());
      EXPECT_EQ(quickRow, fullRow);
      kept.clear();
      keptPlaces.clear();
    };
    const auto counted = [&](const std::vector<std::string>& lines) {
      std::string& bytes = kept.emplace_back();
      std::vector<std::uint32_t>& starts = keptPlaces.emplace_back();
      std::vector<std::uint32_t>& lengths = keptPlaces.emplace_back();
      for (const std::string& line : lines) {
        starts.push_back(static_cast<std::uint32_t>(bytes.size()));
        lengths.push_back(static_cast<std::uint32_t>(line.size()));
        bytes += line + std::string(end);
      }
      starts.push_back(static_cast<std::uint32_t>(bytes.size()));
      const bool anyTab = bytes.find('\t') != std::string::npos;
      if (runs) {
        screen.PanelRun(LineRun{bytes, starts.data(), lengths.data(), lines.size(), false, anyTab}, 70, variant,
                        quickRow);
      } else {
        const std::vector<CountedTab> tabbed = testing::CountedTabsOf(bytes);
        screen.PanelCounted(testing::WithTabbed(CountedLines{bytes, lines.size(), false, anyTab, formFeeds}, tabbed),
                            70, variant, quickRow, breaks ? CountedFormFeed::Break : CountedFormFeed::Blank);
      }
      for (std::string line : lines) {
        const bool isBreak = breaks && line.find('\f') != std::string::npos;
        if (!isBreak) std::replace(line.begin(), line.end(), '\f', ' ');
        PreviewPanel(full.console, SourceLine{line, !isBreak && line.find('\t') == std::string::npos, false, {}}, 70,
                     variant, fullRow);
      }
    };
    std::vector<std::string> lines;
    for (const std::size_t length : {75, 68, 20}) {
      for (int i = 0; i < 10; ++i) lines.push_back(std::string(length, static_cast<char>('a' + lines.size() % 26)));
    }
    // a line that is a form feed, and form feeds at either end and inside
    if (formFeeds) {
      lines[29] = "\f";
      for (const std::size_t at : {0, 19, 25}) lines[at][at % 20] = '\f';
      lines[12].back() = '\f';
    }
    // a tab past the bytes shown; tabs whose blanks run past the row; tabs
    // that make a line show more than the lines after it, or than its bytes
    if (tabs) {
      lines[8][72] = '\t';
      lines[15].replace(0, 3, "\t\t\t");
      lines[24].replace(2, 6, "\t\t\t\t\t\t");
      lines[27][3] = '\t';
      lines[4][60] = '\t';
    }
    counted(lines);
    look();
    counted(lines);
    screen.Panel(AsRead("one line on its own"), 70, variant, quickRow);
    PreviewPanel(full.console, "one line on its own", 70, variant, fullRow);
    look();
    const std::string runText = "run line\r\nanother\r\n";
    const std::uint32_t starts[] = {0, 10, 19};
    const std::uint32_t lengths[] = {8, 7};
    screen.PanelRun(LineRun{runText, starts, lengths, 2}, 70, variant, quickRow);
    for (const char* line : {"run line", "another"}) PreviewPanel(full.console, line, 70, variant, fullRow);
    if (tabs) {
      // lines whose tabs show past the panel's width, under lines as wide
      // as the panel
      counted(std::vector<std::string>(10, std::string(66, 'p') + "\tpppppp"));
      counted(std::vector<std::string>(10, std::string(75, 'q')));
      // a line whose blanks run on into the next row, which holds older
      // lines, and which comes last
      counted(std::vector<std::string>(10, std::string(75, 'r')));
      counted({std::string(10, '\t') + "zzzzzz"});
      look();
      // the frame drawn between such lines, over whose cells its sides
      // stand: the older shows where the frame leaves it, the newer over it
      for (int turn = 0; turn < 2; ++turn) {
        counted({std::string(10, '\t') + "zz\tzz", "next"});
        screen.Frame();
        DrawFrame(full.console);
        counted({std::string(9, '\t') + std::string(15, 'w'), std::string(9, '\t') + std::string(12, 'v')});
        if (turn == 1) look();
      }
      // lines whose blanks reach the frame's side on the next row, drawn
      // after the frame
      screen.Frame();
      DrawFrame(full.console);
      counted({std::string(19, '\t') + "12345678", std::string(19, '\t') + "abcdefgh", "next"});
      look();
      // lines that run on past the next row, each after one that runs into
      // it, on every row
      std::vector<std::string> pairs;
      for (int pair = 0; pair < 5; ++pair) {
        pairs.push_back(std::string(10, '\t') + "j\tj\t");
        pairs.push_back(std::string(14, '\t') + std::string(56, ' '));
      }
      counted(pairs);
      look();
    }
    counted({std::string(3, 'x'), "", std::string(90, 'y')});
    counted({"z"});
    look();
  }
}

// The width of line i of a pass: 60 for every other five lines handed one
// by one, 70 otherwise.
int Width(int pass, std::size_t i) { return pass % 5 == 3 && i / 5 % 2 == 1 ? 60 : 70; }

// Lines of a UTF-8 source, counted in one go, taken as runs or handed one by
// one, show as drawing each leaves the panel: characters of one cell and of
// two, combining marks and bytes of no character, lines that cover the older
// ones on their row and lines that do not (more of them than a row keeps),
// form feeds as blanks and as breaks, with looks now and then.
TEST(LoopScreen, Utf8LinesShowWhatDrawingEachLineLeaves) {
  const std::string_view pieces[] = {"\xC3\xA9", "\xE4\xB8\xAD", "\xCC\x81", "\xFF", "x", "y"};
  for (const PanelVariant variant : {PanelVariant::Advancing, PanelVariant::RepeatAtWrap}) {
    SCOPED_TRACE(variant == PanelVariant::Advancing ? "advancing" : "repeating");
    ScriptedConsole quick;
    ScriptedConsole full;
    for (ScriptedConsole* each : {&quick, &full}) DrawPreviewFrame(each->console);
    LoopScreen screen(quick.console);
    std::int16_t quickRow = kFirstPreviewRow + 3;
    std::int16_t fullRow = quickRow;
    unsigned seed = 7;
    const auto next = [&seed](unsigned below) {
      seed = seed * 1103515245 + 12345;
      return (seed >> 16) % below;
    };
    // the counted bytes stay until the screen is told that they go (then
    // they are overwritten) or looks
    std::list<std::string> kept;
    std::list<std::vector<std::uint32_t>> keptPlaces;
    for (int pass = 0; pass < 40; ++pass) {
      // once, lines that grow shorter row after row, more of them than a
      // row keeps
      const bool shorter = pass == 7;
      std::vector<std::string> lines(shorter ? 200 : 1 + next(40));
      std::string& bytes = kept.emplace_back();
      // now and then some lines hold a form feed: a page break, or a blank
      const bool formFeeds = pass % 5 == 4;
      const bool breaks = pass % 10 == 4;
      // where each line starts in the bytes, and how long it is
      std::vector<std::uint32_t>& starts = keptPlaces.emplace_back();
      std::vector<std::uint32_t>& lengths = keptPlaces.emplace_back();
      for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string& line = lines[i];
        starts.push_back(static_cast<std::uint32_t>(bytes.size()));
        const unsigned pieceCount = shorter ? 69 - static_cast<unsigned>(i / 10) : next(90);
        for (unsigned n = 0; n < pieceCount; ++n) {
          line += shorter ? pieces[next(2) * 4] : pieces[next(20) < 14 ? 4 + next(2) : next(4)];
        }
        if (formFeeds && next(3) == 0) line.insert(next(static_cast<unsigned>(line.size()) + 1), "\f");
        lengths.push_back(static_cast<std::uint32_t>(line.size()));
        bytes += line + "\r\n";
      }
      starts.push_back(static_cast<std::uint32_t>(bytes.size()));
      if (pass % 5 == 2) {
        // (or as a run the reader took)
        screen.PanelRun(LineRun{bytes, starts.data(), lengths.data(), lines.size(), true, false, true}, 70, variant,
                        quickRow);
      } else if (pass % 5 == 3) {
        // (or one by one, each overwritten once the next one comes, the
        // blocks let go of now and then, and some lines narrower)
        for (std::size_t i = 0; i < lines.size(); ++i) {
          std::string read = lines[i];
          screen.Panel(SourceLine{read, false, true, {}}, Width(pass, i), variant, quickRow);
          std::fill(read.begin(), read.end(), '#');
          if (i % 7 == 6) screen.LettingGoOfRuns();
          // a page break between them shows nothing, but moves the row on
          if (i % 11 == 10) screen.Panel(SourceLine{"\f", false, true, {}}, 70, variant, quickRow);
        }
      } else {
        screen.PanelCounted(CountedLines{bytes, lines.size(), true, false, formFeeds ? 1U : 0U}, 70, variant, quickRow,
                            breaks ? CountedFormFeed::Break : CountedFormFeed::Blank);
      }
      for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (!breaks) std::replace(line.begin(), line.end(), '\f', ' ');
        PreviewPanel(full.console, SourceLine{line, false, true, {}}, Width(pass, i), variant, fullRow);
        if (pass % 5 == 3 && i % 11 == 10) {
          PreviewPanel(full.console, SourceLine{"\f", false, true, {}}, 70, variant, fullRow);
        }
      }
      if (pass % 4 == 1) {
        screen.LettingGoOfRuns();
        for (std::string& gone : kept) std::fill(gone.begin(), gone.end(), '#');
        kept.clear();
        keptPlaces.clear();
      }
      if (pass % 3 == 2) {
        screen.CatchUp();
        ExpectSameScreen(quick.screen(), full.screen());
        EXPECT_EQ(quickRow, fullRow);
        kept.clear();
      }
    }
    screen.CatchUp();
    ExpectSameScreen(quick.screen(), full.screen());
  }
}

// A frame sent while the loop screen catches up would show the panel
// halfway to what its notes stand for: none goes out until it is done,
// however many writes the catch-up takes and however late it is.
TEST(LoopScreen, NoFrameGoesOutHalfwayThroughACatchUp) {
  ScriptedConsole quick;
  DrawPreviewFrame(quick.console);
  LoopScreen screen(quick.console);
  std::int16_t row = kFirstPreviewRow;
  // sixteen UTF-8 lines a row, each shorter than the one before it, all
  // kept: a write and more each when drawn
  std::string bytes;
  for (int i = 0; i < 160; ++i) bytes += std::string(static_cast<std::size_t>(60 - i / 10), 'x') + "\xC3\xA9\r\n";
  screen.PanelCounted(CountedLines{bytes, 160, true, false, 0}, 70, PanelVariant::Advancing, row);
  quick.backend.SleepUntil(quick.backend.Now() + std::chrono::seconds(1));
  const int before = quick.backend.Presents();
  quick.console.Flush();
  EXPECT_EQ(quick.backend.Presents(), before + 1);
  // nor while a loop screen that goes draws what it noted
  {
    LoopScreen last(quick.console);
    last.PanelCounted(CountedLines{bytes, 160, true, false, 0}, 70, PanelVariant::Advancing, row);
    quick.backend.SleepUntil(quick.backend.Now() + std::chrono::seconds(1));
  }
  EXPECT_EQ(quick.backend.Presents(), before + 1);
}

}  // namespace
}  // namespace folimatic
