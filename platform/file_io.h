// The system calls the file channels, the thread that writes behind them
// and the printer file make; tests put a fake in their place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>

namespace folimatic {

// Each call answers as its system call does: -1 (or a negative count) with
// errno set when it fails. Write may be called from the writing thread.
class FileIo {
 public:
  virtual ~FileIo() = default;
  // open(2), files created with mode 0666 less the umask.
  virtual int Open(const std::string& path, int flags) = 0;
  virtual int Stat(const std::string& path, struct stat& info) = 0;
  virtual int FileStat(int fd, struct stat& info) = 0;
  // ftruncate(2): cuts the file to `length` bytes.
  virtual int Truncate(int fd, off_t length) = 0;
  // fallocate(2) keeping the file's length: room on the disk for `length`
  // bytes at `offset`, where the file system's writes gain from it (ext4,
  // whose writes into room taken ahead skip most of their bookkeeping);
  // elsewhere -1 with EOPNOTSUPP (on tmpfs it zeroes the pages first and
  // the writes take longer).
  virtual int Reserve(int fd, off_t offset, off_t length) = 0;
  // Lets go of what was reserved past the file's end: ftruncate(2) to the
  // length fstat(2) gives, which never cuts a byte of the file.
  virtual int LetGoOfReserve(int fd) = 0;
  virtual ssize_t Read(int fd, char* into, std::size_t size) = 0;
  virtual ssize_t Write(int fd, const char* data, std::size_t size) = 0;
  // The descriptor is gone whatever close answers.
  virtual int Close(int fd) = 0;
};

// The real calls.
std::shared_ptr<FileIo> SystemFileIo();

// Makes the writes to `fd` come back at once when they would wait (EAGAIN):
// for a device or pipe, whose waits are made together with the signals'.
void MakeNonBlocking(int fd) noexcept;

// Writes [done, size) of `data` for a job that is given up: an interrupted
// write is made again a limited number of times, and nothing is raised.
// True when all of it went out; `done` tells how much did.
bool WriteQuietly(FileIo& io, int fd, const char* data, std::size_t size, std::size_t& done) noexcept;

}  // namespace folimatic
