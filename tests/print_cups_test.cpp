// Printing through a real CUPS scheduler of the test's own: a private cupsd
// on loopback with a raw queue whose device is an AppSocket printer that
// this test answers, keeping every byte it receives. The program reaches it
// through libcups, which finds the scheduler through CUPS_SERVER.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cups/cups.h>
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "jobs/page_jobs.h"
#include "platform/channels.h"
#include "platform/devices.h"
#include "platform/signals.h"
#include "platform/cups_printer.h"
#include "tests/support/recording_error_sink.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_for.h"

extern char** environ;

namespace folimatic {
namespace {

using Seconds = std::chrono::seconds;
using testing::RecordingErrorSink;
using testing::ScreenText;
using testing::ScriptedBackend;
using testing::SinkRaised;
using testing::TempFolder;
using testing::TmuxSession;
using testing::WaitFor;

const char* const kCupsd = "/usr/sbin/cupsd";

// A loopback socket listening on a port of the system's choice.
int ListenOnLoopback(int& port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 4) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    if (fd >= 0) ::close(fd);
    return -1;
  }
  port = ntohs(address.sin_port);
  return fd;
}

bool Accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return ok;
}

// The AppSocket printer: takes one job (a connection, read until its end)
// within the time given.
class SocketPrinter {
 public:
  SocketPrinter() : fd_(ListenOnLoopback(port_)) {}
  ~SocketPrinter() {
    if (thread_.joinable()) thread_.join();
    if (fd_ >= 0) ::close(fd_);
  }
  bool Listening() const { return fd_ >= 0; }
  int Port() const { return port_; }
  void TakeOneJob(Seconds within) {
    thread_ = std::thread([this, within] {
      const auto deadline = std::chrono::steady_clock::now() + within;
      auto left = [&] {
        return static_cast<int>(
            std::max<long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count()));
      };
      pollfd wait{fd_, POLLIN, 0};
      if (::poll(&wait, 1, left()) <= 0) return;
      const int job = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
      if (job < 0) return;
      char buffer[4096];
      for (;;) {
        pollfd in{job, POLLIN, 0};
        if (::poll(&in, 1, left()) <= 0) break;
        const ssize_t count = ::read(job, buffer, sizeof buffer);
        if (count <= 0) {
          std::lock_guard lock(mutex_);
          complete_ = count == 0;
          break;
        }
        std::lock_guard lock(mutex_);
        bytes_.append(buffer, static_cast<std::size_t>(count));
      }
      ::close(job);
    });
  }
  // Waits for the job taken; the bytes, and whether the job ended properly.
  std::string Job(bool& complete) {
    if (thread_.joinable()) thread_.join();
    std::lock_guard lock(mutex_);
    complete = complete_;
    return bytes_;
  }

 private:
  int port_ = 0;
  int fd_ = -1;
  std::thread thread_;
  std::mutex mutex_;
  std::string bytes_;
  bool complete_ = false;
};

