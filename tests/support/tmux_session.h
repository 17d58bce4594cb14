// Drives a program in a real terminal: a detached tmux session on a private
// server, keys sent to it and its screen read back.
#pragma once

#include <chrono>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace folimatic::testing {

// Runs a program with the arguments (no shell), with stdin from /dev/null;
// its exit status (or -1), with what it wrote to stdout and stderr. One that
// has not ended after the timeout is killed, and said so in `err`.
struct RunResult {
  int status = -1;
  std::string out;
  std::string err;
  bool timedOut = false;
};
RunResult RunProgram(const std::vector<std::string>& argv,
                     std::chrono::milliseconds timeout = std::chrono::seconds(60));

bool TmuxAvailable();

class TmuxSession {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  // Starts `command` (a shell command line) in a detached session of the
  // given size, with the variables set in its environment. Empty when tmux
  // cannot start it.
  static std::unique_ptr<TmuxSession> Start(const std::string& command, const Environment& environment = {},
                                            int columns = 80, int rows = 25);
  ~TmuxSession();  // kills the server
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  // Keys by tmux's names ("Enter", "Escape", "Up", "F1", "C-c") or letters.
  void SendKeys(const std::vector<std::string>& keys);
  // Text typed as it stands.
  void SendText(const std::string& text);
  // The screen's rows as text, trailing blanks dropped.
  std::vector<std::string> CaptureRows();
  std::string CaptureText();
  // The screen with its colours as SGR sequences.
  std::string CaptureWithEscapes();
  // Waits until the screen shows the text; false after the timeout.
  bool WaitForText(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // From now on every byte the program writes to the terminal is also
  // appended to the file (the terminal's bell shows there as byte 7).
  void RecordOutput(const std::string& path);
  // The session still runs its command.
  bool Alive();
  void Resize(int columns, int rows);
  void Kill();
  const std::string& Socket() const { return socket_; }

 private:
  explicit TmuxSession(std::string socket) : socket_(std::move(socket)) {}
  RunResult Tmux(std::vector<std::string> arguments);

  std::string socket_;
  bool killed_ = false;
  bool stuck_ = false;  // a command did not end: the server is not asked again
};

}  // namespace folimatic::testing
