// The printer: where its line is (PrinterLayout, pure and tested alone) and
// the port its bytes go out through.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <cstring>

#include <sys/types.h>

#include "platform/byte_scan.h"

#include "platform/ending.h"
#include "platform/failure.h"
#include "platform/file_io.h"
#include "platform/source_line.h"

namespace folimatic {

// Printer bytes not yet sent. Appending does not look for room: whoever
// appends makes the room first.
class PrinterBytes {
 public:
  const char* data() const { return data_.get(); }
  std::size_t size() const { return size_; }
  std::string_view View() const { return {data_.get(), size_}; }
  void clear() { size_ = 0; }
  // Back to the first `size` bytes.
  void Cut(std::size_t size) { size_ = size; }
  bool HasRoom(std::size_t count) const { return size_ + count + kSpare <= capacity_; }
  // Room for `count` more bytes, and some to spare.
  void Reserve(std::size_t count) {
    if (size_ + count + kSpare > capacity_) Grow(size_ + count + kSpare);
  }
  void Append(const char* from, std::size_t count) {
    if (count == 0) return;  // an empty text may have no storage at all
    std::memcpy(data_.get() + size_, from, count);
    size_ += count;
  }
  void Append(char byte) { data_[size_++] = byte; }
  // A line shorter than this goes in as one copy of this fixed size, the
  // bytes after it left for the next append (see Tail).
  static constexpr std::size_t kShortLine = 96;
  // Up to 16 blanks.
  void AppendBlanks(std::size_t count) {
    std::memset(data_.get() + size_, ' ', kSpare);
    size_ += count;
  }
  // The form feeds of the last `count` bytes made blanks.
  void FormFeedsToBlanks(std::size_t count) { folimatic::FormFeedsToBlanks(data_.get() + size_ - count, count); }
  void AppendLineEnd() { size_ = static_cast<std::size_t>(PutLineEnd(data_.get() + size_) - data_.get()); }
  static char* PutLineEnd(char* to) {
    to[0] = '\r';
    to[1] = '\n';
    return to + 2;
  }
  // For a loop that lays out short lines through a pointer of its own:
  // where the next byte goes, and how many bytes of lines may follow it so
  // that the buffer stays below `limit` bytes with room for a kShortLine
  // copy and its spare after them; then the bytes written up to `to`,
  // taken as appended.
  struct Tail {
    char* at;
    std::size_t room;
  };
  Tail TailForLines(std::size_t limit) const {
    const std::size_t most = capacity_ < kSpare + kShortLine ? 0 : capacity_ - kSpare - kShortLine;
    const std::size_t bound = std::min(most, limit > 0 ? limit - 1 : 0);
    return {data_.get() + size_, bound > size_ ? bound - size_ : 0};
  }
  void TookUpTo(const char* to) { size_ = static_cast<std::size_t>(to - data_.get()); }