// Runs a program with extra environment entries; its exit status, or -1.
int RunProgram(std::vector<std::string> arguments, const std::vector<std::string>& extra, const std::string& output) {
  std::vector<std::string> environment(extra);
  for (char** e = environ; *e != nullptr; ++e) environment.emplace_back(*e);
  std::vector<char*> argv;
  for (std::string& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (!testing::WaitForChild(pid, status, std::chrono::seconds(60))) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool OnPath(const std::string& program) {
  for (const char* folder : {"/usr/sbin", "/usr/bin", "/sbin", "/bin"}) {
    if (::access((std::string(folder) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The sheets a printer makes of a printer stream, as pdftotext lays them
// out at 6 points a character: each line behind the sheet's left margin of
// half an inch (6 characters), without trailing blanks. A form feed starts
// the next sheet, where the text after it keeps its column; trailing empty
// lines are left out (pdftotext shows none at the top of a sheet either),
// and so are sheets with nothing on them.
using Sheets = std::vector<std::vector<std::string>>;

void TidySheet(std::vector<std::string>& sheet, Sheets& sheets) {
  for (std::string& line : sheet) line.erase(line.find_last_not_of(' ') + 1);
  while (!sheet.empty() && sheet.back().empty()) sheet.pop_back();
  while (!sheet.empty() && sheet.front().empty()) sheet.erase(sheet.begin());
  if (!sheet.empty()) sheets.push_back(sheet);
  sheet.clear();
}

Sheets SheetsOfStream(const std::string& stream) {
  const std::string margin(6, ' ');
  Sheets sheets;
  std::vector<std::string> sheet;
  std::string line = margin;
  for (const char byte : stream) {
    if (byte == '\r') continue;  // (every line end of the stream is 13 10)
    if (byte == '\n') {
      sheet.push_back(line);
      line = margin;
    } else if (byte == '\f') {
      TidySheet(sheet, sheets);
      line.assign(line.size(), ' ');
    } else {
      line += byte;
    }
  }
  sheet.push_back(line);
  TidySheet(sheet, sheets);
  return sheets;
}

// The code points of UTF-8 text.
std::vector<std::uint32_t> CodePoints(const std::string& text) {
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
    for (int k = 1; k < length && i + k < text.size(); ++k) point = point << 6 | (text[i + k] & 0x3F);
    points.push_back(point);
    i += length;
  }
  return points;
}

// The characters behind what pdftotext gives for an embedded font that does
// not say which character each glyph is: learnt from a sheet that shows a
// known alphabet.
class Glyphs {
 public:
  // (a blank between words is a glyph too)
  static constexpr const char* kAlphabet = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  // From the first line of the text given; false when it does not show the
  // alphabet one glyph a character.
  bool Learn(const std::string& text) {
    std::string line = text.substr(0, text.find('\n'));
    line.erase(0, line.find_first_not_of(' '));
    line.erase(line.find_last_not_of(' ') + 1);
    const std::vector<std::uint32_t> shown = CodePoints(line);
    const std::string alphabet = kAlphabet;
    if (shown.size() != alphabet.size()) return false;
    for (std::size_t i = 0; i < shown.size(); ++i) characters_[shown[i]] = alphabet[i];
    return characters_.size() == alphabet.size() && characters_.count('\n') == 0 && characters_.count('\f') == 0;
  }
  std::string Read(const std::string& text) const {
    std::string read;
    for (std::uint32_t point : CodePoints(text)) {
      const auto found = characters_.find(point);
      read += found != characters_.end()                      ? found->second
              : point == ' ' || point == '\n' || point == '\f' ? static_cast<char>(point)
                                                                : '?';
    }
    return read;
  }

 private:
  std::map<std::uint32_t, char> characters_;
};

// The sheets pdftotext reads in a PDF, through `glyphs`.
Sheets SheetsOfPdfText(const std::string& text) {
  Sheets sheets;
  std::vector<std::string> sheet;
  std::istringstream in(text);
  for (std::string page; std::getline(in, page, '\f');) {
    std::istringstream lines(page);
    for (std::string line; std::getline(lines, line);) sheet.push_back(line);
    if (in.eof() && sheet.empty()) break;  // (after the last page's form feed)
    sheets.push_back({});
    std::swap(sheets.back(), sheet);
    for (std::string& kept : sheets.back()) kept.erase(kept.find_last_not_of(' ') + 1);
    while (!sheets.back().empty() && sheets.back().back().empty()) sheets.back().pop_back();
    while (!sheets.back().empty() && sheets.back().front().empty()) sheets.back().erase(sheets.back().begin());
  }
  return sheets;
}

std::string Shown(const Sheets& sheets) {
  std::string shown;
  for (const auto& sheet : sheets) {
    shown += "--- sheet\n";
    for (const std::string& line : sheet) shown += "|" + line + "|\n";
  }
  return shown;
}

// A job as the scheduler lists it.
struct JobSeen {
  int id;
  std::string title;
  ipp_jstate_t state;
};

// Pages 2 and 3 of three pages by form feeds, with bytes from the whole
// range, a line long enough to wrap and a zone's worth of tabs.
std::string ThreePagesAndMore() {
  std::string source = "page one\r\n\fpage two\r\n";
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != 10 && byte != 13 && byte != 12 && byte != 26) source += static_cast<char>(byte);
  }
  return source + "\r\n" + std::string(150, 'w') + "\r\n\t\ttabs\r\n\fpage three\r\n\fpage four\r\n";
}

using Job = void (*)(Devices&);

// What a print job through the channels left behind.
struct PrintRun {
  std::vector<int> numbers;
  std::vector<Operation> operations;
  bool doneShown = false;
  bool pageCounterShown = false;  // written after each line sent
};

class PrintThroughCups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "cupsd runs its jobs as the lp user, which needs root to start it";
    if (::access(kCupsd, X_OK) != 0) GTEST_SKIP() << kCupsd << " is not installed (Debian's cups package)";
    if (!OnPath("lpadmin") || !OnPath("cupsreject")) {
      GTEST_SKIP() << "lpadmin and cupsreject are not installed (Debian's cups-client package)";
    }
    const passwd* lp = ::getpwnam("lp");
    if (lp == nullptr) GTEST_SKIP() << "there is no lp user for cupsd's jobs";

    // the scheduler's folders, and the working directory for the test
    folder_ = temp_.emplace("cups-test-", TempFolder::Cwd::Enter).Path();
    ::chmod(folder_.c_str(), 0755);  // the lp user must reach its folders
    for (const char* name : {"spool", "cache", "state", "tmp", "log"}) {
      const std::string path = folder_ + "/" + name;
      ASSERT_EQ(::mkdir(path.c_str(), 0770), 0);
      ASSERT_EQ(::chown(path.c_str(), lp->pw_uid, lp->pw_gid), 0);
      ::chmod(path.c_str(), 0775);
    }
    // A free port for the scheduler: taken from the system, then let go.
    const int probe = ListenOnLoopback(cupsPort_);
    ASSERT_GE(probe, 0);
    ::close(probe);
    std::ofstream(folder_ + "/cupsd.conf") << "Listen 127.0.0.1:" << cupsPort_ << "\n"
                                           << "LogLevel warn\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                                              "ErrorPolicy abort-job\nPreserveJobHistory Yes\n"
                                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(folder_ + "/cups-files.conf")
        << "User lp\nGroup lp\nSystemGroup root\nServerRoot " << folder_ << "\nCacheDir " << folder_
        << "/cache\nStateDir " << folder_ << "/state\nRequestRoot " << folder_ << "/spool\nTempDir " << folder_
        << "/tmp\nErrorLog " << folder_ << "/log/error_log\nAccessLog " << folder_ << "/log/access_log\nPageLog "
        << folder_ << "/log/page_log\nFileDevice Yes\n";
    server_ = "127.0.0.1:" + std::to_string(cupsPort_);
    // libcups (in this process and in the program) finds the scheduler and
    // the destination in the environment.
    for (const char* name : {"CUPS_SERVER", "LPDEST", "PRINTER"}) {
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
      ::unsetenv(name);
    }
    ::setenv("CUPS_SERVER", server_.c_str(), 1);
    cupsSetServer(nullptr);  // forget the scheduler asked before
  }

  void TearDown() override {
    StopScheduler();
    if (!folder_.empty()) {
      for (const char* name : {"CUPS_SERVER", "LPDEST", "PRINTER"}) ::unsetenv(name);
      for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
      cupsSetServer(nullptr);
    }
    temp_.reset();
  }

  // Starts cupsd in the foreground; empty, or why it did not come up.
  std::string StartScheduler() {
    std::vector<std::string> arguments = {kCupsd, "-f", "-c", folder_ + "/cupsd.conf", "-s", folder_ + "/cups-files.conf"};
    std::vector<char*> argv;
    for (std::string& a : arguments) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string log = folder_ + "/cupsd.out";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int spawned = posix_spawn(&cupsd_, kCupsd, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return "cupsd could not be started: " + std::string(std::strerror(spawned));
    for (int i = 0; i < 200; ++i) {
      if (Accepts(cupsPort_)) return "";
      int status = 0;
      if (::waitpid(cupsd_, &status, WNOHANG) == cupsd_) {
        cupsd_ = -1;
        return "cupsd stopped at once: " + temp_->Read(log) + temp_->Read("log/error_log");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "cupsd did not listen within 10 seconds: " + temp_->Read(log) + temp_->Read("log/error_log");
  }

  void StopScheduler() {
    if (cupsd_ <= 0) return;
    ::kill(cupsd_, SIGTERM);
    int status = 0;
    // one that does not stop is killed
    testing::WaitForChild(cupsd_, status, std::chrono::seconds(30));
    cupsd_ = -1;
    cupsSetServer(nullptr);  // its connection is gone with it
  }

  // A CUPS command run against the scheduler; its exit status (what it said
  // goes to the admin log).
  int Admin(const std::vector<std::string>& arguments) {
    return RunProgram(arguments, {"CUPS_SERVER=" + server_}, folder_ + "/admin.out");
  }

  // A raw queue whose device is `printer`.
  void AddQueue(const std::string& name, const SocketPrinter& printer) {
    ASSERT_EQ(Admin({"lpadmin", "-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(printer.Port()), "-m", "raw"}), 0)
        << temp_->Read("admin.out");
  }

  // Every job the scheduler knows of, finished ones included.
  static std::vector<JobSeen> Jobs() {
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(CUPS_HTTP_DEFAULT, &jobs, nullptr, 0, CUPS_WHICHJOBS_ALL);
    std::vector<JobSeen> seen;
    for (int i = 0; i < count; ++i) seen.push_back({jobs[i].id, jobs[i].title ? jobs[i].title : "", jobs[i].state});
    cupsFreeJobs(count, jobs);
    return seen;
  }

  // Waits until the job has left the queue; its last state.
  static std::optional<JobSeen> Settled(int id) {
    std::optional<JobSeen> last;
    WaitFor(
        [&] {
          for (const JobSeen& job : Jobs()) {
            if (job.id == id) last = job;
          }
          return last && last->state >= IPP_JSTATE_STOPPED;
        },
        std::chrono::seconds(20));
    return last;
  }

  ChannelSettings ThroughCups() const {
    return ChannelSettings{.printerPath = {},
                           .utf8Names = true,
                           .systemPrinters = SystemPrinters{.parallelPort = folder_ + "/no-parallel-port",
                                                            .parallelIo = nullptr,
                                                            .busyTimeout = std::chrono::milliseconds(1000),
                                                            .cups = true}};
  }

  // A print job (print selected pages unless told) on source.txt through
  // channels made with `settings`.
  static PrintRun PrintPages(const ChannelSettings& settings, const std::string& answers, Job job = PrintSelectedPages) {
    RecordingErrorSink sink;
    ScriptedBackend backend;
    Console console{backend};
    PrintRun run;
    {
      Channels channels(sink, settings);
      const name_completion::FileSystemNames names(true);
      Devices devices{console, channels, names};
      backend.Type("source.txt\r" + answers);
      try {
        job(devices);
      } catch (const SinkRaised&) {
      }
    }
    run.numbers = sink.Numbers();
    run.operations = sink.Operations();
    for (const auto& shown : backend.Shows()) {
      const std::string text = ScreenText(shown.screen);
      run.doneShown = run.doneShown || text.find("[ Done ]") != std::string::npos ||
                      text.find("[ Finished ]") != std::string::npos;
      run.pageCounterShown = run.pageCounterShown || text.find("Reviewing Page") != std::string::npos;
    }
    return run;
  }

  // The bytes a capture file gets from the same job.
  std::string StreamOf(const std::string& answers, Job job = PrintSelectedPages) {
    const std::string capture = folder_ + "/capture-" + std::to_string(++captures_) + ".prn";
    EXPECT_TRUE(PrintPages(ChannelSettings{.printerPath = capture}, answers, job).numbers.empty());
    return temp_->Read(capture);
  }


  // A queue through cups-filters' Generic PDF driver, which lays text out
  // and writes the sheets into out/NAME.pdf; `options` are the queue's own.
  void AddPdfQueue(const std::string& name, const std::vector<std::string>& options = {}) {
    if (pdfModel_.empty()) {
      RunProgram({"lpinfo", "-m"}, {"CUPS_SERVER=" + server_}, folder_ + "/models.txt");
      std::istringstream models(temp_->Read("models.txt"));
      for (std::string line; std::getline(models, line);) {
        if (line.find("Generic PDF Printer") != std::string::npos) pdfModel_ = line.substr(0, line.find(' '));
      }
      ASSERT_FALSE(pdfModel_.empty()) << "no Generic PDF driver (Debian's cups-filters): " << temp_->Read("models.txt");
      const std::string out = folder_ + "/out";
      ASSERT_EQ(::mkdir(out.c_str(), 0777), 0);
      ::chmod(out.c_str(), 0777);  // the lp user writes the sheets
    }
    std::vector<std::string> arguments = {"lpadmin", "-p", name, "-E", "-v", "file://" + PdfOf(name), "-m", pdfModel_};
    for (const std::string& option : options) {
      arguments.push_back("-o");
      arguments.push_back(option);
    }
    ASSERT_EQ(Admin(arguments), 0) << temp_->Read("admin.out");
  }
  std::string PdfOf(const std::string& queue) const { return folder_ + "/out/" + queue + ".pdf"; }

  // What a program printed on its standard output, with its standard error.
  std::string OutputOf(const std::vector<std::string>& arguments) {
    const std::string output = folder_ + "/output-" + std::to_string(++captures_) + ".txt";
    EXPECT_EQ(RunProgram(arguments, {}, output), 0) << arguments[0] << ": " << temp_->Read(output);
    return temp_->Read(output);
  }

  // One attribute of a job as the scheduler keeps it, or "(none)".
  static std::string JobAttribute(int id, const char* name) {
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr,
                 ("ipp://localhost/jobs/" + std::to_string(id)).c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    ipp_t* response = cupsDoRequest(CUPS_HTTP_DEFAULT, request, "/");
    std::string value = "(none)";
    if (ipp_attribute_t* found = ippFindAttribute(response, name, IPP_TAG_ZERO)) {
      char text[256];
      ippAttributeString(found, text, sizeof text);
      value = text;
    }
    ippDelete(response);
    return value;
  }

  std::optional<TempFolder> temp_;
  std::string folder_;  // its path
  int cupsPort_ = 0;
  pid_t cupsd_ = -1;
  std::string server_;
  std::vector<std::pair<std::string, std::string>> saved_;
  int captures_ = 0;
  std::string pdfModel_;
};

// The queue's printer gets exactly the job's printer stream, in a job named
// after the source; the bytes reach the scheduler while the job runs, and
// nothing prints before the job is finished.
TEST_F(PrintThroughCups, ARawQueueGetsTheStreamUnderTheSourcesName) {
  if (const std::string why = StartScheduler(); !why.empty()) GTEST_SKIP() << "CUPS cannot run here: " << why;
  SocketPrinter printer;
  ASSERT_TRUE(printer.Listening());
  AddQueue("q", printer);
  ASSERT_EQ(Admin({"lpadmin", "-d", "q"}), 0) << temp_->Read("admin.out");
  std::ofstream("source.txt", std::ios::binary) << ThreePagesAndMore();

  printer.TakeOneJob(Seconds(60));
  const PrintRun run = PrintPages(ThroughCups(), "2\r3\r");
  EXPECT_TRUE(run.numbers.empty());
  EXPECT_TRUE(run.doneShown);
  bool complete = false;
  const std::string received = printer.Job(complete);
  EXPECT_TRUE(complete) << "the queue's job did not end: " << temp_->Read("log/error_log");
  const std::string expected = StreamOf("2\r3\r");
  ASSERT_NE(expected.find("page three"), std::string::npos);
  EXPECT_EQ(expected.find("page four"), std::string::npos);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "the bytes the printer got differ from the job's printer stream";
  std::vector<JobSeen> jobs = Jobs();
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].title, "source.txt");
  const std::optional<JobSeen> done = Settled(jobs[0].id);
  ASSERT_TRUE(done);
  EXPECT_EQ(done->state, IPP_JSTATE_COMPLETED);

  // A second job, written line by line: several blocks go to the scheduler
  // before the close, yet nothing prints until the job is finished.
  SocketPrinter second;
  ASSERT_TRUE(second.Listening());
  AddQueue("big", second);
  ::setenv("PRINTER", "big", 1);
  std::string lines;
  for (int n = 0; lines.size() < (1u << 20); ++n) lines += "line " + std::to_string(n) + "\r\n";
  std::ofstream("lines.txt", std::ios::binary) << lines;
  RecordingErrorSink sink;
  {
    Channels channels(sink, ThroughCups());
    channels.OpenForReading("lines.txt", 1);
    std::string line;
    std::string stream;
    while (!channels.AtEnd(1)) {
      channels.ReadLine(1, line);
      channels.PrinterWrite(line, Ending::NewLine);
      stream += line + "\r\n";
    }
    second.TakeOneJob(Seconds(60));
    const auto spooled = [&] {
      std::uintmax_t bytes = 0;
      for (const char* where : {"/tmp", "/spool"}) {
        for (const auto& entry : std::filesystem::directory_iterator(folder_ + where)) {
          if (entry.is_regular_file()) bytes += entry.file_size();
        }
      }
      return bytes;
    };
    EXPECT_TRUE(WaitFor([&] { return spooled() >= stream.size() / 2; }, std::chrono::seconds(10)))
        << "the scheduler holds " << spooled() << " bytes of " << stream.size() << " before the close";
    jobs = Jobs();
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].title, "lines.txt");
    EXPECT_LT(jobs[1].state, IPP_JSTATE_STOPPED);
    channels.CloseAll();
    channels.CloseAll();  // nothing printed since: no job
    EXPECT_TRUE(second.Job(complete) == stream) << "the second job differs from its stream";
  }
  EXPECT_TRUE(sink.Numbers().empty());
  EXPECT_EQ(Jobs().size(), 2u);
}

// No destination, none of the name asked for, a queue that takes no jobs, or
// no scheduler: the first line sent fails with 68, before the job shows any
// line as sent or its finish, and libcups's reason is kept.
TEST_F(PrintThroughCups, WithoutADestinationTheFirstLineSentFails) {
  if (const std::string why = StartScheduler(); !why.empty()) GTEST_SKIP() << "CUPS cannot run here: " << why;
  SocketPrinter printer;
  ASSERT_TRUE(printer.Listening());
  AddQueue("q", printer);
  AddQueue("closed", printer);
  ASSERT_EQ(Admin({"cupsreject", "closed"}), 0) << temp_->Read("admin.out");
  std::ofstream("source.txt", std::ios::binary) << "one\r\ntwo\r\n";
  struct Case {
    const char* name;
    const char* printer;  // PRINTER, or none
    bool stopScheduler;
    const char* reason;   // a part of libcups's reason
  };
  for (const Case& c : {Case{"no default destination", nullptr, false, "No default destination"},
                        Case{"PRINTER names no queue", "nowhere", false, "PRINTER environment variable"},
                        Case{"a queue that takes no jobs", "closed", false, "not accepting jobs"},
                        Case{"the scheduler stopped", "q", true, "Unable to connect to the scheduler at 127.0.0.1:"}}) {
    SCOPED_TRACE(c.name);
    if (c.printer != nullptr) {
      ::setenv("PRINTER", c.printer, 1);
    } else {
      ::unsetenv("PRINTER");
    }
    if (c.stopScheduler) {
      StopScheduler();
      ASSERT_FALSE(Accepts(cupsPort_));
    }
    const PrintRun run = PrintPages(ThroughCups(), "\r\r");
    EXPECT_EQ(run.numbers, std::vector<int>{68});
    EXPECT_EQ(run.operations, std::vector<Operation>{Operation::PrinterWrite});
    EXPECT_FALSE(run.pageCounterShown);
    EXPECT_FALSE(run.doneShown);
    CupsPrinter port;
    port.TitleJob("source.txt");
    EXPECT_EQ(port.Open(), 68);
    EXPECT_NE(port.Why().reason.find(c.reason), std::string::npos) << port.Why().reason;
    EXPECT_FALSE(port.Why().reason.empty());
    std::size_t written = 1;
    EXPECT_EQ(port.Write("x", 1, written), 68);
    EXPECT_EQ(written, 0u);
  }
  printer.TakeOneJob(Seconds(1));
  bool complete = false;
  EXPECT_EQ(printer.Job(complete), "");
}

// The real program, stopped by Ctrl-C while its job waits for the rest of
// its source (a named pipe that has sent one line), and ended by the fatal
// stop in the middle of a job: neither job prints, and the scheduler keeps
// each as cancelled. (A job is closed before its finish message shows.)
TEST_F(PrintThroughCups, AJobThatDoesNotEndNormallyIsCancelled) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "a parallel port would take the job before CUPS";
  if (const std::string why = StartScheduler(); !why.empty()) GTEST_SKIP() << "CUPS cannot run here: " << why;
  SocketPrinter printer;
  ASSERT_TRUE(printer.Listening());
  AddQueue("q", printer);
  std::ofstream("source.txt", std::ios::binary) << "one\r\ntwo\r\n";
  std::ofstream("long.txt", std::ios::binary) << "short\r\n" << std::string(40000, 'x') << "\r\nnever\r\n";
  ASSERT_EQ(mkfifo("quiet.fifo", 0600), 0);
  const int writer = ::open("quiet.fifo", O_RDWR | O_CLOEXEC);  // a writer that stays, so the read waits
  ASSERT_GE(writer, 0);
  ASSERT_EQ(::write(writer, "one\r\n", 5), 5);
  struct Case {
    const char* name;
    const char* source;
    const char* waitFor;           // on the screen, when the key is sent
    std::vector<std::string> key;  // that ends the program
    const char* status;
  };
  for (const Case& c : {Case{"Ctrl-C while the source waits", "quiet.fifo", "Reviewing Page", {"C-c"}, "130"},
                        Case{"the fatal stop", "long.txt", "Hit any key to return to system", {"z"}, "1"}}) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("status");
    auto session = TmuxSession::Start("cd " + folder_ + " && \"" FOLIMATIC_BINARY "\"; echo $? > status; sleep 600",
                                      {{"LC_ALL", "C.UTF-8"}, {"TERM", "xterm-256color"}, {"CUPS_SERVER", server_},
                                       {"PRINTER", "q"}, {"FOLIMATIC_PRINTER", ""}});
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->WaitForText("Folimatic 1.3")) << session->CaptureText();
    session->SendKeys({"p"});
    ASSERT_TRUE(session->WaitForText("(P)rint selected pages")) << session->CaptureText();
    session->SendKeys({"p"});
    ASSERT_TRUE(session->WaitForText("file name and path to Read")) << session->CaptureText();
    session->SendText(c.source);
    session->SendKeys({"Enter", "Enter", "Enter"});
    ASSERT_TRUE(session->WaitForText(c.waitFor)) << session->CaptureText();
    session->SendKeys(c.key);
    ASSERT_TRUE(WaitFor([&] { return !temp_->Read("status").empty(); }, std::chrono::seconds(20))) << session->CaptureText();
    EXPECT_EQ(temp_->Read("status"), std::string(c.status) + "\n");
    const std::vector<JobSeen> jobs = Jobs();
    ASSERT_FALSE(jobs.empty());
    EXPECT_EQ(jobs.back().title, c.source);
    const std::optional<JobSeen> end = Settled(jobs.back().id);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->state, IPP_JSTATE_CANCELED);
  }
  ::close(writer);
  for (const JobSeen& job : Jobs()) EXPECT_NE(job.state, IPP_JSTATE_COMPLETED) << job.title;
  printer.TakeOneJob(Seconds(2));
  bool complete = false;
  EXPECT_EQ(printer.Job(complete), "") << "a cancelled job reached the printer";
}

