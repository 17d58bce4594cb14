// The census on a scripted console with real files in a temporary folder: its
// screens, its counts and estimates, and how it fails.
#include "jobs/check_file.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "jobs/job_screen.h"
#include "jobs/job_watch.h"
#include "platform/channels.h"
#include "platform/devices.h"
#include "tests/support/counting_watch.h"
#include "tests/support/expected_screen.h"
#include "tests/support/recording_error_sink.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

using testing::ExpectedScreen;
using testing::RowText;
using testing::ScriptedConsole;
using testing::RecordingErrorSink;
using testing::SinkRaised;
using testing::TempFolder;
using testing::TextAt;
using testing::ToneRecord;

// ---- files -------------------------------------------------------------

// Folders are named /tmp/fcXXXXXX: short, so that names fit the screens.
constexpr const char* kFolderPrefix = "fc";

// Each line ends in CR LF and holds no form feed, so Lines(n) adds n to the line count and nothing
// to the breaks. Numbering starts at 1, and a count of 0 gives an empty text.
std::string Lines(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "text line " + std::to_string(n) + "\r\n";
  return text;
}
// Each of these lines is a lone form feed with its line end. The census takes it as a break and
// leaves it out of the lines behind the page estimates, so Breaks(1) as a whole file gives one
// break and 0 pages.
std::string Breaks(int count) {
  std::string text;
  for (int n = 0; n < count; ++n) text += "\f\r\n";
  return text;
}

// ---- a run of the job ---------------------------------------------------

struct CensusRun {
  // The order of these members matters: channels is built on sink, and devices on the console,
  // channels and names. Members are built from top to bottom and destroyed in reverse, so devices
  // must stay last.
  ScriptedConsole sc;
  RecordingErrorSink sink;
  Channels channels{sink, ChannelSettings{}};
  const name_completion::FileSystemNames names{true};
  Devices devices{sc.console, channels, names};

  // Types the name and Enter, then `keysAfter`, and runs the job as the main
  // menu calls it (in 15 on 1).
  void CheckFile(const std::string& name, const std::string& keysAfter = "x") {
    // All keys are queued before the job starts, because the job runs on this same thread and
    // nothing can type while it runs.
    sc.backend.Type(name + "\r");
    sc.backend.Type(keysAfter);
    sc.console.SetColour(15, 1);
    // The qualified name is needed: inside this struct a plain CheckFile means the member, which
    // would hide the job's function.
    folimatic::CheckFile(devices);
  }
  // Gives the screen as the job left it, also after the job has thrown.
  const Screen& screen() { return sc.screen(); }
};

// ---- golden screens, written from the layout of the screens -----------

std::string Blanks(int n) { return std::string(n, ' '); }
// A row inside the big frame: `inside` stands in columns 2 to 78.
std::string Framed(std::string_view inside) { return ExpectedScreen().Put(2, 2, inside).Frame().RowText(2); }

// The file is never written, so the job fails at the open, and what is compared is the first
// screen with the name still standing behind the question.
TEST(CheckFileScreens, IntroductionWithTheQuestionAndAFailedOpen) {
  TempFolder folder(kFolderPrefix);
  const std::string name = folder.PathOf("no.txt");  // 20 characters
  CensusRun run;
  // The script holds no key after the name, and the job is called directly, because the helper of
  // CensusRun would also queue a closing key that this run never gets to read.
  run.sc.backend.Type(name + "\r");
  run.sc.console.SetColour(15, 1);
  try {
    CheckFile(run.devices);
    FAIL() << "the open of a missing file went through";
  } catch (const SinkRaised& raised) {
    EXPECT_EQ(raised.number, 53);
  }
  EXPECT_EQ(run.sink.Numbers(), std::vector<int>{53});
  // The question stands on row 9. The cursor is at the start of the row below it, as the entered
  // answer left it, and nothing was drawn after the failure.
  EXPECT_EQ(run.screen().Row(), 10);
  EXPECT_EQ(run.screen().Column(), 1);

  ExpectedScreen expected;
  expected.Put(3, 2, "   Folimatic can check your file to see if it has page breaks");
  expected.Put(4, 2, "   in it and if so how many pages are there.");
  expected.Put(6, 2, "   Also Folimatic will automatically check to see how many pages");
  expected.Put(7, 2, "   there will be based on different lines per page");
  expected.Put(9, 2, "       What is the file name and path to Read  ? " + name);
  expected.Frame().ExpectRows(run.screen());

  // The question is 49 characters long from column 2, so the name starts at column 51 and ends at
  // 50 plus its length: column 70 for these 20 characters. The colour already starts at column 5,
  // in the blanks before the question.
  expected.Paint(9, 5, 50 + static_cast<int>(name.size()), 'Y');  // question and echoed answer
  expected.ExpectColours(run.screen());
}

