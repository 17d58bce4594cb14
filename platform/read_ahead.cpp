// The reading thread and the blocks taken from it.
#include "platform/read_ahead.h"

#include <pthread.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <system_error>

namespace folimatic {

namespace {
// The thread sleeps until this many blocks are free: each wake-up costs the
// caller a system call.
constexpr std::size_t kRefill = ReadAhead::kBlocks / 2;
}  // namespace

ReadAhead::ReadAhead(FileIo& io, int fd) : io_(io), fd_(fd) {
  for (Slot& slot : slots_) slot.data = std::make_unique_for_overwrite<char[]>(kBlockSize);
}

std::unique_ptr<ReadAhead> ReadAhead::Start(FileIo& io, int fd) {
  std::unique_ptr<ReadAhead> reader(new ReadAhead(io, fd));
  // The thread takes no signal: they all reach the program's own thread.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  if (pthread_sigmask(SIG_SETMASK, &all, &before) != 0) return nullptr;
  try {
    reader->thread_ = std::thread([r = reader.get()] { r->Run(); });
  } catch (const std::system_error&) {
    reader.reset();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return reader;
}

ReadAhead::~ReadAhead() {
  if (!thread_.joinable()) return;  // Start could not start it
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

std::size_t ReadAhead::Read(char* into, std::size_t size, int& error) {
  error = 0;
  if (taken_ == ready_) {
    // no block known to be read yet: waited for
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return read_ > taken_; });
    ready_ = read_;
  }
  const Slot& slot = slots_[taken_ % kBlocks];
  if (slot.error != 0 || slot.size == 0) {
    // the thread stopped there: nothing more is taken
    error = slot.error;
    return 0;
  }
  const std::size_t count = std::min(size, slot.size - at_);
  std::memcpy(into, slot.data.get() + at_, count);
  at_ += count;
  if (at_ == slot.size) {
    at_ = 0;
    ++taken_;
    bool wake = false;
    {
      const std::lock_guard lock(mutex_);
      freed_ = taken_;
      wake = kBlocks - (read_ - freed_) == kRefill;
    }
    if (wake) changed_.notify_all();
  }
  return count;
}

void ReadAhead::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || kBlocks - (read_ - freed_) >= kRefill; });
    if (stopping_) return;
    // the free blocks in turn, without the lock
    const std::size_t from = read_;
    const std::size_t to = freed_ + kBlocks;
    lock.unlock();
    bool over = false;
    for (std::size_t count = from; count < to && !over; ++count) {
      Slot& slot = slots_[count % kBlocks];
      ssize_t got = 0;
      do {
        got = io_.Read(fd_, slot.data.get(), kBlockSize);
      } while (got < 0 && errno == EINTR);
      slot.size = got > 0 ? static_cast<std::size_t>(got) : 0;
      slot.error = got < 0 ? errno : 0;
      over = got <= 0;
      {
        const std::lock_guard shared(mutex_);
        read_ = count + 1;
        if (stopping_) return;
      }
      changed_.notify_all();
    }
    lock.lock();
    if (over) return;
  }
}

}  // namespace folimatic
