// File and printer channels: the table of the jobs' numbered file channels
// (the source file, the new file) and the printer.
//
// No operation returns a failure: a failing one hands its error number to the
// ErrorSink and, when the sink returns, runs again from its beginning.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/ending.h"
#include "platform/error_numbers.h"
#include "platform/failure.h"
#include "platform/file_channel.h"
#include "platform/file_io.h"
#include "platform/new_file.h"
#include "platform/print_options.h"
#include "platform/printer_channel.h"
#include "platform/printer_routes.h"
#include "platform/source_file.h"
#include "platform/source_line.h"

namespace folimatic {

inline constexpr int kMaxChannel = 4;

struct ChannelSettings {
  // When set, every printer byte is appended to this file or device.
  std::optional<std::string> printerPath = std::nullopt;
  // Typed names are code page 437 text; in a UTF-8 locale they are turned
  // into UTF-8 before the file system sees them.
  bool utf8Names = true;
  // In a UTF-8 locale a source whose start is UTF-8 text (see
  // LineReader::Utf8Text) gives lines that say so: they are shown and laid
  // out on the printer by their characters.
  bool utf8Sources = true;
  // Without a printerPath: the printers the program looks for itself (the
  // parallel port, then CUPS). Without either there is no printer.
  std::optional<SystemPrinters> systemPrinters = std::nullopt;
  // What the command line asks of a CUPS job; a destination named there is
  // printed to before every other printer.
  PrintOptions printOptions = {};
  // The file system calls of the channels; none: the real ones.
  std::shared_ptr<FileIo> fileIo = nullptr;
  // Shows the screen while an open or a read may wait (see WhileWaiting);
  // none: nothing is shown.
  WhileWaiting whileWaiting = nullptr;
  // Names as a shell gives them: used as they are, none of the typed-name
  // rules, and "-" is standard input (reading) or output (writing).
  bool namesAsGiven = false;
};

// How far the source has been read: its bytes so far, and its size when it
// is a regular file (0 otherwise).
struct SourceProgress {
  std::uint64_t read = 0;
  std::uint64_t size = 0;
};

class Channels {
 public:
  using Here = std::source_location;

  Channels(ErrorSink& sink, ChannelSettings settings);
  ~Channels();
  Channels(const Channels&) = delete;
  Channels& operator=(const Channels&) = delete;

  void OpenForReading(std::string_view name, int channel, Here here = Here::current());
  void OpenForWriting(std::string_view name, int channel, Here here = Here::current());
  // True when no byte is left, or the next byte is 26 (the end of the text).
  bool AtEnd(int channel, Here here = Here::current()) {
    // most of the time the next line is plain text at hand
    if (const LineReader* reader = ReaderAt(channel); reader && reader->TextAhead()) return false;
    return AtEndSlowly(channel, here);
  }
  // The next line without its end. Its text stays until the channel is read
  // again or closed; `line.copy` is not touched.
  void ReadLine(int channel, SourceLine& line, Here here = Here::current()) {
    if (LineReader* reader = ReaderAt(channel); reader && reader->ReadQuickly(line)) return;
    ReadLineSlowly(channel, line, here);
  }
  // The same into `line` (its storage is reused).
  void ReadLine(int channel, std::string& line, Here here = Here::current());
  // The whole plain lines at hand, up to `most`, as ReadLine would give them
  // one by one (see LineReader::TakeRun); false when the next line is not
  // one of them, or none is at hand.
  bool TakeRun(int channel, LineRun& run, std::size_t most = SIZE_MAX) {
    LineReader* reader = ReaderAt(channel);
    return reader && reader->TakeRun(run, most);
  }
  // Goes past the whole plain lines at hand that a new file would take as
  // they stand, within the limits, counting them (see
  // LineReader::CountRun); none when the next line is not one of them, or
  // none is at hand.
  CountedLines CountRun(int channel, CountLimits limits = {}) {
    LineReader* reader = ReaderAt(channel);
    return reader ? reader->CountRun(limits) : CountedLines{};
  }
  // Who is told before the runs the channel gave go (see LineReader::KeepRuns).
  void KeepRuns(int channel, RunKeeper* keeper) {
    if (LineReader* reader = ReaderAt(channel)) reader->KeepRuns(keeper);
  }
  // The bytes unchanged, then the line end of the source on channel 1: 10
  // for a Linux text file (see LineReader), 13 10 otherwise.
  void WriteLine(int channel, std::string_view text, Here here = Here::current());
  // The first lines of the run written as WriteLine would write them one by
  // one, for as long as that sends nothing out; how many. The others are
  // for WriteLine.
  std::size_t WriteRunQuietly(int channel, const LineRun& run);
  // The same for the printer: each line as PrinterWrite("", before) and then
  // PrinterWrite(line, NewLine) would write it (with `before` SameLine, the
  // line alone).
  std::size_t PrinterWriteRunQuietly(const LineRun& run, Ending before) { return printer_.WriteRunQuietly(run, before); }
  // For a reader that needs no line on its own: the whole plain lines at
  // hand on channel `from` (see CountRun), within `limits`, that go out as
  // they stand (but for their form feeds, made blanks where the limits let
  // the count go over them), copied in one go into the new file on channel
  // `to`, or to the printer as PrinterWrite(line, NewLine) writes them, as
  // many as go in without sending anything; none when none goes.
  CountedLines CopyRunQuietly(int from, int to, CountLimits limits);
  CountedLines PrinterCopyRunQuietly(int from, CountLimits limits);
  void PrinterWrite(std::string_view text, Ending ending, Here here = Here::current()) {
    printer_.Write(text, ending, false, false, here);
  }
  // A line of a UTF-8 source takes its columns by its characters.
  void PrinterWrite(const SourceLine& line, Ending ending, Here here = Here::current()) {
    printer_.Write(line.text, ending, line.plain, line.utf8, here);
  }
  // Writes what is pending, closes every channel and the printer.
  void CloseAll(Here here = Here::current());
  // Closes everything, writing out what it can, and never raises: for the
  // return to the main menu and for every end of the program.
  void Abandon() noexcept;

