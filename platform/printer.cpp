#include "platform/printer.h"

#include <algorithm>

#include "platform/byte_scan.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/channels.h"

namespace folimatic {

void PrinterBytes::Grow(std::size_t capacity) {
  capacity = std::max(capacity, 2 * capacity_);
  auto bigger = std::make_unique<char[]>(capacity);
  if (size_ > 0) std::memcpy(bigger.get(), data_.get(), size_);
  data_ = std::move(bigger);
  capacity_ = capacity;
}

void PrinterLayout::Put(std::string_view text, Ending ending, PrinterBytes& out, bool plain) {
  // the text, a line end before it and one after each 80 of its bytes, and
  // the ending
  out.Reserve(text.size() + 2 * (text.size() / kWidth) + 4 + kZoneWidth);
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

namespace {

// No printer is attached.
class NoPrinter final : public PrinterPort {
 public:
  int Open() override { return 68; }
  int Write(const char*, std::size_t, std::size_t& written) override {
    written = 0;
    return 68;
  }
  int Close() override { return 0; }
  bool MakesSystemCalls() const override { return false; }
};

// Every byte appended to a file or device.
class FilePrinter final : public PrinterPort {
 public:
  explicit FilePrinter(std::string path) : path_(std::move(path)) {}
  ~FilePrinter() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int Open() override {
    if (fd_ >= 0) return 0;
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
    return fd_ >= 0 ? 0 : ErrorNumberForErrno(errno, Operation::PrinterWrite);
  }
  int Write(const char* data, std::size_t size, std::size_t& written) override {
    written = 0;
    const ssize_t count = ::write(fd_, data, size);
    if (count >= 0) {
      written = static_cast<std::size_t>(count);
      return 0;
    }
    if (errno == EINTR) return 0;
    return ErrorNumberForErrno(errno, Operation::PrinterWrite);
  }
  int Close() override {
    if (fd_ < 0) return 0;
    const int fd = fd_;
    fd_ = -1;  // closed even when close reports a failure
    return ::close(fd) == 0 || errno == EINTR ? 0 : ErrorNumberForErrno(errno, Operation::CloseAll);
  }
  bool MakesSystemCalls() const override { return true; }

 private:
  std::string path_;
  int fd_ = -1;
};

}  // namespace

std::unique_ptr<PrinterPort> MakePrinterPort(const std::optional<std::string>& path) {
  if (path) return std::make_unique<FilePrinter>(*path);
  return std::make_unique<NoPrinter>();
}

}  // namespace folimatic
