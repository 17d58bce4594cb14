// Typed names at the program's questions, on the scripted console over real
// folders: Tab completion with its beeps, and names in the home folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/folimatic.h"
#include "tests/support/scoped_home.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

namespace fs = std::filesystem;
using testing::RowText;
using testing::ScopedHome;
using testing::ScriptedConsole;
using testing::TempFolder;

const std::string kQuestion = "What is the file name and path to Read  ? ";
const std::string kCensusDone = "Press any key to return to main menu";
const std::string kNotFound = "File or path not found";

// The answer of the name question as last shown, up to the frame.
std::string LastAnswerShown(const ScriptedConsole& sc) {
  std::string answer;
  for (const auto& shown : sc.backend.Shows()) {
    for (int row = 1; row <= kRows; ++row) {
      const std::string text = RowText(shown.screen, row);
      const std::size_t at = text.find(kQuestion);
      if (at == std::string::npos) continue;
      answer = text.substr(at + kQuestion.size());
      answer = answer.substr(0, answer.find("\u2551"));
      while (!answer.empty() && answer.back() == ' ') answer.pop_back();
    }
  }
  return answer;
}

bool AnyShownHolds(const ScriptedConsole& sc, const std::string& text) {
  for (const auto& shown : sc.backend.Shows()) {
    if (testing::ScreenText(shown.screen).find(text) != std::string::npos) return true;
  }
  return false;
}

class TypedNamesTest : public ::testing::Test {
 protected:
  // Runs the program in `work` on the keys, and quits at the main menu.
  static void Run(ScriptedConsole& sc, const std::string& keys) {
    sc.backend.Type(keys + "q");
    RunFolimatic(sc.console, ChannelSettings{});
  }

  TempFolder folder_{"folimatic-typed-names-"};
};

// Tab completes to the one name that fits, or as far as several agree with
// a beep, beeps at none; a folder's name and then a name inside it; and the
// file completed is the one opened.
TEST_F(TypedNamesTest, TabCompletesWithOneSeveralAndNoMatches) {
  fs::create_directories(folder_.PathOf("work/docs"));
  folder_.Write("work/report.txt", "one\r\n");
  folder_.Write("work/report.doc", "two\r\n");
  folder_.Write("work/docs/chapter\xc3\xa9.txt", "three\r\n");  // é in the name
  fs::current_path(folder_.PathOf("work"));
  struct Case {
    const char* name;
    const char* keys;  // typed at the question, before Enter
    const char* answer;
    int beeps;
    bool opens;
  };
  const Case cases[] = {
      {"several", "rep\t", "report.", 1, false},
      {"several, then one", "rep\td\t", "report.doc", 1, true},
      {"one after Escape, then none", "rep\td\t\x1bzz\t", "zz", 2, false},
      {"a folder, then inside it", "do\t\t", "docs/chapter\u00e9.txt", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole sc;
    // after the census, any key; after a missing file, the trap's pause
    Run(sc, std::string("c") + c.keys + "\r" + " ");
    EXPECT_EQ(LastAnswerShown(sc), c.answer);
    EXPECT_EQ(sc.backend.Beeps(), c.beeps);
    EXPECT_EQ(AnyShownHolds(sc, kCensusDone), c.opens);
    EXPECT_EQ(AnyShownHolds(sc, kNotFound), !c.opens);
  }
  fs::current_path(folder_.Path());
}

// A name completed in the home folder is read from there, and a new file
// named with "~\" is written there, not in a folder named "~".
TEST_F(TypedNamesTest, NamesInTheHomeFolder) {
  fs::create_directories(folder_.PathOf("work"));
  fs::create_directories(folder_.PathOf("home"));
  folder_.Write("home/notes.txt", "a\r\n\f\r\nb\r\n");
  const ScopedHome home(folder_.PathOf("home"));
  fs::current_path(folder_.PathOf("work"));
  ScriptedConsole census;
  Run(census, "c~/no\t\r ");
  EXPECT_EQ(LastAnswerShown(census), "~/notes.txt");
  EXPECT_EQ(census.backend.Beeps(), 0);
  EXPECT_TRUE(AnyShownHolds(census, kCensusDone));

  ScriptedConsole save;
  Run(save, "fp~/notes.txt\r~\\copy.txt\r\r\rq");
  EXPECT_TRUE(AnyShownHolds(save, "=[ Done ]="));
  fs::current_path(folder_.Path());
  EXPECT_EQ(folder_.Read("home/copy.txt"), "a\r\n\f\r\nb\r\n");
  EXPECT_FALSE(fs::exists(folder_.PathOf("work/~")));
}

}  // namespace
}  // namespace folimatic
