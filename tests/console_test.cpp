// The screen's writing rules, the typed answers and the timing of tones and
// pauses, on the scripted console.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/answers.h"
#include "tests/support/scripted_console.h"

namespace folimatic {
namespace {

using testing::RowText;
using testing::ScriptedBackend;
using testing::ScriptedConsole;
using testing::TextAt;

// One row of the table for WritingRules. There is no cell count beside `expected`, since the test
// works it out from the text. The place to check is given apart from the start because wrapped or
// homed text lands elsewhere.
struct WriteCase {
  const char* name;
  int row, column;                  // where the cursor starts
  std::vector<std::string> items;   // each written with SameLine, the last with `lastEnding`
  Ending lastEnding;
  int endRow, endColumn;            // where the cursor ends
  int checkRow, checkColumn;        // a cell range to look at
  const char* expected;
};

class WritingRules : public ::testing::TestWithParam<WriteCase> {};

TEST_P(WritingRules, PlaceTextAndCursor) {
  const WriteCase& c = GetParam();
  ScriptedConsole sc;
  sc.console.MoveCursor(c.row, c.column);
  // Only the last item gets `lastEnding`. The items before it leave the cursor on their row, so
  // the next item has to decide for itself whether it still fits there.
  for (std::size_t i = 0; i < c.items.size(); ++i) {
    sc.console.WriteText(c.items[i], i + 1 == c.items.size() ? c.lastEnding : Ending::SameLine);
  }
  EXPECT_EQ(sc.screen().Row(), c.endRow);
  EXPECT_EQ(sc.screen().Column(), c.endColumn);
  int cells = 0;  // characters, not bytes, of the expected UTF-8 text
  // A continuation byte of UTF-8 has the top bits 10, so masking it with 0xC0 gives 0x80 and it is
  // not counted. "a☺←⌂" is ten bytes but four cells; counting bytes would make TextAt read six
  // cells too many.
  for (const char* p = c.expected; *p != '\0'; ++p) cells += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  EXPECT_EQ(TextAt(sc.screen(), c.checkRow, c.checkColumn, cells), c.expected);
}

// From column 75 six cells are left: "abcdef" stays and the cursor is held at 80, while eight
// characters move whole to row 4 and end at column 9. A cursor held at 80 after a full row lets a
// new line go to row 4, not row 5. Tab stops are 9, 17 and so on, so "a\tb" from column 3 puts b
// in column 9. In the cursor codes, 1D goes left, 1C right, 1E up and 1F down. Literals are split
// after some codes because a following c, d or e would be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Console, WritingRules,
    ::testing::Values(
        WriteCase{"same_line_leaves_cursor_behind", 3, 5, {"abc"}, Ending::SameLine, 3, 8, 3, 5, "abc"},
        WriteCase{"new_line_goes_to_next_row", 3, 5, {"abc"}, Ending::NewLine, 4, 1, 3, 5, "abc"},
        WriteCase{"item_too_long_for_rest_starts_next_row", 3, 75, {"abcdefgh"}, Ending::SameLine, 4, 9, 4, 1,
                  "abcdefgh"},
        WriteCase{"item_that_fits_exactly_stays", 3, 75, {"abcdef"}, Ending::SameLine, 3, 80, 3, 75, "abcdef"},
        WriteCase{"column_80_holds_the_cursor", 3, 1, {std::string(80, 'x')}, Ending::SameLine, 3, 80, 4, 1, " "},
        WriteCase{"eighty_characters_and_new_line_take_one_row", 3, 1, {std::string(80, 'x')}, Ending::NewLine, 4, 1,
                  4, 1, " "},
        WriteCase{"text_past_column_80_goes_on_in_column_1", 3, 1, {std::string(85, 'y')}, Ending::SameLine, 4, 6, 4,
                  1, "yyyyy"},
        WriteCase{"next_item_after_column_80_starts_next_row", 3, 1, {std::string(80, 'x'), "ab"}, Ending::SameLine,
                  4, 3, 4, 1, "ab"},
        WriteCase{"tab_goes_to_next_stop", 3, 3, {"a\tb"}, Ending::SameLine, 3, 10, 3, 3, "a     b"},
        WriteCase{"tab_on_a_stop_writes_a_full_stop", 3, 9, {"\tb"}, Ending::SameLine, 3, 18, 3, 17, "b"},
        WriteCase{"carriage_return_and_line_feed_end_the_line", 3, 5, {"ab\rc\nd"}, Ending::SameLine, 5, 2, 4, 1,
                  "c"},
        WriteCase{"code_11_homes_the_cursor", 3, 5, {"ab\x0b" "c"}, Ending::SameLine, 1, 2, 1, 1, "c"},
        WriteCase{"cursor_codes_move_without_writing", 3, 5, {"ab\x1d\x1d" "c\x1c\x1e" "d\x1f\x1f" "e"},
                  Ending::SameLine, 4, 9, 2, 7, "d"},
        WriteCase{"other_control_codes_show_as_glyphs", 3, 5, {std::string("a\x01\x1b\x7f", 4)}, Ending::SameLine, 3,
                  9, 3, 5, "a☺←⌂"}),
    [](const auto& info) { return std::string(info.param.name); });

// Appends the text whole, so a character of several bytes is never cut. Eighty times "é" is 80
// cells but 160 bytes, which lets a case tell a limit in cells from one in bytes. Zero times gives
// an empty string.
std::string Repeated(std::string_view text, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += text;
  return all;
}

// `cells` limits what is written and `checkCells` is what is read back. The second may be larger,
// to show that nothing follows the text: with a limit of 70 from column 5, columns 5 to 74 are
// filled, and the 71st cell read must be blank.
struct Utf8Case {
  const char* name;
  int row, column;        // where the cursor starts
  std::string text;       // UTF-8, written with SameLine
  // A wide character uses up two of these. If it does not fit, the text ends there, even when a
  // narrower one follows: "ab漢c" with a limit of 3 writes "ab" and drops the c as well, leaving
  // the cursor at column 7.
  int cells;              // at most so many cells of it
  int endRow, endColumn;  // where the cursor ends
  int checkRow, checkColumn, checkCells;
  std::string expected;   // those cells, a two-cell character once
};

class Utf8Writing : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Writing, CharactersTakeTheirCells) {
  const Utf8Case& c = GetParam();
  ScriptedConsole sc;
  sc.console.MoveCursor(c.row, c.column);
  sc.console.WriteUtf8Text(c.text, c.cells, Ending::SameLine);
  EXPECT_EQ(sc.screen().Row(), c.endRow);
  EXPECT_EQ(sc.screen().Column(), c.endColumn);
  EXPECT_EQ(TextAt(sc.screen(), c.checkRow, c.checkColumn, c.checkCells), c.expected);
}

