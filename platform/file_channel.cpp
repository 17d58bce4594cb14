// Opening, reading, writing and closing one file channel.
#include "platform/file_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/error_numbers.h"
#include "platform/file_names.h"
#include "platform/signals.h"

namespace folimatic {

namespace {

// Opens `path`, trying an interrupted open again: the descriptor, or -errno.
int OpenFile(FileIo& io, const std::string& path, int flags) {
  for (;;) {
    const int fd = io.Open(path, flags);
    if (fd >= 0) return fd;
    if (errno != EINTR) return -errno;
    signals::ThrowIfEnding();
  }
}

}  // namespace

// Reads the channel's blocks for its line reader: each failed read is handed
// to the relay and, when it returns, made again, so that nothing of the line
// being assembled is lost.
class FileChannel::Source final : public ByteSource {
 public:
  Source(FileChannel& channel, Operation operation, const Here& here)
      : channel_(channel), operation_(operation), here_(here) {}
  std::size_t Read(char* into, std::size_t size) override {
    signals::ThrowIfEnding();
    if (channel_.whileWaiting_) channel_.BeforeRead();
    for (;;) {
      // A pipe or device with nothing to give is waited for together with
      // the signals: an end request ends the wait, a resize redraws.
      if (!channel_.regular_) {
        while (!signals::WaitForDescriptor(channel_.fd_, POLLIN, -1)) signals::ThrowIfEnding();
      }
      const ssize_t count = channel_.io_.Read(channel_.fd_, into, size);
      if (count >= 0) {
        channel_.bytesRead_ += static_cast<std::uint64_t>(count);
        return static_cast<std::size_t>(count);
      }
      const int error = errno;
      if (error == EINTR) {
        signals::ThrowIfEnding();
        continue;
      }
      channel_.failures_.Raise(ErrorNumberForErrno(error, operation_), operation_, here_, channel_.Why(error));
    }
  }

 private:
  FileChannel& channel_;
  Operation operation_;
  const Here& here_;
};

FileChannel::~FileChannel() { Abandon(); }

void FileChannel::BeforeRead() {
  // A pipe, a terminal or a device with nothing to give would keep the read
  // waiting with the screen not yet shown.
  pollfd ready{fd_, POLLIN, 0};
  whileWaiting_(!regular_ && ::poll(&ready, 1, 0) == 0);
}

int FileChannel::OpenForReading(const std::string& path) {
  constexpr Operation op = Operation::OpenForReading;
  // a named pipe's open waits for its writer
  if (whileWaiting_) whileWaiting_(true);
  const int fd = OpenFile(io_, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    openErrno_ = -fd;
    return file_names::OpenFailureNumber(-fd, op, path);
  }
  return StartReading(fd);
}

int FileChannel::AdoptForReading(int given) {
  const int fd = ::fcntl(given, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    openErrno_ = errno;
    return ErrorNumberForErrno(openErrno_, Operation::OpenForReading);
  }
  return StartReading(fd);
}

int FileChannel::StartReading(int fd) {
  struct stat info {};
  int number = 0;
  if (io_.FileStat(fd, info) != 0) {
    openErrno_ = errno;
    number = ErrorNumberForErrno(openErrno_, Operation::OpenForReading);
  } else if (S_ISDIR(info.st_mode)) {
    openErrno_ = EISDIR;
    number = kPathFileAccessError;
  }
  if (number) {
    io_.Close(fd);
    return number;
  }
  reader_ = std::make_unique<LineReader>(kMaxLineLength);
  regular_ = S_ISREG(info.st_mode);
  size_ = regular_ ? static_cast<std::uint64_t>(info.st_size) : 0;
  bytesRead_ = 0;
  fd_ = fd;
  device_ = info.st_dev;
  inode_ = info.st_ino;
  return 0;
}

FailureWhy FileChannel::Why(int error) const {
  return FailureWhy{name_, error != 0 ? std::string(std::strerror(error)) : std::string(), error};
}

int FileChannel::OpenForWriting(const std::string& path, const IsOpen& isOpen) {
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
  StartWriting(fd, info, 0);
  return 0;
}

int FileChannel::AdoptForWriting(int given, const IsOpen& isOpen) {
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
    // (not waiting for a reader: a pipe whose reader is gone is written as given)
    if (const int reopened = ::open(own.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC); reopened >= 0) {
      io_.Close(fd);
      fd = reopened;
    } else {
      shared_ = true;
    }
    StartWriting(fd, info, 0);
    return 0;
  }
  // A regular file is written on from where the descriptor stands (at its
  // end when it appends), so that what it held before stays.
  const int flags = ::fcntl(fd, F_GETFL);
  off_t start = (flags & O_APPEND) != 0 ? info.st_size : ::lseek(fd, 0, SEEK_CUR);
  if (start < 0) start = info.st_size;
  StartWriting(fd, info, start);
  appends_ = (flags & O_APPEND) != 0;
  return 0;
}

