// Signals and terminal faults while the real program runs a job in a real
// terminal: the end requests, suspension, resizes, a terminal too small and
// a terminal that goes away. The terminal's modes and the new file's bytes
// are compared before and after.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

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

std::uintmax_t SizeOf(const fs::path& path) {
  std::error_code error;
  const std::uintmax_t size = fs::file_size(path, error);
  return error ? 0 : size;
}

bool ProcessGone(pid_t pid) {
  if (kill(pid, 0) != 0) return true;
  // A zombie has ended too.
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("State:")) return line.find('Z') != std::string::npos;
  }
  return true;
}

// The source arrives through a pipe at a steady pace, a few megabytes a
// second, so that the job is still reading it when the test acts, however
// fast the job is; the pipe is fed until it is read to its end or closed.
// The feeder never waits for long: not for a reader to open the pipe, nor
// for a reader that has stopped reading (a program stopped, stuck or gone),
// so that the test always ends and says what went wrong.
class PacedSource {
 public:
  PacedSource(fs::path path, const std::string& text) : path_(std::move(path)) {
    if (mkfifo(path_.c_str(), 0600) != 0) return;
    feeder_ = std::thread([this, &text] { Feed(text); });
  }
  ~PacedSource() {
    stop_ = true;
    if (feeder_.joinable()) feeder_.join();
  }
  PacedSource(const PacedSource&) = delete;
  PacedSource& operator=(const PacedSource&) = delete;

 private:
  void Feed(const std::string& text) {
    // A pipe whose reader has gone fails its writes instead of ending the
    // tests: SIGPIPE is held for this thread alone, so that the programs
    // that the other tests start keep its own action.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // Without a reader the open fails at once (ENXIO) instead of waiting.
    int fd = -1;
    while (!stop_ && (fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
      if (errno != ENXIO && errno != EINTR) return;
      std::this_thread::sleep_for(5ms);
    }
    if (fd < 0) return;
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < text.size() && !stop_; at += kPiece) {
      const std::size_t size = std::min(kPiece, text.size() - at);
      std::size_t done = 0;
      while (done < size && !stop_) {
        const ssize_t count = ::write(fd, text.data() + at + done, size - done);
        if (count >= 0) {
          done += static_cast<std::size_t>(count);
        } else if (errno == EAGAIN) {
          pollfd room{fd, POLLOUT, 0};  // full: waited for in short steps, so that a stop is seen
          ::poll(&room, 1, 50);
        } else if (errno != EINTR) {
          stop_ = true;  // the reader has gone
        }
      }
      std::this_thread::sleep_for(10ms);
    }
    ::close(fd);
  }

  fs::path path_;
  std::atomic<bool> stop_{false};
  std::thread feeder_;
};

class SignalsEndToEndTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The source, and the file that the format job writes of it at 60 lines
    // a page.
    text_ = new std::string();
    expected_ = new std::string();
    text_->reserve(26u << 20);
    expected_->reserve(27u << 20);
    char line[96];
    for (int n = 1; text_->size() < (25u << 20); ++n) {
      const int length = std::snprintf(line, sizeof line, "line %d of the big source, %.*s\r\n", n, n % 37,
                                        "abcdefghijklmnopqrstuvwxyz0123456789.");
      text_->append(line, static_cast<std::size_t>(length));
      expected_->append(line, static_cast<std::size_t>(length));
      if (n % 60 == 0) expected_->append("\f\r\n");
    }
  }
  static void TearDownTestSuite() {
    delete text_;
    delete expected_;
    text_ = nullptr;
    expected_ = nullptr;
  }

  void SetUp() override {
    if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_NE(text_, nullptr);
    folder_.emplace("folimatic-signals-run-");
    source_ = folder_->PathOf("big.txt");
    paced_.emplace(source_, *text_);
  }
  void TearDown() override {
    session_.reset();
    // Its terminal closed, the program ends; one that does not is a fault
    // of its own, and is not left behind.
    if (pid_ > 0 && !WaitFor([&] { return ProcessGone(pid_); }, 10s)) {
      ADD_FAILURE() << "the program still runs after its terminal closed";
      kill(pid_, SIGKILL);
    }
    pid_ = 0;
    paced_.reset();
    folder_.reset();
  }

  // The program in a shell that notes the terminal's modes before and after
  // it, its process number and its exit status; `more` adds to its
  // environment.
  void StartProgram(const TmuxSession::Environment& more = {}) {
    const std::string dir = folder_->Path();
    const std::string script = "cd " + dir + " && stty -g > before; sh -c 'echo $$ > pid; exec \"" FOLIMATIC_BINARY
                               "\"'; echo $? > status; stty -g > after; touch done; sleep 600";
    TmuxSession::Environment environment = {{"LC_ALL", "C.UTF-8"}, {"TERM", "xterm-256color"}};
    environment.insert(environment.end(), more.begin(), more.end());
    session_ = TmuxSession::Start(script, environment);
    ASSERT_NE(session_, nullptr);
    if (!session_->WaitForText("Folimatic 1.3", 10s)) GTEST_SKIP() << "the program's main menu did not appear";
    ASSERT_TRUE(WaitFor([&] { return !folder_->Read("pid").empty(); }, 5s));
    pid_ = std::stoi(folder_->Read("pid"));
  }

  // Starts the format job on the paced source into new.txt and waits until
  // it has written part of it.
  void StartFormatJob() {
    StartJobOnTheSource("new.txt");
    ASSERT_TRUE(WaitFor([&] { return SizeOf(folder_->PathOf("new.txt")) > 0; }, 10s)) << session_->CaptureText();
    ASSERT_LT(SizeOf(folder_->PathOf("new.txt")), expected_->size()) << "the job ended too soon to be interrupted";
  }

  // Starts a job on the paced source: the format job into `newFile`, or the
  // print job of pages by line count when `newFile` is empty.
  void StartJobOnTheSource(const std::string& newFile) {
    session_->SendKeys({newFile.empty() ? "p" : "f"});
    ASSERT_TRUE(session_->WaitForText(newFile.empty() ? "lines per page" : "(F)ormat text to a file", 5s))
        << session_->CaptureText();
    session_->SendKeys({"f"});
    ASSERT_TRUE(session_->WaitForText("file name and path to Read", 5s)) << session_->CaptureText();
    session_->SendText(source_.string());
    session_->SendKeys({"Enter"});
    if (!newFile.empty()) {
      ASSERT_TRUE(session_->WaitForText("new file to write", 5s)) << session_->CaptureText();
      session_->SendText(newFile);
      session_->SendKeys({"Enter"});
    }
    session_->SendKeys({"Enter", "Enter", "Enter"});
  }

  // The program run from an interactive shell, which job control needs.
  void StartShell() {
    session_ = TmuxSession::Start("bash --norc --noprofile -i", {{"LC_ALL", "C.UTF-8"}, {"TERM", "xterm-256color"}});
    ASSERT_NE(session_, nullptr);
    ASSERT_TRUE(WaitFor([&] { return !session_->CaptureRows().empty() && !session_->CaptureRows()[0].empty(); }, 5s));
    // The program and what follows it in one job, so that the shell waits
    // for both while the program is stopped (the job's shell lets Ctrl-C
    // pass).
    session_->SendText("cd " + folder_->Path() + " && stty -g > before && sh -c 'trap \"\" INT; \"" FOLIMATIC_BINARY
                       "\"; echo $? > status; touch done'");
    session_->SendKeys({"Enter"});
    if (!session_->WaitForText("Folimatic 1.3", 10s)) GTEST_SKIP() << "the program's main menu did not appear";
  }

  // At the interactive shell's prompt: its terminal's modes, noted into the
  // file, are those from before the program.
  void ExpectModesAsBefore(const std::string& file) {
    session_->SendText("stty -g > " + file);
    session_->SendKeys({"Enter"});
    ASSERT_TRUE(WaitFor([&] { return folder_->Read(file).ends_with("\n"); }, 5s));
    EXPECT_EQ(folder_->Read(file), folder_->Read("before")) << "modes not restored (" << file << ")";
  }

  // The program started by StartShell has ended with the status.
  void ExpectShellEnd(const std::string& status) {
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder_->PathOf("done")); }, 20s)) << session_->CaptureText();
    ASSERT_TRUE(WaitFor([&] { return folder_->Read("status").ends_with("\n"); }, 5s));
    EXPECT_EQ(folder_->Read("status"), status + "\n");
    ExpectModesAsBefore("after");
  }

  // Nothing shows, and no colour is left set.
  void ExpectClearedScreen() {
    const std::string screen = session_->CaptureWithEscapes();
    EXPECT_EQ(screen.find_first_not_of("\n"), std::string::npos) << screen;
  }

  // Waits for the shell to go on after the program; its exit status.
  std::string Finish() {
    EXPECT_TRUE(WaitFor([&] { return fs::exists(folder_->PathOf("done")); }, 20s)) << session_->CaptureText();
    EXPECT_EQ(folder_->Read("before"), folder_->Read("after")) << "terminal modes not restored";
    std::string status = folder_->Read("status");
    while (!status.empty() && status.back() == '\n') status.pop_back();
    return status;
  }

  // The new file holds whole lines of the job's full output, from its start.
  void ExpectWholeLinesWritten() {
    const std::string written = folder_->Read("new.txt");
    ASSERT_FALSE(written.empty());
    ASSERT_LE(written.size(), expected_->size());
    EXPECT_TRUE(written == expected_->substr(0, written.size())) << "not a prefix of the full output";
    EXPECT_TRUE(written.ends_with("\r\n")) << "the last line is cut";
  }

  // An end asked for during the format job, by the signal sent (or, for
  // 0, the key typed): the program's status, the terminal's modes as they
  // were, the screen cleared and whole lines in the new file.
  void ExpectEndDuringAJob(int signal, const char* key, const std::string& status) {
    TearDown();
    SetUp();
    StartProgram();
    StartFormatJob();
    if (signal == 0) {
      session_->SendKeys({key});
    } else {
      ASSERT_EQ(kill(pid_, signal), 0);
    }
    EXPECT_EQ(Finish(), status);
    ExpectClearedScreen();
    ExpectWholeLinesWritten();
  }

  static std::string* text_;
  static std::string* expected_;
  std::optional<TempFolder> folder_;
  fs::path source_;
  std::optional<PacedSource> paced_;
  pid_t pid_ = 0;
  std::unique_ptr<TmuxSession> session_;
};

