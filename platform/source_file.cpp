// Opening, reading and closing the source file.
#include "platform/source_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/error_numbers.h"
#include "platform/file_names.h"
#include "platform/signals.h"

namespace folimatic {

// Reads the source's blocks for its line reader: each failed read is handed
// to the relay and, when it returns, made again, so that nothing of the line
// being assembled is lost.
class SourceFile::Blocks final : public ByteSource {
 public:
  Blocks(SourceFile& file, Operation operation, const Here& here) : file_(file), operation_(operation), here_(here) {}
  std::size_t Read(char* into, std::size_t size) override {
    signals::ThrowIfEnding();
    if (file_.whileWaiting_) file_.BeforeRead();
    for (;;) {
      // A pipe or device with nothing to give is waited for together with
      // the signals: an end request ends the wait, a resize redraws.
      if (!file_.regular_) {
        while (!signals::WaitForDescriptor(file_.fd_, POLLIN, -1)) signals::ThrowIfEnding();
      }
      const ssize_t count = file_.io_.Read(file_.fd_, into, size);
      if (count >= 0) {
        file_.bytesRead_ += static_cast<std::uint64_t>(count);
        return static_cast<std::size_t>(count);
      }
      const int error = errno;
      if (error == EINTR) {
        signals::ThrowIfEnding();
        continue;
      }
      file_.failures_.Raise(ErrorNumberForErrno(error, operation_), operation_, here_,
                            FileFailureWhy(file_.name_, error));
    }
  }

 private:
  SourceFile& file_;
  Operation operation_;
  const Here& here_;
};

void SourceFile::BeforeRead() {
  // A pipe, a terminal or a device with nothing to give would keep the read
  // waiting with the screen not yet shown.
  pollfd ready{fd_, POLLIN, 0};
  whileWaiting_(!regular_ && ::poll(&ready, 1, 0) == 0);
}

int SourceFile::Open(const std::string& path) {
  constexpr Operation op = Operation::OpenForReading;
  // a named pipe's open waits for its writer
  if (whileWaiting_) whileWaiting_(true);
  const int fd = OpenFile(io_, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    openErrno_ = -fd;
    return file_names::OpenFailureNumber(-fd, op, path);
  }
  return Start(fd);
}

int SourceFile::Adopt(int given) {
  const int fd = ::fcntl(given, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) {
    openErrno_ = errno;
    return ErrorNumberForErrno(openErrno_, Operation::OpenForReading);
  }
  return Start(fd);
}

int SourceFile::Start(int fd) {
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

bool SourceFile::AtEnd(const Here& here) {
  Blocks blocks(*this, Operation::AtEnd, here);
  return reader_->AtEnd(blocks);
}

void SourceFile::ReadLine(SourceLine& line, const Here& here) {
  constexpr Operation op = Operation::ReadLine;
  Blocks blocks(*this, op, here);
  for (;;) {
    switch (reader_->ReadLine(blocks, line)) {
      case LineReader::Result::Line:
        return;
      case LineReader::Result::TooLong:
        // Carrying on takes the line's first part; the rest is the next line.
        failures_.Raise(kIllegalFunctionCall, op, here, FailureWhy{name_, "a line of more than 32767 bytes"});
        return;
      case LineReader::Result::NoLine:
        failures_.Raise(kInputPastEnd, op, here, FileFailureWhy(name_, 0));
        break;
    }
  }
}

int SourceFile::Release() {
  const int fd = fd_;
  reader_.reset();
  regular_ = false;
  bytesRead_ = size_ = 0;
  fd_ = -1;
  device_ = 0;
  inode_ = 0;
  return fd;
}

void SourceFile::Close(const Here& here) {
  if (fd_ < 0) return;
  CloseChannelFile(io_, failures_, Release(), name_, here);
}

void SourceFile::Abandon() noexcept {
  if (fd_ >= 0) io_.Close(Release());
}

}  // namespace folimatic
