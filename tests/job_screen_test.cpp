/*
 * Draws the parts of a job's screen on a scripted console and compares the cells, colours and
 * cursor left behind with values written out here. The frame, panel, range line and page counter
 * are called directly, while the UTF-8 tests run a whole page save with keys typed in advance and
 * real files, then look at the screen kept from the first timed wait. The panel's position lives
 * in a row variable owned by the caller, which each call moves on, so the order of calls decides
 * which old text is written over. Screen rows and columns count from 1, string indexes from 0.
 */
#include "jobs/job_screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jobs/page_jobs.h"
#include "platform/channels.h"
#include "tests/support/expected_screen.h"
#include "tests/support/recording_error_sink.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

using testing::ExpectedScreen;
using testing::RowColours;
using testing::RowText;
using testing::ScriptedConsole;
using testing::TextAt;

// Takes off trailing blanks only, so a wrong indent still fails a comparison; a text of nothing
// but blanks becomes empty.
std::string Trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// What stands in the panel row from column 5 to the frame's inside edge.
std::string PanelText(const Screen& screen, int row) { return Trimmed(TextAt(screen, row, 5, 74)); }

std::string Numbered(int n) { return (n < 10 ? "line 0" : "line ") + std::to_string(n); }

std::vector<std::string> NumberedLines(int count) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back(Numbered(n));
  return lines;
}

// Takes the first list by value, so a temporary can be extended and returned within a case table's
// initialiser.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The colours set first, 14 on 1, differ from the frame's 15 on 1, so the checks show that the
// drawing sets its own colour and leaves it set afterwards.
TEST(DrawPreviewFrame, DrawsRowsTenToTwentyOneAndKeepsTheInside) {
  ScriptedConsole sc;
  sc.console.SetColour(14, 1);
  sc.console.ClearScreen();
  sc.console.MoveCursor(15, 5);
  sc.console.WriteText("kept", Ending::SameLine);
  DrawPreviewFrame(sc.console);

  // The edge character takes three bytes in UTF-8, so the string constructor that repeats one char
  // cannot build it. 77 of them and two corners fill columns 1 to 79.
  const std::string edge = [] {
    std::string e;
    for (int i = 0; i < 77; ++i) e += "═";
    return e;
  }();
  EXPECT_EQ(RowText(sc.screen(), 9), "");
  EXPECT_EQ(RowText(sc.screen(), 10), "╔" + edge + "╗");
  for (int row = 11; row <= 20; ++row) {
    // The inside is columns 2 to 78. On row 15 three blanks lead to column 5, "kept" takes four
    // cells and 70 blanks follow: 3 + 4 + 70 = 77.
    const std::string inside = row == 15 ? "   kept" + std::string(70, ' ') : std::string(77, ' ');
    EXPECT_EQ(RowText(sc.screen(), row), "║" + inside + "║") << "row " << row;
    EXPECT_EQ(RowColours(sc.screen(), row).substr(0, 1), "W");
    // Index 78 is column 79, the right edge; the colour string has one letter a cell, whatever the
    // bytes of the character there.
    EXPECT_EQ(RowColours(sc.screen(), row).substr(78, 1), "W");
  }
  EXPECT_EQ(RowText(sc.screen(), 21), "╚" + edge + "╝");
  EXPECT_EQ(RowColours(sc.screen(), 10).substr(0, 79), std::string(79, 'W'));
  EXPECT_EQ(RowText(sc.screen(), 22), "");
  EXPECT_EQ(sc.screen().Row(), 22);
  EXPECT_EQ(sc.screen().Column(), 1);
  EXPECT_EQ(sc.screen().Attribute(), MakeAttribute(15, 1));
}

// One run of calls: the lines go in one after another from startRow, and the rows are compared
// only after the last, so they show what survived overwriting. endRow is where a further line
// would go.
struct PanelCase {
  const char* name;
  PanelVariant variant;
  int width;
  std::int16_t startRow;
  std::vector<std::string> lines;
  std::vector<std::pair<int, std::string>> rows;  // panel row, text from column 5
  std::int16_t endRow;
};

