// The reading thread: a long regular source file's next blocks are read on
// a thread of their own, so that the copy out of the file system overlaps
// the work on the blocks already read.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/file_io.h"

namespace folimatic {

class ReadAhead {
 public:
  // The blocks read ahead: while the caller takes one, the thread fills the
  // others, and is woken again only when half of them are free.
  static constexpr std::size_t kBlockSize = 128 * 1024;
  static constexpr std::size_t kBlocks = 4;

  // A reader of `fd` (which stays the caller's) from where it stands, or
  // null when no thread can be started: the caller then reads for itself.
  static std::unique_ptr<ReadAhead> Start(FileIo& io, int fd);
  // Lets the read under way finish; nothing more is read.
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // Up to `size` bytes of the file into `into`, in its order: their count,
  // 0 at its end. When the thread's read failed there instead, 0 with
  // `error` its errno: the thread has stopped, and the file stands where
  // that read began, for the caller to read on from.
  std::size_t Read(char* into, std::size_t size, int& error);

 private:
  ReadAhead(FileIo& io, int fd);
  void Run();

  FileIo& io_;
  const int fd_;
  // The caller's own: the blocks it took and knows to be read, and how far
  // it took the next.
  std::size_t taken_ = 0;
  std::size_t ready_ = 0;
  std::size_t at_ = 0;
  // shared with the thread, under the mutex: the blocks read and taken,
  // counted from the start, each in its slot by its count
  std::mutex mutex_;
  std::condition_variable changed_;
  struct Slot {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    int error = 0;
  };
  Slot slots_[kBlocks];
  std::size_t read_ = 0;
  std::size_t freed_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace folimatic
