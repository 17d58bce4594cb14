// The main menu, the farewell, the sub-menus and help, and the error trap,
// on the scripted console with real files in a temporary folder.
#include <gtest/gtest.h>

#include <cerrno>
#include <regex>
#include <string>
#include <vector>

#include "app/folimatic.h"
#include "tests/support/expected_screen.h"
#include "tests/support/failing_file_io.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

using testing::ColourMap;
using testing::ExpectedScreen;
using testing::FailingFileIo;
using Call = FailingFileIo::Call;
using testing::RowColours;
using testing::RowText;
using testing::ScreenText;
using testing::ScriptedConsole;
using testing::TempFolder;
using testing::ToneRecord;

// The text of a row left of the frame's right side, trailing blanks removed.
std::string Inside(const Screen& screen, int row) {
  std::string text = testing::TextAt(screen, row, 1, 78);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// Runs the whole program on the script, with the file system calls that
// `fault` makes fail; returns how it ended.
ProgramEnd RunProgram(ScriptedConsole& sc, FailingFileIo::Fault fault = {}) {
  return RunFolimatic(sc.console, ChannelSettings{.fileIo = std::make_shared<FailingFileIo>(std::move(fault))});
}

// The main menu: its texts from column 1 (under the frame's side), the key
// letters in yellow, the prompt below the frame.
ExpectedScreen MainMenuScreen() {
  ExpectedScreen menu;
  menu.Put(2, 1, "  Folimatic 1.3").Paint(2, 2, 15, 'Y');
  const char* items[] = {"(P)rint directly to printer ", "(F)ile generated instead of printing ",
                         "(C)heck file for page breaks and page Qnty ", "(H)elp ",
                         "(Q)uit program and return to DOS "};
  int row = 7;
  for (const char* item : items) {
    menu.Put(row, 24, item).Paint(row, 25, 25, 'Y');
    row += 2;
  }
  menu.Frame();
  menu.Put(24, 1, "                       Type your choice (P,F,H,C  or Q) here: ");
  return menu;
}
const std::string kMainMenu = MainMenuScreen().Text();

TEST(MainMenu, GoldenScreenAndColours) {
  ScriptedConsole sc;
  sc.backend.Type("q");
  RunProgram(sc);
  const Screen* menu = sc.backend.LastShownWith("Type your choice (P,F,H,C  or Q)");
  ASSERT_NE(menu, nullptr);
  const ExpectedScreen expected = MainMenuScreen();
  EXPECT_EQ(ScreenText(*menu), expected.Text());
  for (int row : {2, 7, 9, 11, 13, 15, 1, 24, 25}) EXPECT_EQ(RowColours(*menu, row), expected.RowColours(row)) << row;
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
  const ExpectedScreen expected =
      ExpectedScreen('W').Put(10, 1, "     ------------=[ Thanks for using Quenvel Software ]=------------");
  EXPECT_EQ(ScreenText(*farewell), expected.Text());
  EXPECT_EQ(ColourMap(*farewell), expected.Colours());
  EXPECT_EQ(sc.backend.Tones(), (std::vector<ToneRecord>{{500, 2, 0}, {1000, 2, 0}, {1500, 2, 0}}));
  EXPECT_EQ(sc.backend.Pauses(), (std::vector<double>{2, 1}));
  // what is left behind: a cleared screen, white on black, cursor home
  EXPECT_EQ(ScreenText(sc.screen()), ExpectedScreen('K').Text());
  EXPECT_EQ(ColourMap(sc.screen()), ExpectedScreen('K').Colours());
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
    ExpectedScreen expected;
    expected.Put(7, 1, std::string("             (P") + p).Paint(7, 15, 15, 'Y');
    expected.Put(9, 1, std::string("             (F") + f).Paint(9, 15, 15, 'Y');
    expected.Put(11, 1, "             (Q)uit program and return to Main Menu ").Paint(11, 15, 15, 'Y');
    expected.Frame().Put(24, 1, prompt);
    return expected;
  };
  EXPECT_EQ(ScreenText(*print), menu(")rint selected pages  ", ")ile pages printed using lines per page. ",
                                     "                       Type your choice (P,F,H  or Q) here: ")
                                    .Text());
  EXPECT_EQ(print->Column(), 61);
  const ExpectedScreen fileMenu = menu(")rint selected pages to a text file ",
                                       ")ormat text to a file with Page Breaks added ",
                                       "                       Type your choice (P,F, or Q) here: ");
  EXPECT_EQ(ScreenText(*file), fileMenu.Text());
  EXPECT_EQ(file->Column(), 59);
  for (int row : {7, 9, 11}) EXPECT_EQ(RowColours(*file, row), fileMenu.RowColours(row)) << row;
}