class PreviewPanelTest : public ::testing::TestWithParam<PanelCase> {};

TEST_P(PreviewPanelTest, ShowsLinesAndMovesTheRowOn) {
  const PanelCase& c = GetParam();
  ScriptedConsole sc;
  sc.console.SetColour(15, 1);
  sc.console.ClearScreen();
  std::int16_t row = c.startRow;
  for (const std::string& line : c.lines) {
    PreviewPanel(sc.console, line, c.width, c.variant, row);
    // Checked after each call, since a row outside the panel would send the next line over the
    // frame; the fatal form ends the case there.
    ASSERT_GE(row, kFirstPreviewRow);
    ASSERT_LE(row, kLastPreviewRow);
  }
  for (const auto& [panelRow, text] : c.rows) EXPECT_EQ(PanelText(sc.screen(), panelRow), text) << "row " << panelRow;
  EXPECT_EQ(row, c.endRow);
  // Nothing is written outside the columns of the shown lines.
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(TextAt(sc.screen(), r, 1, 4), "    ") << "row " << r;
  // Rows 10 and 21 belong to the frame, which is not drawn here, so any text on them has come from
  // the panel.
  EXPECT_EQ(RowText(sc.screen(), 21), "");
  EXPECT_EQ(RowText(sc.screen(), 10), "");
}

// The 70 and 60 character strings just fit their widths. The longer ones change letter or end in a
// tail beyond the limit, so a cut one character off shows.
const std::string k70(70, 'a');
const std::string k75 = std::string(70, 'b') + "TAIL!";
const std::string k60(60, 'c');
const std::string k61 = std::string(60, 'd') + "e";

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewPanelTest,
    ::testing::Values(
        PanelCase{"RepeatShowsTheTenthLineAgainAtRowEleven", PanelVariant::RepeatAtWrap, 70, 11, NumberedLines(11),
                  {{11, "line 10"}, {12, "line 11"}, {13, "line 03"}, {19, "line 09"}, {20, "line 10"}}, 13},
        PanelCase{"AdvancingShowsEachLineOnce", PanelVariant::Advancing, 70, 11, NumberedLines(11),
                  {{11, "line 11"}, {12, "line 02"}, {19, "line 09"}, {20, "line 10"}}, 12},
        PanelCase{"RepeatFormFeedAtRowTwentyIsShownNowhere", PanelVariant::RepeatAtWrap, 70, 11,
                  NumberedLines(9) + std::vector<std::string>{"\f", "next"},
                  {{11, "line 01"}, {12, "next 02"}, {13, "line 03"}, {19, "line 09"}, {20, ""}}, 13},
        PanelCase{"AdvancingFormFeedAtRowTwentyIsShownNowhere", PanelVariant::Advancing, 70, 11,
                  NumberedLines(9) + std::vector<std::string>{"\f", "next"},
                  {{11, "next 01"}, {12, "line 02"}, {20, ""}}, 12},
        PanelCase{"TextWithAFormFeedIsNotShownButUsesItsRow", PanelVariant::Advancing, 70, 11,
                  {"one", "abc\fdef", "three"}, {{11, "one"}, {12, ""}, {13, "three"}}, 14},
        PanelCase{"EmptyAndShorterLinesLeaveTheOldText", PanelVariant::Advancing, 70, 11,
                  std::vector<std::string>(10, "AAAAAAAAAA") + std::vector<std::string>{"", "BB"},
                  {{11, "AAAAAAAAAA"}, {12, "BBAAAAAAAA"}, {13, "AAAAAAAAAA"}}, 13},
        PanelCase{"RepeatStartingAtRowTwenty", PanelVariant::RepeatAtWrap, 70, 20, {"x", "y"},
                  {{20, "x"}, {11, "x"}, {12, "y"}}, 13},
        PanelCase{"WidthSeventyCutsLongerLines", PanelVariant::Advancing, 70, 11, {k70, k75},
                  {{11, k70}, {12, std::string(70, 'b')}}, 13},
        PanelCase{"WidthSixtyCutsLongerLines", PanelVariant::RepeatAtWrap, 60, 11, {k60, k61, k75},
                  {{11, k60}, {12, std::string(60, 'd')}, {13, std::string(60, 'b')}}, 14},
        PanelCase{"AdvancingStartsWhereTheCallerLeftIt", PanelVariant::Advancing, 70, 19, {"x", "y", "z"},
                  {{19, "x"}, {20, "y"}, {11, "z"}}, 12}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PreviewPanel, ShowsControlCodesAsTheConsoleWritesThem) {
  ScriptedConsole sc;
  sc.console.SetColour(15, 1);
  sc.console.ClearScreen();
  std::int16_t row = 11;
  PreviewPanel(sc.console, "a\tb\x07", 70, PanelVariant::Advancing, row);
  // From column 5 the tab moves to the stop at column 9, leaving three blanks. The bell takes no
  // cell and is counted as a beep.
  EXPECT_EQ(PanelText(sc.screen(), 11), "a   b");
  EXPECT_EQ(sc.backend.Beeps(), 1);
}