// Sources of letters and digits only, which the PDF's text is read back in.
// Three pages by form feeds, with a line that fills the 80 columns behind
// the zone and one that the printer line wraps.
std::string ThreePagesOfLetters() {
  return "page one\r\n\fpage two\r\nsecond line\r\n" + std::string(66, 'w') + "\r\n" + std::string(100, 'v') +
         "\r\n\r\nafter a blank line\r\n\fpage three\r\n\f\r\n\fpage five\r\n";
}
std::string Lines(int count) {
  std::string source;
  for (int n = 1; n <= count; ++n) source += "line " + std::to_string(n) + "\r\n";
  return source;
}

struct JobCase {
  const char* name;
  std::string source;
  Job job;
  const char* answers;
  std::size_t sheets;  // 0: nothing is printed
};

std::vector<JobCase> JobCases() {
  return {
      {"pages 2 to 3 by form feeds", ThreePagesOfLetters(), PrintSelectedPages, "2\r3\r", 2},
      {"pages 3 to the end by form feeds, the middle one empty", ThreePagesOfLetters(), PrintSelectedPages, "3\r\r",
       2},
      {"pages of 3 lines", Lines(7), PrintPagesByLineCount, "\r\r3\r", 3},
      {"pages of 60 lines, as many as a Letter sheet holds", Lines(125), PrintPagesByLineCount, "\r\r\r", 3},
      {"by form feeds, a first page past the end", ThreePagesOfLetters(), PrintSelectedPages, "7\r9\r", 0},
      {"by line count, a first page past the end", Lines(7), PrintPagesByLineCount, "5\r\r3\r", 0},
  };
}

