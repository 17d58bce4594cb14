// The real file system calls, except those a test makes fail: the seam for
// the retry and recovery paths of the channels.
#pragma once

#include <fcntl.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/file_io.h"

namespace folimatic::testing {

class FailingFileIo final : public FileIo {
 public:
  enum class Call { OpenForReading, OpenForWriting, Stat, FileStat, Truncate, Reserve, Read, Write, Close };
  // Asked before each call: an errno fails the call with it, 0 lets it be
  // made. A failing close still closes, as a real one does. Asked under a
  // lock, since the writing thread makes calls too.
  using Fault = std::function<int(Call)>;
  // What a fault answers for a write that takes only half of its bytes.
  static constexpr int kShortWrite = -1;

  explicit FailingFileIo(Fault fault) : fault_(std::move(fault)) {}

  int Open(const std::string& path, int flags) override {
    const Call call = (flags & O_ACCMODE) == O_RDONLY ? Call::OpenForReading : Call::OpenForWriting;
    return Fails(call) ? -1 : real_->Open(path, flags);
  }
  int Stat(const std::string& path, struct stat& info) override {
    return Fails(Call::Stat) ? -1 : real_->Stat(path, info);
  }
  int FileStat(int fd, struct stat& info) override { return Fails(Call::FileStat) ? -1 : real_->FileStat(fd, info); }
  int Truncate(int fd, off_t length) override {
    return Fails(Call::Truncate) ? -1 : real_->Truncate(fd, length);
  }
  int Reserve(int fd, off_t offset, off_t length) override {
    return Fails(Call::Reserve) ? -1 : real_->Reserve(fd, offset, length);
  }
  int LetGoOfReserve(int fd) override { return Fails(Call::Reserve) ? -1 : real_->LetGoOfReserve(fd); }
  ssize_t Read(int fd, char* into, std::size_t size) override {
    return Fails(Call::Read) ? -1 : real_->Read(fd, into, size);
  }
  ssize_t Write(int fd, const char* data, std::size_t size) override {
    const int error = FaultOf(Call::Write);
    // half of it goes out, as when a disk fills in the middle of a write
    if (error == kShortWrite) return real_->Write(fd, data, size > 1 ? size / 2 : size);
    if (error == 0) return real_->Write(fd, data, size);
    errno = error;
    return -1;
  }
  int Close(int fd) override {
    const int error = FaultOf(Call::Close);
    const int result = real_->Close(fd);
    if (error == 0) return result;
    errno = error;
    return -1;
  }

 private:
  int FaultOf(Call call) {
    const std::lock_guard lock(mutex_);
    return fault_ ? fault_(call) : 0;
  }
  // True, with errno set, when the call is to fail.
  bool Fails(Call call) {
    const int error = FaultOf(call);
    if (error != 0) errno = error;
    return error != 0;
  }

  Fault fault_;
  std::mutex mutex_;
  std::shared_ptr<FileIo> real_ = SystemFileIo();
};

}  // namespace folimatic::testing