// ---- a job's panel on UTF-8 sources ---------------------------------------

class Utf8Preview : public ::testing::Test {
 protected:
  struct Saved {
    Screen screen;  // when the reading ended
    std::int16_t previewRow;
  };
  // Saves every page of `bytes`, as the source src.txt, into copy.txt, in a
  // UTF-8 locale or not; the copy holds the bytes as they were.
  Saved Save(const std::string& bytes, bool utf8Locale = true) {
    folder_.Write("src.txt", bytes);
    testing::RecordingErrorSink sink;
    testing::ScriptedBackend backend;
    Console console(backend, utf8Locale);
    Channels channels(sink, ChannelSettings{.utf8Names = utf8Locale, .utf8Sources = utf8Locale});
    const name_completion::FileSystemNames names(utf8Locale);
    Devices devices{console, channels, names};
    // The keys are queued before the job starts: the two file names, then three Enters for what it
    // asks after them.
    backend.Type("src.txt\rcopy.txt\r\r\r");
    std::int16_t previewRow = kFirstPreviewRow;
    SaveSelectedPages(devices, previewRow);
    // The preview converts text for display, and this shows that none of that reaches the copy.
    EXPECT_EQ(folder_.Read("copy.txt"), bytes);
    // A fatal assertion cannot be used in a function that returns a value, so the test goes on
    // from here; at(0) then throws on an empty list instead of reading past it.
    EXPECT_FALSE(backend.ScreensAtTimedWaits().empty());
    return {backend.ScreensAtTimedWaits().at(0), previewRow};
  }
  // The panel's rows, 10 to 21, hold the frame and what `expected` holds.
  static void ExpectPanel(ExpectedScreen expected, const Screen& shown) {
    // The expected screen was passed by value, so adding the frame leaves the caller's object
    // unchanged.
    expected.Frame(10, 21);
    for (int row = 10; row <= 21; ++row) EXPECT_EQ(RowText(shown, row), expected.RowText(row)) << "row " << row;
  }

  // Entering the folder makes the bare names typed at the prompts refer to the files in it.
  testing::TempFolder folder_{"u8", testing::TempFolder::Cwd::Enter};
};

std::string Times(std::string_view text, int count) {
  std::string all;
  for (int i = 0; i < count; ++i) all += text;
  return all;
}

// The last line is 80 characters but 160 bytes, so cutting by characters and cutting by bytes give
// different results.
const std::vector<std::string> kUtf8Lines = {"Grüße aus Köln – café, naïve", "┌────┐", "│ ab │", "└────┘",
                                             Times("é", 80)};

// Each line gets a line feed, the last one too, with no carriage return.
std::string LinuxText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST_F(Utf8Preview, AccentsBoxDrawingAndALineOf80TwoByteCharacters) {
  const Saved saved = Save(LinuxText(kUtf8Lines));
  ExpectedScreen expected;
  for (int i = 0; i < 4; ++i) expected.PutUtf8(11 + i, 5, kUtf8Lines[static_cast<std::size_t>(i)]);
  expected.PutUtf8(15, 5, Times("é", 70));  // 70 characters, not 70 bytes
  ExpectPanel(expected, saved.screen);
  EXPECT_EQ(saved.previewRow, 16);
}

