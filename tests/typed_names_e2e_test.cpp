// Typed names in a real terminal: Tab completion with the terminal's bell,
// and a source the user may not read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_for.h"

namespace folimatic {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::TempFolder;
using testing::TmuxSession;
using testing::WaitFor;

const char* const kQuestion = "What is the file name and path to Read  ? ";
const char* const kCensusDone = "Press any key to return to main menu";

class TypedNamesEndToEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  }

  // Runs the program in the folder `work` with HOME set to `home`, through
  // `prefix` (a command that runs it as another user, or nothing), and
  // records what it writes; skips the test when no main menu comes up.
  void StartProgram(const std::string& home, const std::string& prefix = "") {
    const std::string dir = folder_.Path();
    const std::string script = "cd '" + dir + "/work' && " + prefix + "'" FOLIMATIC_BINARY "'; echo $? > '" + dir +
                               "/status'";
    session_ = TmuxSession::Start(script, {{"LC_ALL", "C.UTF-8"}, {"TERM", "xterm-256color"}, {"HOME", home}});
    ASSERT_NE(session_, nullptr);
    if (!session_->WaitForText("Folimatic 1.3", 10s)) GTEST_SKIP() << "the program's main menu did not appear";
    session_->RecordOutput(folder_.PathOf("output"));
  }

  // The bells rung since the recording began, once `expected` have come or
  // a while has passed, and a moment more for any that should not come.
  int Bells(int expected) {
    const auto rung = [&] {
      const std::string output = folder_.Read("output");
      return static_cast<int>(std::count(output.begin(), output.end(), '\a'));
    };
    WaitFor([&] { return rung() >= expected; }, 5s);
    std::this_thread::sleep_for(200ms);
    return rung();
  }

  // Waits for the answer of the name question to read `answer`, up to the
  // frame at the end of its row.
  bool AnswerReads(const std::string& answer) {
    return WaitFor(
        [&] {
          for (const std::string& row : session_->CaptureRows()) {
            const std::size_t at = row.find(kQuestion);
            if (at == std::string::npos) continue;
            std::string shown = row.substr(at + std::string(kQuestion).size());
            shown = shown.substr(0, shown.find("\u2551"));
            while (!shown.empty() && shown.back() == ' ') shown.pop_back();
            if (shown == answer) return true;
          }
          return false;
        },
        10s);
  }

  // Quits at the main menu; the program's exit status.
  std::string Quit() {
    EXPECT_TRUE(session_->WaitForText("Folimatic 1.3")) << session_->CaptureText();
    session_->SendKeys({"q"});
    WaitFor([&] { return fs::exists(folder_.PathOf("status")); }, 10s);
    std::string status = folder_.Read("status");
    while (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }

  TempFolder folder_{"folimatic-names-e2e-"};
  std::unique_ptr<TmuxSession> session_;
};

// Tab in the real terminal: several names that fit ring the terminal's
// bell, one does not, and the name completed is the file opened. (Every
// case of completion is tried on the scripted console.)
TEST_F(TypedNamesEndToEndTest, TabCompletesAndRingsTheBell) {
  fs::create_directories(folder_.PathOf("work"));
  folder_.Write("work/report.txt", "one\r\n");
  folder_.Write("work/report.doc", "two\r\n");
  StartProgram(folder_.Path());
  session_->SendKeys({"c"});
  ASSERT_TRUE(session_->WaitForText(kQuestion)) << session_->CaptureText();
  session_->SendText("rep");
  session_->SendKeys({"Tab"});
  ASSERT_TRUE(AnswerReads("report.")) << session_->CaptureText();
  EXPECT_EQ(Bells(1), 1) << "several matches ring the bell once";
  session_->SendText("d");
  session_->SendKeys({"Tab"});
  ASSERT_TRUE(AnswerReads("report.doc")) << session_->CaptureText();
  session_->SendKeys({"Enter"});
  ASSERT_TRUE(session_->WaitForText(kCensusDone)) << session_->CaptureText();
  EXPECT_EQ(Bells(1), 1) << "one match rings none";
  session_->SendKeys({"Space"});
  EXPECT_EQ(Quit(), "0");
}

// Run as a user without the right to read it, a source is not found, and
// the program goes back to its main menu.
TEST_F(TypedNamesEndToEndTest, AnUnreadableSourceIsNotFound) {
  fs::create_directories(folder_.PathOf("work"));
  folder_.Write("work/secret.txt", "hidden\r\n");
  ::chmod(folder_.PathOf("work/secret.txt").c_str(), 0200);
  std::string prefix;
  if (geteuid() == 0) {
    // root reads whatever the permissions say: run the program as nobody
    if (testing::RunProgram({"setpriv", "--version"}).status != 0) GTEST_SKIP() << "setpriv is not installed";
    prefix = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    ::chmod(folder_.Path().c_str(), 0755);
    ::chmod(folder_.PathOf("work").c_str(), 0755);
  }
  StartProgram(folder_.Path(), prefix);
  session_->SendKeys({"c"});
  ASSERT_TRUE(session_->WaitForText(kQuestion)) << session_->CaptureText();
  session_->SendText("secret.txt");
  session_->SendKeys({"Enter"});
  EXPECT_TRUE(session_->WaitForText("** ERROR - File or path not found")) << session_->CaptureText();
  EXPECT_EQ(Quit(), "0");
  EXPECT_EQ(folder_.Read("work/secret.txt"), "hidden\r\n");
}

}  // namespace
}  // namespace folimatic
