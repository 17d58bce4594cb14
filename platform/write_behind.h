// The writing thread: a regular file's full blocks are written on a thread
// of their own, so that the copy into the file system overlaps the reading
// and shaping of the next block.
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
  // How the write of a block handed over ended.
  struct Outcome {
    std::size_t written = 0;  // bytes of the block that went out
    int error = 0;            // errno of the write that stopped it, or 0
  };

  // A writer for `fd` (which stays the caller's), or null when no thread can
  // be started: the caller then writes for itself.
  static std::unique_ptr<WriteBehind> Start(FileIo& io, int fd);
  // Waits for the block in hand.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Hands `size` bytes from `data` over; they must stay as they are until
  // Wait returns. Only after that is another block handed.
  void Hand(const char* data, std::size_t size);
  // Waits for the block in hand to be written, or to stop at a failed write.
  Outcome Wait();

 private:
  WriteBehind(FileIo& io, int fd);
  void Run();

  FileIo& io_;
  const int fd_;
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