TEST_F(Utf8Preview, BytesOfNoCharacterAfterTheFirst64KiBShowAsTheirGlyphs) {
  // 18 bytes a line: past 64 KiB, and the last two lines on rows 14 and 15
  const std::string filler = "déjà vu: filler";
  constexpr int kFillers = 3648;
  // 3648 lines of 18 bytes are 65664, just over 65536. Were it less, the bad bytes would fall
  // within the first 64 KiB and the test would check another case.
  ASSERT_GT(kFillers * (filler.size() + 1), 64U * 1024);
  std::string bytes;
  for (int i = 0; i < kFillers; ++i) bytes += filler + "\n";
  bytes += "bad \x80 and \xC3x here\nok \xC3\xA9\n";
  const Saved saved = Save(bytes);
  ExpectedScreen expected;
  // The fillers have gone round the panel many times, so all ten rows hold the same text before
  // the last two lines land. The bad line's 17 characters cover the filler's 15, while the four of
  // the last line leave " vu: filler" standing.
  for (int row = 11; row <= 20; ++row) expected.PutUtf8(row, 5, filler);
  expected.Put(14, 5, "bad \x80 and \xC3x here");  // code page 437: Ç and ├
  expected.PutUtf8(15, 5, "ok é");  // over the filler, which is not erased
  ExpectPanel(expected, saved.screen);
  EXPECT_EQ(saved.previewRow, 16);
}

TEST_F(Utf8Preview, OtherSourcesAndOtherLocalesShowTheBytesAsBefore) {
  // outside a UTF-8 locale: each byte as its code page 437 glyph, 70 bytes at most
  const Saved other = Save(LinuxText(kUtf8Lines), false);
  ExpectedScreen bytes;
  // The cut counts bytes here: the last line's first 70 bytes are 35 characters, shown as 70
  // glyphs.
  for (int i = 0; i < 5; ++i) bytes.Put(11 + i, 5, kUtf8Lines[static_cast<std::size_t>(i)].substr(0, 70));
  ExpectPanel(bytes, other.screen);

  // in a UTF-8 locale, a source that is not UTF-8 text (code page 437 here)
  const std::vector<std::string> cp437 = {"caf\x82 cr\x8Ame", "\xDA\xC4\xC4\xBF", std::string(75, '\xB0')};
  // The first line already has bytes that are not valid UTF-8, so the whole source is shown by
  // code page, unlike the source whose bad bytes come after 64 KiB.
  const Saved code = Save(LinuxText(cp437));
  ExpectedScreen glyphs;
  for (int i = 0; i < 3; ++i) glyphs.Put(11 + i, 5, cp437[static_cast<std::size_t>(i)].substr(0, 70));
  ExpectPanel(glyphs, code.screen);
}

// A lastPage of END_OF_FILE_PAGE selects the wording "to End of File"; other values are written as
// a page number, and that form puts two blanks after "Checking" whatever the prefix holds.
struct RangeCase {
  const char* name;
  std::string prefix;
  std::string fileName;
  std::int16_t firstPage;
  std::int16_t lastPage;
  std::vector<std::string> rows;  // rows 3 on, trailing blanks removed
  int endRow;
};

class RangeLineTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(RangeLineTest, WritesTheStatusLineFromTheCursor) {
  const RangeCase& c = GetParam();
  ScriptedConsole sc;
  sc.console.SetColour(15, 1);
  sc.console.ClearScreen();
  // The four blanks that open the expected rows come from this starting column, not from the text
  // written.
  sc.console.MoveCursor(3, 5);
  RangeLine(sc.console, c.prefix, c.fileName, c.firstPage, c.lastPage);
  for (std::size_t i = 0; i < c.rows.size(); ++i) {
    EXPECT_EQ(RowText(sc.screen(), 3 + static_cast<int>(i)), c.rows[i]) << "row " << 3 + i;
  }
  // The row below the expected ones must be empty, which catches text that wrapped further than it
  // should.
  EXPECT_EQ(RowText(sc.screen(), 3 + static_cast<int>(c.rows.size())), "");
  EXPECT_EQ(sc.screen().Row(), c.endRow);
  EXPECT_EQ(sc.screen().Column(), 1);
}