// After 79 x's only column 80 is left, so 漢 goes whole to row 4, columns 1 and 2; the limit of 81
// is exactly 79 + 2. Bytes that form no character count one cell each and show as their own
// glyphs. A tab counts one towards the limit however far it moves: "é\tb" from column 3 covers
// seven cells, yet the b still gets written under a limit of 5.
INSTANTIATE_TEST_SUITE_P(
    Console, Utf8Writing,
    ::testing::Values(
        Utf8Case{"accented_letters_one_cell_each", 3, 5, "Grüße, café", 70, 3, 16, 3, 5, 12, "Grüße, café "},
        Utf8Case{"cut_at_the_cells_given", 3, 5, Repeated("é", 80), 70, 3, 75, 3, 5, 71, Repeated("é", 70) + " "},
        Utf8Case{"box_drawing", 3, 5, "┌─┐│└┘", 70, 3, 11, 3, 5, 6, "┌─┐│└┘"},
        Utf8Case{"a_wide_character_takes_two_cells", 3, 5, "漢字|", 70, 3, 10, 3, 9, 1, "|"},
        Utf8Case{"a_wide_character_that_would_pass_the_cells_ends_the_text", 3, 5, "ab漢c", 3, 3, 7, 3, 5, 3, "ab "},
        Utf8Case{"a_wide_character_does_not_start_in_column_80", 3, 1, std::string(79, 'x') + "漢", 81, 4, 3, 4, 1, 3,
                 "漢 "},
        Utf8Case{"a_combining_mark_is_left_out", 3, 5, "e\u0301x", 70, 3, 7, 3, 5, 3, "ex "},
        Utf8Case{"a_character_of_no_known_width_shows_as_U+FFFD", 3, 5, "a\uE000b", 70, 3, 8, 3, 5, 3, "a\uFFFDb"},
        Utf8Case{"a_byte_of_no_character_shows_as_its_glyph", 3, 5, "\xC3x\xFF\x80", 70, 3, 9, 3, 5, 4,
                 "├x\u00A0Ç"},
        Utf8Case{"control_bytes_act_and_count_one_cell", 3, 3, "é\tb\x07", 5, 3, 10, 3, 3, 7, "é     b"}),
    [](const auto& info) {
      // GoogleTest takes only letters, digits and underscores in a parameter's name and stops on
      // others, so the + of "U+FFFD" has to become an underscore. The name is copied first because
      // the parameter is const.
      std::string name = info.param.name;
      for (char& ch : name) ch = ch == '+' ? '_' : ch;
      return name;
    });

