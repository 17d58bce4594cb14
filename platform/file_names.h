// File names as the user types them, turned into paths for the file system,
// and the file system's failures as the program's error numbers.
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
// (64) and names of a drive this system does not have (76). A backslash is a
// directory separator; with `utf8Names` the bytes from 128 up, code page 437
// text, become UTF-8.
CheckedName Check(std::string_view typed, bool utf8Names);

// The error number of a failed open or fstat of `path`: like
// ErrorNumberForErrno, but a missing file being read tells a missing
// directory of its path (76) from a missing file (53).
int OpenFailureNumber(int error, Operation operation, const std::string& path);

}  // namespace folimatic::file_names
