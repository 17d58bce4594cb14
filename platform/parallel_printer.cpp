// The parallel port printer: its status lines as error numbers, and the
// writes that wait while it is busy.
#include "platform/parallel_printer.h"

#include <fcntl.h>
#include <linux/lp.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/error_numbers.h"
#include "platform/signals.h"

namespace folimatic {

namespace {

constexpr auto kBusyPoll = std::chrono::milliseconds(10);

class SystemIo final : public ParallelIo {
 public:
  bool Exists(const std::string& path) override {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
  }
  int Open(const std::string& path) override {
    for (;;) {
      const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) return fd;
      if (errno != EINTR) return -errno;
    }
  }
  int Status(int fd, int& status) override { return ::ioctl(fd, LPGETSTATUS, &status) == 0 ? 0 : errno; }
  ssize_t Write(int fd, const char* data, std::size_t size) override { return ::write(fd, data, size); }
  void Close(int fd) override { ::close(fd); }
  Clock::time_point Now() override { return Clock::now(); }
  void Sleep(Clock::duration length) override { std::this_thread::sleep_for(length); }
};

}  // namespace

int ParallelStatusNumber(int status) {
  // The paper-out and select lines are active high, the error line active
  // low; the busy line arrives inverted, so a clear bit means busy.
  if (status & LP_POUTPA) return kOutOfPaper;
  if (!(status & LP_PSELECD)) return kDeviceTimeout;
  if (!(status & LP_PERRORP)) return kDeviceFault;
  if (!(status & LP_PBUSY)) return kParallelBusy;
  return kParallelReady;
}

std::shared_ptr<ParallelIo> SystemParallelIo() { return std::make_shared<SystemIo>(); }

ParallelPrinter::ParallelPrinter(std::string path, std::shared_ptr<ParallelIo> io,
                                 std::chrono::milliseconds busyTimeout)
    : path_(std::move(path)), io_(io ? std::move(io) : SystemParallelIo()), busyTimeout_(busyTimeout) {}

ParallelPrinter::~ParallelPrinter() {
  if (fd_ >= 0) io_->Close(fd_);
}

int ParallelPrinter::Open() {
  if (fd_ >= 0) return 0;
  error_ = 0;
  unreachable_ = false;
  waiting_ = false;
  givingUp_ = false;
  const int fd = io_->Open(path_);
  if (fd >= 0) {
    fd_ = fd;
    return 0;
  }
  const int error = error_ = -fd;
  // A device node without a port behind it, or one this user may not write.
  unreachable_ = error == ENXIO || error == ENODEV || error == ENOENT || error == EACCES || error == EPERM;
  return ErrorNumberForErrno(error, Operation::PrinterWrite);
}

int ParallelPrinter::Busy() {
  if (givingUp_ || signals::PendingEnd() != 0) return 0;
  const auto now = io_->Now();
  if (!waiting_) {
    waiting_ = true;
    busySince_ = now;
  }
  if (now - busySince_ >= busyTimeout_) {
    waiting_ = false;  // a retry waits afresh
    return kDeviceTimeout;
  }
  io_->Sleep(kBusyPoll);
  return 0;
}

int ParallelPrinter::Write(const char* data, std::size_t size, std::size_t& written) {
  written = 0;
  error_ = 0;
  int status = 0;
  // A port that cannot tell its status is written all the same.
  if (io_->Status(fd_, status) == 0) {
    const int number = ParallelStatusNumber(status);
    if (number == kParallelBusy) return Busy();
    if (number != kParallelReady) {
      waiting_ = false;
      return number;
    }
  }
  const ssize_t count = io_->Write(fd_, data, size);
  if (count > 0) {
    written = static_cast<std::size_t>(count);
    waiting_ = false;
    return 0;
  }
  if (count < 0 && errno == EINTR) return 0;
  if (count == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return Busy();
  error_ = errno;
  waiting_ = false;
  if (io_->Status(fd_, status) == 0) {
    const int number = ParallelStatusNumber(status);
    if (number > 0) return number;
  }
  return kDeviceIoError;
}

FailureWhy ParallelPrinter::Why() const { return {path_, error_ != 0 ? std::strerror(error_) : ""}; }

int ParallelPrinter::Close() {
  if (fd_ >= 0) io_->Close(fd_);
  fd_ = -1;
  waiting_ = false;
  return 0;
}

}  // namespace folimatic