TEST(Console, WritingOverHalfOfATwoCellCharacterBlanksItsOtherHalf) {
  ScriptedConsole sc;
  sc.console.MoveCursor(3, 5);
  // The two characters take columns 5 to 6 and 7 to 8. Each write below hits one half of one of
  // them, and the half left over must turn blank, since half a character cannot be shown: hence "
  // xé " across the four columns.
  sc.console.WriteUtf8Text("漢字", 70, Ending::SameLine);
  EXPECT_EQ(sc.screen().At(3, 6).character, kRightHalf);
  sc.console.MoveCursor(3, 6);
  sc.console.WriteText("x", Ending::SameLine);  // over the right half of the first
  sc.console.MoveCursor(3, 7);
  sc.console.WriteUtf8Text("é", 70, Ending::SameLine);  // over the left half of the second
  EXPECT_EQ(TextAt(sc.screen(), 3, 5, 4), " xé ");
  for (int column = 5; column <= 8; ++column) EXPECT_NE(sc.screen().At(3, column).character, kRightHalf);
  // a cell put over a character takes its place alone
  sc.console.screen().PutGlyph(3, 7, 'y');
  // The expected cell names a glyph and an attribute but no character, as the é written there
  // before must not live on beside the y.
  EXPECT_EQ(sc.screen().At(3, 7), (Cell{'y', sc.console.Attribute()}));
}

TEST(Console, ScrollsAndClearsTakeTheCharactersAlong) {
  ScriptedConsole sc;
  sc.console.MoveCursor(24, 1);
  sc.console.WriteUtf8Text("über 漢", 70, Ending::SameLine);
  sc.console.MoveCursor(25, 1);
  // The new line is given on row 25, which itself stays put: "ß" remains there while the text of
  // row 24 moves up to row 23 and row 24 comes in empty.
  sc.console.WriteUtf8Text("ß", 70, Ending::NewLine);  // scrolls rows 1 to 24
  EXPECT_EQ(RowText(sc.screen(), 23), "über 漢");
  EXPECT_EQ(RowText(sc.screen(), 24), "");
  EXPECT_EQ(RowText(sc.screen(), 25), "ß");
  sc.console.WriteText("\f", Ending::SameLine);  // clears rows 1 to 24
  // Column 1 of row 23 held the ü until the form feed. Comparing the whole cell, not just its
  // glyph, looks for a character left behind by the clear. Row 25 is outside the form feed's
  // reach, so only ClearScreen empties it.
  EXPECT_EQ(sc.screen().At(23, 1), (Cell{' ', sc.console.Attribute()}));
  EXPECT_EQ(RowText(sc.screen(), 25), "ß");
  sc.console.ClearScreen();
  EXPECT_EQ(sc.screen().At(25, 1), (Cell{' ', sc.console.Attribute()}));
}

TEST(Console, OutsideAUtf8LocaleUtf8TextIsWrittenAsBytes) {
  ScriptedBackend backend;
  Console console(backend, false);
  console.MoveCursor(3, 5);
  // With the flag false the limit of 5 counts bytes: c, a, f and the two bytes of é use it up. The
  // cursor therefore ends at 5 + 5 = 10, and the sixth cell read is still blank.
  console.WriteUtf8Text("café au lait", 5, Ending::SameLine);
  EXPECT_EQ(TextAt(console.screen(), 3, 5, 6), "caf├⌐ ");  // the two bytes of é as their glyphs
  EXPECT_EQ(console.screen().Column(), 10);
}

