// Signals that reach the program: the end requests (Ctrl-C, SIGTERM, SIGHUP),
// suspension (Ctrl-Z), resumption and resizes. The handlers only note what
// came and wake whoever waits; the program acts on it at its next check.
#pragma once

namespace folimatic::signals {

void Install();
// The number of a signal that asks the program to end, or 0.
int PendingEnd();
// Throws ProgramEnd{128 + signal} when such a signal has come.
void ThrowIfEnding();
// True once for each suspension request (Ctrl-Z) that came.
bool TakeSuspend();
// True once after the terminal's size changed or the program was resumed.
bool TakeRedraw();
// A descriptor that becomes readable whenever a signal came (for poll).
int WakeDescriptor();
// Empties the wake descriptor.
void DrainWake();

}  // namespace folimatic::signals
