// Writing a regular file's blocks on a thread of its own, so that the copy
// into the file system overlaps the reading and shaping of the next block.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/file_io.h"

namespace folimatic {

class WriteBehind {
 public:
  // A writer for `fd` (which stays the caller's), or null when no thread can
  // be started: the caller then writes for itself.
  static std::unique_ptr<WriteBehind> Start(FileIo& io, int fd);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Hands `size` bytes from `data` over; they must stay as they are until
  // Wait returns, and until what a failed write left of them is written.
  void Hand(const char* data, std::size_t size);
  // Waits for the block in hand (at once when there is none): 0, or the
  // errno of the write that stopped it.
  int Wait();
  // The last block handed over, after Wait: bytes Done() to Size() of it
  // have not gone out. Whoever writes them adds them to Done().
  const char* Block() const { return block_; }
  std::size_t Size() const { return blockSize_; }
  std::size_t& Done() { return blockDone_; }

 private:
  WriteBehind(FileIo& io, int fd);
  void Run();

  struct Outcome {
    std::size_t written = 0;  // bytes of the block that went out
    int error = 0;            // errno of the write that stopped it, or 0
  };

  FileIo& io_;
  const int fd_;
  // the caller's own record of the last block
  const char* block_ = nullptr;
  std::size_t blockSize_ = 0;
  std::size_t blockDone_ = 0;
  bool waited_ = true;
  // shared with the thread, under the mutex
  std::mutex mutex_;
  std::condition_variable changed_;
  const char* data_ = nullptr;
  std::size_t size_ = 0;
  Outcome outcome_;
  bool inHand_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace folimatic