TEST(Console, NewLineOnRow24ScrollsTheTextViewButNotRow25) {
  ScriptedConsole sc;
  sc.console.MoveCursor(1, 1);
  sc.console.WriteText("top", Ending::SameLine);
  sc.console.MoveCursor(2, 1);
  sc.console.WriteText("second", Ending::SameLine);
  sc.console.MoveCursor(25, 1);
  sc.console.WriteText("bottom", Ending::SameLine);
  sc.console.MoveCursor(23, 1);
  // An empty text with NewLine still moves the cursor down. It brings the cursor to row 24 without
  // scrolling, so the next write tests the scroll by itself: "second" rises to row 1, "top" is
  // lost, and the cursor stays on row 24.
  sc.console.WriteText("", Ending::NewLine);  // row 23 to row 24: no scroll
  EXPECT_EQ(RowText(sc.screen(), 1), "top");
  sc.console.WriteText("row24", Ending::NewLine);  // on row 24: scrolls
  EXPECT_EQ(sc.screen().Row(), 24);
  EXPECT_EQ(RowText(sc.screen(), 1), "second");
  EXPECT_EQ(RowText(sc.screen(), 23), "row24");
  EXPECT_EQ(RowText(sc.screen(), 24), "");
  EXPECT_EQ(RowText(sc.screen(), 25), "bottom");
  sc.console.MoveCursor(25, 10);
  sc.console.WriteText("x", Ending::NewLine);  // on row 25: scrolls rows 1-24, cursor to 24
  EXPECT_EQ(sc.screen().Row(), 24);
  EXPECT_EQ(RowText(sc.screen(), 25), "bottom   x");
}

TEST(Console, FormFeedClearsRowsOneTo24Only) {
  ScriptedConsole sc;
  sc.console.MoveCursor(5, 1);
  sc.console.WriteText("five", Ending::SameLine);
  sc.console.MoveCursor(25, 1);
  sc.console.WriteText("bottom", Ending::SameLine);
  // Written while the cursor is on row 25, so the test also shows that the form feed homes the
  // cursor to row 1, column 1 from outside the rows it clears.
  sc.console.WriteText("\f", Ending::SameLine);
  EXPECT_EQ(RowText(sc.screen(), 5), "");
  EXPECT_EQ(RowText(sc.screen(), 25), "bottom");
  EXPECT_EQ(sc.screen().Row(), 1);
  EXPECT_EQ(sc.screen().Column(), 1);
}

TEST(Console, BellCodeBeepsAndWritesNothing) {
  ScriptedConsole sc;
  sc.console.MoveCursor(2, 2);
  sc.console.WriteText("\a", Ending::SameLine);
  EXPECT_EQ(sc.backend.Beeps(), 1);
  EXPECT_EQ(sc.screen().Column(), 2);
}

TEST(Console, WriteNumberFormAndTabTo) {
  ScriptedConsole sc;
  sc.console.MoveCursor(1, 1);
  // A number is written with a blank or a minus in front and a blank behind. " 5 ", "-12 " and " 0
  // " take 3 + 4 + 3 = 10 cells, which puts the cursor at column 11. The last blank does not show
  // in RowText.
  sc.console.WriteNumber(5, Ending::SameLine);
  sc.console.WriteNumber(-12, Ending::SameLine);
  sc.console.WriteNumber(0, Ending::SameLine);
  EXPECT_EQ(RowText(sc.screen(), 1), " 5 -12  0");
  EXPECT_EQ(sc.screen().Column(), 11);
  sc.console.TabTo(20);
  EXPECT_EQ(sc.screen().Column(), 20);
  sc.console.TabTo(5);  // already past: a new line first
  EXPECT_EQ(sc.screen().Row(), 2);
  EXPECT_EQ(sc.screen().Column(), 5);
}

TEST(Console, ColourAppliesToWritesClearsAndScrolledRows) {
  ScriptedConsole sc;
  sc.console.SetColour(14, 1);
  sc.console.ClearScreen();
  EXPECT_EQ(sc.screen().At(25, 80).attribute, MakeAttribute(14, 1));
  // Foreground 20 is 16 + 4: the 16 asks for blinking and the 4 is the colour itself. The
  // attribute must give both back separately, as the two checks below require.
  sc.console.SetColour(20, 7);
  sc.console.WriteText("w", Ending::SameLine);
  EXPECT_EQ(sc.screen().At(1, 1).attribute, MakeAttribute(20, 7));
  EXPECT_TRUE(BlinksOf(sc.screen().At(1, 1).attribute));
  EXPECT_EQ(ForegroundOf(sc.screen().At(1, 1).attribute), 4);
}

