// The new file of a job: a numbered channel written in whole lines.
#pragma once

#include <sys/types.h>

#include <source_location>
#include <string>
#include <string_view>
#include <utility>

#include "platform/failure.h"
#include "platform/file_channel.h"
#include "platform/file_io.h"
#include "platform/line_block_writer.h"

namespace folimatic {

// How a written line ends: 13 10, or a lone 10 as in a Linux text file.
enum class LineEnd { CrLf, Lf };

// Made closed, opened once, and closed or abandoned once. Its failures go
// to the relay; where one asks for a retry, the failed write is made again.
// The file only ever ends on a whole line (see LineBlockWriter).
class NewFile {
 public:
  using Here = std::source_location;

  // `whileWaiting` may be empty; it stays the caller's. `name` is the file
  // as the user knows it, for the report of a failure.
  NewFile(FileIo& io, FailureRelay& failures, const WhileWaiting& whileWaiting, std::string name = {})
      : io_(io), failures_(failures), whileWaiting_(whileWaiting), name_(std::move(name)), writer_(io) {}
  // Abandons the file when it is still open.
  ~NewFile() { Abandon(); }
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // One attempt at opening `path`: 0, or the number of the failure with
  // nothing left open. The file is created, or emptied unless it is open on
  // a channel.
  int Open(const std::string& path, const IsOpenFile& isOpen);
  // The same for a descriptor the program was given (standard output),
  // which is used through a copy of its own: nothing is created or
  // emptied, and a regular file is written on from where it stands.
  int Adopt(int given, const IsOpenFile& isOpen);
  // The errno behind the last failed open, or 0.
  int OpenErrno() const { return openErrno_; }
  bool Holds(dev_t device, ino_t inode) const { return fd_ >= 0 && device_ == device && inode_ == inode; }

  // The text and its line end.
  void WriteLine(std::string_view text, LineEnd end, const Here& here) {
    // most lines fit into the block that fills (each end a constant, so
    // that it is stored, not copied)
    if (end == LineEnd::Lf ? writer_.PutQuickly(text, "\n") : writer_.PutQuickly(text, "\r\n")) return;
    WriteLineSlowly(text, end, here);
  }
  // The first lines of the run as WriteLine writes them, for as long as
  // they go into the block that fills; how many.
  std::size_t WriteRunQuietly(const LineRun& run, LineEnd end) { return writer_.PutRunQuickly(run, Bytes(end)); }
  // Room for whole lines in the block that fills, and such lines, each
  // with the end WriteLine gives it, into it (their form feeds as blanks
  // where they were counted so).
  std::size_t Room() const { return writer_.Room(); }
  void WriteLinesQuietly(const CountedLines& lines) { writer_.PutLines(lines.bytes, lines.formFeeds > 0); }
  // Everything pending written, in order, before the call returns.
  void WriteOut(Operation op, const Here& here);
  // Closes the descriptor; the channel is closed whatever close answers,
  // and a failure is raised after.
  void Close(const Here& here);
  // Writes out what it can and closes, never raising: for the return to the
  // main menu and every end of the program.
  void Abandon() noexcept;

 private:
  static std::string_view Bytes(LineEnd end) { return end == LineEnd::Lf ? "\n" : "\r\n"; }
  void WriteLineSlowly(std::string_view text, LineEnd end, const Here& here);
  // A write that failed with `error`: EINTR looks at the signals, anything
  // else goes to the relay.
  void Answer(int error, Operation op, const Here& here);
  // After `fd` was opened for writing and found fit, as `info` describes it:
  // its last whole line ends at `start`.
  void Start(int fd, const struct stat& info, off_t start, bool appends, bool shared);
  // The descriptor let go of.
  int Release();

  FileIo& io_;
  FailureRelay& failures_;
  const WhileWaiting& whileWaiting_;
  std::string name_;
  int fd_ = -1;
  int openErrno_ = 0;
  dev_t device_ = 0;
  ino_t inode_ = 0;
  LineBlockWriter writer_;
};

}  // namespace folimatic
