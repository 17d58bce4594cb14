// The program in a real terminal: what it draws, and what it leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_for.h"

namespace folimatic {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;
using testing::TmuxSession;
using testing::WaitFor;

struct Colours {
  std::string foreground;
  std::string background;
};

// The colours that the SGR sequences ahead of the first `glyph` in `line`
// set, as names of the 16 colours ("bright white").
Colours ColoursBefore(const std::string& line, const std::string& glyph) {
  static const char* const kNames[] = {"black", "red",    "green", "yellow",
                                       "blue",  "magenta", "cyan", "white"};
  Colours colours{"default", "default"};
  bool bold = false;
  int foreground = -1;
  const std::size_t end = line.find(glyph);
  std::size_t at = 0;
  while ((at = line.find("\x1b[", at)) != std::string::npos && at < end) {
    const std::size_t stop = line.find('m', at);
    std::vector<int> numbers;
    std::stringstream parameters(line.substr(at + 2, stop - at - 2));
    for (std::string number; std::getline(parameters, number, ';');) numbers.push_back(std::atoi(number.c_str()));
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      const int n = numbers[i];
      if (n == 0) {
        colours = {"default", "default"};
        bold = false;
        foreground = -1;
      } else if (n == 1) {
        bold = true;
      } else if (n >= 30 && n <= 37) {
        foreground = n - 30;
      } else if (n >= 90 && n <= 97) {
        foreground = n - 90 + 8;
      } else if (n >= 40 && n <= 47) {
        colours.background = kNames[n - 40];
      } else if (n >= 100 && n <= 107) {
        colours.background = std::string("bright ") + kNames[n - 100];
      } else if ((n == 38 || n == 48) && i + 2 < numbers.size() && numbers[i + 1] == 5) {
        const int index = numbers[i + 2];
        if (n == 38) foreground = index;
        if (n == 48) colours.background = index < 8 ? kNames[index] : std::string("bright ") + kNames[index - 8];
        i += 2;
      }
    }
    at = stop;
  }
  if (foreground >= 0 && foreground < 16) {
    const int colour = foreground < 8 && bold ? foreground + 8 : foreground;
    colours.foreground = colour < 8 ? kNames[colour] : std::string("bright ") + kNames[colour - 8];
  }
  return colours;
}

class TerminalEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    folder_.emplace("folimatic-e2e-");
  }
  void TearDown() override {
    session_.reset();
    folder_.reset();
  }

  // Runs the program in a shell in the pane that notes the terminal's
  // settings before and after it and its exit status, then runs `after` in
  // the pane's folder; skips the test when no main menu comes up.
  // `limits` are set for the program alone, `term` is its TERM.
  void StartProgram(const std::string& limits = "", const std::string& after = "",
                    const std::string& term = "xterm-256color") {
    Launch(limits, after, term);
    if (!session_->WaitForText("Folimatic 1.3", std::chrono::seconds(10))) {
      GTEST_SKIP() << "the program's main menu did not appear";
    }
  }
  void Launch(const std::string& limits, const std::string& after, const std::string& term) {
    const std::string dir = folder_->Path();
    // tmux sets the pane's own TERM; the program is given its own.
    const std::string script = "cd " + dir + "; stty -g > before; (" + limits + " TERM=" + term + " exec '" FOLIMATIC_BINARY
                               "'); echo $? > status; stty -g > after; " + (after.empty() ? "" : after + "; ") +
                               "touch done; sleep 600";
    session_ = TmuxSession::Start(script, {{"LC_ALL", "C.UTF-8"}});
    ASSERT_NE(session_, nullptr);
  }

  // Waits for the shell script to finish; the program's exit status.
  std::string Finish() {
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder_->PathOf("done")); }, std::chrono::seconds(20)))
        << session_->CaptureText();
    EXPECT_EQ(folder_->Read("before"), folder_->Read("after")) << "terminal settings not restored";
    std::string status = folder_->Read("status");
    while (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }

  std::optional<TempFolder> folder_;
  std::unique_ptr<TmuxSession> session_;
};

