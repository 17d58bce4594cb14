// The main menu, the farewell, the sub-menus and help, and the error trap,
// on the scripted console with real files in a temporary folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <string>
#include <vector>

#include "app/folimatic.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

using testing::ColourMap;
using testing::RowColours;
using testing::RowText;
using testing::ScreenText;
using testing::ScriptedConsole;
using testing::TempFolder;
using testing::ToneRecord;

const std::string kTop = "╔" + [] { std::string s; for (int i = 0; i < 77; ++i) s += "═"; return s; }() + "╗ ";
const std::string kBottom = "╚" + kTop.substr(3, 77 * 3) + "╝ ";

// A row inside the large frame: the side at column 1, the text from column 2
// to 78, the side at column 79 and column 80 blank.
std::string Framed(std::string text) {
  text = text.size() > 1 ? text.substr(1) : "";
  text.resize(77, ' ');
  return "║" + text + "║ ";
}

std::string Blank() { return std::string(80, ' '); }

// The text of a row left of the frame's right side, trailing blanks removed.
std::string Inside(const Screen& screen, int row) {
  std::string text = testing::TextAt(screen, row, 1, 78);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

std::string Join(const std::vector<std::string>& rows) {
  std::string text;
  for (const auto& row : rows) text += row + "\n";
  return text;
}

// Colours of a row: all bright white on blue, with yellow from `from` to `to`.
std::string WhiteWithYellow(int from = 0, int to = -1) {
  std::string colours(80, 'W');
  for (int c = from; c <= to; ++c) colours[static_cast<std::size_t>(c - 1)] = 'Y';
  return colours;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Runs the whole program on the script; returns how it ended.
ProgramEnd RunProgram(ScriptedConsole& sc, const Channels::FaultHook& hook = {}) {
  return RunFolimatic(sc.console, ChannelSettings{}, [&hook](Channels& channels) {
    if (hook) channels.SetFaultHook(hook);
  });
}

const std::string kMainMenu = Join({
    kTop,
    Framed("  Folimatic 1.3"),
    Framed(""), Framed(""), Framed(""), Framed(""),
    Framed("                       (P)rint directly to printer "),
    Framed(""),
    Framed("                       (F)ile generated instead of printing "),
    Framed(""),
    Framed("                       (C)heck file for page breaks and page Qnty "),
    Framed(""),
    Framed("                       (H)elp "),
    Framed(""),
    Framed("                       (Q)uit program and return to DOS "),
    Framed(""), Framed(""), Framed(""), Framed(""), Framed(""), Framed(""), Framed(""),
    kBottom,
    Padded("                       Type your choice (P,F,H,C  or Q) here: "),
    Blank(),
});

TEST(MainMenu, GoldenScreenAndColours) {
  ScriptedConsole sc;
  sc.backend.Type("q");
  RunProgram(sc);
  const Screen* menu = sc.backend.LastShownWith("Type your choice (P,F,H,C  or Q)");
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(ScreenText(*menu), kMainMenu);
  EXPECT_EQ(RowColours(*menu, 2), WhiteWithYellow(2, 15));
  for (int row : {7, 9, 11, 13, 15}) EXPECT_EQ(RowColours(*menu, row), WhiteWithYellow(25, 25)) << row;
  EXPECT_EQ(RowColours(*menu, 1), WhiteWithYellow());
  EXPECT_EQ(RowColours(*menu, 24), WhiteWithYellow());
  EXPECT_EQ(RowColours(*menu, 25), WhiteWithYellow());
  EXPECT_EQ(menu->Row(), 24);
  EXPECT_EQ(menu->Column(), 63);
}

TEST(MainMenu, QuitShowsFarewellWithRisingTonesAndEndsCleared) {
  ScriptedConsole sc;
  sc.backend.Type("q");
  const ProgramEnd end = RunProgram(sc);
  EXPECT_EQ(end.status, 0);
  EXPECT_TRUE(end.normalEnd);
  const Screen* farewell = sc.backend.LastShownWith("Thanks for using");
  ASSERT_NE(farewell, nullptr);
  std::vector<std::string> rows(25, Blank());
  rows[9] = Padded("     ------------=[ Thanks for using Quenvel Software ]=------------");
  EXPECT_EQ(ScreenText(*farewell), Join(rows));
  EXPECT_EQ(ColourMap(*farewell), Join(std::vector<std::string>(25, std::string(80, 'W'))));
  EXPECT_EQ(sc.backend.Tones(), (std::vector<ToneRecord>{{500, 2, 0}, {1000, 2, 0}, {1500, 2, 0}}));
  EXPECT_EQ(sc.backend.Pauses(), (std::vector<double>{2, 1}));
  // what is left behind: a cleared screen, white on black, cursor home
  EXPECT_EQ(ScreenText(sc.screen()), Join(std::vector<std::string>(25, Blank())));
  EXPECT_EQ(ColourMap(sc.screen()), Join(std::vector<std::string>(25, std::string(80, 'K'))));
  EXPECT_EQ(sc.screen().Row(), 1);
  EXPECT_EQ(sc.screen().Column(), 1);
}

TEST(MainMenu, OtherKeysChangeNothingAndSoundNothing) {
  ScriptedConsole sc;
  sc.backend.Type("x1\r\x1b ");
  sc.backend.PressSpecial(SpecialKey::Up);
  sc.backend.PressSpecial(SpecialKey::Function);
  sc.backend.Type("Q");
  RunProgram(sc);
  EXPECT_EQ(sc.backend.Tones().size(), 3u);  // the farewell's only
  EXPECT_EQ(sc.backend.Beeps(), 0);
  // the menu was shown once and not redrawn by the ignored keys
  int menus = 0;
  for (const auto& shown : sc.backend.Shows()) menus += ScreenText(shown.screen) == kMainMenu;
  EXPECT_EQ(menus, 1);
}

TEST(MainMenu, LowerCaseKeysActAsCapitals) {
  ScriptedConsole sc;
  sc.backend.Type("h ");  // help, then any key back
  sc.backend.Type("p");   // printer menu
  sc.backend.Type("h ");  // help from the printer menu returns to it
  sc.backend.Type("q");   // back to the main menu
  sc.backend.Type("f");   // output-file menu
  sc.backend.Type("h");   // ignored there
  sc.backend.Type("qq");
  const ProgramEnd end = RunProgram(sc);
  EXPECT_TRUE(end.normalEnd);
  std::vector<std::string> seen;
  for (const auto& shown : sc.backend.Shows()) {
    const std::string text = ScreenText(shown.screen);
    std::string name = text.find("Type your choice (P,F,H,C  or Q)") != std::string::npos ? "main"
                       : text.find("Type your choice (P,F,H  or Q)") != std::string::npos   ? "print"
                       : text.find("Type your choice (P,F, or Q)") != std::string::npos     ? "file"
                       : text.find("Press any key to quit") != std::string::npos            ? "help"
                       : text.find("Thanks for using") != std::string::npos                 ? "farewell"
                                                                                             : "other";
    if (seen.empty() || seen.back() != name) seen.push_back(name);
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"main", "help", "main", "print", "help", "print", "main", "file",
                                            "main", "farewell"}));
}

