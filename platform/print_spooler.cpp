// Collecting a print job in a temporary file and handing it to the spooler.
#include "platform/print_spooler.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/error_numbers.h"
#include "platform/signals.h"

extern char** environ;

namespace folimatic {

namespace {

constexpr std::size_t kReasonLimit = 4096;

bool IsExecutable(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// An unlinked file of our own in TMPDIR (or /tmp): a descriptor, or -errno.
int PrivateTemporaryFile() {
  const char* folder = std::getenv("TMPDIR");
  std::string base = folder != nullptr && *folder != '\0' ? folder : "/tmp";
  // O_TMPFILE makes a file that has no name from the start; where that open fails, a named file is
  // made and unlinked instead. Either way the data goes with the last descriptor.
  int fd = ::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string name = base + "/folimatic-print-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return -errno;
  ::unlink(name.c_str());
  return fd;
}

// The program's environment with `extra` laid over it.
std::vector<std::string> Environment(const std::vector<std::string>& extra) {
  std::vector<std::string> result;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    // Names are compared up to the first '=': with "PRINTER=a" in `extra`, an inherited
    // "PRINTER=b" is left out here and the new entry is appended below.
    for (const std::string& e : extra) replaced = replaced || e.substr(0, e.find('=')) == name;
    if (!replaced) result.emplace_back(text);
  }
  result.insert(result.end(), extra.begin(), extra.end());
  return result;
}

// The pointers lead into `strings`, which must outlive them and stay unchanged while they are
// used. The closing null is the end mark that argv and envp need.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) result.push_back(s.data());
  result.push_back(nullptr);
  return result;
}

void Reap(pid_t pid, int& status) {
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

// A name with a slash is taken as a path; any other is tried in the folders of PATH in order until
// one fits. An empty folder means the current one, so for lp "/usr/bin::/bin" gives /usr/bin/lp,
// ./lp and /bin/lp.
bool SpoolerFound(const SpoolerSettings& settings) {
  if (settings.command.empty() || settings.command[0].empty()) return false;
  const std::string& program = settings.command[0];
  if (program.find('/') != std::string::npos) return IsExecutable(program);
  const char* path = std::getenv("PATH");
  std::string_view folders = path != nullptr ? path : "/usr/bin:/bin";
  while (true) {
    const std::size_t colon = folders.find(':');
    const std::string_view folder = folders.substr(0, colon);
    std::string candidate;
    candidate.append(folder.empty() ? std::string_view(".") : folder);
    candidate.push_back('/');
    candidate.append(program);
    if (IsExecutable(candidate)) return true;
    if (colon == std::string_view::npos) return false;
    folders.remove_prefix(colon + 1);
  }
}

// A job still open here is dropped unsent; only Close submits one.
SpoolPrinter::~SpoolPrinter() {
  if (fd_ >= 0) ::close(fd_);
}

int SpoolPrinter::Open() {
  if (fd_ >= 0) return 0;
  const int fd = PrivateTemporaryFile();
  if (fd < 0) return ErrorNumberForErrno(-fd, Operation::PrinterWrite);
  fd_ = fd;
  written_ = false;
  return 0;
}

int SpoolPrinter::Write(const char* data, std::size_t size, std::size_t& written) {
  written = 0;
  const ssize_t count = ::write(fd_, data, size);
  if (count >= 0) {
    written = static_cast<std::size_t>(count);
    if (count > 0) written_ = true;
    return 0;
  }
  if (errno == EINTR) return 0;
  return ErrorNumberForErrno(errno, Operation::PrinterWrite);
}

int SpoolPrinter::Close() {
  if (fd_ < 0) return 0;
  // A job without a byte is not handed over. The file goes whatever Submit answers, so a refused
  // job cannot be submitted again from here.
  const int number = written_ ? Submit() : 0;
  ::close(fd_);
  fd_ = -1;
  written_ = false;
  return number;
}

int SpoolPrinter::Submit() {
  reason_.clear();
  // The spooler's standard input shares this descriptor's offset, which stands at the end after
  // the writes; without going back it would find nothing to read.
  if (::lseek(fd_, 0, SEEK_SET) != 0) return ErrorNumberForErrno(errno, Operation::CloseAll);
  int messages[2];
  if (::pipe2(messages, O_CLOEXEC) != 0) return ErrorNumberForErrno(errno, Operation::CloseAll);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fd_, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  // dup2 clears close-on-exec on the copy, so the spooler keeps just this end of the pipe, as its
  // standard error.
  posix_spawn_file_actions_adddup2(&actions, messages[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);  // ignored here, not in the spooler
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  std::vector<std::string> arguments = settings_.command;
  std::vector<std::string> environment = Environment(settings_.environment);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  ::close(messages[1]);
  if (spawned != 0) {
    ::close(messages[0]);
    reason_ = std::string(arguments[0]) + ": " + std::strerror(spawned);
    return kDeviceUnavailable;
  }

  // Collect what it says until it closes its end, within the time allowed.
  const auto deadline = std::chrono::steady_clock::now() + settings_.timeout;
  bool timedOut = false;
  // The wake descriptor tells of an end request; other signals are left to
  // their own readers.
  bool watchWake = signals::WakeDescriptor() >= 0;
  for (;;) {
    // Worked out anew each round, so that output or interruptions cannot stretch the wait past the
    // deadline.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd fds[2] = {{messages[0], POLLIN, 0}, {signals::WakeDescriptor(), POLLIN, 0}};
    const int ready = ::poll(fds, watchWake ? 2 : 1, static_cast<int>(left.count()));
    if (ready < 0 && errno != EINTR) break;
    if (signals::PendingEnd() != 0) break;
    if (ready <= 0) continue;
    // Nothing here reads the wake descriptor, so once readable for another signal it could stay so
    // and make poll return at once, round after round.
    if (watchWake && fds[1].revents != 0) watchWake = false;
    if (fds[0].revents == 0) continue;
    char buffer[512];
    const ssize_t count = ::read(messages[0], buffer, sizeof buffer);
    // A count of 0 is the end of the pipe. It can come only because our own copy of the write end
    // was closed after the spawn.
    if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) break;
    // Text past the limit is still read but dropped, so that a talkative spooler does not block on
    // a full pipe.
    if (count > 0 && reason_.size() < kReasonLimit) reason_.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(messages[0]);
  int status = 0;
  // With its messages closed it is about to exit; give it a moment more.
  for (int i = 0; !timedOut && i < 100; ++i) {
    // At most 100 looks 10 ms apart, about one second, and none after a timeout. pid becomes -1
    // once there is no child left to kill.
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      pid = -1;
      break;
    }
    if (done < 0 && errno != EINTR) {
      pid = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Still running: it is killed and reaped so that no zombie is left, and counts as timed out even
  // when its messages ended in time.
  if (pid > 0) {
    ::kill(pid, SIGKILL);
    Reap(pid, status);
    timedOut = true;
  }
  while (!reason_.empty() && (reason_.back() == '\n' || reason_.back() == '\r')) reason_.pop_back();
  if (signals::PendingEnd() != 0) return 0;  // the program is ending anyway
  if (timedOut) return kDeviceTimeout;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    // What a spooler says while taking the job is no refusal, so Reason() must not report it.
    reason_.clear();
    return 0;
  }
  return kDeviceUnavailable;
}

}  // namespace folimatic
