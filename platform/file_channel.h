// What the two kinds of numbered file channel share: the source file read
// line by line (platform/source_file.h) and the new file written in whole
// lines (platform/new_file.h).
#pragma once

#include <sys/types.h>

#include <functional>
#include <source_location>
#include <string>

#include "platform/failure.h"
#include "platform/file_io.h"

namespace folimatic {

// Brings the screen up to date while a channel may keep the program
// waiting: with `now`, before an open or a read that may wait; without it,
// at each block read, only when a frame is due.
using WhileWaiting = std::function<void(bool now)>;

// Whether the file of that device and inode is open on a channel.
using IsOpenFile = std::function<bool(dev_t, ino_t)>;

// Opens `path`, trying an interrupted open again: the descriptor, or -errno.
int OpenFile(FileIo& io, const std::string& path, int flags);

// What a failure with `error` (an errno, or 0) tells of the file the user
// knows as `name`.
FailureWhy FileFailureWhy(const std::string& name, int error);

// Closes a channel's descriptor, which is gone whatever close answers; a
// failure is raised after, for the file the user knows as `name`.
void CloseChannelFile(FileIo& io, FailureRelay& failures, int fd, const std::string& name,
                      const std::source_location& here);

}  // namespace folimatic