// A queue with a driver lays the job's text out: one sheet per page, no
// empty sheet, every line whole where the printer stream puts it, on Letter
// and on A4 alike; a job that selected nothing is dropped.
TEST_F(PrintThroughCups, ATextQueuePrintsEachPageOnASheetOfItsOwn) {
  if (const std::string why = StartScheduler(); !why.empty()) GTEST_SKIP() << "CUPS cannot run here: " << why;
  AddPdfQueue("letter");
  AddPdfQueue("a4", {"PageSize=A4"});
  for (const auto& [queue, size] : {std::pair{"letter", "612 x 792 pts"}, std::pair{"a4", "595 x 842 pts"}}) {
    SCOPED_TRACE(queue);
    ::setenv("PRINTER", queue, 1);
    // Which glyph is which letter, from a sheet of the alphabet.
    std::ofstream("source.txt", std::ios::binary) << Glyphs::kAlphabet << "\r\n";
    ASSERT_TRUE(PrintPages(ThroughCups(), "\r\r").numbers.empty());
    ASSERT_TRUE(Settled(Jobs().back().id));
    Glyphs glyphs;
    ASSERT_TRUE(glyphs.Learn(OutputOf({"pdftotext", "-layout", "-fixed", "6", PdfOf(queue), "-"})))
        << OutputOf({"pdftotext", "-layout", "-fixed", "6", PdfOf(queue), "-"});

    for (const JobCase& c : JobCases()) {
      SCOPED_TRACE(c.name);
      std::ofstream("source.txt", std::ios::binary) << c.source;
      std::filesystem::remove(PdfOf(queue));
      const std::size_t before = Jobs().size();
      const PrintRun run = PrintPages(ThroughCups(), c.answers, c.job);
      EXPECT_TRUE(run.numbers.empty());
      EXPECT_TRUE(run.doneShown);
      const std::vector<JobSeen> jobs = Jobs();
      ASSERT_EQ(jobs.size(), before + 1);
      const std::optional<JobSeen> done = Settled(jobs.back().id);
      ASSERT_TRUE(done);
      if (c.sheets == 0) {
        EXPECT_EQ(done->state, IPP_JSTATE_CANCELED);
        EXPECT_FALSE(std::filesystem::exists(PdfOf(queue)));
        continue;
      }
      ASSERT_EQ(done->state, IPP_JSTATE_COMPLETED) << temp_->Read("log/error_log");
      EXPECT_NE(OutputOf({"pdfinfo", PdfOf(queue)}).find("Page size:       " + std::string(size)), std::string::npos);
      const Sheets expected = SheetsOfStream(StreamOf(c.answers, c.job));
      const Sheets printed =
          SheetsOfPdfText(glyphs.Read(OutputOf({"pdftotext", "-layout", "-fixed", "6", PdfOf(queue), "-"})));
      EXPECT_EQ(printed.size(), c.sheets);
      EXPECT_EQ(expected.size(), c.sheets);
      EXPECT_EQ(printed, expected) << "printed:\n" << Shown(printed) << "expected:\n" << Shown(expected);
    }
  }
}

