// The writing thread: a regular file's full blocks are written on a thread
// of their own, so that the copy into the file system overlaps the reading
// and shaping of the next block.
#pragma once

#include <sys/types.h>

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
  // Waits for the block in hand.
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Hands `size` bytes from `data` over; they must stay as they are until
  // Finish answers 0 (or Abandon returns). Only after that is a block handed.
  void Hand(const char* data, std::size_t size);
  // Waits for the block in hand (at once when there is none), then writes
  // here what a failed write of the thread left of it: 0 when the whole
  // block is out, else the errno of the write that stopped it.
  // `committed` is the file's length up to where the block in hand began:
  // it grows by the block once all of it is out. On a failure the file is
  // cut back to it, so that it ends on a whole block, and a later call
  // writes all of the block again (when the cut fails: the rest of it).
  int Finish(off_t& committed);
  // The same for a job that is given up: never raises, nor cuts back; false
  // when some of the block would not go out.
  bool Abandon(off_t& committed) noexcept;

 private:
  WriteBehind(FileIo& io, int fd);
  void Run();
  // Waits for the thread: 0, or the errno of the write that stopped it.
  int Wait();
  // The block in hand is out: `committed` takes it in, and none is in hand.
  void Commit(off_t& committed);

  struct Outcome {
    std::size_t written = 0;  // bytes of the block that went out
    int error = 0;            // errno of the write that stopped it, or 0
  };

  FileIo& io_;
  const int fd_;
  // the caller's own record of the last block: bytes blockDone_ to blockSize_
  // have not gone out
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
