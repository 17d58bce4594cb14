// Completing typed names: the common start alone, then against real folders
// with names of every kind a folder may hold.
#include "platform/name_completion.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

namespace fs = std::filesystem;
using name_completion::Complete;
using name_completion::LongestCommonStart;
using testing::RowText;
using testing::ScriptedConsole;
using testing::TempFolder;

TEST(NameCompletionTest, LongestCommonStart) {
  struct Case {
    std::vector<std::string> names;
    const char* start;
  };
  const Case cases[] = {
      {{}, ""},
      {{"report.txt"}, "report.txt"},
      {{"report.txt", "report.doc"}, "report."},
      {{"report", "report.txt"}, "report"},
      {{"a", "b"}, ""},
      {{"abc", "abd", "ab"}, "ab"},
      {{"Report", "report"}, ""},  // names differ in case
      {{"\x82t\x82", "\x82t\x8a"}, "\x82t"},  // code page 437 bytes
  };
  for (const Case& c : cases) EXPECT_EQ(LongestCommonStart(c.names), c.start) << ::testing::PrintToString(c.names);
}

class NameCompletionInFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories("docs/inner");
    for (const char* name : {"report.txt", "report.doc", "readme", "docs/notes.txt", ".hidden", "a+b.txt",
                             "\xc3\xa9t\xc3\xa9.txt",  // été in UTF-8
                             "\xce\xb2" "eta",            // a Greek beta: typed, it would be the sharp s
                             "bad\xff", "back\\slash", "\xe2\x82\xac"}) {  // not UTF-8; a backslash; the euro
      folder_.Write(name, "x\r\n");
    }
    fs::create_directory_symlink("docs", "linked");
  }

  TempFolder folder_{"name-completion-", TempFolder::Cwd::Enter};
  const name_completion::FileSystemNames names_{true};
};

TEST_F(NameCompletionInFolderTest, CompletesFromTheFolderOfTheName) {
  fs::create_directory("home");
  folder_.Write("home/profile.txt", "x\r\n");
  const char* previousHome = std::getenv("HOME");
  const std::string keptHome = previousHome ? previousHome : "";
  setenv("HOME", folder_.PathOf("home").c_str(), 1);
  struct Case {
    std::string typed;
    bool utf8;
    const char* added;
    int matches;
  };
  const std::vector<Case> cases = {
      {"rep", true, "ort.", 2},
      {"report.t", true, "xt", 1},
      {"rea", true, "dme", 1},
      {"re", true, "", 3},
      {"x", true, "", 0},
      {"do", true, "cs/", 1},                 // a folder ends in its '/'
      {"docs", true, "/", 1},
      {"docs/", true, "", 2},                 // notes.txt and inner/
      {"docs\\n", true, "otes.txt", 1},       // a backslash separates folders too
      {"docs/i", true, "nner/", 1},
      {"lin", true, "ked/", 1},               // a link to a folder is a folder
      {"nodir/", true, "", 0},
      {".h", true, "idden", 1},               // dot names only when asked for
      {"", true, "", 7},  // a+b.txt, back\slash, bad\xff, the beta and the euro cannot be typed
      {"a", true, "", 0},
      {"\x82", true, "t\x82.txt", 1},         // code page 437 é, the UTF-8 name
      {"\xc3", false, "\xa9t\xc3\xa9.txt", 1},  // outside UTF-8 the bytes are the name
      {"\xe1", true, "", 0},
      {"bad", false, "\xff", 1},
      {"~/pro", true, "file.txt", 1},
      {"~\\", true, "profile.txt", 1},
      {"~", true, "/", 1},
      {folder_.PathOf("do"), true, "cs/", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.typed) + (c.utf8 ? " UTF-8" : " bytes"));
    const name_completion::Completion completion = Complete(c.typed, c.utf8);
    EXPECT_EQ(completion.added, c.added);
    EXPECT_EQ(completion.matches, c.matches);
  }
  if (keptHome.empty()) {
    unsetenv("HOME");
  } else {
    setenv("HOME", keptHome.c_str(), 1);
  }
}

// Tab at a name question completes the name before the cursor and beeps
// when it cannot complete it to one name; everywhere else Tab does nothing.
TEST_F(NameCompletionInFolderTest, TabAtANameQuestion) {
  struct Case {
    const char* name;
    std::vector<std::string> keys;  // "\t" is Tab, "<" Left
    const char* answer;
    const char* row;
    int beeps;
  };
  const std::vector<Case> cases = {
      {"one match", {"rea", "\t", "\r"}, "readme", "Name? readme", 0},
      {"several", {"rep", "\t", "\r"}, "report.", "Name? report.", 1},
      {"several, then one", {"rep", "\t", "d", "\t", "\r"}, "report.doc", "Name? report.doc", 1},
      {"none", {"zz", "\t", "\r"}, "zz", "Name? zz", 1},
      {"folder, then inside it", {"do", "\t", "n", "\t", "\r"}, "docs/notes.txt", "Name? docs/notes.txt", 0},
      {"after blanks and a quote", {"  \"rea", "\t", "\r"}, "readme", "Name?   \"readme", 0},
      {"before the cursor", {"reaX", "<", "\t", "\r"}, "readmeX", "Name? readmeX", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole sc;
    for (const std::string& key : c.keys) {
      if (key == "<") {
        sc.backend.PressSpecial(SpecialKey::Left);
      } else {
        sc.backend.Type(key);
      }
    }
    sc.console.MoveCursor(3, 1);
    EXPECT_EQ(sc.console.AskName("Name", names_), c.answer);
    EXPECT_EQ(RowText(sc.screen(), 3), c.row);
    EXPECT_EQ(sc.backend.Beeps(), c.beeps);
  }
  ScriptedConsole sc;
  sc.backend.Type("rea\t\r7\t\r");
  sc.console.MoveCursor(3, 1);
  EXPECT_EQ(sc.console.AskText("Text"), "rea");
  EXPECT_EQ(sc.console.AskNumber("Number"), 7);
  EXPECT_EQ(sc.backend.Beeps(), 0);
}

// A completion that would not fit in the answer is not made.
TEST_F(NameCompletionInFolderTest, ACompletionPastTheAnswersRoomIsRefused) {
  const std::string longName(60, 'q');
  folder_.Write(longName, "x\r\n");
  ScriptedConsole sc;
  sc.backend.Type("q\t\r");
  sc.console.MoveCursor(24, 1);  // the last row: 80 columns for prompt and answer
  EXPECT_EQ(sc.console.AskName(std::string(30, 'p'), names_), "q");
  EXPECT_EQ(sc.backend.Beeps(), 1);
}

}  // namespace
}  // namespace folimatic