TEST(CheckFileScreens, NoBreaksReport) {
  TempFolder folder(kFolderPrefix);
  CensusRun run;
  // 90 lines are 1.8, 1.64 and 1.5 pages at 50, 55 and 60 lines per page, and all three are shown
  // as 2.
  run.CheckFile(folder.Write("plain.txt", Lines(90)));

  ExpectedScreen expected;
  expected.Put(5, 2, Blanks(21) + "Folimatic did not find page breaks");
  expected.Put(10, 2, Blanks(14) + "There will be   2  Pages at 50 Lines per page");
  expected.Put(11, 2, Blanks(14) + "There will be   2  Pages at 55 Lines per page");
  expected.Put(12, 2, Blanks(14) + "There will be   2  Pages at 60 Lines per page");
  expected.Put(20, 2, Blanks(18) + "Press any key to return to main menu");
  expected.Frame().ExpectRows(run.screen());

  // The lead text starts at column 16 and is 15 characters long, so the page number with its
  // blanks stands in 31 to 33. " Pages at" fills 34 to 42, which puts the lines per page in 43 to
  // 45.
  for (int row : {10, 11, 12}) {
    expected.Paint(row, 31, 33, 'Y');  // " 2 "
    expected.Paint(row, 43, 45, 'Y');  // " 50", " 55", " 60"
  }
  expected.ExpectColours(run.screen());
  // Tones belong to the warning, so a report without one must be silent.
  EXPECT_TRUE(run.sc.backend.Tones().empty());
  EXPECT_TRUE(run.sink.Numbers().empty());
}

TEST(CheckFileScreens, BreaksFoundReportWithTheWarning) {
  TempFolder folder(kFolderPrefix);
  CensusRun run;
  // Three breaks, two of them next to each other, share 146 lines. That is 48.67 lines a break,
  // which brings the warning; 147 lines, or 49 a break, would not. The estimates are 2.92, 2.65
  // and 2.43 pages, shown as 3, 3 and 2.
  const std::string name = folder.Write("w.txt", Lines(100) + Breaks(2) + Lines(46) + Breaks(1));
  run.CheckFile(name);

  ExpectedScreen expected;
  expected.Put(5, 2, Blanks(11) + "Folimatic was able to find page breaks .");
  expected.Put(7, 2, Blanks(17) + "There are  3  Page Breaks found using Folimatic.");
  expected.Put(9, 2, Blanks(18) + "---------=[ Warning ]=---------");
  expected.Put(11, 2, Blanks(8) + "Folimatic reports a suspicious quantity of Page Breaks");
  expected.Put(12, 2, Blanks(8) + name + "  may not be formatted properly");
  expected.Put(14, 2, Blanks(15) + "There will be   3  Pages at 50 Lines per page");
  expected.Put(15, 2, Blanks(15) + "There will be   3  Pages at 55 Lines per page");
  expected.Put(16, 2, Blanks(15) + "There will be   2  Pages at 60 Lines per page");
  expected.Put(20, 2, Blanks(18) + "Press any key to return to main menu");
  expected.Frame().ExpectRows(run.screen());

  expected.Paint(5, 5, 52, 'Y');
  expected.Paint(7, 5, 66, 'Y');
  expected.Paint(9, 20, 50, 'B');
  expected.Paint(11, 5, 63, 'Y');
  // The name starts at column 10 and 31 characters follow it, so the coloured part ends at column
  // 40 plus the length of the name.
  expected.Paint(12, 5, 40 + static_cast<int>(name.size()), 'Y');
  // This report is indented one column more than the one without breaks, so its numbers stand at
  // 32 and 44 instead of 31 and 43.
  for (int row : {14, 15, 16}) {
    expected.Paint(row, 32, 34, 'Y');
    expected.Paint(row, 44, 46, 'Y');
  }
  expected.ExpectColours(run.screen());
  // The warning sounds two pitches in turn, five tones in all, beginning and ending with the 1000
  // one. The comparison covers their order as well as their number.
  const std::vector<ToneRecord> tones = {
      {1000, 5, 0}, {1500, 5, 0}, {1000, 5, 0}, {1500, 5, 0}, {1000, 5, 0}};
  EXPECT_EQ(run.sc.backend.Tones(), tones);
}

