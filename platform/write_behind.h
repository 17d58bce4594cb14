// Writing a regular file's blocks on a thread of its own, so that the copy
// into the file system overlaps the reading and shaping of the next block.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace folimatic {

class WriteBehind {
 public:
  // A writer for `fd` (which stays the caller's), or null when no thread can
  // be started: the caller then writes for itself.
  static std::unique_ptr<WriteBehind> Start(int fd);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Hands `size` bytes from `data` over; they must stay as they are until
  // Wait returns. Only while nothing is in hand.
  void Hand(const char* data, std::size_t size);

  struct Outcome {
    std::size_t written = 0;  // bytes of the block that went out
    int error = 0;            // errno of the write that stopped it, or 0
  };
  // Waits for the block in hand (at once when there is none).
  Outcome Wait();

 private:
  explicit WriteBehind(int fd);
  void Run();

  const int fd_;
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
