// A file written in blocks that end on whole lines: the new file of a job
// and a printer that is a file or device.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>

#include "platform/byte_scan.h"
#include "platform/file_io.h"
#include "platform/source_line.h"
#include "platform/write_behind.h"

namespace folimatic {

// The bytes go out in units that end on a line end: a block up to its last
// line feed (a block with none goes whole), or a line longer than a block
// together with its end. A regular file's full blocks are written on the
// writing thread, in order, while the next ones fill. The writer keeps the
// file's length at the end of the last unit that went out whole; when a write
// fails, a regular file is cut back to it and the unit is written again
// from its start, so the file holds whole lines, in order, whatever fails.
//
// Each call that writes answers 0, or the errno of the write that failed.
// EINTR says that nothing could go out for now (a signal came, or a device
// takes nothing and is not waited for): the caller looks at the signals.
// A call that failed is made again with the same bytes, or the writer is
// abandoned; nothing is lost or written twice.
class LineBlockWriter {
 public:
  static constexpr std::size_t kBlockSize = 512 * 1024;
  // A file's first bytes go in half blocks, and after this many in whole
  // ones: a short file's job then touches half the ring's memory and has
  // half as much left to wait for at its end, a long one's makes half as
  // many writes.
  static constexpr std::size_t kWholeBlocksAfter = std::size_t{32} << 20;

  explicit LineBlockWriter(FileIo& io) : io_(io) {}
  ~LineBlockWriter() { Stop(); }
  LineBlockWriter(const LineBlockWriter&) = delete;
  LineBlockWriter& operator=(const LineBlockWriter&) = delete;

  // Writes on `fd`, which stays the caller's. A regular file ends on a
  // whole line at `start`; a descriptor that does not `append` goes back
  // there after a cut back. A device or pipe may stop taking bytes for
  // good: its writes are made never to block (unless the descriptor's open
  // file is `shared` with another, whose flags stay as they are) and it is
  // waited for together with the signals.
  void Start(int fd, bool regular, off_t start, bool appends, bool shared);
  // Lets go of the thread and the blocks, writing nothing, and of the room
  // reserved past the file's end.
  void Stop() noexcept;
  bool Started() const { return fd_ >= 0; }
  // From now on a device is not waited for: giving up a job sends only what
  // it takes at once.
  void GiveUp() { givingUp_ = true; }

  // A line and its end into the block that fills, when they fit.
  bool PutQuickly(std::string_view text, std::string_view end) {
    if (used_ + text.size() + end.size() > blockLimit_) return false;
    Copy(text);
    Copy(end);
    lineEnd_ = used_;
    return true;
  }
  // The first lines of the run with their ends, as PutQuickly takes them
  // one by one, for as long as they fit; how many.
  std::size_t PutRunQuickly(const LineRun& run, std::string_view end);
  // Room in the block that fills, and whole lines with their ends into it
  // (no more than the room), their form feeds made blanks when asked.
  std::size_t Room() const { return blockLimit_ - used_; }
  void PutLines(std::string_view lines, bool formFeedsAsBlanks) {
    Copy(lines);
    if (formFeedsAsBlanks) FormFeedsToBlanks(filling_ + used_ - lines.size(), lines.size());
    lineEnd_ = used_;
  }
  // A line and its end, whatever their length.
  int PutLine(std::string_view text, std::string_view end);
  // Bytes of any kind, a line ending at each 10: `taken` tells how many
  // went into the blocks (all but what did not fit into one).
  int Put(const char* data, std::size_t size, std::size_t& taken);
  // Everything pending written, in order, before the call returns.
  int WriteOut();
  // One write straight to the descriptor, past the blocks: for a device
  // that gets its bytes at every line end.
  int WriteThrough(const char* data, std::size_t size, std::size_t& written);
  // Writes out what it can without waiting and never raises. Nothing goes
  // out after a unit that would not, so the file never gets a gap; a
  // regular file is cut back to its last whole unit.
  void Abandon() noexcept;

 private:
  // The block that fills and those on their way: as many as the writing
  // thread may hold.
  static constexpr std::size_t kBlocks = WriteBehind::kMostInHand + 1;

  void Copy(std::string_view bytes) {
    if (bytes.empty()) return;  // an empty text may have no storage at all
    std::memcpy(filling_ + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  // The filling block up to its last line end (all of it when it holds
  // none and is full) on its way: to the writing thread, the next block of
  // the ring filling from the line not yet whole, or written here.
  int Ship();
  // The unit [0, size) of the filling block written here.
  int WriteHere(std::size_t size);
  // The oldest unit not yet out: waited for when it is on the thread, and
  // what a failed write left of it written here; the unit is then out.
  int FinishUnit();
  bool UnitHere() const { return !first_.empty() || !second_.empty(); }
  // The oldest block on the thread, waited for, made the unit here with
  // what of it went out; how its write ended.
  WriteBehind::Outcome TakeFromThread();
  // The oldest block of the ring on its way.
  std::size_t Oldest() const { return (fillingAt_ + kBlocks - pending_) % kBlocks; }
  // After a failed write: the unit is to be written again from its start
  // when the file could be cut back to it.
  int Failed(int error);
  // Cuts a regular file back to the end of the last whole unit; false when
  // it is not one or the cut failed.
  bool CutBack() noexcept;
  // Room on the disk taken ahead of a regular file's writes, a step at a
  // time, where the file system gains from it (about a third less time in
  // the writes on ext4); what is left of it past the file's end is let go
  // of when the writer stops.
  static constexpr off_t kReserveStep = off_t{8} << 20;
  void ReserveAhead() noexcept;

  FileIo& io_;
  int fd_ = -1;
  bool regular_ = false;
  bool appends_ = true;
  bool givingUp_ = false;
  // The file's length up to the end of the last unit that went out whole.
  off_t committed_ = 0;
  // Room taken up to here; none is taken after a reservation failed.
  off_t reservedTo_ = 0;
  bool reserves_ = false;
  // The ring of blocks: the one that fills, [0, used_) of it, its last
  // line ending at lineEnd_; before it the `pending_` blocks on their way,
  // the last `onThread_` of them still with the thread, each with its size.
  std::unique_ptr<char[]> blocks_[kBlocks];
  std::size_t sizes_[kBlocks] = {};
  std::size_t fillingAt_ = 0;
  char* filling_ = nullptr;
  std::size_t used_ = 0;
  // what the filling block takes before it goes, and the bytes handed on
  std::size_t blockLimit_ = kBlockSize / 2;
  std::size_t handedOn_ = 0;
  std::size_t lineEnd_ = 0;
  std::size_t pending_ = 0;
  std::size_t onThread_ = 0;
  // The unit written here: `first` then `second` (the end of a line longer
  // than a block), of which `done` bytes went out. It is the head of the
  // filling block, the oldest block on its way after its write on the
  // thread failed, or a line longer than a block, the caller's.
  std::string_view first_;
  std::string_view second_;
  std::size_t done_ = 0;
  bool longLine_ = false;
  bool resume_ = false;  // the thread waits for the unit here
  // Last, so that the thread goes first: it may still hold a block.
  std::unique_ptr<WriteBehind> behind_;
};

}  // namespace folimatic