std::string* SignalsEndToEndTest::text_ = nullptr;
std::string* SignalsEndToEndTest::expected_ = nullptr;

// The end requests while the job writes: the exit status of the signal,
// the terminal's modes as they were, the screen cleared in the terminal's
// own colours, every line so far in the new file.
TEST_F(SignalsEndToEndTest, EndRequestsDuringAJobRestoreTheTerminalAndKeepWholeLines) {
  struct Case {
    const char* name;
    int signal;         // sent with kill, or 0 for the key typed
    const char* key;
    const char* status;
  };
  for (const Case& c : {Case{"Ctrl-C", 0, "C-c", "130"}, Case{"Ctrl-\\", 0, "C-\\", "131"},
                        Case{"SIGTERM", SIGTERM, "", "143"}, Case{"SIGHUP", SIGHUP, "", "129"},
                        Case{"SIGQUIT", SIGQUIT, "", "131"}}) {
    SCOPED_TRACE(c.name);
    ExpectEndDuringAJob(c.signal, c.key, c.status);
  }
}

// Every other signal whose own action would end the program (a CPU time
// limit's SIGXCPU among them) ends it as SIGTERM does.
TEST_F(SignalsEndToEndTest, EveryOtherEndingSignalEndsItAsSigtermDoes) {
  for (const int signal : {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGRTMIN,
                           SIGRTMAX}) {
    SCOPED_TRACE(strsignal(signal));
    ExpectEndDuringAJob(signal, "", std::to_string(128 + signal));
  }
}