TEST(SubMenus, GoldenPrinterAndOutputFileMenus) {
  ScriptedConsole sc;
  sc.backend.Type("pqfqq");
  RunProgram(sc);
  const Screen* print = sc.backend.LastShownWith("Type your choice (P,F,H  or Q)");
  const Screen* file = sc.backend.LastShownWith("Type your choice (P,F, or Q)");
  ASSERT_NE(print, nullptr);
  ASSERT_NE(file, nullptr);
  const auto menu = [](const char* p, const char* f, const char* prompt) {
    std::vector<std::string> rows{kTop};
    for (int row = 2; row <= 22; ++row) rows.push_back(Framed(""));
    rows[6] = Framed(std::string("             (P") + p);
    rows[8] = Framed(std::string("             (F") + f);
    rows[10] = Framed("             (Q)uit program and return to Main Menu ");
    rows.push_back(kBottom);
    rows.push_back(Padded(prompt));
    rows.push_back(Blank());
    return Join(rows);
  };
  EXPECT_EQ(ScreenText(*print), menu(")rint selected pages  ", ")ile pages printed using lines per page. ",
                                     "                       Type your choice (P,F,H  or Q) here: "));
  EXPECT_EQ(print->Column(), 61);
  EXPECT_EQ(ScreenText(*file), menu(")rint selected pages to a text file ",
                                    ")ormat text to a file with Page Breaks added ",
                                    "                       Type your choice (P,F, or Q) here: "));
  EXPECT_EQ(file->Column(), 59);
  for (int row : {7, 9, 11}) EXPECT_EQ(RowColours(*file, row), WhiteWithYellow(15, 15)) << row;
}

