// The first parallel port (/dev/lp0): bytes written to it directly, its
// status read before each write and after a failed one.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <memory>
#include <string>

#include "platform/printer.h"

namespace folimatic {

// The printer can take bytes.
inline constexpr int kParallelReady = 0;
// The printer is busy: try again a little later.
inline constexpr int kParallelBusy = -1;

// What a status register value says: 27 out of paper, 24 not selected,
// 25 the error line is active, kParallelBusy, or kParallelReady.
int ParallelStatusNumber(int status);

// The system calls the port makes; tests put a fake in their place.
class ParallelIo {
 public:
  using Clock = std::chrono::steady_clock;
  virtual ~ParallelIo() = default;
  virtual bool Exists(const std::string& path) = 0;
  // A descriptor, or -errno.
  virtual int Open(const std::string& path) = 0;
  // The port's status register into `status`; 0 or an errno.
  virtual int Status(int fd, int& status) = 0;
  // As write(2): the count, or -1 with errno set.
  virtual ssize_t Write(int fd, const char* data, std::size_t size) = 0;
  virtual void Close(int fd) = 0;
  virtual Clock::time_point Now() = 0;
  virtual void Sleep(Clock::duration length) = 0;
};

// The real port: open(2) without blocking, LPGETSTATUS, write(2).
std::shared_ptr<ParallelIo> SystemParallelIo();

class ParallelPrinter final : public PrinterPort {
 public:
  ParallelPrinter(std::string path, std::shared_ptr<ParallelIo> io, std::chrono::milliseconds busyTimeout);
  ~ParallelPrinter() override;

  int Open() override;
  // Answers 0 with nothing written while the printer is busy, after a short
  // wait (none once an end is asked for or the job is given up); 24 once it
  // has been busy for longer than the timeout.
  int Write(const char* data, std::size_t size, std::size_t& written) override;
  int Close() override;
  bool WritesThrough() const override { return true; }
  FailureWhy Why() const override;
  // Nothing to take back: from now on a busy printer is not waited for, so
  // that giving up the job sends only what it takes at once.
  bool Cancel() override {
    givingUp_ = true;
    return false;
  }

  // The last Open failed because no printer can be reached through the
  // path (no port behind it, or not ours to use).
  bool Unreachable() const { return unreachable_; }

 private:
  int Busy();

  std::string path_;
  std::shared_ptr<ParallelIo> io_;
  std::chrono::milliseconds busyTimeout_;
  int fd_ = -1;
  int error_ = 0;  // the errno of the last failure, when it had one
  bool unreachable_ = false;
  bool waiting_ = false;
  bool givingUp_ = false;
  ParallelIo::Clock::time_point busySince_{};
};

}  // namespace folimatic