// A raw queue's printer gets each job's printer stream byte for byte, a job
// that selected nothing included.
TEST_F(PrintThroughCups, ARawQueueGetsEveryJobsStreamByteForByte) {
  if (const std::string why = StartScheduler(); !why.empty()) GTEST_SKIP() << "CUPS cannot run here: " << why;
  SocketPrinter listening;
  ASSERT_TRUE(listening.Listening());
  AddQueue("raw", listening);
  ::setenv("PRINTER", "raw", 1);
  for (const JobCase& c : JobCases()) {
    SCOPED_TRACE(c.name);
    std::ofstream("source.txt", std::ios::binary) << c.source;
    SocketPrinter printer;
    ASSERT_TRUE(printer.Listening());
    ASSERT_EQ(Admin({"lpadmin", "-p", "raw", "-v", "socket://127.0.0.1:" + std::to_string(printer.Port())}), 0);
    printer.TakeOneJob(Seconds(60));
    const PrintRun run = PrintPages(ThroughCups(), c.answers, c.job);
    EXPECT_TRUE(run.numbers.empty());
    EXPECT_TRUE(run.doneShown);
    bool complete = false;
    const std::string received = printer.Job(complete);
    EXPECT_TRUE(complete);
    const std::string expected = StreamOf(c.answers, c.job);
    EXPECT_FALSE(expected.empty());
    EXPECT_TRUE(received == expected) << "the printer got " << received.size() << " bytes of " << expected.size();
  }
}