// ---- counting -----------------------------------------------------------

struct CensusCase {
  // Becomes part of the test's name, so it must be unique among the cases and hold nothing but
  // letters and digits, as GoogleTest asks of parameter names.
  const char* name;
  std::string bytes;
  long long breaks;  // 0: the no-breaks screen
  bool warning;
  // The order must match the sizes array in the test below, which picks both by the same index.
  std::array<long long, 3> pages;  // at 50, 55 and 60 lines per page
};

class CensusTest : public ::testing::TestWithParam<CensusCase> {};

// The reports print a number with a blank on each side, so 700 takes five columns. The widths
// passed to TextAt are worked out from this text.
std::string Number(long long n) { return " " + std::to_string(n) + " "; }

// Checks one case piece by piece instead of comparing the whole screen, because the rows and
// columns differ between the two reports and the width of a number moves the text behind it.
TEST_P(CensusTest, CountsBreaksAndEstimatesPages) {
  const CensusCase& c = GetParam();
  TempFolder folder(kFolderPrefix);
  CensusRun run;
  const std::string name = folder.Write("f.txt", c.bytes);
  run.CheckFile(name);
  const Screen& screen = run.screen();

  EXPECT_TRUE(run.sink.Numbers().empty());
  // The key typed after the name must be gone from the script, which shows that the closing wait
  // of the job took it.
  EXPECT_TRUE(run.sc.backend.ScriptEmpty());
  int firstEstimateRow = 10;
  int numberColumn = 31;  // behind the lead text
  if (c.breaks == 0) {
    EXPECT_EQ(TextAt(screen, 5, 23, 34), "Folimatic did not find page breaks");
    EXPECT_EQ(RowText(screen, 7), Framed(""));
  } else {
    EXPECT_EQ(TextAt(screen, 5, 13, 38), "Folimatic was able to find page breaks");
    // "There are " is 10 characters long, and the number with its blanks follows. For 700 breaks
    // that makes 15 columns from column 19.
    EXPECT_EQ(TextAt(screen, 7, 19, 10 + static_cast<int>(Number(c.breaks).size())), "There are " + Number(c.breaks));
    firstEstimateRow = 14;
    numberColumn = 32;
  }
  if (c.warning) {
    EXPECT_EQ(TextAt(screen, 9, 20, 31), "---------=[ Warning ]=---------");
    EXPECT_EQ(run.sc.backend.Tones().size(), 5u);
  } else {
    EXPECT_EQ(RowText(screen, 9), Framed(""));
    // Row 11 can be checked for emptiness just in the report with breaks. In the other one it
    // holds the estimate at 55 lines per page.
    if (c.breaks > 0) {
      EXPECT_EQ(RowText(screen, 11), Framed(""));
    }
    EXPECT_TRUE(run.sc.backend.Tones().empty());
  }
  const char* sizes[] = {"50", "55", "60"};
  for (int i = 0; i < 3; ++i) {
    const std::string number = Number(c.pages[i]);
    const int row = firstEstimateRow + i;
    // The lead text is 15 characters and " Pages at 50" is 12. A one-digit estimate therefore
    // takes 15 + 3 + 12 = 30 columns, starting 15 before the number.
    EXPECT_EQ(TextAt(screen, row, numberColumn - 15, 15 + static_cast<int>(number.size()) + 12),
              "There will be  " + number + " Pages at " + sizes[i])
        << "row " << row;
  }
}

