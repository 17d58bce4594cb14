#include "platform/signals.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "platform/failure.h"

namespace folimatic::signals {

namespace {

// How long a wait goes without looking at the flags when no wake
// descriptor tells it that a signal came.
constexpr int kFlagLookMilliseconds = 50;

// The one signal device of the program: what the handlers noted, and what
// the handler of Ctrl-Z needs to give the terminal back. Only the program's
// own thread takes signals (every other thread blocks them).
volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t redrawRequested = 0;
volatile std::sig_atomic_t holds = 0;
volatile std::sig_atomic_t armed = 0;
bool installed = false;
int wakeRead = -1;
int wakeWrite = -1;
int terminalFd = -1;
termios shellModes{};
termios programModes{};
char leaveBytes[64];
volatile std::sig_atomic_t leaveLength = 0;
void (*redrawHook)(void*) = nullptr;
void* redrawContext = nullptr;

void Wake() {
  if (wakeWrite < 0) return;
  const int saved = errno;
  const char byte = 1;
  // A full pipe already wakes whoever waits.
  [[maybe_unused]] const ssize_t written = write(wakeWrite, &byte, 1);
  errno = saved;
}

void OnEnd(int signal) {
  if (endSignal == 0) endSignal = signal;
  Wake();
}

void OnSuspend(int) {
  if (holds == 0) {
    StopWithTerminalGivenBack();
    return;
  }
  suspendRequested = 1;
  Wake();
}

void OnRedraw(int) {
  redrawRequested = 1;
  Wake();
}

void Catch(int signal, void (*handler)(int), bool restart) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // The end requests interrupt a blocked call (a read of a quiet pipe, a
  // write to a stopped terminal), so that the program can act on them; the
  // others let interrupted calls go on.
  action.sa_flags = restart ? SA_RESTART : 0;
  sigaction(signal, &action, nullptr);
}

// Signals whose own action ends the program, besides the end requests: they
// end it the same way. Crashes (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
// SIGTRAP, SIGSYS) stay crashes; SIGPIPE and SIGXFSZ are ignored, so that
// the write they stand for fails instead.
constexpr int kOtherEnds[] = {SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO, SIGPWR, SIGSTKFLT};

// Catches an ending signal unless it was ignored when the program started:
// then it would not have ended it.
void CatchUnlessIgnored(int signal) {
  struct sigaction current {};
  if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) return;
  Catch(signal, OnEnd, false);
}

// The leave bytes, as far as the terminal takes them without waiting long.
void WriteLeaveBytes() {
  const int length = leaveLength;
  int done = 0;
  for (int attempts = 0; done < length && attempts < 8; ++attempts) {
    const ssize_t written = write(terminalFd, leaveBytes + done, static_cast<std::size_t>(length - done));
    if (written > 0) {
      done += static_cast<int>(written);
    } else if (written < 0 && errno != EINTR) {
      return;
    }
  }
}

}  // namespace

void Install() {
  if (installed) return;
  installed = true;
  Catch(SIGINT, OnEnd, false);
  Catch(SIGQUIT, OnEnd, false);
  Catch(SIGTERM, OnEnd, false);
  Catch(SIGHUP, OnEnd, false);
  for (const int signal : kOtherEnds) CatchUnlessIgnored(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) CatchUnlessIgnored(signal);
  // Not restarted: after the stop, a blocked open or read comes back to
  // its caller's ThrowIfEnding, which has the screen drawn again.
  Catch(SIGTSTP, OnSuspend, false);
  Catch(SIGWINCH, OnRedraw, true);
  Catch(SIGCONT, OnRedraw, true);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A write past the file-size limit fails with an error, which is reported
  // like a full disk, instead of stopping the program in the middle.
  sigaction(SIGXFSZ, &ignore, nullptr);
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) == 0) {
    wakeRead = ends[0];
    wakeWrite = ends[1];
  }
}

int PendingEnd() { return endSignal; }

void ThrowIfEnding() {
  if (const int signal = endSignal; signal != 0) throw ProgramEnd{128 + signal};
  if (redrawRequested != 0 && holds == 0 && redrawHook != nullptr) {
    const TerminalHold hold;  // no second redraw from inside this one
    redrawHook(redrawContext);
  }
}

void SetRedraw(void (*redraw)(void* context), void* context) {
  redrawHook = redraw;
  redrawContext = context;
}

bool TakeSuspend() {
  if (suspendRequested == 0) return false;
  suspendRequested = 0;
  return true;
}

bool TakeRedraw() {
  if (redrawRequested == 0) return false;
  redrawRequested = 0;
  return true;
}

int WakeDescriptor() { return wakeRead; }

void DrainWake() {
  if (wakeRead < 0) return;
  char buffer[64];
  while (read(wakeRead, buffer, sizeof buffer) > 0) {
  }
}

int WaitLimit(int milliseconds) {
  if (wakeRead >= 0) return milliseconds;
  return milliseconds < 0 ? kFlagLookMilliseconds : std::min(milliseconds, kFlagLookMilliseconds);
}

bool WaitForDescriptor(int fd, short events, int milliseconds) {
  pollfd fds[2] = {{fd, events, 0}, {wakeRead, POLLIN, 0}};
  const int ready = poll(fds, 2, WaitLimit(milliseconds));
  if (fds[1].revents != 0) DrainWake();
  return ready > 0 && fds[0].revents != 0;
}

TerminalHold::TerminalHold() { holds = holds + 1; }

TerminalHold::~TerminalHold() { holds = holds - 1; }

void ArmSuspend(int terminal, const termios& shell, const termios& program) {
  const TerminalHold hold;
  terminalFd = terminal;
  shellModes = shell;
  programModes = program;
  armed = 1;
}

void DisarmSuspend() { armed = 0; }

void SetLeaveBytes(std::string_view bytes) {
  const std::size_t length = std::min(bytes.size(), sizeof leaveBytes - 1);
  std::copy_n(bytes.data(), length, leaveBytes);
  leaveLength = static_cast<std::sig_atomic_t>(length);
}

void StopWithTerminalGivenBack() {
  const int saved = errno;
  const TerminalHold hold;  // a Ctrl-Z meanwhile is only noted
  if (armed != 0) {
    // Ctrl-Z stops the whole process group, so a shell script that started
    // us may already be stopped and the shell have taken the terminal back:
    // the terminal is written and set from the background without SIGTTOU,
    // whose stop would end with the next continue and leave the one below
    // for ever.
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGTTOU, &ignore, &previous);
    WriteLeaveBytes();
    // TCSANOW: keys typed ahead stay for whoever reads next.
    tcsetattr(terminalFd, TCSANOW, &shellModes);
    sigaction(SIGTTOU, &previous, nullptr);
  }
  kill(getpid(), SIGSTOP);
  // Continued. Set from the background (bg) this stops the program again,
  // by SIGTTOU, until it is brought to the foreground.
  if (armed != 0) tcsetattr(terminalFd, TCSANOW, &programModes);
  redrawRequested = 1;
  Wake();
  errno = saved;
}

}  // namespace folimatic::signals