TEST(HelpScreen, GoldenScreen) {
  ScriptedConsole sc;
  sc.backend.Type("h q");
  RunProgram(sc);
  const Screen* help = sc.backend.LastShownWith("Press any key to quit");
  ASSERT_NE(help, nullptr);
  ExpectedScreen expected('R');
  expected.Put(2, 1, "      Basically you are using this program to pull out of a larger   ");
  expected.Put(3, 1, "      file , a group of pages to either print now or save to a file  ");
  expected.Put(4, 1, "      for later printing. You will be asked what file to read and where is it.  ");
  expected.Put(6, 1, "      If the file is in the same directory as this program just type   ");
  expected.Put(7, 1, "      its name and extension. Example:Readme.DOC  or A:\\doc\\readme.doc");
  expected.Put(9, 1, "      You must also decide if you want to print now or save to another  ");
  expected.Put(10, 1, "      file. If to a file, enter its name. Example : Newfile.txt  ");
  expected.Put(12, 1, "      Choose what pages to include. Example: Print from pages  ");
  expected.Put(13, 1, "      1 to 5. This will get only those pages from the input file.  ");
  expected.Put(15, 1, "      You also have the option to print using the page breaks in the file  ");
  expected.Put(16, 1, "      or decide to break up the file into lines per page. You decide how  ");
  expected.Put(17, 1, "      many lines per page.   ");
  expected.Put(19, 1, "      Most software .DOC files have Page Breaks CHR$(12)  embedded in them");
  expected.Put(20, 1, "      if not , then you would use the option to print a file based  ");
  expected.Put(21, 1, "      on how many lines per page you wanted.  ");
  expected.Put(23, 1, "                         Press any key to quit");
  EXPECT_EQ(ScreenText(*help), expected.Text());
  EXPECT_EQ(ColourMap(*help), expected.Colours());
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
  const ProgramEnd end = RunProgram(sc, [&](Call call) {
    if (call == Call::OpenForReading && failures > 0) {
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
  RunProgram(sc, [&](Call call) { return call == Call::OpenForReading && failures-- > 0 ? ENOMEDIUM : 0; });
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
  const ProgramEnd end = RunProgram(sc, [](Call call) { return call == Call::OpenForReading ? ENOMEDIUM : 0; });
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
  // What the rows left empty hold at column 1: the frame's side where the
  // message came inside the frame, a blank where it came at its foot.
  const char* sideBelow;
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
  // (written over what stood there: at the frame's foot the rest of the foot stays)
  while (row <= 21 && Inside(screen, row).rfind("Quit Program Selected !  Program will halt", 0) != 0) ++row;
  ASSERT_LE(row, 21) << ScreenText(screen);
  EXPECT_EQ(testing::TextAt(screen, row + 1, 1, 1), c.sideBelow);
  EXPECT_TRUE(std::regex_match(Inside(screen, row + 2),
                               std::regex(std::string(c.text) + " in line 0 of module [A-Z0-9 ]{8} at address "
                                          "[0-9A-F]{4}:[0-9A-F]{4}")))
      << Inside(screen, row + 2);
  EXPECT_EQ(testing::TextAt(screen, row + 3, 1, 1), c.sideBelow);
  // a failure is reported at its step: never after the job said it finished
  for (const auto& shown : sc.backend.Shows()) EXPECT_EQ(ScreenText(shown.screen).find("Finished"), std::string::npos);
  EXPECT_EQ(Inside(screen, row + 4).rfind("Hit any key to return to system", 0), 0u);  // written over what stood there
  std::vector<ToneRecord> tones = sc.backend.Tones();
  ASSERT_GE(tones.size(), 3u);
  tones.erase(tones.begin(), tones.end() - 3);
  EXPECT_EQ(tones, (std::vector<ToneRecord>{{500, 1, 0}, {400, 1, 0}, {500, 1, 0}}));
  EXPECT_EQ(folder.Read("src.txt"), before);
}

INSTANTIATE_TEST_SUITE_P(
    App, FatalStop,
    ::testing::Values(FatalCase{"source_named_as_new_file", "fpsrc.txt\r./src.txt\r\r\r", "File already open", "║"},
                      // met at the close, on the job screen below the counter
                      FatalCase{"disk_full", "ffsrc.txt\r/dev/full\r\r\r\r", "Disk full", " "}),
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
