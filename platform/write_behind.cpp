// The writing thread and the hand-over of blocks to it.
#include "platform/write_behind.h"

#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <system_error>

namespace folimatic {

WriteBehind::WriteBehind(FileIo& io, int fd) : io_(io), fd_(fd) {}

std::unique_ptr<WriteBehind> WriteBehind::Start(FileIo& io, int fd) {
  std::unique_ptr<WriteBehind> writer(new WriteBehind(io, fd));
  // The thread takes no signal: they all reach the program's own thread,
  // which notes them and ends in order.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  if (pthread_sigmask(SIG_SETMASK, &all, &before) != 0) return nullptr;
  try {
    writer->thread_ = std::thread([w = writer.get()] { w->Run(); });
  } catch (const std::system_error&) {
    // thread_ was never started, so the destructor returns without joining; the signal mask is put
    // back below either way.
    writer.reset();
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return writer;
}

WriteBehind::~WriteBehind() {
  if (!thread_.joinable()) return;  // Start could not start it
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void WriteBehind::Hand(const char* data, std::size_t size) {
  {
    const std::lock_guard lock(mutex_);
    // The counts only grow and the remainder picks the slot: the fourth block, count 3, takes slot
    // 0 again, so the first must have been waited for.
    slots_[handed_ % kMostInHand] = Slot{data, size, {}};
    ++handed_;
  }
  changed_.notify_all();
}

WriteBehind::Outcome WriteBehind::Wait() {
  std::unique_lock lock(mutex_);
  // With no block in hand this would wait for ever.
  changed_.wait(lock, [this] { return written_ > waited_; });
  return slots_[waited_++ % kMostInHand].outcome;
}

void WriteBehind::Resume() {
  {
    const std::lock_guard lock(mutex_);
    halted_ = false;
  }
  changed_.notify_all();
}

void WriteBehind::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || (!halted_ && written_ < handed_); });
    if (stopping_) return;
    // Copied so that the write can go on without the mutex, leaving Hand and Wait free to run.
    const Slot slot = slots_[written_ % kMostInHand];
    lock.unlock();
    Outcome outcome;
    while (outcome.written < slot.size) {
      // A short write goes on behind what went out: 1000 of 4096 bytes written leaves 3096 from
      // offset 1000.
      const ssize_t count = io_.Write(fd_, slot.data + outcome.written, slot.size - outcome.written);
      if (count > 0) {
        outcome.written += static_cast<std::size_t>(count);
      } else if (count < 0 && errno == EINTR) {
        continue;
      } else {
        // A write that takes nothing counts as EIO; trying again could loop for ever.
        outcome.error = count < 0 ? errno : EIO;
        break;
      }
    }
    lock.lock();
    slots_[written_++ % kMostInHand].outcome = outcome;
    // Set together with the count, before the mutex is let go, so the next block cannot start
    // before Resume.
    if (outcome.error != 0) halted_ = true;
    changed_.notify_all();
  }
}

}  // namespace folimatic