TEST(HelpScreen, GoldenScreen) {
  ScriptedConsole sc;
  sc.backend.Type("h q");
  RunProgram(sc);
  const Screen* help = sc.backend.LastShownWith("Press any key to quit");
  ASSERT_NE(help, nullptr);
  const std::string expected = Join({
      Blank(),
      Padded("      Basically you are using this program to pull out of a larger   "),
      Padded("      file , a group of pages to either print now or save to a file  "),
      "      for later printing. You will be asked what file to read and where is it.  ",
      Blank(),
      Padded("      If the file is in the same directory as this program just type   "),
      Padded("      its name and extension. Example:Readme.DOC  or A:\\doc\\readme.doc"),
      Blank(),
      Padded("      You must also decide if you want to print now or save to another  "),
      Padded("      file. If to a file, enter its name. Example : Newfile.txt  "),
      Blank(),
      Padded("      Choose what pages to include. Example: Print from pages  "),
      Padded("      1 to 5. This will get only those pages from the input file.  "),
      Blank(),
      Padded("      You also have the option to print using the page breaks in the file  "),
      Padded("      or decide to break up the file into lines per page. You decide how  "),
      Padded("      many lines per page.   "),
      Blank(),
      Padded("      Most software .DOC files have Page Breaks CHR$(12)  embedded in them"),
      Padded("      if not , then you would use the option to print a file based  "),
      Padded("      on how many lines per page you wanted.  "),
      Blank(),
      Padded("                         Press any key to quit"),
      Blank(),
      Blank(),
  });
  EXPECT_EQ(ScreenText(*help), expected);
  EXPECT_EQ(ColourMap(*help), Join(std::vector<std::string>(25, std::string(80, 'R'))));
}

// The error trap's rows, each provoked through the census's file question
// (the trap writes at row 10, column 1, where the failed open leaves the
// cursor) or by an injected failure.
struct TrapCase {
  const char* name;
  std::string answer;             // typed to the census's file question
  int injectedErrno;              // made to fail the first opens, 0 for none
  int injectedTimes;
  std::string afterTrap;          // keys typed after the question
  std::vector<std::string> rows;  // expected from row 10 on
  std::vector<ToneRecord> tones;  // the trap's tones
  bool backAtMenu;
};

class ErrorTrapRows : public ::testing::TestWithParam<TrapCase> {};

TEST_P(ErrorTrapRows, MessageTonesAndWhatFollows) {
  const TrapCase& c = GetParam();
  TempFolder folder("folimatic-app-", TempFolder::Cwd::Enter);
  folder.Write("here.txt", Lines(3));
  ScriptedConsole sc;
  sc.backend.Type("c" + c.answer + "\r" + c.afterTrap);
  int failures = c.injectedTimes;
  const ProgramEnd end = RunProgram(sc, [&](Operation op) {
    if (op == Operation::OpenForReading && failures > 0) {
      --failures;
      return c.injectedErrno;
    }
    return 0;
  });
  const Screen* trapped = nullptr;
  for (const auto& shown : sc.backend.Shows()) {
    if (Inside(shown.screen, 10).rfind(c.rows.front(), 0) == 0) trapped = &shown.screen;
  }
  ASSERT_NE(trapped, nullptr) << ScreenText(sc.screen());
  for (std::size_t i = 0; i < c.rows.size(); ++i) EXPECT_EQ(Inside(*trapped, 10 + static_cast<int>(i)), c.rows[i]);
  std::vector<ToneRecord> tones = sc.backend.Tones();
  if (c.backAtMenu) {
    ASSERT_GE(tones.size(), 3u);
    tones.resize(tones.size() - 3);  // the farewell's
    EXPECT_TRUE(end.normalEnd);
  }
  EXPECT_EQ(tones, c.tones);
}