// The estimates round to the nearest page, and a half goes to the even number: 25 lines at 50 are
// 0.5 and give 0, 75 are 1.5 and give 2, 125 are 2.5 and give 2. The warning cases stand close to
// its limit: 147 lines for 3 breaks and 34301 for 700 stay quiet, 146 for 3 and 48 for 1 warn. A
// last line without a line end counts, as it lifts 25 lines to 26 and the first estimate from 0 to
// 1. The large cases take the counts of lines and breaks above 32767.
INSTANTIATE_TEST_SUITE_P(
    Cases, CensusTest,
    ::testing::Values(
        CensusCase{"Lines24", Lines(24), 0, false, {0, 0, 0}},
        CensusCase{"Lines25HalfGoesDown", Lines(25), 0, false, {0, 0, 0}},
        CensusCase{"Lines26", Lines(26), 0, false, {1, 0, 0}},
        CensusCase{"Lines75HalfGoesUp", Lines(75), 0, false, {2, 1, 1}},
        CensusCase{"Lines90", Lines(90), 0, false, {2, 2, 2}},
        CensusCase{"Lines125", Lines(125), 0, false, {2, 2, 2}},
        CensusCase{"Lines150", Lines(150), 0, false, {3, 3, 2}},
        CensusCase{"ThreeBreaks147LinesNoWarning", Breaks(1) + Lines(70) + Breaks(1) + Lines(77) + Breaks(1), 3,
                   false, {3, 3, 2}},
        CensusCase{"ThreeBreaks146LinesWarning", Breaks(3) + Lines(146), 3, true, {3, 3, 2}},
        CensusCase{"SingleBreakLine", Breaks(1), 1, true, {0, 0, 0}},
        CensusCase{"EmptyFile", "", 0, false, {0, 0, 0}},
        CensusCase{"TwoFormFeedsInOneLineCountOnce", Lines(60) + "a\f\fb\r\n" + Lines(40), 1, false, {2, 2, 2}},
        CensusCase{"TextWithAFormFeedIsABreakNotALine", "page one\fpage two\r\n" + Lines(49), 1, false, {1, 1, 1}},
        CensusCase{"FortyEightLinesPerBreakWarns", Lines(48) + "x\f\r\n", 1, true, {1, 1, 1}},
        CensusCase{"LastLineWithoutLineEnd", Lines(25) + "last line", 0, false, {1, 0, 0}},
        CensusCase{"FormFeedAfterTheEndOfTextIsNotRead", Lines(26) + "\x1a\f\r\n", 0, false, {1, 0, 0}},
        CensusCase{"FortyThousandLines", Lines(40000), 0, false, {800, 727, 667}},
        CensusCase{"SevenHundredBreaks", Lines(100) + Breaks(700), 700, true, {2, 2, 2}},
        CensusCase{"ThirtyThreeThousandBreaks", Breaks(33000) + Lines(10), 33000, true, {0, 0, 0}},
        CensusCase{"SevenHundredBreaksAmongManyLines", Breaks(700) + Lines(34301), 700, false, {686, 624, 572}}),
    [](const auto& info) { return std::string(info.param.name); });