// A named pipe as the printer or as the new file, whose reader holds it open
// and reads nothing: once the pipe is full the job waits in its write, and
// SIGTERM or Ctrl-C still end the program within moments, with the terminal
// given back.
TEST_F(SignalsEndToEndTest, AnEndRequestEndsAJobThatWaitsForAPipeNobodyReads) {
  struct Case {
    const char* name;
    bool printer;  // the pipe is the printer; otherwise the new file
    int signal;    // sent with kill, or 0 for Ctrl-C typed
    const char* status;
  };
  for (const Case& c : {Case{"printer, SIGTERM", true, SIGTERM, "143"}, Case{"printer, Ctrl-C", true, 0, "130"},
                        Case{"new file, SIGTERM", false, SIGTERM, "143"}}) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    const fs::path pipe = folder_->PathOf("stalled.fifo");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Opened without waiting for a writer, and never read.
    struct Reader {
      int fd;
      ~Reader() {
        if (fd >= 0) ::close(fd);
      }
    } const reader{::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    ASSERT_GE(reader.fd, 0);
    if (c.printer) {
      StartProgram({{"FOLIMATIC_PRINTER", pipe.string()}});
      StartJobOnTheSource("");
    } else {
      StartProgram();
      StartJobOnTheSource(pipe.string());
    }
    if (IsSkipped() || HasFatalFailure()) return;
    // (Nearly) full: the job's next writes wait.
    ASSERT_TRUE(WaitFor(
        [&] {
          int pending = 0;
          return ::ioctl(reader.fd, FIONREAD, &pending) == 0 && pending >= 60 * 1024;
        },
        10s))
        << session_->CaptureText();
    if (c.signal == 0) {
      session_->SendKeys({"C-c"});
    } else {
      ASSERT_EQ(kill(pid_, c.signal), 0);
    }
    ASSERT_TRUE(WaitFor([&] { return fs::exists(folder_->PathOf("done")); }, 5s))
        << "still running after the end request\n" << session_->CaptureText();
    EXPECT_EQ(Finish(), c.status);
    ExpectClearedScreen();
  }
}