struct AnswerCase {
  const char* typed;
  bool refused;
  const char* text;
};

TEST(Console, AskTextAnswers) {
  // Blanks around an answer are dropped unless quotes enclose them, and a comma is refused unless
  // it is quoted. A missing closing quote is accepted, but text after a closing quote is not. An
  // empty line is a valid, empty answer.
  const AnswerCase cases[] = {
      {"  abc  ", false, "abc"},   {"\"a,b\"", false, "a,b"},  {"\"  spaced  \"", false, "  spaced  "},
      {"12", false, "12"},         {"1,2", true, ""},          {"", false, ""},
      {"\"open", false, "open"},   {"\"a\" b", true, ""},      {"dir\\file.txt", false, "dir\\file.txt"},
  };
  for (const AnswerCase& c : cases) {
    const auto answer = answers::ParseText(c.typed);
    EXPECT_EQ(answer.verdict != answers::Verdict::Accepted, c.refused) << c.typed;
    // The text of a refused row is only filler, so it is compared for accepted answers alone.
    if (!c.refused) {
      EXPECT_EQ(answer.text, c.text) << c.typed;
    }
  }
}

TEST(Console, AskNumberAnswers) {
  struct NumberCase {
    const char* typed;
    answers::Verdict verdict;
    int value;
  };
  using answers::Verdict;
  // Halves round to the even neighbour: 2.5 gives 2, 3.5 gives 4, but 2.51 gives 3. The range
  // applies to the rounded value, so -32768.5 becomes -32768 and is accepted, while 32767.5
  // becomes 32768 and overflows. 1e999, too large even for a double, must still be Overflow and
  // not Redo. An empty line counts as 0.
  const NumberCase cases[] = {
      {"12", Verdict::Accepted, 12},         {"  -7 ", Verdict::Accepted, -7},
      {"", Verdict::Accepted, 0},            {"-32768", Verdict::Accepted, -32768},
      {"32767", Verdict::Accepted, 32767},   {"40000", Verdict::Overflow, 0},
      {"-32769", Verdict::Overflow, 0},      {"x", Verdict::Redo, 0},
      {"1,2", Verdict::Redo, 0},             {"12abc", Verdict::Redo, 0},
      {"2.5", Verdict::Accepted, 2},         {"3.5", Verdict::Accepted, 4},
      {"1e3", Verdict::Accepted, 1000},      {"+4", Verdict::Accepted, 4},
      {"9999", Verdict::Accepted, 9999},     {"-", Verdict::Redo, 0},
      {"-2.5", Verdict::Accepted, -2},       {"-3.5", Verdict::Accepted, -4},
      {"0.5", Verdict::Accepted, 0},         {"-0.5", Verdict::Accepted, 0},
      {"2.51", Verdict::Accepted, 3},        {"-32768.5", Verdict::Accepted, -32768},
      {"32767.5", Verdict::Overflow, 0},     {"32767.4", Verdict::Accepted, 32767},
      {"1e300", Verdict::Overflow, 0},       {"1e999", Verdict::Overflow, 0},
  };
  for (const NumberCase& c : cases) {
    const auto answer = answers::ParseNumber(c.typed);
    EXPECT_EQ(answer.verdict, c.verdict) << c.typed;
    if (c.verdict == Verdict::Accepted) {
      EXPECT_EQ(answer.value, c.value) << c.typed;
    }
  }
}

TEST(Console, AskNumberRefusesThenAsksAgainBelow) {
  ScriptedConsole sc;
  // Three answers are typed ahead and AskNumber uses them all in one call. After "x" a blank row
  // comes before the message; after 40000 "Overflow" takes that row instead. Repeated prompts
  // start in column 1, not at the column of the first.
  sc.backend.Type("x\r40000\r  42 \r");
  sc.console.MoveCursor(5, 5);
  EXPECT_EQ(sc.console.AskNumber("Page"), 42);
  EXPECT_EQ(RowText(sc.screen(), 5), "    Page? x");
  EXPECT_EQ(RowText(sc.screen(), 6), "");
  EXPECT_EQ(RowText(sc.screen(), 7), "Redo from start");
  EXPECT_EQ(RowText(sc.screen(), 8), "Page? 40000");
  EXPECT_EQ(RowText(sc.screen(), 9), "Overflow");
  EXPECT_EQ(RowText(sc.screen(), 10), "Redo from start");
  EXPECT_EQ(RowText(sc.screen(), 11), "Page?   42");
  EXPECT_EQ(sc.screen().Row(), 12);
  EXPECT_EQ(sc.screen().Column(), 1);
}

