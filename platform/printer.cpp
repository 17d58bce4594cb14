// The printer line's layout (print zones, the 80-column width, characters
// of a UTF-8 source), and the printer file or device that FOLIMATIC_PRINTER
// names, the port that stands for no printer at all, and what to set when
// there is none.
#include "platform/printer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/byte_scan.h"
#include "platform/error_numbers.h"
#include "platform/line_block_writer.h"
#include "platform/signals.h"
#include "platform/utf8_text.h"

namespace folimatic {

void PrinterBytes::Grow(std::size_t capacity) {
  capacity = std::max(capacity, 2 * capacity_);
  auto bigger = std::make_unique<char[]>(capacity);
  if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  capacity_ = capacity;
}

std::size_t PrinterLayout::Utf8Characters(std::string_view text) {
  std::size_t characters = 0;
  while (!text.empty()) {
    // printable ASCII bytes are a character each
    const std::size_t ascii = FirstNonAsciiByte(text.data(), text.size());
    characters += ascii;
    text.remove_prefix(ascii);
    if (text.empty()) break;
    text.remove_prefix(NextUtf8Piece(text).length);
    ++characters;
  }
  return characters;
}

void PrinterLayout::PutUtf8(std::string_view text, Ending ending, PrinterBytes& out) {
  // (a text has no more characters than bytes)
  const auto rest = static_cast<std::size_t>(kWidth - column_);
  if (column_ != 0 && text.size() > rest && Utf8Characters(text) > rest) LineEnd(out);
  while (!text.empty()) {
    // printable ASCII bytes are a character each
    PutPrintable(text, FirstNonAsciiByte(text.data(), text.size()), out);
    if (text.empty()) break;
    const std::size_t length = NextUtf8Piece(text).length;
    const auto c = static_cast<unsigned char>(text.front());
    out.Append(text.data(), length);
    text.remove_prefix(length);
    if (c >= 32) {
      if (++column_ == kWidth) LineEnd(out);
    } else {
      Control(c);
    }
  }
  PutEnding(ending, out);
}

void PrinterLayout::Put(std::string_view text, Ending ending, PrinterBytes& out, bool plain, bool utf8) {
  // the text, a line end before it and one after each 80 of its bytes (or
  // characters, which are no more), and the ending
  out.Reserve(text.size() + 2 * (text.size() / kWidth) + 4 + kZoneWidth);
  if (utf8) {
    PutUtf8(text, ending, out);
    return;
  }
  if (column_ != 0 && text.size() > static_cast<std::size_t>(kWidth - column_)) LineEnd(out);
  while (!text.empty()) {
    PutPrintable(text, plain ? text.size() : FirstControlByte(text.data(), text.size()), out);
    if (text.empty()) break;
    const auto c = static_cast<unsigned char>(text.front());
    out.Append(text.front());
    text.remove_prefix(1);
    Control(c);
  }
  PutEnding(ending, out);
}

std::string WithWhatToSet(std::string_view reason) {
  std::string text;
  text.reserve(reason.size() + 2 + kSetAPrinter.size());
  text.append(reason).append("; ").append(kSetAPrinter);
  return text;
}

namespace {

// Why the printer named could not be opened. One that is not there or not
// ours (a missing folder, no permission, a folder by that name, a device
// with nothing behind it) is no printer; anything else (a medium not
// ready, no free descriptor) is what the file system says, which a retry
// may get past.
int OpenFailure(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR:
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENXIO:  // a device with nothing behind it
    case ENODEV:
      return kDeviceUnavailable;
    default:
      return ErrorNumberForErrno(error, Operation::PrinterWrite);
  }
}

// No printer is attached.
class NoPrinter final : public PrinterPort {
 public:
  int Open() override { return kDeviceUnavailable; }
  int Write(const char*, std::size_t, std::size_t& written) override {
    written = 0;
    return kDeviceUnavailable;
  }
  int Close() override { return 0; }
  FailureWhy Why() const override {
    return {"printer", WithWhatToSet("No printer is set")};
  }
};

// Every byte appended to a file or device. A device gets each byte as it
// comes; a regular file gets its bytes in blocks that end on whole lines
// (LineBlockWriter), as the new file of a job. They are copied into the
// writer's blocks: lending the thread the channel's buffers instead saved
// the copy and a tenth of the job's instructions, yet measured no faster
// with buffers of 1 MiB and a quarter slower with buffers of 256 KiB.
class FilePrinter final : public PrinterPort {
 public:
  FilePrinter(std::string path, std::shared_ptr<FileIo> io)
      : path_(std::move(path)), io_(std::move(io)), writer_(*io_) {}
  ~FilePrinter() override {
    writer_.Stop();
    if (fd_ >= 0) io_->Close(fd_);
  }
  int Open() override {
    if (fd_ >= 0) return 0;
    error_ = 0;
    do {
      fd_ = io_->Open(path_, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR && signals::PendingEnd() == 0);
    if (fd_ < 0) return OpenFailure(error_ = errno);
    struct stat info {};
    if (io_->FileStat(fd_, info) != 0) {
      const int error = error_ = errno;
      Close();
      return OpenFailure(error);
    }
    file_ = FileIdentity{info.st_dev, info.st_ino};
    device_ = !S_ISREG(info.st_mode);
    // A device or a pipe may stop taking bytes for good (out of paper, a
    // reader that reads no more): its writes never block, and the waits
    // for it are ended by every signal.
    writer_.Start(fd_, !device_, info.st_size, true, false);
    return 0;
  }
  int Write(const char* data, std::size_t size, std::size_t& written) override {
    return Answer(device_ ? writer_.WriteThrough(data, size, written) : writer_.Put(data, size, written),
                  Operation::PrinterWrite);
  }
  int Drain() override {
    if (fd_ < 0 || device_) return 0;
    int error = 0;
    do {
      error = writer_.WriteOut();
    } while (error == EINTR);
    return Answer(error, Operation::PrinterWrite);
  }
  int Close() override {
    if (fd_ < 0) return 0;
    Drain();
    // What would not go out is dropped with the job.
    writer_.Stop();
    const int fd = fd_;
    fd_ = -1;  // closed even when close reports a failure
    return io_->Close(fd) == 0 || errno == EINTR ? 0 : Answer(errno, Operation::CloseAll);
  }
  std::optional<FileIdentity> File() const override {
    if (fd_ < 0) return std::nullopt;
    return file_;
  }
  bool WritesThrough() const override { return fd_ >= 0 && device_; }
  FailureWhy Why() const override { return {path_, error_ != 0 ? std::strerror(error_) : ""}; }
  // Nothing to take back: the bytes are out as they are written. From now
  // on a device is not waited for, so that giving up the job sends only
  // what it takes at once.
  bool Cancel() override {
    writer_.GiveUp();
    return false;
  }

 private:
  // 0 for a write that went, or that found nothing to take the bytes now
  // (the caller looks at the signals). A device's failure is a device
  // failure; a file's is what the file system says (a full disk above all).
  int Answer(int error, Operation operation) {
    if (error == 0 || error == EINTR) return 0;
    error_ = error;
    return device_ ? kDeviceIoError : ErrorNumberForErrno(error, operation);
  }

  std::string path_;
  std::shared_ptr<FileIo> io_;
  int fd_ = -1;
  FileIdentity file_;
  bool device_ = false;
  int error_ = 0;  // the errno of the last failure
  LineBlockWriter writer_;
};

}  // namespace

std::unique_ptr<PrinterPort> MakePrinterPort(const std::optional<std::string>& path, std::shared_ptr<FileIo> io) {
  if (path) return std::make_unique<FilePrinter>(*path, std::move(io));
  return std::make_unique<NoPrinter>();
}

}  // namespace folimatic
