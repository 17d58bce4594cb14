// The blocks of a written file, the units they go out in, and the cut back
// after a failed write.
#include "platform/line_block_writer.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/signals.h"

namespace folimatic {

void LineBlockWriter::Start(int fd, bool regular, off_t start, bool appends, bool shared) {
  Stop();
  fd_ = fd;
  regular_ = regular;
  committed_ = start;
  appends_ = appends;
  reserves_ = regular;
  if (!regular && !shared) MakeNonBlocking(fd);
  blocks_[0].reset(new char[kBlockSize]);
  filling_ = blocks_[0].get();
  if (regular && (behind_ = WriteBehind::Start(io_, fd))) {
    for (std::size_t i = 1; i < kBlocks; ++i) blocks_[i].reset(new char[kBlockSize]);
  }
}

void LineBlockWriter::Stop() noexcept {
  behind_.reset();  // first: its thread may still hold a block
  if (fd_ >= 0 && reservedTo_ > committed_) io_.LetGoOfReserve(fd_);
  for (auto& block : blocks_) block.reset();
  filling_ = nullptr;
  fd_ = -1;
  regular_ = givingUp_ = longLine_ = resume_ = reserves_ = false;
  appends_ = true;
  committed_ = reservedTo_ = 0;
  blockLimit_ = kBlockSize / 2;
  handedOn_ = 0;
  used_ = lineEnd_ = done_ = fillingAt_ = pending_ = onThread_ = 0;
  first_ = second_ = {};
}

int LineBlockWriter::WriteThrough(const char* data, std::size_t size, std::size_t& written) {
  written = 0;
  const ssize_t count = io_.Write(fd_, data, size);
  if (count >= 0) {
    written = static_cast<std::size_t>(count);
    return 0;
  }
  const int error = errno;
  if (error == EAGAIN || error == EWOULDBLOCK) {
    // A device that takes nothing now is waited for until it does or a
    // signal comes; not at all once an end is asked for or the job is
    // given up.
    if (!givingUp_ && signals::PendingEnd() == 0) signals::WaitForDescriptor(fd_, POLLOUT, -1);
    return EINTR;
  }
  return error;
}

void LineBlockWriter::ReserveAhead() noexcept {
  // what is written trails what is handed on by no more than the ring
  constexpr auto kRing = static_cast<off_t>(kBlocks * kBlockSize);
  if (!reserves_ || committed_ + kRing <= reservedTo_) return;
  const off_t from = std::max(committed_, reservedTo_);
  if (io_.Reserve(fd_, from, kReserveStep) == 0) {
    reservedTo_ = from + kReserveStep;
  } else {
    reserves_ = false;  // not on this file system, or the disk is nearly full
  }
}

bool LineBlockWriter::CutBack() noexcept {
  if (!regular_ || io_.Truncate(fd_, committed_) != 0) return false;
  return appends_ || ::lseek(fd_, committed_, SEEK_SET) == committed_;
}

int LineBlockWriter::Failed(int error) {
  if (CutBack()) done_ = 0;
  return error;
}

WriteBehind::Outcome LineBlockWriter::TakeFromThread() {
  const WriteBehind::Outcome outcome = behind_->Wait();
  --onThread_;
  first_ = {blocks_[Oldest()].get(), sizes_[Oldest()]};
  done_ = outcome.written;
  return outcome;
}

int LineBlockWriter::FinishUnit() {
  if (!UnitHere() && onThread_ > 0) {
    const WriteBehind::Outcome outcome = TakeFromThread();
    if (outcome.error != 0) {
      resume_ = true;
      return Failed(outcome.error);
    }
  }
  const std::size_t size = first_.size() + second_.size();
  while (done_ < size) {
    const std::string_view rest = done_ < first_.size() ? first_.substr(done_) : second_.substr(done_ - first_.size());
    std::size_t count = 0;
    if (const int error = WriteThrough(rest.data(), rest.size(), count)) {
      return error == EINTR ? error : Failed(error);
    }
    done_ += count;
  }
  committed_ += static_cast<off_t>(size);
  if (size > 0 && first_.data() == filling_) {
    // written here from the head of the filling block: the rest moves up
    used_ -= size;
    if (used_ > 0) std::memmove(filling_, filling_ + size, used_);
    lineEnd_ = lineEnd_ > size ? lineEnd_ - size : 0;
  } else if (pending_ > onThread_) {
    // the oldest block on its way is out
    --pending_;
    if (resume_) behind_->Resume();
    resume_ = false;
  }
  first_ = second_ = {};
  done_ = 0;
  longLine_ = false;
  return 0;
}

int LineBlockWriter::WriteHere(std::size_t size) {
  first_ = {filling_, size};
  done_ = 0;
  return FinishUnit();
}

int LineBlockWriter::Ship() {
  // the unit here first, then room in the ring
  if (UnitHere()) {
    if (const int error = FinishUnit()) return error;
  }
  while (pending_ >= WriteBehind::kMostInHand) {
    if (const int error = FinishUnit()) return error;
  }
  const std::size_t size = lineEnd_ > 0 ? lineEnd_ : used_ == blockLimit_ ? used_ : 0;
  if (size == 0) return 0;
  ReserveAhead();
  handedOn_ += size;
  if (handedOn_ >= kWholeBlocksAfter) blockLimit_ = kBlockSize;
  if (!behind_) return WriteHere(size);
  char* const shipped = filling_;
  sizes_[fillingAt_] = size;
  behind_->Hand(shipped, size);
  ++pending_;
  ++onThread_;
  fillingAt_ = (fillingAt_ + 1) % kBlocks;
  filling_ = blocks_[fillingAt_].get();
  // the line not yet whole starts the block that fills next
  used_ -= size;
  if (used_ > 0) std::memcpy(filling_, shipped + size, used_);
  lineEnd_ = 0;
  return 0;
}

std::size_t LineBlockWriter::PutRunQuickly(const LineRun& run, std::string_view end) {
  if (run.lines == 0) return 0;
  // (ends of another length are not the ones asked for)
  if (!run.newFileEnds || run.starts[1] - run.starts[0] - run.lengths[0] != end.size()) {
    std::size_t lines = 0;
    while (lines < run.lines && PutQuickly(run.Line(lines), end)) ++lines;
    return lines;
  }
  // The lines stand in the run as they are to be written: as many as fit go
  // in one copy.
  const std::size_t room = blockLimit_ - used_;
  const std::uint32_t first = run.starts[0];
  const std::uint32_t* const after =
      std::upper_bound(run.starts + 1, run.starts + run.lines + 1, first + room,
                       [](std::size_t limit, std::uint32_t start) { return limit < start; });
  const auto lines = static_cast<std::size_t>(after - (run.starts + 1));
  if (lines == 0) return 0;
  Copy(run.First(lines).Bytes());
  lineEnd_ = used_;
  return lines;
}

int LineBlockWriter::PutLine(std::string_view text, std::string_view end) {
  if (longLine_) return FinishUnit();  // made again after a failure
  if (text.size() + end.size() <= blockLimit_) {
    if (PutQuickly(text, end)) return 0;
    if (const int error = Ship()) return error;
    PutQuickly(text, end);  // the block that fills now holds no whole line
    return 0;
  }
  // A line longer than a block goes out straight away with its end, after
  // what came before it.
  if (const int error = WriteOut()) return error;
  first_ = text;
  second_ = end;
  done_ = 0;
  longLine_ = true;
  return FinishUnit();
}

int LineBlockWriter::Put(const char* data, std::size_t size, std::size_t& taken) {
  taken = 0;
  if (used_ >= blockLimit_) {
    if (const int error = Ship()) return error;
  }
  taken = std::min(size, blockLimit_ - used_);
  if (taken == 0) return 0;
  std::memcpy(filling_ + used_, data, taken);
  if (const void* feed = ::memrchr(data, '\n', taken)) {
    lineEnd_ = used_ + static_cast<std::size_t>(static_cast<const char*>(feed) - data) + 1;
  }
  used_ += taken;
  return 0;
}

int LineBlockWriter::WriteOut() {
  while (UnitHere() || pending_ > 0) {
    if (const int error = FinishUnit()) return error;
  }
  // up to the last line end, then a line not yet ended, if there is one
  if (lineEnd_ > 0) {
    if (const int error = WriteHere(lineEnd_)) return error;
  }
  return used_ > 0 ? WriteHere(used_) : 0;
}

void LineBlockWriter::Abandon() noexcept {
  if (fd_ < 0) return;
  bool whole = true;
  if (longLine_) {
    // the caller's line is let go of; what went out of it is taken back
    whole = done_ == 0;
  } else {
    // the blocks on their way in turn, the oldest first
    while (whole && (pending_ > 0 || UnitHere()) && first_.data() != filling_) {
      if (!UnitHere()) TakeFromThread();  // (a failure is met by the write here)
      whole = WriteQuietly(io_, fd_, first_.data(), first_.size(), done_);
      if (!whole) break;
      committed_ += static_cast<off_t>(first_.size());
      --pending_;
      first_ = {};
      done_ = 0;
      behind_->Resume();
    }
    // then the filling block, of which a unit written here is the head
    if (whole) {
      if (first_.data() != filling_) done_ = 0;
      whole = WriteQuietly(io_, fd_, filling_, used_, done_);
    }
  }
  if (!whole) CutBack();
  // a thread that stopped at a failure writes nothing of what it holds,
  // and the next blocks go out as usual
  if (onThread_ > 0) {
    behind_.reset();
  } else if (behind_) {
    behind_->Resume();
  }
  first_ = second_ = {};
  used_ = lineEnd_ = done_ = pending_ = onThread_ = 0;
  longLine_ = resume_ = false;
}

}  // namespace folimatic