// A face that sees no line is told how many went by: the census counts the
// same as when every line is shown, whether the counted lines stop at every
// break or go on over them.
TEST(CountPageBreaks, CountedLinesGiveTheCensusOfLinesOneByOne) {
  // The seed is fixed, so each run of the test builds the same files and a failing round can be
  // repeated.
  std::mt19937 random(20261225);
  // The first two pieces are the common lines without a break; the other seven are rare. The piece
  // with a NUL needs its length given, since a string built from the bare literal would end at the
  // NUL.
  const std::string pieces[] = {"text line\r\n", "tab\tbed\r\n", "\f\r\n", "a\fb\r\n", "\f\f\r\n", "lone\r", "feed\n",
                                std::string("nul\0\r\n", 6), std::string(300, 'x') + "\r\n"};
  std::size_t counted = 0;
  std::size_t countedOverBreaks = 0;
  for (int round = 0; round < 40; ++round) {
    std::string bytes;
    const bool linuxText = round % 2 == 0;
    for (int n = 0; n < 30000; ++n) {
      // 97 of 100 picks are one of the two plain lines, which leaves long runs that can be counted
      // in one go. The rest spread over indexes 2 to 8.
      const std::size_t piece = random() % 100 < 97 ? random() % 2 : 2 + random() % (std::size(pieces) - 2);
      std::string text = pieces[piece];
      // Even rounds lose their carriage returns and become pure line-feed text. The piece "lone\r"
      // then has no line end left and runs into the piece after it.
      if (linuxText) std::erase(text, '\r');
      bytes += text;
    }
    SCOPED_TRACE("round " + std::to_string(round));
    TempFolder folder(kFolderPrefix);
    const std::string name = folder.Write("f.txt", bytes);
    // Builds a new sink and new channels for each count, so that all three read the same file from
    // its start and share nothing but its name.
    const auto census = [&name](JobWatch& watch) {
      RecordingErrorSink sink;
      Channels channels{sink, ChannelSettings{}};
      channels.OpenForReading(name, 1);
      const Census census = CountPageBreaks(channels, watch);
      channels.CloseAll();
      return std::make_pair(census.breakCount, census.lineCount);
    };
    // The plain JobWatch gives the reference result, and the two counting watches are held against
    // it.
    JobWatch everyLine;
    testing::CountingWatch counting;
    testing::CountingWatch overBreaks(true);
    const auto right = census(everyLine);
    ASSERT_EQ(census(counting), right);
    ASSERT_EQ(census(overBreaks), right);
    counted += counting.counted;
    countedOverBreaks += overBreaks.counted;
  }
  // Without these two checks the test could pass even if no line was ever counted in one go. The
  // second also shows that the two counting watches really behave differently.
  EXPECT_GT(counted, 0u) << "some lines were only counted";
  EXPECT_GT(countedOverBreaks, counted) << "the counts went on over breaks";
}

// ---- during the scan ----------------------------------------------------

