#include "platform/printer.h"

#include <algorithm>

#include "platform/byte_scan.h"
#include "platform/utf8_text.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "platform/error_numbers.h"
#include "platform/signals.h"
#include "platform/write_behind.h"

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
    text.remove_prefix(NextUtf8Piece(text).length);
    ++characters;
  }
  return characters;
}

void PrinterLayout::PutUtf8(std::string_view text, Ending ending, PrinterBytes& out) {
  if (column_ != 0 && Utf8Characters(text) > static_cast<std::size_t>(kWidth - column_)) LineEnd(out);
  while (!text.empty()) {
    const std::size_t length = NextUtf8Piece(text).length;
    const auto c = static_cast<unsigned char>(text.front());
    out.Append(text.data(), length);
    text.remove_prefix(length);
    if (c >= 32) {
      if (++column_ == kWidth) LineEnd(out);
    } else if (c == 13) {
      column_ = 0;
    } else if (c == 8) {
      if (column_ > 0) --column_;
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
    // printable bytes advance the column; after the 80th a line end follows
    std::size_t printable = plain ? text.size() : FirstControlByte(text.data(), text.size());
    while (printable > 0) {
      const std::size_t fits = std::min(printable, static_cast<std::size_t>(kWidth - column_));
      out.Append(text.data(), fits);
      text.remove_prefix(fits);
      printable -= fits;
      column_ += static_cast<int>(fits);
      if (column_ == kWidth) LineEnd(out);
    }
    if (text.empty()) break;
    // a control byte: 13 returns to the start, 8 goes back one, the rest stay
    const auto c = static_cast<unsigned char>(text.front());
    out.Append(text.front());
    text.remove_prefix(1);
    if (c == 13) {
      column_ = 0;
    } else if (c == 8) {
      if (column_ > 0) --column_;
    }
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

// Every byte appended to a file or device. A regular file gets its bytes in
// large blocks written on a thread of their own, as the new file of a job.
// They are copied into blocks of its own: handing the thread the channel's
// buffer, where the layout writes them, measured the print jobs up to half
// as slow again (in the median of runs by turns), though it saves the copy.
class FilePrinter final : public PrinterPort {
 public:
  FilePrinter(std::string path, std::shared_ptr<FileIo> io) : path_(std::move(path)), io_(std::move(io)) {}
  ~FilePrinter() override {
    behind_.reset();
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
    givingUp_ = false;
    // A device or a pipe may stop taking bytes for good (out of paper, a
    // reader that reads no more): its writes never block, and the waits
    // for it are ended by every signal.
    if (device_) MakeNonBlocking(fd_);
    if (!device_ && (behind_ = WriteBehind::Start(*io_, fd_))) {
      for (auto& block : blocks_) block = std::make_unique<char[]>(kBlockSize);
      committed_ = info.st_size;
    }
    return 0;
  }
  int Write(const char* data, std::size_t size, std::size_t& written) override {
    written = 0;
    if (!behind_) return WriteSome(data, size, written);
    if (filled_ == kBlockSize) {
      if (const int number = FinishBlockInHand()) return number;
      Hand();
    }
    written = std::min(size, kBlockSize - filled_);
    std::memcpy(blocks_[filling_].get() + filled_, data, written);
    filled_ += written;
    return 0;
  }
  int Drain() override {
    if (!behind_) return 0;
    if (const int number = FinishBlockInHand()) return number;
    // Up to the last line feed, then a line not yet ended, if there is one.
    while (filled_ > 0) {
      Hand();
      if (const int number = FinishBlockInHand()) return number;
    }
    return 0;
  }
  int Close() override {
    if (fd_ < 0) return 0;
    Drain();
    behind_.reset();
    // What would not go out is dropped with the job: the next one starts
    // with empty blocks.
    filling_ = filled_ = 0;
    const int fd = fd_;
    fd_ = -1;  // closed even when close reports a failure
    return io_->Close(fd) == 0 || errno == EINTR ? 0 : Number(error_ = errno, Operation::CloseAll);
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
    givingUp_ = true;
    return false;
  }

 private:
  static constexpr std::size_t kBlockSize = 1024 * 1024;

  // A device's failure is a device failure; a file's is what the file
  // system says (a full disk above all).
  int Number(int error, Operation operation) const {
    return device_ ? kDeviceIoError : ErrorNumberForErrno(error, operation);
  }

  // A device that takes nothing now is waited for until it does or a signal
  // comes (with nothing written, so that the caller looks at the signals);
  // not at all once an end is asked for or the job is given up.
  int WriteSome(const char* data, std::size_t size, std::size_t& written) {
    const ssize_t count = io_->Write(fd_, data, size);
    if (count >= 0) {
      written = static_cast<std::size_t>(count);
      return 0;
    }
    if (errno == EINTR) return 0;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      if (!givingUp_ && signals::PendingEnd() == 0) signals::WaitForDescriptor(fd_, POLLOUT, -1);
      return 0;
    }
    return Number(error_ = errno, Operation::PrinterWrite);
  }

  // The filling block up to its last line feed to the writer's thread; the
  // other one fills next, from the line that is not yet whole.
  void Hand() {
    const char* const block = blocks_[filling_].get();
    const void* const lastFeed = memrchr(block, '\n', filled_);
    const std::size_t handed =
        lastFeed ? static_cast<std::size_t>(static_cast<const char*>(lastFeed) - block) + 1 : filled_;
    behind_->Hand(block, handed);
    filling_ ^= 1;
    filled_ -= handed;
    if (filled_ > 0) std::memcpy(blocks_[filling_].get(), block + handed, filled_);
  }

  // Waits for the block in hand, and answers a failure. The file is cut back
  // to where the block began, so it ends on a whole line, and a later call
  // writes the block again from there (when the cut fails: the rest of it).
  int FinishBlockInHand() {
    const int error = behind_->Finish(committed_);
    if (error) error_ = error;
    return error ? ErrorNumberForErrno(error, Operation::PrinterWrite) : 0;
  }

  std::string path_;
  std::shared_ptr<FileIo> io_;
  int fd_ = -1;
  FileIdentity file_;
  bool device_ = false;
  int error_ = 0;  // the errno of the last failure
  bool givingUp_ = false;
  std::unique_ptr<WriteBehind> behind_;
  std::array<std::unique_ptr<char[]>, 2> blocks_;
  std::size_t filling_ = 0;  // the block that fills; the other one is the writer's
  std::size_t filled_ = 0;
  // The file's length up to the last block written whole.
  off_t committed_ = 0;
};

}  // namespace

std::unique_ptr<PrinterPort> MakePrinterPort(const std::optional<std::string>& path, std::shared_ptr<FileIo> io) {
  if (path) return std::make_unique<FilePrinter>(*path, std::move(io));
  return std::make_unique<NoPrinter>();
}

}  // namespace folimatic