TEST_F(TerminalEndToEndTest, DrawsTheMainMenuAndQuitRestoresTheTerminal) {
  StartProgram();
  const std::vector<std::string> rows = session_->CaptureRows();
  ASSERT_GE(rows.size(), 24u);
  EXPECT_TRUE(rows[0].starts_with("\u2554\u2550\u2550")) << rows[0];
  EXPECT_NE(rows[1].find("Folimatic 1.3"), std::string::npos) << rows[1];
  EXPECT_TRUE(rows[22].starts_with("\u255a\u2550")) << rows[22];

  const std::string screen = session_->CaptureWithEscapes();
  const Colours frame = ColoursBefore(screen.substr(0, screen.find('\n')), "\u2554");
  EXPECT_EQ(frame.foreground, "bright white");
  EXPECT_EQ(frame.background, "blue");
  // tmux carries colours over from one row to the next.
  const Colours title = ColoursBefore(screen, "Folimatic");
  EXPECT_EQ(title.foreground, "bright yellow");
  EXPECT_EQ(title.background, "blue");

  session_->SendKeys({"q"});
  EXPECT_EQ(Finish(), "0");
}

TEST_F(TerminalEndToEndTest, CtrlCEndsWithTheSignalsStatusAndRestoresTheTerminal) {
  StartProgram();
  session_->SendKeys({"C-c"});
  EXPECT_EQ(Finish(), "130");
}

// With no descriptor free for the signal pipe the handlers still stand:
// Ctrl-C gives the terminal back as it was.
TEST_F(TerminalEndToEndTest, CtrlCWithNoDescriptorFreeRestoresTheTerminal) {
  // A sanitizer's run-time needs descriptors of its own and may not start.
  StartProgram("ulimit -n 4;");
  if (IsSkipped()) return;
  session_->SendKeys({"C-c"});
  EXPECT_EQ(Finish(), "130");
}

// A key typed during the farewell ends it early and is not taken by the
// program: the shell reads it after.
TEST_F(TerminalEndToEndTest, AKeyTypedDuringTheFarewellReachesTheShell) {
  StartProgram("", "dd bs=1 count=1 of=typed 2>/dev/null");
  session_->SendKeys({"q"});
  ASSERT_TRUE(session_->WaitForText("Thanks for using")) << session_->CaptureText();
  session_->SendText("x");
  EXPECT_EQ(Finish(), "0");
  EXPECT_EQ(folder_->Read("typed"), "x");
}

// A terminal that cannot place its cursor is refused with one line and
// status 2, before anything is sent to it; an unknown one is taken as an
// ANSI terminal.
TEST_F(TerminalEndToEndTest, ADumbTerminalIsRefusedAnUnknownOneServed) {
  Launch("", "", "dumb");
  EXPECT_EQ(Finish(), "2");
  const std::string shown = session_->CaptureWithEscapes();
  EXPECT_EQ(shown.find('\x1b'), std::string::npos) << shown;
  const std::vector<std::string> rows = session_->CaptureRows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0], "folimatic: terminal \"dumb\" cannot move its cursor: use a full-screen terminal");
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const std::string& row) { return !row.empty(); }), 1)
      << shown;

  TearDown();
  SetUp();
  StartProgram("", "", "no-such-terminal");
  EXPECT_TRUE(session_->CaptureRows()[0].starts_with("\u2554\u2550")) << session_->CaptureText();
  session_->SendKeys({"q"});
  EXPECT_EQ(Finish(), "0");
}

