// One numbered channel of a job: a source file read line by line, or a new
// file written in large blocks, the full ones on the writing thread.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "platform/failure.h"
#include "platform/file_io.h"
#include "platform/line_reader.h"
#include "platform/source_line.h"
#include "platform/write_behind.h"

namespace folimatic {

inline constexpr std::size_t kMaxLineLength = 32767;

// How a written line ends: 13 10, or a lone 10 as in a Linux text file.
enum class LineEnd { CrLf, Lf };

// Brings the screen up to date while a channel may keep the program
// waiting: with `now`, before an open or a read that may wait; without it,
// at each block read, only when a frame is due.
using WhileWaiting = std::function<void(bool now)>;

// A channel is made closed, opened once, and closed or abandoned once. Its
// failures go to the relay; where one asks for a retry, the failed step is
// made again.
//
// A new file only ever ends on a whole line: its bytes go out in units that
// end on a line end (a block, or a line longer than a block with its end).
// When a write fails, a regular file is cut back to where the unit began
// and the unit is written again from its start, on a retry as when the job
// is given up; so the file holds whole lines, in order, whatever fails.
class FileChannel {
 public:
  using Here = std::source_location;
  // Whether the file of that device and inode is open on a channel.
  using IsOpen = std::function<bool(dev_t, ino_t)>;

  // `whileWaiting` may be empty; it stays the caller's. `name` is the file
  // as the user knows it, for the report of a failure.
  FileChannel(FileIo& io, FailureRelay& failures, const WhileWaiting& whileWaiting, std::string name = {})
      : io_(io), failures_(failures), whileWaiting_(whileWaiting), name_(std::move(name)) {}
  // Abandons the channel when it is still open.
  ~FileChannel();
  FileChannel(const FileChannel&) = delete;
  FileChannel& operator=(const FileChannel&) = delete;

  // One attempt at opening `path`: 0, or the number of the failure with
  // nothing left open. A file for writing is created, or emptied unless it
  // is open on a channel.
  int OpenForReading(const std::string& path);
  int OpenForWriting(const std::string& path, const IsOpen& isOpen);
  // The same for a descriptor the program was given (standard input or
  // output), which is used through a copy of its own: nothing is created or
  // emptied, and a regular file is written on from where it stands.
  int AdoptForReading(int given);
  int AdoptForWriting(int given, const IsOpen& isOpen);
  // The errno behind the last failed open, or 0.
  int OpenErrno() const { return openErrno_; }
  // The bytes read so far, and the size of a regular file (0 for another).
  std::uint64_t BytesRead() const { return bytesRead_; }
  std::uint64_t Size() const { return size_; }

  // The line reader when the channel reads, else null.
  LineReader* Reader() const { return reader_.get(); }
  bool Writing() const { return out_ != nullptr; }
  bool Holds(dev_t device, ino_t inode) const { return fd_ >= 0 && device_ == device && inode_ == inode; }

  // For a channel that reads: AtEnd and ReadLine past the reader's quick
  // paths, reading blocks as needed.
  bool AtEnd(const Here& here);
  void ReadLine(SourceLine& line, const Here& here);
  // For a channel that writes: the text and its line end.
  void WriteLine(std::string_view text, LineEnd end, const Here& here) {
    // most lines fit into the block that fills
    if (used_ + text.size() + 2 <= kWriteBlockSize) {
      Append(text.data(), text.size());
      AppendLineEnd(end);
      return;
    }
    WriteLineSlowly(text, end, here);
  }

  // Everything pending written, in order, before the call returns.
  void WriteOut(Operation op, const Here& here);
  // Closes the descriptor; the channel is closed whatever close answers,
  // and a failure is raised after.
  void Close(const Here& here);
  // Writes out what it can and closes, never raising: for the return to the
  // main menu and every end of the program. Nothing is written after a
  // block that would not go out, so the file never gets a gap.
  void Abandon() noexcept;

 private:
  class Source;
  static constexpr std::size_t kWriteBlockSize = 1024 * 1024;

  void WriteLineSlowly(std::string_view text, LineEnd end, const Here& here);
  // Writes [done, end) of the unit `first` then `second` as one; each failed
  // write goes to the relay and is made again when it returns, from the
  // unit's start when the file could be cut back to it. `done` always tells
  // what of the unit is in the file.
  void WriteAll(std::string_view first, std::string_view second, std::size_t& done, Operation op,
                const Here& here);
  // After a failed write: cuts a regular file back to the end of the last
  // whole unit; false when it is not one or the cut failed.
  bool CutBack() noexcept;
  // Where a source that is not a regular file may keep the read waiting,
  // the screen is brought up to date first; otherwise when a frame is due.
  void BeforeRead();
  // Sends the block that is filling on its way: to the writing thread when
  // the channel has one, otherwise written here and now.
  void Flush(Operation op, const Here& here);
  // Waits for the block in the writing thread's hand; what a failed write
  // left of it is written here, before anything else.
  void FinishBlockInHand(Operation op, const Here& here);
  void AppendLineEnd(LineEnd end) {
    if (end == LineEnd::Lf) {
      Append("\n", 1);
    } else {
      Append("\r\n", 2);
    }
  }
  void Append(const char* data, std::size_t size) {
    if (size == 0) return;  // an empty text may have no storage at all
    std::memcpy(out_.get() + used_, data, size);
    used_ += size;
  }
  // The descriptor and the buffers let go of.
  int Release();
  // What a failure with `error` (an errno, or 0) tells of this file.
  FailureWhy Why(int error) const;
  // After `fd` was opened for reading: 0, or the number of the failure with
  // `fd` closed.
  int StartReading(int fd);
  // After `fd` was opened for writing and found fit, as `info` describes it;
  // the unit in the file ends at `start`.
  void StartWriting(int fd, const struct stat& info, off_t start);

  FileIo& io_;
  FailureRelay& failures_;
  const WhileWaiting& whileWaiting_;
  std::string name_;
  int fd_ = -1;
  bool regular_ = false;
  // A descriptor that does not append goes back to the end of the last
  // whole unit after a cut back.
  bool appends_ = true;
  // The descriptor's open file is also another's: its flags stay as they are.
  bool shared_ = false;
  int openErrno_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t size_ = 0;
  // The file's length up to the end of the last unit that went out whole.
  off_t committed_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::unique_ptr<LineReader> reader_;
  // Output not yet written: [written_, used_) of out_.
  std::unique_ptr<char[]> out_;
  std::size_t used_ = 0;
  std::size_t written_ = 0;
  // A regular file's full blocks go out on the writing thread while the
  // next one fills in spare_'s place. Last, so that it goes first: its
  // thread may still hold a block.
  std::unique_ptr<char[]> spare_;
  std::unique_ptr<WriteBehind> behind_;
};

}  // namespace folimatic
