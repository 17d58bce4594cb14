// The file system calls as they are, for the channels and the printer file.
#include "platform/file_io.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace folimatic {

namespace {

class SystemIo final : public FileIo {
 public:
  int Open(const std::string& path, int flags) override { return ::open(path.c_str(), flags, 0666); }
  int Stat(const std::string& path, struct stat& info) override { return ::stat(path.c_str(), &info); }
  int FileStat(int fd, struct stat& info) override { return ::fstat(fd, &info); }
  int Truncate(int fd, off_t length) override { return ::ftruncate(fd, length); }
  int Reserve(int fd, off_t offset, off_t length) override {
    struct statfs system {};
    if (::fstatfs(fd, &system) != 0) return -1;
    // The file system is asked for by its magic number, which ext2 and ext3 share with ext4; on
    // those, fallocate itself gives the answer.
    if (system.f_type != EXT4_SUPER_MAGIC) {
      errno = EOPNOTSUPP;
      return -1;
    }
    // Without the keep-size flag the file would grow to the end of the reserved room and read as
    // zeros there.
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, offset, length);
  }
  int LetGoOfReserve(int fd) override {
    struct stat info {};
    return ::fstat(fd, &info) == 0 ? ::ftruncate(fd, info.st_size) : -1;
  }
  ssize_t Read(int fd, char* into, std::size_t size) override { return ::read(fd, into, size); }
  ssize_t Write(int fd, const char* data, std::size_t size) override { return ::write(fd, data, size); }
  int Close(int fd) override { return ::close(fd); }
};

}  // namespace

std::shared_ptr<FileIo> SystemFileIo() { return std::make_shared<SystemIo>(); }

void MakeNonBlocking(int fd) noexcept {
  // F_SETFL replaces the whole set of status flags, so the present ones are read first and kept;
  // if they cannot be read, the descriptor stays as it was.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

// Starts from the caller's count and adds to it: with size 10 and done 4, a write that takes 3
// bytes makes done 7, and the next asks for the last 3.
bool WriteQuietly(FileIo& io, int fd, const char* data, std::size_t size, std::size_t& done) noexcept {
  // Interrupted calls while closing down are tried again this often.
  constexpr int kAttempts = 100;
  int interrupted = 0;
  while (done < size) {
    const ssize_t count = io.Write(fd, data + done, size - done);
    if (count > 0) {
      // Interruptions are counted over the whole call, not afresh after progress: 99 are tried
      // again and the hundredth gives up. Any other error, EAGAIN included, ends it at once, as
      // does a count of 0, which could otherwise loop forever.
      done += static_cast<std::size_t>(count);
    } else if (count < 0 && errno == EINTR && ++interrupted < kAttempts) {
      continue;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace folimatic