INSTANTIATE_TEST_SUITE_P(
    App, ErrorTrapRows,
    ::testing::Values(
        TrapCase{"bad_name", "a|b", 0, 0, "q", {"** ERROR - Invalid file name"}, {{500, 2, 0}}, true},
        TrapCase{"empty_name_is_treated_as_a_bad_name", "", 0, 0, "q", {"** ERROR - Invalid file name"},
                 {{500, 2, 0}}, true},
        TrapCase{"missing_file", "nothing.txt", 0, 0, "q", {"** ERROR - File or path not found"}, {{1000, 1, 0}},
                 true},
        TrapCase{"missing_path", "nowhere/here.txt", 0, 0, "q", {"** ERROR - File or path not found"},
                 {{1000, 1, 0}}, true},
        TrapCase{"drive_not_ready_then_ready", "here.txt", ENOMEDIUM, 1, "xc q",
                 {"** ERROR - Disk drive not ready", "Press C to continue, R to restart, Q to quit:"}, {}, true},
        TrapCase{"drive_not_ready_twice_then_restart", "here.txt", ENOMEDIUM, 2, "cR q",
                 {"** ERROR - Disk drive not ready", "Press C to continue, R to restart, Q to quit:",
                  "** ERROR - Disk drive not ready", "Press C to continue, R to restart, Q to quit:"},
                 {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorTrap, RetryLetsTheJobGoOnAsIfNothingHappened) {
  TempFolder folder("folimatic-app-", TempFolder::Cwd::Enter);
  folder.Write("here.txt", Lines(26));
  ScriptedConsole sc;
  sc.backend.Type("chere.txt\rc q");
  int failures = 1;
  RunProgram(sc, [&](Operation op) { return op == Operation::OpenForReading && failures-- > 0 ? ENOMEDIUM : 0; });
  const Screen* report = sc.backend.LastShownWith("Press any key to return to main menu");
  ASSERT_NE(report, nullptr);
  EXPECT_NE(ScreenText(*report).find("There will be   1  Pages at 50 Lines per page"), std::string::npos)
      << ScreenText(*report);
}

TEST(ErrorTrap, QAtTheDiskPromptEndsAtOnceKeepingTheScreen) {
  TempFolder folder("folimatic-app-", TempFolder::Cwd::Enter);
  folder.Write("here.txt", Lines(3));
  ScriptedConsole sc;
  sc.backend.Type("chere.txt\rq");
  const ProgramEnd end = RunProgram(sc, [](Operation op) { return op == Operation::OpenForReading ? ENOMEDIUM : 0; });
  EXPECT_EQ(end.status, 0);
  EXPECT_FALSE(end.normalEnd);
  EXPECT_EQ(Inside(sc.screen(), 10), "** ERROR - Disk drive not ready");
  EXPECT_EQ(sc.backend.LastShownWith("Thanks for using"), nullptr);
}

// The fatal stop: the report lines below the message, one key, status 1.
struct FatalCase {
  const char* name;
  std::string keys;
  const char* text;
};

class FatalStop : public ::testing::TestWithParam<FatalCase> {};

TEST_P(FatalStop, ReportsAndEndsWithStatusOne) {
  const FatalCase& c = GetParam();
  TempFolder folder("folimatic-app-", TempFolder::Cwd::Enter);
  folder.Write("src.txt", Lines(5));
  const std::string before = folder.Read("src.txt");
  ScriptedConsole sc;
  sc.backend.Type(c.keys);
  sc.backend.Type("k");  // typed ahead: discarded by the stop
  sc.backend.Wait(3);
  sc.backend.Type("z");  // the key that ends it
  const ProgramEnd end = RunProgram(sc);
  EXPECT_EQ(end.status, 1);
  EXPECT_FALSE(end.normalEnd);
  EXPECT_TRUE(sc.backend.ScriptEmpty());
  // the message, an empty row, the report, an empty row, the last line
  const Screen& screen = sc.screen();
  int row = 1;
  while (row <= 20 && Inside(screen, row) != "Quit Program Selected !  Program will halt") ++row;
  ASSERT_LE(row, 20) << ScreenText(screen);
  EXPECT_EQ(testing::TextAt(screen, row + 1, 1, 1), "║");
  EXPECT_TRUE(std::regex_match(Inside(screen, row + 2),
                               std::regex(std::string(c.text) + " in line 0 of module [A-Z0-9 ]{8} at address "
                                          "[0-9A-F]{4}:[0-9A-F]{4}")))
      << Inside(screen, row + 2);
  EXPECT_EQ(testing::TextAt(screen, row + 3, 1, 1), "║");
  EXPECT_EQ(Inside(screen, row + 4).rfind("Hit any key to return to system", 0), 0u);  // written over what stood there
  std::vector<ToneRecord> tones = sc.backend.Tones();
  ASSERT_GE(tones.size(), 3u);
  tones.erase(tones.begin(), tones.end() - 3);
  EXPECT_EQ(tones, (std::vector<ToneRecord>{{500, 1, 0}, {400, 1, 0}, {500, 1, 0}}));
  EXPECT_EQ(folder.Read("src.txt"), before);
}

INSTANTIATE_TEST_SUITE_P(
    App, FatalStop,
    ::testing::Values(FatalCase{"source_named_as_new_file", "fpsrc.txt\r./src.txt\r\r\r", "File already open"},
                      FatalCase{"disk_full", "ffsrc.txt\r/dev/full\r\r\r\r", "Disk full"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ErrorTrap, AbandonedJobLeavesNoChannelOpen) {
  TempFolder folder("folimatic-app-", TempFolder::Cwd::Enter);
  folder.Write("src.txt", Lines(26));
  ScriptedConsole sc;
  // the save job opens its source, then its new-file name is refused
  sc.backend.Type("fpsrc.txt\rbad|name\r\r\r");
  // a census opens a source again and works
  sc.backend.Type("csrc.txt\r q");
  const ProgramEnd end = RunProgram(sc);
  EXPECT_TRUE(end.normalEnd);
  EXPECT_NE(sc.backend.LastShownWith("** ERROR - Invalid file name"), nullptr);
  EXPECT_NE(sc.backend.LastShownWith("Press any key to return to main menu"), nullptr);
}

}  // namespace
}  // namespace folimatic