// Lines counted in one go over breaks leave the census screen as being told
// of each line does: the counter, the panel and the cursor, whether a break
// comes last or not, and wherever the counter stands; lines of a UTF-8
// source too.
TEST(CensusScreen, CountedLinesOverBreaksShowAsTheLinesOneByOne) {
  std::mt19937 random(20261226);
  for (int round = 0; round < 80; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    // The last 20 of the 80 rounds use UTF-8 lines.
    const bool utf8 = round >= 60;
    // The counter starts at 0, 10 or 990 breaks, so the lines come in on page 1, 11 or 991 and the
    // number has one, two or three digits.
    const std::int64_t breaksBefore = std::array<std::int64_t, 3>{0, 10, 990}[round % 3];
    const std::int64_t page = breaksBefore + 1;
    // The limit on how many breaks one counted run gets. The loop below stops putting in form
    // feeds once it is reached, so the run never goes beyond what LastOfSameWidth allows for this
    // start.
    const auto most = static_cast<std::size_t>(LastOfSameWidth(breaksBefore) - breaksBefore);
    std::vector<std::string> lines(1 + random() % 40);
    std::string bytes;
    std::size_t breaks = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
      std::string& line = lines[n];
      // Lengths from 0 to 89 include empty lines and lines wider than the panel's 70 columns. The
      // letter changes with each line, so a line drawn in the wrong row shows up in the
      // comparison.
      line.assign(random() % 90, static_cast<char>('a' + n % 26));
      if (utf8) line.insert(random() % (line.size() + 1), random() % 2 == 0 ? "\xC3\xA9" : "\xE4\xB8\xAD");
      const bool last = n + 1 == lines.size();
      // In even rounds the last line is made a break if the limit leaves room; in odd rounds that
      // is left to chance. So runs that end in a break and runs that do not both occur.
      if (breaks < most && (random() % 4 == 0 || (last && round % 2 == 0))) {
        line.insert(random() % (line.size() + 1), "\f");
        ++breaks;
      }
      bytes += line + "\r\n";
    }
    ScriptedConsole quick;
    ScriptedConsole full;
    // Brings both consoles to the same state before the run. One to ten lines are read first,
    // depending on the round, so the run starts at different rows of the panel.
    const auto before = [&](ScriptedConsole& console, CensusScreen& screen) {
      DrawPreviewFrame(console.console);
      screen.Start();
      for (int n = 0; n <= round % 10; ++n) {
        screen.BeforeRead();
        screen.Read(SourceLine{"a line before", true, false, {}}, page);
      }
    };
    {
      CensusScreen screen(quick.console);
      before(quick, screen);
      // The quick screen gets all the lines in a single call, with their bytes, their number and
      // their breaks.
      screen.ReadCount(CountedLines{bytes, lines.size(), utf8, false, breaks, breaks}, page);
    }
    {
      CensusScreen screen(full.console);
      before(full, screen);
      std::int64_t linePage = page;
      for (const std::string& line : lines) {
        screen.BeforeRead();
        const bool isBreak = line.find('\f') != std::string::npos;
        screen.Read(SourceLine{line, !isBreak && !utf8, utf8, {}}, linePage);
        // The page goes up after the line that holds the break, so that line itself is still read
        // under the page before.
        if (isBreak) ++linePage;
      }
    }
    EXPECT_EQ(testing::ScreenText(quick.screen()), testing::ScreenText(full.screen()));
    EXPECT_EQ(testing::ColourMap(quick.screen()), testing::ColourMap(full.screen()));
    EXPECT_EQ(quick.screen().Row(), full.screen().Row());
    EXPECT_EQ(quick.screen().Column(), full.screen().Column());
  }
}

struct CounterCase {
  const char* name;
  std::string before;  // the lines read before the failing one
  long long counter;
  // The row where the cursor is left, which is also the panel row the failing line would have
  // taken.
  int previewRow;
};

class CensusCounterTest : public ::testing::TestWithParam<CounterCase> {};

// A line too long to read stops the scan at that line, so the screen shows
// the counter as it stood while that line was being read.
TEST_P(CensusCounterTest, ShowsTheBreaksBeforeTheLineBeingRead) {
  const CounterCase& c = GetParam();
  TempFolder folder(kFolderPrefix);
  CensusRun run;
  // The line of 40000 characters stops the scan with error 5. The three breaks behind it must not
  // reach the counter.
  const std::string name = folder.Write("c.txt", c.before + std::string(40000, 'x') + "\r\n" + Breaks(3));
  EXPECT_THROW(run.CheckFile(name), SinkRaised);
  EXPECT_EQ(run.sink.Numbers(), std::vector<int>{5});
  // The label is 17 characters long and the number with its blanks follows it, so the width grows
  // with the digits.
  EXPECT_EQ(TextAt(run.screen(), 22, 50, 17 + static_cast<int>(Number(c.counter).size())),
            " Reviewing Page  " + Number(c.counter));
  EXPECT_EQ(run.screen().Row(), c.previewRow);
  EXPECT_EQ(run.screen().Column(), 5);
  // RowText gives UTF-8, in which this frame character takes three bytes, hence the substr of 3
  // for a single column.
  EXPECT_EQ(RowText(run.screen(), 10).substr(0, 3), "╔");
}

