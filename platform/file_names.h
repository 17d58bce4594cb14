// File names as the user types them on the screen: the checks they must
// pass, how they become paths for the file system (the home folder's `~/`,
// `\` as a separator, code page 437 text into UTF-8), and a failed open of
// one as the program's error number. (The command line takes its names as
// the shell gives them and needs none of this.)
#pragma once

#include <string>
#include <string_view>

#include "platform/failure.h"

namespace folimatic::file_names {

// A typed name checked and converted: `error` is 0 and `path` the name for
// the file system, or `error` is the number to raise.
struct CheckedName {
  std::string path;
  int error = 0;
};

// Refuses empty names (52), names with characters no file name may hold
// (64) and names of a drive this system does not have (76); the checks look
// at the name as typed. The path is the one PathOf gives.
CheckedName Check(std::string_view typed, bool utf8Names);

// A typed name as a path, without the checks: a leading `~/` (or `~\`, or a
// `~` alone) stands for the home folder, a backslash is a directory
// separator, and with `utf8Names` the bytes from 128 up, code page 437 text,
// become UTF-8.
std::string PathOf(std::string_view typed, bool utf8Names);

// The home folder: $HOME, else the one the password database gives; empty
// when neither names one (a `~` then stays as it is).
std::string HomeFolder();

// A character that no typed name may hold (a control character, a wildcard
// or one of the separators of other systems' command lines).
bool IsRefused(unsigned char c);

// The error number of a failed open or fstat of `path`: like
// ErrorNumberForErrno, but a missing file being read tells a missing
// directory of its path (76) from a missing file (53).
int OpenFailureNumber(int error, Operation operation, const std::string& path);

}  // namespace folimatic::file_names
