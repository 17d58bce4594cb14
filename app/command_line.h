// The command-line face: the census and the four page jobs run from a shell,
// a script or a pipe, without the screen, on the same rules as the screen's.
#pragma once

namespace folimatic {

// True when `word` names one of the commands (check, save, format, print).
bool IsCommand(const char* word);

// The commands' short usage, for a usage error.
const char* CommandUsage();

// Runs the command of argv[1] with its arguments; the exit status: 0 done,
// 1 a failure (one line on standard error), 2 a usage error, 128 + n ended
// by signal n (141 when standard output was closed under the job).
int RunCommand(int argc, char** argv);

}  // namespace folimatic