TEST(Console, LineEditingKeys) {
  ScriptedConsole sc;
  auto& b = sc.backend;
  b.Type("acd");
  b.PressSpecial(SpecialKey::Left);
  b.PressSpecial(SpecialKey::Left);
  // Two steps left from the end of "acd" put the cursor on the c, so the b goes in before it.
  b.Type("b");                          // insert: abcd
  b.PressSpecial(SpecialKey::End);
  b.Type("\x08");                       // backspace: abc
  b.PressSpecial(SpecialKey::Home);
  b.PressSpecial(SpecialKey::Delete);   // bc
  b.PressSpecial(SpecialKey::Insert);   // overwrite from here
  // Home and Delete have left "bc" with the cursor on the b. In overwrite mode X replaces that b;
  // if inserted, it would give "Xbc".
  b.Type("X");                          // Xc
  b.PressSpecial(SpecialKey::PageUp);   // ignored
  b.Type("\r");
  sc.console.MoveCursor(3, 1);
  EXPECT_EQ(sc.console.AskText("Name"), "Xc");
  EXPECT_EQ(RowText(sc.screen(), 3), "Name? Xc");

  // Row 4 must show only "kept", so Escape has to take the echo off the screen as well as empty
  // the answer.
  b.Type("gone\x1bkept\r");  // Escape clears what was typed
  EXPECT_EQ(sc.console.AskText("Again"), "kept");
  EXPECT_EQ(RowText(sc.screen(), 4), "Again? kept");
}

TEST(Console, ReadKeyGivesCodeZeroForKeysWithoutACharacter) {
  ScriptedConsole sc;
  sc.backend.PressSpecial(SpecialKey::Function);
  sc.backend.Type("q");
  EXPECT_EQ(sc.console.ReadKey(), '\0');
  EXPECT_EQ(sc.console.ReadKey(), 'q');
}

TEST(Console, TonesQueueOneAfterAnother) {
  ScriptedConsole sc;
  // Lengths are in ticks of 1/18.2 second. Two ticks are about 0.110 s, so the second tone starts
  // there and the third at about 0.220 s.
  sc.console.PlayTone(500, 2);
  EXPECT_NEAR(sc.backend.Seconds(), 0.0, 1e-9);  // returns at once
  sc.console.PlayTone(1000, 2);                  // waits for the first
  sc.console.PlayTone(1500, 2);
  const auto& tones = sc.backend.Tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_NEAR(tones[1].startSeconds, 2 / 18.2, 1e-6);
  EXPECT_NEAR(tones[2].startSeconds, 4 / 18.2, 1e-6);
  EXPECT_EQ(tones[2].hertz, 1500);
}

TEST(Console, KeyDuringPauseEndsItAndStaysWaiting) {
  ScriptedConsole sc;
  sc.backend.Wait(0.5);
  sc.backend.Type("k");
  // The clock reads 0.5 and not 2 afterwards, so the key cut the pause short. Pause does not take
  // the key; PollKey does, and that is why the next pause runs in full, to 0.5 + 2 = 2.5.
  sc.console.Pause(2);
  EXPECT_NEAR(sc.backend.Seconds(), 0.5, 1e-6);
  EXPECT_EQ(sc.console.PollKey(), "k");
  sc.console.Pause(2);  // nothing waiting now: the full pause
  EXPECT_NEAR(sc.backend.Seconds(), 2.5, 1e-6);
}

TEST(Console, WaitingKeyEndsPauseAtOnce) {
  ScriptedConsole sc;
  sc.backend.Type("k");
  sc.console.Pause(2);
  EXPECT_NEAR(sc.backend.Seconds(), 0.0, 1e-6);
  EXPECT_EQ(sc.console.ReadKey(), 'k');
}

}  // namespace
}  // namespace folimatic