// The panel has ten rows, 11 to 20, and each line read moves on by one, breaks included. Five
// lines lead to row 16; twelve wrap round once and lead to row 13.
INSTANTIATE_TEST_SUITE_P(
    Cases, CensusCounterTest,
    ::testing::Values(CounterCase{"FirstLine", "", 0, 11},
                      CounterCase{"AfterTwoBreaks", Lines(2) + Breaks(1) + Lines(1) + Breaks(1), 2, 16},
                      CounterCase{"PanelWrapped", Lines(5) + Breaks(3) + Lines(4), 3, 13}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckFile, PreviewShowsLinesDuringTheScan) {
  TempFolder folder(kFolderPrefix);
  CensusRun run;
  // The overlong last line ends the scan by an error, so the preview is still on the screen and no
  // report has replaced it.
  const std::string name =
      folder.Write("p.txt", "first\r\nsecond\f\r\n" + std::string(75, 'w') + "\r\n" + std::string(40000, 'x') + "\r\n");
  EXPECT_THROW(run.CheckFile(name), SinkRaised);
  EXPECT_EQ(TextAt(run.screen(), 11, 1, 10), "║   first ");
  // The line with the form feed shows none of its text, yet it uses up row 12.
  EXPECT_EQ(RowText(run.screen(), 12), "║" + Blanks(77) + "║");
  // Of the 75 characters 70 are shown, in columns 5 to 74. The blank in column 75 shows that the
  // line was cut there.
  EXPECT_EQ(TextAt(run.screen(), 13, 5, 71), std::string(70, 'w') + " ");
}

// The lines counted in one go are found in their bytes only when someone
// looks: the panel then holds what drawing every line would have left, over
// many blocks, whether its rows are covered soon (lines of the panel's width
// and more) or never (all lines shorter), with either end of line, and
// where tabs take columns that their bytes do not tell.
TEST(CheckFile, ThePanelWhenTheScanStopsIsAsDrawingEveryLineLeavesIt) {
  struct Case {
    const char* name;
    std::string_view end;
    std::size_t longest;
    bool tabs = false;
  };
  for (const Case& c : {Case{"CrLfLinesOfEveryLength", "\r\n", 90}, Case{"CrLfLinesShorterThanThePanel", "\r\n", 60},
                        Case{"LinuxTextLines", "\n", 90}, Case{"LinesWithTabs", "\n", 60, true}}) {
    SCOPED_TRACE(c.name);
    std::mt19937 random(7);
    std::vector<std::string> lines;
    std::string bytes;
    for (int n = 0; n < 6000; ++n) {
      std::string line(std::uniform_int_distribution<std::size_t>(0, c.longest)(random), ' ');
      for (char& byte : line) byte = static_cast<char>(std::uniform_int_distribution<int>(32, 126)(random));
      if (c.tabs && !line.empty() && n % 3 == 0) line[random() % line.size()] = '\t';
      // This happens six times in 6000 lines, the last at n = 5981. Eighteen lines follow it,
      // enough to go over all ten rows of the panel again.
      if (n % 997 == 996) line = "\f";  // a break now and then: it shows nothing, but takes its row
      bytes += line;
      bytes += c.end;
      lines.push_back(std::move(line));
    }
    TempFolder folder(kFolderPrefix);
    CensusRun run;
    const std::string name = folder.Write("p.txt", bytes + std::string(40000, 'x') + std::string(c.end));
    EXPECT_THROW(run.CheckFile(name), SinkRaised);
    // The reference console draws each line in turn with PreviewPanel, without any scan or
    // counting.
    ScriptedConsole every;
    DrawPreviewFrame(every.console);
    // Declared outside the loop, so that the row carries over from one line to the next and wraps
    // as it does in the job.
    std::int16_t row = kFirstPreviewRow;
    for (const std::string& line : lines) {
      const bool plain = line != "\f" && line.find('\t') == std::string::npos;
      PreviewPanel(every.console, SourceLine{line, plain, false, {}}, 70, PanelVariant::Advancing, row);
    }
    for (int panelRow = kFirstPreviewRow; panelRow <= kLastPreviewRow; ++panelRow) {
      EXPECT_EQ(TextAt(run.screen(), panelRow, 5, 70), TextAt(every.screen(), panelRow, 5, 70)) << "row " << panelRow;
    }
  }
}

// A UTF-8 source's lines, counted as any others, show by their characters.
TEST(CheckFile, PreviewShowsAUtf8SourceByItsCharacters) {
  std::string wide;
  for (int i = 0; i < 80; ++i) wide += "é";
  const std::vector<std::string> lines = {"Grüße aus Köln – café, naïve", "┌────┐", wide};
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\n";
  TempFolder folder(kFolderPrefix);
  CensusRun run;
  const std::string name = folder.Write("u.txt", bytes + std::string(40000, 'x') + "\n");
  EXPECT_THROW(run.CheckFile(name), SinkRaised);
  ExpectedScreen expected;
  // The wide line has 80 characters of two bytes each. The panel shows 70 of them, so the expected
  // text is cut at 140 bytes.
  expected.PutUtf8(11, 5, lines[0]).PutUtf8(12, 5, lines[1]).PutUtf8(13, 5, wide.substr(0, 2 * 70)).Frame(10, 21);
  for (int row = 11; row <= 13; ++row) EXPECT_EQ(RowText(run.screen(), row), expected.RowText(row)) << "row " << row;
}

TEST(CheckFile, AKeyTypedDuringTheScanEndsTheFinalWaitAtOnce) {
  TempFolder folder(kFolderPrefix);
  const std::string name = folder.Write("k.txt", Lines(300));
  CensusRun typedAhead;
  typedAhead.CheckFile(name, "x");
  EXPECT_TRUE(typedAhead.sc.backend.ScriptEmpty());
  // The scripted clock must not have moved at all, so the exact comparison with 0.0 is meant.
  EXPECT_EQ(typedAhead.sc.backend.Seconds(), 0.0);

  // Without a key waiting the job waits for one.
  CensusRun later;
  later.sc.backend.Type(name + "\r");
  // The pause has to stand between the name and the key. The helper queues both without one, so
  // this run fills the script itself.
  later.sc.backend.Wait(3);
  later.sc.backend.Type("x");
  later.sc.console.SetColour(15, 1);
  CheckFile(later.devices);
  EXPECT_TRUE(later.sc.backend.ScriptEmpty());
  EXPECT_GE(later.sc.backend.Seconds(), 3.0);
  EXPECT_EQ(RowText(later.screen(), 20), Framed(Blanks(18) + "Press any key to return to main menu"));
}

TEST(CheckFile, ClosesTheSourceBeforeItReturns) {
  TempFolder folder(kFolderPrefix);
  const std::string name = folder.Write("twice.txt", Lines(3));
  // Both checks run on the same CensusRun and so on the same channels, which is what makes a
  // source left open show in the second one.
  CensusRun run;
  run.CheckFile(name);
  run.CheckFile(name);  // a channel left open would fail with 55
  EXPECT_TRUE(run.sink.Numbers().empty());
}

}  // namespace
}  // namespace folimatic