 private:
  static constexpr std::size_t kSpare = 16;
  void Grow(std::size_t capacity);
  std::unique_ptr<char[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

// The printer's column on its 80-column line, and the bytes a text and its
// ending send.
class PrinterLayout {
 public:
  static constexpr int kWidth = 80;
  static constexpr int kZoneWidth = 14;

  // Appends to `out` what the printer gets for `text` and `ending`: a line
  // end first when the text is longer than the rest of a started line, each
  // byte with a line end after the 80th printable byte of a line, then the
  // ending (13 10; nothing; blanks to the next zone, or a line end when no
  // whole zone is left behind them).
  // `plain`: the text is known to hold no byte below 32. `utf8`: the text
  // is UTF-8: where bytes are counted above, its characters are (a byte
  // that is part of no whole character is one), and no line end is put
  // inside a character. The bytes are the same either way.
  void Put(std::string_view text, Ending ending, PrinterBytes& out, bool plain = false, bool utf8 = false);
  // Put for the common case, a text without control bytes that fits on the
  // rest of the line, when `out` has room for it; false, with nothing done,
  // in any other case.
  bool PutQuickly(std::string_view text, Ending ending, PrinterBytes& out) {
    const std::size_t size = text.size();
    if (static_cast<std::size_t>(column_) + size >= static_cast<std::size_t>(kWidth)) return false;
    if (!out.HasRoom(size + kZoneWidth + 2)) return false;
    out.Append(text.data(), size);
    column_ += static_cast<int>(size);
    PutEnding(ending, out);
    return true;
  }
  // For each of the run's lines in turn, Put(line, NewLine), after
  // Put("", NextZone) when `zoned`, for the common case: from the start of
  // a line, each line shorter than a printer's line, `out` has room for it
  // and stays below `limit` bytes with it; how many lines, the first that
  // is not so left for Put. A line that holds a tab (which takes no column)
  // and reaches the printer's line in its bytes (behind the zone, when
  // `zoned`) is taken only while it has fewer than 96 bytes and its columns
  // end short of that line (not at all in a run with `utf8`); such a line
  // of a run's with `utf8`, while it has fewer than 96 bytes and 80
  // characters.
  std::size_t PutLinesQuickly(const LineRun& run, bool zoned, PrinterBytes& out, std::size_t limit) {
    if (column_ != 0) return 0;
    constexpr auto kLine = static_cast<std::size_t>(kWidth);
    constexpr std::size_t kShort = PrinterBytes::kShortLine;
    const std::size_t indent = zoned ? kZoneWidth : 0;
    static_assert(kLine < kShort);
    // The bytes go in through a pointer of the loop's own, the run's
    // places and the buffer's bounds held in locals: a byte stored may be
    // any object's to the compiler, which would read every field it uses
    // again after each store.
    const char* const text = run.text.data();
    const std::size_t textSize = run.text.size();
    const std::uint32_t* const starts = run.starts;
    const std::uint32_t* const lengths = run.lengths;
    const std::size_t count = run.lines;
    const PrinterBytes::Tail tail = out.TailForLines(limit);
    char* to = tail.at;
    std::size_t lines = 0;
    // (a tab takes no column, and a UTF-8 character one for all its bytes)
    const bool fewerColumns = run.tabs || run.utf8;
    for (; lines < count; ++lines) {
      const std::size_t size = lengths[lines];
      // the columns it takes: of a UTF-8 line, its characters, counted only
      // where its bytes would not fit
      std::size_t columns = size;
      if (fewerColumns && indent + size >= kLine) {
        if (run.utf8) {
          if (run.tabs || size >= kShort) break;
          columns = Utf8Characters(std::string_view(text + starts[lines], size));
          if (columns >= kLine) break;
        } else if (size < 2 * kLine) {
          const std::size_t tabs = CountOfByte(text + starts[lines], size, '\t');
          if (tabs > 0) {
            // Put starts a tabbed line on the next when its bytes do not
            // fit behind the zone, and ends it after its 80th column
            const bool next = indent > 0 && indent + size > kLine;
            if (size >= kShort || (next ? 0 : indent) + size - tabs >= kLine) break;
            if (static_cast<std::size_t>(to - tail.at) + indent + size + 4 > tail.room) break;
            std::memset(to, ' ', kZoneWidth);
            to += indent;
            if (next) to = PrinterBytes::PutLineEnd(to);
            to = PrinterBytes::PutLineEnd(CopyShort(to, text, textSize, starts[lines], size));
            continue;
          }
        }
      }
      if (columns >= kLine) {
        // a line of up to two printer's lines: from the start of one, with
        // a line end after its 80th byte
        if (size >= 2 * kLine || static_cast<std::size_t>(to - tail.at) + indent + size + 6 > tail.room) break;
        std::memset(to, ' ', kZoneWidth);
        to += indent;
        if (indent > 0) to = PrinterBytes::PutLineEnd(to);
        const std::size_t start = starts[lines];
        to = PrinterBytes::PutLineEnd(CopyShort(to, text, textSize, start, kLine));
        to = PrinterBytes::PutLineEnd(CopyShort(to, text, textSize, start + kLine, size - kLine));
        continue;
      }
      if (static_cast<std::size_t>(to - tail.at) + indent + size + 4 > tail.room) break;
      std::memset(to, ' ', kZoneWidth);
      to += indent;
      // a line that does not fit behind the zone starts on the next
      if (indent + columns > kLine) to = PrinterBytes::PutLineEnd(to);
      to = PrinterBytes::PutLineEnd(CopyShort(to, text, textSize, starts[lines], size));
      // one that fills the printer's line ends it before its own end
      if (indent + columns == kLine) to = PrinterBytes::PutLineEnd(to);
    }
    out.TookUpTo(to);
    return lines;
  }
  int Column() const { return column_; }

 private:
  // `count` bytes (fewer than kShortLine) of `text` from `start` to `to`,
  // in one copy of a fixed size where the text goes on that far (a run's
  // last lines have fewer bytes after them), the bytes after them left for
  // the next append; the end of the copy.
  static char* CopyShort(char* to, const char* text, std::size_t textSize, std::size_t start, std::size_t count) {
    constexpr std::size_t kShort = PrinterBytes::kShortLine;
    if (start + kShort <= textSize) {
      for (std::size_t at = 0; at < kShort; at += 16) std::memcpy(to + at, text + start + at, 16);
    } else {
      std::memcpy(to, text + start, count);
    }
    return to + count;
  }
  // The characters of a UTF-8 text, a byte that is part of none counted as
  // one.
  static std::size_t Utf8Characters(std::string_view text);
  // The first `count` bytes of `text`, all printable, taken off it: each
  // advances the column, and a line end follows the 80th. (Inlined: a call
  // for each stretch of a line cost the tabbed lines' layout a tenth.)
  [[gnu::always_inline]] void PutPrintable(std::string_view& text, std::size_t count, PrinterBytes& out) {
    while (count > 0) {
      const std::size_t fits = std::min(count, static_cast<std::size_t>(kWidth - column_));
      out.Append(text.data(), fits);
      text.remove_prefix(fits);
      count -= fits;
      column_ += static_cast<int>(fits);
      if (column_ == kWidth) LineEnd(out);
    }
  }
  // A control byte: 13 returns to the line's start, 8 goes back one, the
  // rest stay.
  void Control(unsigned char c) {
    if (c == 13) {
      column_ = 0;
    } else if (c == 8) {
      if (column_ > 0) --column_;
    }
  }
  void PutUtf8(std::string_view text, Ending ending, PrinterBytes& out);
  void PutEnding(Ending ending, PrinterBytes& out) {
    switch (ending) {
      case Ending::NewLine:
        LineEnd(out);
        break;
      case Ending::SameLine:
        break;
      case Ending::NextZone: {
        // blanks to the next zone, or a line end when no whole zone is left
        const int blanks = kZoneWidth - column_ % kZoneWidth;
        if (kWidth - column_ < blanks + kZoneWidth) {
          LineEnd(out);
        } else {
          out.AppendBlanks(static_cast<std::size_t>(blanks));
          column_ += blanks;
        }
        break;
      }
    }
  }
  void LineEnd(PrinterBytes& out) {
    out.AppendLineEnd();
    column_ = 0;
  }
  int column_ = 0;  // printable bytes on the line so far
};

// Where printer bytes go. Each call answers 0 or the error number of its
// failure; a failed call may be made again.
class PrinterPort {
 public:
  virtual ~PrinterPort() = default;
  virtual int Open() = 0;
  // Writes some of the bytes; `written` is how many went out.
  virtual int Write(const char* data, std::size_t size, std::size_t& written) = 0;
  // Returns when every byte written has gone out (a port may keep some).
  virtual int Drain() { return 0; }
  virtual int Close() = 0;
  // When the job is given up (the return to the main menu, every end of
  // the program), before anything pending is sent: drops the open job so
  // that nothing of it prints and lets go of the port, never raising; true
  // when the port could. False for a port whose bytes are out as they are
  // written: what is pending is then sent as far as the port takes it
  // without waiting, and the port closed as usual.
  virtual bool Cancel() { return false; }

  // The name the next job is known by where jobs have names (a CUPS queue).
  virtual void TitleJob(std::string_view) {}
  // Once open: the file or device the bytes go to, when they go to one.
  struct FileIdentity {
    dev_t device = 0;
    ino_t inode = 0;
  };
  virtual std::optional<FileIdentity> File() const { return std::nullopt; }
  // Once open: true for a device, whose bytes go out at every line end, so
  // that a failure meets the line that caused it.
  virtual bool WritesThrough() const { return false; }
  // The printer by the name the user knows it by, and the system's reason
  // for the last failure (empty when it gave none).
  virtual FailureWhy Why() const { return {"printer", ""}; }
};

// What to set when there is no printer, after the reason that says so.
inline constexpr std::string_view kSetAPrinter = "set PRINTER=NAME, see lpstat -e, or FOLIMATIC_PRINTER=FILE";
// `reason`, then "; " and what to set.
std::string WithWhatToSet(std::string_view reason);

// A file or device every byte is appended to, through `io`; with no path,
// the port that says that there is no printer (68). A path that is not
// there or not ours (a missing folder, no permission, a folder) is no
// printer either (68); a write that fails is 57 on a device, and what the
// file system says (61 for a full disk) on a file.
std::unique_ptr<PrinterPort> MakePrinterPort(const std::optional<std::string>& path, std::shared_ptr<FileIo> io);

}  // namespace folimatic