  int ErrorNumber() const { return failures_.Last(); }
  SourceProgress Progress() const;
  // The name of the source as typed, in UTF-8; empty when none is open.
  std::string SourceName() const;

 private:
  enum class Use { Reading, Writing };
  // The channel of the source, whose line ends a new file keeps.
  static constexpr int kSourceChannel = 1;

  // The lines end as those of the source: a Linux text file's in a lone 10.
  LineEnd NewFileLineEnd() const {
    const LineReader* source = ReaderAt(kSourceChannel);
    return source && source->LineFeedEndsLines() ? LineEnd::Lf : LineEnd::CrLf;
  }
  // The line reader of a channel open for reading, or null.
  LineReader* ReaderAt(int channel) const {
    return channel >= 1 && channel <= kMaxChannel ? readers_[static_cast<std::size_t>(channel)] : nullptr;
  }
  // 0 when the channel is open for `use`, else the number of why not: 54
  // for one open the other way, 52 for one closed or out of range.
  int Misuse(int channel, Use use) const;
  bool AtEndSlowly(int channel, const Here& here);
  void ReadLineSlowly(int channel, SourceLine& line, const Here& here);
  // The open channel, after raising why it cannot be used so as long as
  // the sink asks for a retry.
  SourceFile& SourceAt(int channel, Operation op, const Here& here);
  NewFile& NewFileAt(int channel, Operation op, const Here& here);
  // One attempt at opening; 0 or the number of its failure, with `why`
  // telling of it.
  int TryOpen(std::string_view name, int channel, Use use, FailureWhy& why);
  // The name of a file as the user knows it, in UTF-8.
  std::string ShownName(std::string_view name, Use use) const;
  bool IsOpenFile(dev_t device, ino_t inode) const;

  FailureRelay failures_;
  ChannelSettings settings_;
  std::shared_ptr<FileIo> io_;
  // The open channels by number (0 is not used), each in one of the two
  // tables; null where one is closed or open the other way.
  std::array<std::unique_ptr<SourceFile>, kMaxChannel + 1> sources_;
  std::array<std::unique_ptr<NewFile>, kMaxChannel + 1> newFiles_;
  // Their readers, for the quick look at the next line.
  std::array<LineReader*, kMaxChannel + 1> readers_{};
  // The name channel 1 was last opened with, as typed: the printer's job
  // is named after it.
  std::string sourceName_;
  PrinterChannel printer_;
};

}  // namespace folimatic