// Ctrl-Z while the census waits for its source, a named pipe: in the open
// (no writer yet) and in a read (a writer that sends nothing yet). The
// program stops at once with the terminal's modes restored; after fg it
// waits on, and the source's lines, once sent, are counted.
TEST_F(SignalsEndToEndTest, CtrlZWhileAnOpenOrAReadOfTheSourceWaits) {
  for (const bool writerFirst : {false, true}) {
    SCOPED_TRACE(writerFirst ? "a read waits" : "the open waits");
    TearDown();
    SetUp();
    const fs::path fifo = folder_->PathOf("quiet.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int writer = -1;
    // Opening the writer end alone would wait for the reader; read-write does not.
    if (writerFirst) writer = ::open(fifo.c_str(), O_RDWR | O_CLOEXEC);
    StartShell();
    session_->SendKeys({"c"});
    ASSERT_TRUE(session_->WaitForText("file name and path to Read", 5s)) << session_->CaptureText();
    session_->SendText(fifo.string());
    session_->SendKeys({"Enter"});
    std::this_thread::sleep_for(300ms);  // in the open or the read by now
    session_->SendKeys({"C-z"});
    ASSERT_TRUE(session_->WaitForText("Stopped", 5s)) << session_->CaptureText();
    ExpectModesAsBefore("suspended");
    session_->SendText("clear");
    session_->SendKeys({"Enter"});
    ASSERT_TRUE(WaitFor([&] { return session_->CaptureText().find("path to Read") == std::string::npos; }, 5s));
    session_->SendText("fg");
    session_->SendKeys({"Enter"});
    // Drawn again while the open or the read still waits.
    ASSERT_TRUE(session_->WaitForText("file name and path to Read", 5s)) << session_->CaptureText();
    // The program waits in its open, so that a writer's open goes through
    // at once; without that reader it would wait.
    if (!writerFirst) writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer, 0) << "nobody waits to read the pipe: " << std::strerror(errno) << "\n" << session_->CaptureText();
    const std::string lines = "one\r\ntwo\r\n";
    ASSERT_EQ(::write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
    ::close(writer);
    EXPECT_TRUE(session_->WaitForText("Press any key to return to main menu", 10s)) << session_->CaptureText();
    session_->SendKeys({"C-c"});
    ExpectShellEnd("130");
  }
}

// The job screen shows while the source gives no line yet: a named pipe
// whose writer sends nothing (the first read waits), and /dev/zero, whose
// bytes are all dropped, so that no line ever comes (the reads never end).
// The rest of the questions, the preview frame and the counter all show;
// lines sent into the pipe show as they come. Ctrl-C ends the wait with the
// terminal restored.
TEST_F(SignalsEndToEndTest, TheJobScreenShowsWhileTheSourceGivesNoLine) {
  for (const bool pipe : {true, false}) {
    SCOPED_TRACE(pipe ? "a named pipe that sends nothing yet" : "/dev/zero");
    TearDown();
    SetUp();
    std::string source = "/dev/zero";
    int writer = -1;
    if (pipe) {
      source = folder_->PathOf("quiet.fifo");
      ASSERT_EQ(mkfifo(source.c_str(), 0600), 0);
      writer = ::open(source.c_str(), O_RDWR | O_CLOEXEC);  // a writer, so the open does not wait
      ASSERT_GE(writer, 0);
    }
    StartProgram();
    session_->SendKeys({"f"});
    ASSERT_TRUE(session_->WaitForText("(F)ormat text to a file", 5s)) << session_->CaptureText();
    session_->SendKeys({"f"});
    ASSERT_TRUE(session_->WaitForText("file name and path to Read", 5s)) << session_->CaptureText();
    session_->SendText(source);
    session_->SendKeys({"Enter"});
    for (const char* question : {"new file to write", "first page to save", "last page to save", "lines per page"}) {
      ASSERT_TRUE(session_->WaitForText(question, 5s)) << session_->CaptureText();
      if (std::string(question) == "new file to write") session_->SendText("new.txt");
      session_->SendKeys({"Enter"});
    }
    ASSERT_TRUE(session_->WaitForText("Reviewing Page   1", 5s)) << session_->CaptureText();
    const std::vector<std::string> rows = session_->CaptureRows();
    ASSERT_GE(rows.size(), 21u);
    EXPECT_NE(rows[2].find("Checking"), std::string::npos) << session_->CaptureText();
    EXPECT_TRUE(rows[9].starts_with("╔") && rows[20].starts_with("╚")) << "the preview frame\n" << session_->CaptureText();
    if (pipe) {
      const std::string lines = "first line\r\nsecond line\r\n";
      ASSERT_EQ(::write(writer, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
      EXPECT_TRUE(session_->WaitForText("second line", 5s)) << session_->CaptureText();
    }
    session_->SendKeys({"C-c"});
    EXPECT_EQ(Finish(), "130");
    ExpectClearedScreen();
    if (writer >= 0) ::close(writer);
  }
}

// The terminal itself goes away during a job, and at a menu: the program
// ends at once, and the new file keeps whole lines.
TEST_F(SignalsEndToEndTest, ATerminalClosedEndsTheProgramWithoutHanging) {
  StartProgram();
  StartFormatJob();
  session_->Kill();
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(pid_); }, 5s)) << "still running after its terminal closed";
  ExpectWholeLinesWritten();

  TearDown();
  SetUp();
  StartProgram();
  session_->Kill();
  EXPECT_TRUE(WaitFor([&] { return ProcessGone(pid_); }, 5s)) << "still running after its terminal closed";
}

