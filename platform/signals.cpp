#include "platform/signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/failure.h"

namespace folimatic::signals {

namespace {

// The one signal device of the program: what the handlers noted.
volatile std::sig_atomic_t endSignal = 0;
volatile std::sig_atomic_t suspendRequested = 0;
volatile std::sig_atomic_t redrawRequested = 0;
int wakeRead = -1;
int wakeWrite = -1;

void Wake() {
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
  // The end requests interrupt a blocked call (a write to a stopped
  // terminal), so that the program can act on them; the others let
  // interrupted calls go on.
  action.sa_flags = restart ? SA_RESTART : 0;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void Install() {
  if (wakeRead >= 0) return;
  int ends[2];
  if (pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) return;
  wakeRead = ends[0];
  wakeWrite = ends[1];
  Catch(SIGINT, OnEnd, false);
  Catch(SIGTERM, OnEnd, false);
  Catch(SIGHUP, OnEnd, false);
  Catch(SIGTSTP, OnSuspend, true);
  Catch(SIGWINCH, OnRedraw, true);
  Catch(SIGCONT, OnRedraw, true);
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
  // A write past the file-size limit fails with an error, which is reported
  // like a full disk, instead of stopping the program in the middle.
  sigaction(SIGXFSZ, &ignore, nullptr);
}

int PendingEnd() { return endSignal; }

void ThrowIfEnding() {
  if (const int signal = endSignal; signal != 0) throw ProgramEnd{128 + signal};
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

}  // namespace folimatic::signals
