// Signals that reach the program: the end requests (Ctrl-C, Ctrl-\, SIGTERM,
// SIGHUP, and every other signal whose own action would end the program:
// SIGUSR1, SIGALRM, SIGXCPU, the real-time signals ...), suspension (Ctrl-Z),
// resumption and resizes. The end handlers
// only note what came and wake whoever waits; the program acts on it at its
// next check. Ctrl-Z is answered in its handler, at once, wherever the
// program waits (an open or a read of a named pipe included), unless the
// terminal is being written or set just then (TerminalHold); the call it
// cut short then returns, so that the screen is drawn again at once.
#pragma once

#include <termios.h>

#include <string_view>

namespace folimatic::signals {

// Installs the handlers; they do not need the wake descriptor, which may be
// missing when no descriptor is free.
void Install();
// The number of a signal that asks the program to end, or 0.
int PendingEnd();
// Made after every call that a signal cut short, and between blocks of
// work: throws ProgramEnd{128 + signal} when such a signal has come;
// otherwise, after the program was continued or the terminal resized, has
// the screen drawn again at once (SetRedraw), also from inside an open or a
// read that goes on waiting.
void ThrowIfEnding();
// What ThrowIfEnding calls for a redraw; it takes TakeRedraw itself.
void SetRedraw(void (*redraw)(void* context), void* context);
// True once for each suspension request (Ctrl-Z) noted while the terminal
// was held.
bool TakeSuspend();
// True once after the terminal's size changed or the program was resumed.
bool TakeRedraw();
// A descriptor that becomes readable whenever a signal came (for poll), or
// -1 when it could not be made.
int WakeDescriptor();
// Empties the wake descriptor.
void DrainWake();
// A poll's timeout in milliseconds (-1: none), cut short when there is no
// wake descriptor, so that the flags are looked at again soon.
int WaitLimit(int milliseconds);
// Waits until `fd` is ready for `events` (POLLIN, POLLOUT), a signal came or
// `milliseconds` passed (-1: no limit); true when the descriptor is ready,
// or in error, so that the call made next tells which. The wake descriptor
// is emptied: the caller looks at the flags next (ThrowIfEnding).
bool WaitForDescriptor(int fd, short events, int milliseconds);

// The terminal that Ctrl-Z gives back: its descriptor, the modes the shell
// gave it and the program's own.
void ArmSuspend(int terminal, const termios& shell, const termios& program);
// From now on Ctrl-Z only stops the program (the terminal is the shell's).
void DisarmSuspend();
// What is written to the terminal before it is given back (at most 63
// bytes; more are cut). Set under a TerminalHold.
void SetLeaveBytes(std::string_view bytes);
// Writes the leave bytes, gives the terminal the shell's modes, stops the
// program and, once it is continued, gives the terminal the program's modes
// again and asks for a redraw. Safe in a signal handler.
void StopWithTerminalGivenBack();

// While one exists the program writes to or sets the terminal: Ctrl-Z is
// only noted (TakeSuspend), so that nothing is written into the middle of
// what the program sends.
class TerminalHold {
 public:
  TerminalHold();
  ~TerminalHold();
  TerminalHold(const TerminalHold&) = delete;
  TerminalHold& operator=(const TerminalHold&) = delete;
};

}  // namespace folimatic::signals