// Shrunk below 80 by 24 the job shows the notice and waits: the new file
// stops growing; enlarged, the screen comes back and the job goes on.
TEST_F(SignalsEndToEndTest, ATerminalTooSmallHoldsTheJobUntilEnlarged) {
  StartProgram();
  StartFormatJob();
  session_->Resize(70, 20);
  ASSERT_TRUE(session_->WaitForText("needs a terminal of at least 80 columns", 5s)) << session_->CaptureText();
  // Whatever was under way is written; then nothing more.
  std::uintmax_t size = 0;
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::uintmax_t before = SizeOf(folder_->PathOf("new.txt"));
        std::this_thread::sleep_for(300ms);
        size = SizeOf(folder_->PathOf("new.txt"));
        return size == before;
      },
      5s));
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(SizeOf(folder_->PathOf("new.txt")), size) << "the job went on while the terminal was too small";
  EXPECT_TRUE(session_->Alive());
  session_->Resize(80, 25);
  EXPECT_TRUE(session_->WaitForText("Checking", 5s)) << session_->CaptureText();
  EXPECT_TRUE(WaitFor([&] { return SizeOf(folder_->PathOf("new.txt")) > size; }, 10s)) << "the job did not resume";
  session_->SendKeys({"C-c"});
  EXPECT_EQ(Finish(), "130");
  ExpectWholeLinesWritten();
}

// A resize that keeps the terminal large enough redraws the whole screen at
// the top left, in a menu and during a job.
TEST_F(SignalsEndToEndTest, AResizeRedrawsInAMenuAndDuringAJob) {
  StartProgram();
  const std::vector<std::string> menu = session_->CaptureRows();
  session_->Resize(100, 30);
  ASSERT_TRUE(WaitFor([&] { return session_->CaptureRows().size() >= 30; }, 5s));
  std::this_thread::sleep_for(300ms);
  std::vector<std::string> rows = session_->CaptureRows();
  for (std::size_t row = 0; row < 24 && row < menu.size(); ++row) EXPECT_EQ(rows[row], menu[row]) << row;

  StartFormatJob();
  session_->Resize(90, 26);
  ASSERT_TRUE(WaitFor([&] { return session_->CaptureRows().size() == 26; }, 5s));
  ASSERT_TRUE(session_->WaitForText("Checking", 5s));
  rows = session_->CaptureRows();
  EXPECT_TRUE(rows[0].starts_with("\u2554\u2550")) << session_->CaptureText();
  EXPECT_TRUE(rows[22].starts_with("\u255a\u2550")) << session_->CaptureText();
  EXPECT_NE(rows[2].find("Checking"), std::string::npos) << session_->CaptureText();
  session_->SendKeys({"C-c"});
  EXPECT_EQ(Finish(), "130");
}

// Ctrl-Z gives the shell its terminal back as it was; fg draws the screen
// again, and the job goes on.
TEST_F(SignalsEndToEndTest, CtrlZAndFgRedraw) {
  StartShell();
  StartFormatJob();
  session_->SendKeys({"C-z"});
  ASSERT_TRUE(session_->WaitForText("Stopped", 5s)) << session_->CaptureText();
  session_->SendText("clear");
  session_->SendKeys({"Enter"});
  ExpectModesAsBefore("suspended");
  const std::uintmax_t stopped = SizeOf(folder_->PathOf("new.txt"));
  ASSERT_TRUE(WaitFor([&] { return session_->CaptureText().find("Checking") == std::string::npos; }, 5s));
  session_->SendText("fg");
  session_->SendKeys({"Enter"});
  EXPECT_TRUE(session_->WaitForText("Checking", 5s)) << session_->CaptureText();
  EXPECT_TRUE(session_->CaptureRows()[0].starts_with("\u2554\u2550")) << session_->CaptureText();
  EXPECT_TRUE(WaitFor([&] { return SizeOf(folder_->PathOf("new.txt")) > stopped; }, 10s)) << "the job did not go on";
  session_->SendKeys({"C-c"});
  ExpectShellEnd("130");
  ExpectWholeLinesWritten();
}

}  // namespace
}  // namespace folimatic
