// The writing thread: a regular file's full blocks are written on a thread
// of their own, so that the copy into the file system overlaps the reading
// and shaping of the next blocks.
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
  // Blocks that may be in hand at once: while one is written the next are
  // already there, so the thread goes on without waiting to be woken.
  static constexpr std::size_t kMostInHand = 3;

  // How the write of a block handed over ended.
  struct Outcome {
    std::size_t written = 0;  // bytes of the block that went out
    int error = 0;            // errno of the write that stopped it, or 0
  };

  // A writer for `fd` (which stays the caller's), or null when no thread can
  // be started: the caller then writes for itself.
  static std::unique_ptr<WriteBehind> Start(FileIo& io, int fd);
  // Lets the block being written finish; the blocks behind it are not
  // written.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Hands `size` bytes from `data` over, to go out after the blocks in
  // hand; they must stay as they are until Wait has returned their outcome.
  // At most kMostInHand blocks are in hand.
  void Hand(const char* data, std::size_t size);
  // Waits for the oldest block in hand to be written, or to stop at a
  // failed write, and lets go of it. After a failed write no block is
  // written until Resume.
  Outcome Wait();
  // The failed block has gone out another way: the next ones may follow.
  void Resume();

 private:
  WriteBehind(FileIo& io, int fd);
  void Run();

  FileIo& io_;
  const int fd_;
  // shared with the thread, under the mutex: blocks handed, written and
  // waited for, counted from the start, each in its slot by its count
  std::mutex mutex_;
  std::condition_variable changed_;
  struct Slot {
    const char* data = nullptr;
    std::size_t size = 0;
    Outcome outcome;
  };
  Slot slots_[kMostInHand];
  std::size_t handed_ = 0;
  std::size_t written_ = 0;
  std::size_t waited_ = 0;
  bool halted_ = false;  // a write failed: nothing more until Resume
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace folimatic