void FileChannel::StartWriting(int fd, const struct stat& info, off_t start) {
  out_ = std::make_unique<char[]>(kWriteBlockSize);
  used_ = written_ = 0;
  committed_ = start;
  appends_ = true;
  regular_ = S_ISREG(info.st_mode);
  // A device or pipe may stop taking bytes for good: it is waited for
  // together with the signals, and not at all when the job is given up.
  if (!regular_ && !shared_) MakeNonBlocking(fd);
  if (regular_ && (behind_ = WriteBehind::Start(io_, fd))) {
    spare_ = std::make_unique<char[]>(kWriteBlockSize);
  }
  fd_ = fd;
  device_ = info.st_dev;
  inode_ = info.st_ino;
}

bool FileChannel::AtEnd(const Here& here) {
  Source source(*this, Operation::AtEnd, here);
  return reader_->AtEnd(source);
}

void FileChannel::ReadLine(SourceLine& line, const Here& here) {
  constexpr Operation op = Operation::ReadLine;
  Source source(*this, op, here);
  for (;;) {
    switch (reader_->ReadLine(source, line)) {
      case LineReader::Result::Line:
        return;
      case LineReader::Result::TooLong:
        // Carrying on takes the line's first part; the rest is the next line.
        failures_.Raise(kIllegalFunctionCall, op, here, FailureWhy{name_, "a line of more than 32767 bytes"});
        return;
      case LineReader::Result::NoLine:
        failures_.Raise(kInputPastEnd, op, here, Why(0));
        break;
    }
  }
}

void FileChannel::WriteLineSlowly(std::string_view text, LineEnd end, const Here& here) {
  constexpr Operation op = Operation::WriteLine;
  if (text.size() + 2 > kWriteBlockSize) {
    // A line longer than the buffer goes out straight away with its end,
    // after what came before it.
    WriteOut(op, here);
    std::size_t done = 0;
    WriteAll(text, end == LineEnd::Lf ? std::string_view("\n") : std::string_view("\r\n"), done, op, here);
    return;
  }
  Flush(op, here);
  Append(text.data(), text.size());
  AppendLineEnd(end);
}

bool FileChannel::CutBack() noexcept {
  if (!regular_ || io_.Truncate(fd_, committed_) != 0) return false;
  return appends_ || ::lseek(fd_, committed_, SEEK_SET) == committed_;
}

void FileChannel::WriteAll(std::string_view first, std::string_view second, std::size_t& done, Operation op,
                           const Here& here) {
  const std::size_t size = first.size() + second.size();
  while (done < size) {
    const std::string_view rest = done < first.size() ? first.substr(done) : second.substr(done - first.size());
    const ssize_t count = io_.Write(fd_, rest.data(), rest.size());
    if (count >= 0) {
      done += static_cast<std::size_t>(count);
      continue;
    }
    const int error = errno;
    if (error == EAGAIN || error == EWOULDBLOCK) {
      signals::WaitForDescriptor(fd_, POLLOUT, -1);
      signals::ThrowIfEnding();
      continue;
    }
    if (error == EINTR) {
      signals::ThrowIfEnding();
      continue;
    }
    if (CutBack()) done = 0;
    failures_.Raise(ErrorNumberForErrno(error, op), op, here, Why(error));
  }
  committed_ += static_cast<off_t>(size);
}

void FileChannel::Flush(Operation op, const Here& here) {
  if (!behind_) {
    WriteOut(op, here);
    return;
  }
  signals::ThrowIfEnding();
  FinishBlockInHand(op, here);
  if (written_ == used_) return;
  std::swap(out_, spare_);
  behind_->Hand(spare_.get() + written_, used_ - written_);
  used_ = written_ = 0;
}

void FileChannel::FinishBlockInHand(Operation op, const Here& here) {
  while (const int error = behind_->Finish(committed_)) {
    failures_.Raise(ErrorNumberForErrno(error, op), op, here, Why(error));
  }
}

void FileChannel::WriteOut(Operation op, const Here& here) {
  if (!Writing()) return;
  signals::ThrowIfEnding();
  if (behind_) FinishBlockInHand(op, here);
  WriteAll({out_.get(), used_}, {}, written_, op, here);
  used_ = written_ = 0;
}

int FileChannel::Release() {
  const int fd = fd_;
  behind_.reset();  // first: its thread may still hold a block
  reader_.reset();
  out_.reset();
  spare_.reset();
  used_ = written_ = 0;
  committed_ = 0;
  regular_ = false;
  appends_ = true;
  shared_ = false;
  bytesRead_ = size_ = 0;
  fd_ = -1;
  device_ = 0;
  inode_ = 0;
  return fd;
}

void FileChannel::Close(const Here& here) {
  constexpr Operation op = Operation::CloseAll;
  if (fd_ < 0) return;
  const int fd = Release();
  // The descriptor is gone whatever close answers.
  if (io_.Close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    failures_.Raise(ErrorNumberForErrno(error, op), op, here, Why(error));
  }
}

void FileChannel::Abandon() noexcept {
  if (fd_ < 0) return;
  if (Writing()) {
    // Nothing after a block that would not go out, so no gap opens; and
    // what went out of it is taken back, so no line is torn.
    const bool whole =
        (!behind_ || behind_->Abandon(committed_)) && WriteQuietly(io_, fd_, out_.get(), used_, written_);
    if (!whole) CutBack();
  }
  io_.Close(Release());
}

}  // namespace folimatic