// The command line's destination comes before a printer file, and its
// copies, title and options reach the scheduler with the job; a text job
// carries the layout's options, under the user's own.
TEST_F(PrintThroughCups, TheCommandLinesDestinationCopiesTitleAndOptionsGoWithTheJob) {
  if (const std::string why = StartScheduler(); !why.empty()) GTEST_SKIP() << "CUPS cannot run here: " << why;
  SocketPrinter printer;
  ASSERT_TRUE(printer.Listening());
  AddQueue("held", printer);
  AddPdfQueue("text");
  for (const char* queue : {"held", "text"}) ASSERT_EQ(Admin({"cupsdisable", queue}), 0) << temp_->Read("admin.out");
  std::ofstream("source.txt", std::ios::binary) << "one\r\ntwo\r\n";
  struct Case {
    const char* queue;
    PrintOptions options;
    const char* title;
    const char* copies;
    const char* priority;
    const char* cpi;  // the layout's, or the user's
    const char* lpi;
  };
  for (const Case& c : {Case{"held", {"held", 3, "Quarterly report", {{"job-priority", "70"}}}, "Quarterly report", "3",
                             "70", "(none)", "(none)"},
                        Case{"text", {"text", 1, std::nullopt, {{"cpi", "15"}}}, "source.txt", "1", "50", "15", "6"},
                        Case{"held", {"held", 1, std::nullopt, {}}, "source.txt", "1", "50", "(none)", "(none)"}}) {
    SCOPED_TRACE(std::string(c.queue) + " " + c.title);
    ChannelSettings settings = ThroughCups();
    settings.printerPath = folder_ + "/capture.prn";
    settings.printOptions = c.options;
    const PrintRun run = PrintPages(settings, "\r\r");
    EXPECT_TRUE(run.numbers.empty());
    EXPECT_FALSE(std::filesystem::exists(folder_ + "/capture.prn"));
    const JobSeen job = Jobs().back();
    EXPECT_EQ(job.title, c.title);
    EXPECT_EQ(JobAttribute(job.id, "job-printer-uri").substr(JobAttribute(job.id, "job-printer-uri").rfind('/') + 1),
              c.queue);
    EXPECT_EQ(JobAttribute(job.id, "copies"), c.copies);
    EXPECT_EQ(JobAttribute(job.id, "job-priority"), c.priority);
    EXPECT_EQ(JobAttribute(job.id, "cpi"), c.cpi);
    EXPECT_EQ(JobAttribute(job.id, "lpi"), c.lpi);
    EXPECT_EQ(JobAttribute(job.id, "document-format-supplied"),
              std::string(c.queue) == "text" ? "text/plain" : "application/vnd.cups-raw");
  }
}

