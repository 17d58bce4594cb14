// Printing through a real CUPS scheduler of the test's own: a private cupsd
// on loopback with a raw queue whose device is an AppSocket printer that
// this test answers, keeping every byte it receives.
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

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jobs/page_jobs.h"
#include "platform/channels.h"
#include "platform/devices.h"
#include "platform/print_spooler.h"
#include "tests/support/scripted_console.h"
#include "tests/support/recording_error_sink.h"

extern char** environ;

namespace folimatic {
namespace {

using Seconds = std::chrono::seconds;
using testing::ScriptedBackend;
using testing::RecordingErrorSink;
using testing::SinkRaised;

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
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class PrintThroughCups : public ::testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "cupsd runs its jobs as the lp user, which needs root to start it";
    if (::access(kCupsd, X_OK) != 0) GTEST_SKIP() << kCupsd << " is not installed (Debian's cups package)";
    if (!SpoolerFound(SpoolerSettings{}) || !SpoolerFound(SpoolerSettings{.command = {"lpadmin"}})) {
      GTEST_SKIP() << "lp and lpadmin are not installed (Debian's cups-client package)";
    }
    const passwd* lp = ::getpwnam("lp");
    if (lp == nullptr) GTEST_SKIP() << "there is no lp user for cupsd's jobs";

    char pattern[] = "/tmp/cups-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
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
                                              "ErrorPolicy abort-job\n"
                                              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                              "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n";
    std::ofstream(folder_ + "/cups-files.conf")
        << "User lp\nGroup lp\nSystemGroup root\nServerRoot " << folder_ << "\nCacheDir " << folder_
        << "/cache\nStateDir " << folder_ << "/state\nRequestRoot " << folder_ << "/spool\nTempDir " << folder_
        << "/tmp\nErrorLog " << folder_ << "/log/error_log\nAccessLog " << folder_ << "/log/access_log\nPageLog "
        << folder_ << "/log/page_log\n";
    home_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    server_ = "CUPS_SERVER=127.0.0.1:" + std::to_string(cupsPort_);
  }

  void TearDown() override {
    StopScheduler();
    if (!folder_.empty()) {
      std::filesystem::current_path(home_);
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
    }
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
        return "cupsd stopped at once: " + ReadFile(log) + ReadFile(folder_ + "/log/error_log");
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return "cupsd did not listen within 10 seconds: " + ReadFile(log) + ReadFile(folder_ + "/log/error_log");
  }

  void StopScheduler() {
    if (cupsd_ <= 0) return;
    ::kill(cupsd_, SIGTERM);
    int status = 0;
    while (::waitpid(cupsd_, &status, 0) < 0 && errno == EINTR) {
    }
    cupsd_ = -1;
  }

  // The print-selected-pages job through channels made with `settings`:
  // the error numbers it raised.
  static std::vector<int> PrintPages(const ChannelSettings& settings, const std::string& answers) {
    RecordingErrorSink sink;
    ScriptedBackend backend;
    Console console{backend};
    Channels channels(sink, settings);
    Devices devices{console, channels};
    backend.Type("source.txt\r" + answers);
    try {
      PrintSelectedPages(devices);
    } catch (const SinkRaised&) {
    }
    return sink.Numbers();
  }

  ChannelSettings Spooled(const std::vector<std::string>& environment) const {
    return ChannelSettings{.printerPath = {},
                           .utf8Names = true,
                           .systemPrinters = SystemPrinters{.parallelPort = folder_ + "/no-parallel-port",
                                                            .parallelIo = nullptr,
                                                            .busyTimeout = std::chrono::milliseconds(1000),
                                                            .spooler = SpoolerSettings{{"lp", "-o", "raw"}, environment,
                                                                                       std::chrono::seconds(30)}}};
  }

  std::string folder_;
  std::filesystem::path home_;
  int cupsPort_ = 0;
  pid_t cupsd_ = -1;
  std::string server_;
};

TEST_F(PrintThroughCups, ARawQueueGetsThePrinterStreamExactly) {
  if (const std::string why = StartScheduler(); !why.empty()) GTEST_SKIP() << "CUPS cannot run here: " << why;
  SocketPrinter printer;
  ASSERT_TRUE(printer.Listening());
  const std::string admin = folder_ + "/lpadmin.out";
  ASSERT_EQ(RunProgram({"lpadmin", "-p", "q", "-E", "-v", "socket://127.0.0.1:" + std::to_string(printer.Port()), "-m", "raw"},
                {server_}, admin),
            0)
      << ReadFile(admin);
  ASSERT_EQ(RunProgram({"lpadmin", "-d", "q"}, {server_}, admin), 0) << ReadFile(admin);

  // Three pages by form feeds, with bytes from the whole range, a line long
  // enough to wrap and a zone's worth of tabs; pages 2 and 3 are printed.
  std::string source = "page one\r\n\fpage two\r\n";
  for (int byte = 1; byte < 256; ++byte) {
    if (byte != 10 && byte != 13 && byte != 12 && byte != 26) source += static_cast<char>(byte);
  }
  source += "\r\n" + std::string(150, 'w') + "\r\n\t\ttabs\r\n\fpage three\r\n\fpage four\r\n";
  std::ofstream("source.txt", std::ios::binary) << source;

  printer.TakeOneJob(Seconds(60));
  EXPECT_EQ(PrintPages(Spooled({server_, "PRINTER=q"}), "2\r3\r"), std::vector<int>{});
  bool complete = false;
  const std::string received = printer.Job(complete);
  EXPECT_TRUE(complete) << "the queue's job did not end: " << ReadFile(folder_ + "/log/error_log");

  EXPECT_EQ(PrintPages(ChannelSettings{.printerPath = folder_ + "/printer.out"}, "2\r3\r"), std::vector<int>{});
  const std::string expected = ReadFile(folder_ + "/printer.out");
  ASSERT_NE(expected.find("page three"), std::string::npos);
  EXPECT_EQ(expected.find("page four"), std::string::npos);
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected) << "the bytes the printer got differ from the job's printer stream";

  // With the scheduler gone, lp refuses the job: 68 when the printer closes.
  StopScheduler();
  ASSERT_FALSE(Accepts(cupsPort_));
  EXPECT_EQ(PrintPages(Spooled({server_, "PRINTER=q"}), "2\r3\r"), std::vector<int>{68});
  SpoolPrinter refused(SpoolerSettings{{"lp", "-o", "raw"}, {server_}, Seconds(30)});
  ASSERT_EQ(refused.Open(), 0);
  std::size_t written = 0;
  ASSERT_EQ(refused.Write("x", 1, written), 0);
  EXPECT_EQ(refused.Close(), 68);
  EXPECT_EQ(refused.Reason().rfind("lp: Error - ", 0), 0u) << refused.Reason();
}

}  // namespace
}  // namespace folimatic
