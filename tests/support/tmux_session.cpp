#include "tests/support/tmux_session.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <sstream>
#include <thread>

namespace folimatic::testing {

namespace {

const std::string kSessionName = "folimatic";


}  // namespace

RunResult RunProgram(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
  RunResult result;
  // Made before the fork: the child only calls what is safe after a fork in
  // a program with threads (a memory allocator's lock may be held by a
  // thread that the child does not have).
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  int out[2];
  int err[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  const pid_t child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, 0);
    dup2(out[1], 1);
    dup2(err[1], 2);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (child > 0) {
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Both pipes are read together so that neither can fill up and stall.
    // A program may leave a daemon behind that keeps them open (the tmux
    // server does), so reading ends once the program has ended and nothing
    // more waits in them.
    int fds[2] = {out[0], err[0]};
    std::string* into[2] = {&result.out, &result.err};
    bool open[2] = {true, true};
    int status = 0;
    bool ended = false;
    while (!ended || open[0] || open[1]) {
      pollfd polled[2] = {{open[0] ? fds[0] : -1, POLLIN, 0}, {open[1] ? fds[1] : -1, POLLIN, 0}};
      const int ready = poll(polled, 2, ended ? 0 : 20);
      if (ended && ready <= 0) break;
      for (int i = 0; i < 2; ++i) {
        if ((polled[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char buffer[4096];
        const ssize_t got = read(fds[i], buffer, sizeof buffer);
        if (got > 0) {
          into[i]->append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
          open[i] = false;
        }
      }
      if (!ended) ended = waitpid(child, &status, WNOHANG) == child;
      if (!ended && std::chrono::steady_clock::now() >= until) {
        kill(child, SIGKILL);
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        ended = true;
        result.timedOut = true;
      }
    }
    result.status = !result.timedOut && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (result.timedOut) {
      result.err += "\n" + argv[0] + " had not ended after " + std::to_string(timeout.count()) + " ms: killed\n";
    }
  }
  close(out[0]);
  close(err[0]);
  return result;
}

bool TmuxAvailable() { return RunProgram({"tmux", "-V"}).status == 0; }

std::unique_ptr<TmuxSession> TmuxSession::Start(const std::string& command, const Environment& environment,
                                                int columns, int rows) {
  static std::atomic<int> counter{0};
  const std::string socket = "folimatic-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  auto session = std::unique_ptr<TmuxSession>(new TmuxSession(socket));
  std::vector<std::string> arguments = {"new-session", "-d", "-s", kSessionName, "-x", std::to_string(columns),
                                        "-y", std::to_string(rows)};
  for (const auto& [name, value] : environment) {
    arguments.push_back("-e");
    arguments.push_back(name + "=" + value);
  }
  arguments.push_back(command);
  if (session->Tmux(arguments).status != 0) {
    session->killed_ = true;
    return nullptr;
  }
  return session;
}

TmuxSession::~TmuxSession() { Kill(); }

RunResult TmuxSession::Tmux(std::vector<std::string> arguments) {
  // A server that once did not answer is not waited for again, so that a
  // test fails in moments instead of waiting out every command.
  if (stuck_ && arguments.front() != "kill-server") return {};
  // A private server without any configuration of the user's.
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  RunResult result = RunProgram(argv, std::chrono::seconds(20));
  if (result.timedOut) {
    stuck_ = true;
    ADD_FAILURE() << "tmux " << arguments.front() << " did not end within 20 s";
  }
  return result;
}

void TmuxSession::SendKeys(const std::vector<std::string>& keys) {
  std::vector<std::string> arguments = {"send-keys", "-t", kSessionName};
  arguments.insert(arguments.end(), keys.begin(), keys.end());
  Tmux(arguments);
}

void TmuxSession::SendText(const std::string& text) { Tmux({"send-keys", "-t", kSessionName, "-l", text}); }

std::string TmuxSession::CaptureText() { return Tmux({"capture-pane", "-p", "-t", kSessionName}).out; }

std::vector<std::string> TmuxSession::CaptureRows() {
  std::vector<std::string> rows;
  std::istringstream in(CaptureText());
  for (std::string row; std::getline(in, row);) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    rows.push_back(row);
  }
  return rows;
}

std::string TmuxSession::CaptureWithEscapes() {
  return Tmux({"capture-pane", "-p", "-e", "-t", kSessionName}).out;
}

bool TmuxSession::WaitForText(const std::string& text, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (CaptureText().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void TmuxSession::RecordOutput(const std::string& path) {
  Tmux({"pipe-pane", "-o", "-t", kSessionName, "cat >> '" + path + "'"});
}

bool TmuxSession::Alive() { return Tmux({"has-session", "-t", kSessionName}).status == 0; }

void TmuxSession::Resize(int columns, int rows) {
  Tmux({"resize-window", "-t", kSessionName, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

void TmuxSession::Kill() {
  if (killed_) return;
  killed_ = true;
  Tmux({"kill-server"});
}

}  // namespace folimatic::testing