// The print command from a shell: its -d, -n, -t and -o reach the scheduler
// with the job, and nothing is said on success.
TEST_F(PrintThroughCups, ThePrintCommandsOptionsReachTheScheduler) {
  if (const std::string why = StartScheduler(); !why.empty()) GTEST_SKIP() << "CUPS cannot run here: " << why;
  SocketPrinter printer;
  ASSERT_TRUE(printer.Listening());
  AddQueue("held", printer);
  ASSERT_EQ(Admin({"cupsdisable", "held"}), 0) << temp_->Read("admin.out");
  std::ofstream("source.txt", std::ios::binary) << "one\r\n\ftwo\r\n";
  const std::string command = "'" FOLIMATIC_BINARY "' print -q -d held -n 2 -t T -o job-priority=70 -p 2 source.txt"
                              " </dev/null >out.txt 2>err.txt";
  EXPECT_EQ(std::system(command.c_str()), 0) << temp_->Read("err.txt");
  EXPECT_EQ(temp_->Read("err.txt"), "");
  const JobSeen job = Jobs().back();
  EXPECT_EQ(job.title, "T");
  EXPECT_EQ(JobAttribute(job.id, "copies"), "2");
  EXPECT_EQ(JobAttribute(job.id, "job-priority"), "70");
}

