// Opening, writing and closing the new file.
#include "platform/new_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_numbers.h"
#include "platform/file_names.h"
#include "platform/signals.h"

namespace folimatic {

int NewFile::Open(const std::string& path, const IsOpenFile& isOpen) {
  constexpr Operation op = Operation::OpenForWriting;
  // A file that is open on another channel is neither created nor emptied.
  struct stat info {};
  if (io_.Stat(path, info) == 0 && isOpen(info.st_dev, info.st_ino)) return kFileAlreadyOpen;
  // a named pipe's open waits for its reader
  if (whileWaiting_) whileWaiting_(true);
  // Appending: after a cut back the next write goes on at the new end.
  const int fd = OpenFile(io_, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    openErrno_ = -fd;
    return file_names::OpenFailureNumber(-fd, op, path);
  }
  int number = 0;
  if (io_.FileStat(fd, info) != 0) {
    openErrno_ = errno;
    number = ErrorNumberForErrno(errno, op);
  } else if (isOpen(info.st_dev, info.st_ino)) {
    // It became one of ours between the look and the open.
    number = kFileAlreadyOpen;
  } else if (S_ISREG(info.st_mode) && info.st_size > 0) {
    // An empty file is left alone: cutting it to nothing would change
    // nothing, yet the file system takes a truncated file for one being
    // replaced and writes it out in full when it is closed.
    if (io_.Truncate(fd, 0) != 0) {
      openErrno_ = errno;
      number = ErrorNumberForErrno(errno, op);
    }
  }
  if (number) {
    io_.Close(fd);
    return number;
  }
  Start(fd, info, 0, true, false);
  return 0;
}

int NewFile::Adopt(int given, const IsOpenFile& isOpen) {
  constexpr Operation op = Operation::OpenForWriting;
  struct stat info {};
  int fd = ::fcntl(given, F_DUPFD_CLOEXEC, 0);
  int number = 0;
  if (fd < 0 || io_.FileStat(fd, info) != 0) {
    openErrno_ = errno;
    number = ErrorNumberForErrno(errno, op);
  } else if (isOpen(info.st_dev, info.st_ino)) {
    number = kFileAlreadyOpen;
  }
  if (number) {
    if (fd >= 0) io_.Close(fd);
    return number;
  }
  if (!S_ISREG(info.st_mode)) {
    // A pipe or a terminal is written without waiting for good: through an
    // opening of its own, so that this never changes how the shell and
    // whoever else shares the given descriptor write to it. Where there is
    // none to have (a socket), the given one is written as it is.
    const std::string own = "/proc/self/fd/" + std::to_string(given);
    bool shared = false;
    // (not waiting for a reader: a pipe whose reader is gone is written as given)
    if (const int reopened = ::open(own.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); reopened >= 0) {
      io_.Close(fd);
      fd = reopened;
    } else {
      shared = true;
    }
    Start(fd, info, 0, true, shared);
    return 0;
  }
  // A regular file is written on from where the descriptor stands (at its
  // end when it appends), so that what it held before stays; one that does
  // not append goes back to the end of the last whole line after a cut back.
  const int flags = ::fcntl(fd, F_GETFL);
  const bool appends = (flags & O_APPEND) != 0;
  off_t start = appends ? info.st_size : ::lseek(fd, 0, SEEK_CUR);
  if (start < 0) start = info.st_size;
  Start(fd, info, start, appends, false);
  return 0;
}

void NewFile::Start(int fd, const struct stat& info, off_t start, bool appends, bool shared) {
  writer_.Start(fd, S_ISREG(info.st_mode), start, appends, shared);
  fd_ = fd;
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

void NewFile::Answer(int error, Operation op, const Here& here) {
  if (error == EINTR) {
    signals::ThrowIfEnding();
    return;
  }
  failures_.Raise(ErrorNumberForErrno(error, op), op, here, FileFailureWhy(name_, error));
}

void NewFile::WriteLineSlowly(std::string_view text, LineEnd end, const Here& here) {
  constexpr Operation op = Operation::WriteLine;
  signals::ThrowIfEnding();
  while (const int error = writer_.PutLine(text, Bytes(end))) Answer(error, op, here);
}

void NewFile::WriteOut(Operation op, const Here& here) {
  if (fd_ < 0) return;
  signals::ThrowIfEnding();
  while (const int error = writer_.WriteOut()) Answer(error, op, here);
}

int NewFile::Release() {
  const int fd = fd_;
  writer_.Stop();
  fd_ = -1;
  device_ = 0;
  inode_ = 0;
  return fd;
}

void NewFile::Close(const Here& here) {
  if (fd_ < 0) return;
  CloseChannelFile(io_, failures_, Release(), name_, here);
}

void NewFile::Abandon() noexcept {
  if (fd_ < 0) return;
  writer_.Abandon();
  io_.Close(Release());
}

}  // namespace folimatic