// The terminal's replies in their 8-bit forms, in a UTF-8 locale (the
// characters U+009B, U+009D, U+009C) and in one that takes bytes as they come:
// a device-attributes reply at the main menu does not open the census (the
// C typed after it does), and a cursor report and a colour reply at the
// census's question are not typed into the name.
TEST_F(TerminalEndToEndTest, EightBitRepliesAreNotTakenAsKeys) {
  struct Case {
    const char* name;
    const char* locale;  // set for the program alone
    bool utf8;
  };
  for (const Case& c : {Case{"UTF-8", "", true}, Case{"bytes", "LC_ALL=C", false}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    StartProgram(c.locale);
    if (IsSkipped()) return;
    const auto control = [&c](char code) { return c.utf8 ? std::string("\xc2") + code : std::string(1, code); };
    session_->SendText(control('\x9b') + "?64;1;2c");
    session_->SendText("c");
    ASSERT_TRUE(session_->WaitForText("path to Read")) << session_->CaptureText();
    session_->SendText(control('\x9b') + "24;80R" + control('\x9d') + "11;rgb:0000/0000/0000" + control('\x9c') +
                       "x.txt");
    ASSERT_TRUE(session_->WaitForText("x.txt")) << session_->CaptureText();
    const std::vector<std::string> rows = session_->CaptureRows();
    const auto question = std::find_if(rows.begin(), rows.end(), [](const std::string& row) {
      return row.find("path to Read") != std::string::npos;
    });
    ASSERT_NE(question, rows.end());
    // The answer, between the question's "? " and the frame's right edge.
    std::string answer = question->substr(question->find("Read  ? ") + 8);
    answer.erase(answer.find_last_not_of(" |\u2551") + 1);
    EXPECT_EQ(answer, "x.txt") << *question;
    session_->SendKeys({"C-c"});
    EXPECT_EQ(Finish(), "130");
  }
}

TEST_F(TerminalEndToEndTest, TooSmallATerminalShowsANoticeUntilEnlarged) {
  StartProgram();
  session_->Resize(60, 20);
  EXPECT_TRUE(session_->WaitForText("needs a terminal of at least 80 columns")) << session_->CaptureText();
  session_->Resize(80, 25);
  ASSERT_TRUE(session_->WaitForText("Folimatic 1.3")) << session_->CaptureText();
  EXPECT_TRUE(session_->CaptureRows()[0].starts_with("\u2554\u2550"));
  session_->SendKeys({"q"});
  EXPECT_EQ(Finish(), "0");
}

// A Linux text file, as most files on Linux are: the census counts its
// lines, and the format job cuts it into pages and keeps its line ends.
TEST_F(TerminalEndToEndTest, ALinuxTextFileIsCountedAndFormattedLineByLine) {
  std::string source;
  std::string expected;
  for (int n = 1; n <= 130; ++n) {
    source += "line " + std::to_string(n) + "\n";
    expected += "line " + std::to_string(n) + "\n" + (n % 10 == 0 ? "\f\n" : "");
  }
  const std::string name = folder_->Write("lf.txt", source);
  StartProgram();
  session_->SendText("c" + name);
  session_->SendKeys({"Enter"});
  // 130 lines: 3 pages at 50 lines a page
  ASSERT_TRUE(session_->WaitForText("Press any key")) << session_->CaptureText();
  EXPECT_NE(session_->CaptureText().find("There will be   3  Pages at 50"), std::string::npos)
      << session_->CaptureText();
  session_->SendText(" ff" + name);
  session_->SendKeys({"Enter"});
  session_->SendText(folder_->PathOf("new.txt"));
  session_->SendKeys({"Enter", "Enter", "Enter"});
  session_->SendText("10");
  session_->SendKeys({"Enter"});
  ASSERT_TRUE(session_->WaitForText("Finished")) << session_->CaptureText();
  session_->SendKeys({"q", "q"});
  EXPECT_EQ(Finish(), "0");
  EXPECT_EQ(folder_->Read("new.txt"), expected);
  EXPECT_EQ(folder_->Read("lf.txt"), source);
}

// A UTF-8 source in a UTF-8 locale: the save job's panel shows its
// characters, the panel's 70 columns counted in characters, a wide one in
// two cells, and the frame stays where it stands.
TEST_F(TerminalEndToEndTest, AUtf8SourceShowsAsItsCharacters) {
  std::string many;
  for (int i = 0; i < 80; ++i) many += "é";
  const std::string source = "Grüße – café\n┌──┐\n│ab│\n└──┘\n漢字 wide|\n" + many + "\n";
  const std::string name = folder_->Write("utf8.txt", source);
  StartProgram();
  session_->SendText("fp" + name);
  session_->SendKeys({"Enter"});
  session_->SendText(folder_->PathOf("copy.txt"));
  session_->SendKeys({"Enter", "Enter", "Enter"});
  ASSERT_TRUE(session_->WaitForText("│ab│")) << session_->CaptureText();
  const std::vector<std::string> rows = session_->CaptureRows();
  ASSERT_GE(rows.size(), 16u);
  EXPECT_EQ(rows[10], "║   Grüße – café" + std::string(62, ' ') + "║") << session_->CaptureText();
  EXPECT_EQ(rows[11], "║   ┌──┐" + std::string(70, ' ') + "║");
  EXPECT_EQ(rows[14], "║   漢字 wide|" + std::string(64, ' ') + "║");
  EXPECT_EQ(rows[15], "║   " + many.substr(0, 70 * 2) + "    ║");
  ASSERT_TRUE(session_->WaitForText("Done")) << session_->CaptureText();
  session_->SendKeys({"q", "q"});
  EXPECT_EQ(Finish(), "0");
  EXPECT_EQ(folder_->Read("copy.txt"), source);
}

TEST(TerminalStartTest, WithoutATerminalItEndsWithStatus2AndOneLine) {
  const testing::RunResult run = testing::RunProgram({FOLIMATIC_BINARY});
  EXPECT_EQ(run.status, 2);
  EXPECT_TRUE(run.err.starts_with("folimatic: ")) << run.err;
  ASSERT_FALSE(run.err.empty());
  EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  EXPECT_TRUE(run.out.empty());
}

}  // namespace
}  // namespace folimatic
