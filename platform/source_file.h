// The source file of a job: a numbered channel read line by line.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <source_location>
#include <string>
#include <utility>

#include "platform/failure.h"
#include "platform/file_channel.h"
#include "platform/file_io.h"
#include "platform/line_reader.h"
#include "platform/source_line.h"

namespace folimatic {

inline constexpr std::size_t kMaxLineLength = 32767;

// Made closed, opened once, and closed or abandoned once. Its failures go
// to the relay; where one asks for a retry, the failed read is made again.
class SourceFile {
 public:
  using Here = std::source_location;

  // `whileWaiting` may be empty; it stays the caller's. `name` is the file
  // as the user knows it, for the report of a failure.
  SourceFile(FileIo& io, FailureRelay& failures, const WhileWaiting& whileWaiting, std::string name = {})
      : io_(io), failures_(failures), whileWaiting_(whileWaiting), name_(std::move(name)) {}
  ~SourceFile() { Abandon(); }
  SourceFile(const SourceFile&) = delete;
  SourceFile& operator=(const SourceFile&) = delete;

  // One attempt at opening `path`: 0, or the number of the failure with
  // nothing left open.
  int Open(const std::string& path);
  // The same for a descriptor the program was given (standard input),
  // which is read through a copy of its own.
  int Adopt(int given);
  // The errno behind the last failed open, or 0.
  int OpenErrno() const { return openErrno_; }
  // The bytes read so far, and the size of a regular file (0 for another).
  std::uint64_t BytesRead() const { return bytesRead_; }
  std::uint64_t Size() const { return size_; }

  // The line reader, once open.
  LineReader* Reader() const { return reader_.get(); }
  bool Holds(dev_t device, ino_t inode) const { return fd_ >= 0 && device_ == device && inode_ == inode; }

  // AtEnd and ReadLine past the reader's quick paths, reading blocks as
  // needed.
  bool AtEnd(const Here& here);
  void ReadLine(SourceLine& line, const Here& here);

  // Closes the descriptor; the channel is closed whatever close answers,
  // and a failure is raised after.
  void Close(const Here& here);
  // Closes, never raising.
  void Abandon() noexcept;

 private:
  class Blocks;

  // Where a source that is not a regular file may keep the read waiting,
  // the screen is brought up to date first; otherwise when a frame is due.
  void BeforeRead();
  // After `fd` was opened: 0, or the number of the failure with `fd` closed.
  int Start(int fd);
  // The descriptor let go of.
  int Release();

  FileIo& io_;
  FailureRelay& failures_;
  const WhileWaiting& whileWaiting_;
  std::string name_;
  int fd_ = -1;
  bool regular_ = false;
  int openErrno_ = 0;
  std::uint64_t bytesRead_ = 0;
  std::uint64_t size_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  std::unique_ptr<LineReader> reader_;
};

}  // namespace folimatic