const std::string k60Name = "D:\\REPORTS\\" + std::string(45, 'N') + ".DOC";  // 60 characters
const std::string k70Name = "D:\\REPORTS\\" + std::string(55, 'M') + ".DOC";  // 70 characters

// A piece that does not fit in the rest of the 80 columns moves whole to the next row. The 60
// character name fills columns 16 to 75, so the page part goes to row 4. The 70 character name
// would run from column 15 to 84, so it starts row 4 itself and pushes the page part to row 5,
// leaving the cursor on row 6.
INSTANTIATE_TEST_SUITE_P(
    Cases, RangeLineTest,
    ::testing::Values(
        RangeCase{"EndOfFileThreeBlanks", "Checking   ", "REPORT.DOC", 1, END_OF_FILE_PAGE,
                  {"    Checking   REPORT.DOC     From Page  1   to End of File"}, 4},
        RangeCase{"EndOfFileTwoBlanks", "Checking  ", "REPORT.DOC", 12, END_OF_FILE_PAGE,
                  {"    Checking  REPORT.DOC     From Page  12   to End of File"}, 4},
        RangeCase{"PageFormIgnoresThePrefix", "Checking   ", "a.txt", 2, 5,
                  {"    Checking  a.txt     From Page  2   to Page  5"}, 4},
        RangeCase{"PageFormTwoBlanks", "Checking  ", "a.txt", 3, 140,
                  {"    Checking  a.txt     From Page  3   to Page  140"}, 4},
        RangeCase{"LongNamePushesFromPageToTheNextRow", "Checking   ", k60Name, 1, END_OF_FILE_PAGE,
                  {"    Checking   " + k60Name, "     From Page  1   to End of File"}, 5},
        RangeCase{"NameTooLongForTheRestOfTheRowStartsOnTheNext", "Checking  ", k70Name, 4, 9,
                  {"    Checking", k70Name, "     From Page  4   to Page  9"}, 6}),
    [](const auto& info) { return std::string(info.param.name); });

// The page numbers rise from call to call, so each text is at least as long as the one it covers
// and no old digit can show after it.
TEST(PageCounter, WritesOnRowTwentyTwoOverItsOldText) {
  ScriptedConsole sc;
  sc.console.SetColour(15, 1);
  sc.console.ClearScreen();
  PageCounter(sc.console, 50, 0);
  EXPECT_EQ(RowText(sc.screen(), 22), std::string(49, ' ') + " Reviewing Page   0");
  EXPECT_EQ(sc.screen().Row(), 23);
  EXPECT_EQ(sc.screen().Column(), 1);
  PageCounter(sc.console, 50, 7);
  PageCounter(sc.console, 50, 12);
  EXPECT_EQ(RowText(sc.screen(), 22), std::string(49, ' ') + " Reviewing Page   12");
  // 40000 is more than a signed 16-bit number holds, so the counter has to take a wider type to
  // show it.
  PageCounter(sc.console, 50, 40000);
  EXPECT_EQ(RowText(sc.screen(), 22), std::string(49, ' ') + " Reviewing Page   40000");

  // A fresh console is needed: text left from column 50 would still show in front of a counter
  // that starts at column 55.
  ScriptedConsole other;
  other.console.SetColour(15, 1);
  other.console.ClearScreen();
  PageCounter(other.console, 55, 3);
  EXPECT_EQ(RowText(other.screen(), 22), std::string(54, ' ') + " Reviewing Page   3");
  EXPECT_EQ(RowText(other.screen(), 23), "");
}

}  // namespace
}  // namespace folimatic