// Every printer failure ends the real program with status 1 and one line on
// standard error: the printer by the name the user knows it by, the error's
// message, and the system's or CUPS's reason, with what to set when there is
// no printer at all.
TEST_F(PrintThroughCups, EachPrinterFailureSaysWhyOnStandardError) {
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  if (std::filesystem::exists("/dev/lp0")) GTEST_SKIP() << "a parallel port would take the job before CUPS";
  if (const std::string why = StartScheduler(); !why.empty()) GTEST_SKIP() << "CUPS cannot run here: " << why;
  SocketPrinter printer;
  ASSERT_TRUE(printer.Listening());
  AddQueue("q", printer);
  AddQueue("closed", printer);
  ASSERT_EQ(Admin({"cupsreject", "closed"}), 0) << temp_->Read("admin.out");
  std::ofstream("source.txt", std::ios::binary) << "one\r\ntwo\r\n";
  int nobody = 0;  // a port no scheduler listens on
  ::close(ListenOnLoopback(nobody));
  std::filesystem::create_directory(folder_ + "/lib");
  std::ofstream(folder_ + "/lib/libcups.so.2") << "not a library";
  const std::string set = "; set PRINTER=NAME, see lpstat -e, or FOLIMATIC_PRINTER=FILE)";
  struct Case {
    const char* name;
    TmuxSession::Environment environment;
    std::string line;  // on standard error; a line ending in '*' is its start
  };
  const std::vector<Case> cases = {
      {"no destination", {}, "folimatic: printer: Device unavailable (No default destination" + set},
      {"PRINTER names no queue",
       {{"PRINTER", "nowhere"}},
       "folimatic: nowhere: Device unavailable (PRINTER environment variable names default destination that does "
       "not exist" + set},
      {"a queue that rejects jobs",
       {{"PRINTER", "closed"}},
       "folimatic: closed: Device unavailable (Destination \"closed\" is not accepting jobs.)"},
      {"no scheduler",
       {{"PRINTER", "q"}, {"CUPS_SERVER", "127.0.0.1:" + std::to_string(nobody)}},
       "folimatic: q: Device unavailable (Unable to connect to the scheduler at 127.0.0.1:" + std::to_string(nobody) +
           ".)"},
      {"a printer file in a missing folder",
       {{"FOLIMATIC_PRINTER", "no-such-folder/out.prn"}},
       "folimatic: no-such-folder/out.prn: Device unavailable (No such file or directory)"},
      {"libcups that cannot be loaded",
       {{"PRINTER", "q"}, {"LD_LIBRARY_PATH", folder_ + "/lib"}},
       "folimatic: printer: Device unavailable (" + folder_ + "/lib/libcups.so.2: *"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove("status");
    TmuxSession::Environment environment = {{"LC_ALL", "C.UTF-8"}, {"TERM", "xterm-256color"}, {"CUPS_SERVER", server_}};
    environment.insert(environment.end(), c.environment.begin(), c.environment.end());
    auto session = TmuxSession::Start(
        "cd " + folder_ + " && \"" FOLIMATIC_BINARY "\" 2> stderr.txt; echo $? > status; sleep 600", environment);
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(session->WaitForText("Folimatic 1.3")) << session->CaptureText();
    session->SendKeys({"p"});
    ASSERT_TRUE(session->WaitForText("(P)rint selected pages")) << session->CaptureText();
    session->SendKeys({"p"});
    ASSERT_TRUE(session->WaitForText("file name and path to Read")) << session->CaptureText();
    session->SendText("source.txt");
    session->SendKeys({"Enter", "Enter", "Enter"});
    ASSERT_TRUE(session->WaitForText("Hit any key to return to system", std::chrono::seconds(20)))
        << session->CaptureText();
    session->SendKeys({"z"});
    ASSERT_TRUE(WaitFor([&] { return !temp_->Read("status").empty(); }, std::chrono::seconds(20)))
        << session->CaptureText();
    EXPECT_EQ(temp_->Read("status"), "1\n");
    const std::string said = temp_->Read("stderr.txt");
    if (c.line.back() == '*') {
      EXPECT_EQ(said.substr(0, c.line.size() - 1), c.line.substr(0, c.line.size() - 1)) << said;
      EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    } else {
      EXPECT_EQ(said, c.line + "\n");
    }
  }
  EXPECT_TRUE(Jobs().empty());
}

// A destination the command line names that is not there: its name, CUPS's
// reason and where to look.
TEST_F(PrintThroughCups, ADestinationNamedThatIsNotThereIsNamedInTheFailure) {
  if (const std::string why = StartScheduler(); !why.empty()) GTEST_SKIP() << "CUPS cannot run here: " << why;
  std::ofstream("source.txt", std::ios::binary) << "one\r\n";
  ChannelSettings settings = ThroughCups();
  settings.printOptions.destination = "elsewhere";
  RecordingErrorSink sink;
  {
    Channels channels(sink, settings);
    channels.OpenForReading("source.txt", 1);
    EXPECT_THROW(channels.PrinterWrite("one", Ending::NewLine), testing::SinkRaised);
  }
  ASSERT_EQ(sink.Numbers(), std::vector<int>{68});
  EXPECT_EQ(sink.Places()[0].why.subject, "elsewhere");
  EXPECT_EQ(sink.Places()[0].why.reason, "The printer or class does not exist; see lpstat -e");
}

// A run that prints nothing through CUPS never loads libcups.
TEST(CupsLibrary, IsNotLoadedByARunThatDoesNotPrintThroughIt) {
  const testing::RunResult run = testing::RunProgram({"env", "LD_DEBUG=libs", FOLIMATIC_BINARY, "--version"});
  EXPECT_NE(run.out.find("Folimatic 1.3"), std::string::npos);
  EXPECT_NE(run.err.find("libtinfo"), std::string::npos) << "the loader did not say what it loaded: " << run.err;
  EXPECT_EQ(run.err.find("libcups"), std::string::npos) << run.err;
}

// A scheduler that takes the connection and never answers: the port gives
// up after its patience with 24, and at once (68) when the program is asked
// to end. Each case runs in a child process, since an end request stays
// noted for the rest of a process's life.
TEST(CupsPort, ASilentSchedulerIsWaitedForOnlyAsLongAsAllowed) {
  int port = 0;
  const int silent = ListenOnLoopback(port);  // never accepts
  ASSERT_GE(silent, 0);
  struct Case {
    const char* name;
    std::chrono::milliseconds patience;
    bool endRequested;
    int number;
  };
  for (const Case& c : {Case{"patience spent", std::chrono::milliseconds(1500), false, 24},
                        Case{"an end request", std::chrono::seconds(60), true, 68}}) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::setenv("CUPS_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
      cupsSetServer(nullptr);
      signals::Install();
      if (c.endRequested) ::raise(SIGTERM);
      CupsPrinter printer(c.patience);
      const int number = printer.Open();
      const bool said = c.endRequested || printer.Why().reason == "The scheduler did not answer in time.";
      ::_exit(said ? number : 100 + number);
    }
    int status = 0;
    ASSERT_TRUE(testing::WaitForChild(child, status, std::chrono::seconds(60))) << "the child did not end";
    const auto took = std::chrono::steady_clock::now() - start;
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.number);
    EXPECT_GE(took, c.endRequested ? std::chrono::milliseconds(0) : c.patience);
    EXPECT_LT(took, c.endRequested ? std::chrono::seconds(5) : std::chrono::seconds(10)) << "the wait did not end";
  }
  ::close(silent);
}

}  // namespace
}  // namespace folimatic
