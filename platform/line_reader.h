// Lines of a source file: the bytes are taken in large blocks and split
// into lines without looking at each byte on its own.
//
// Which bytes end a line is told by the first 64 KiB of the source, looked at
// before any line is given. When they hold no 13 and at least one 10, the
// source is a Linux text file: a 10 ends a line, and so does a 13, with a 10
// right after it belonging to that end. Otherwise a line ends at byte 13, and
// a 10 right after it belongs to that end (also when it comes in the next
// block); a 10 anywhere else stays in the text, and so does a 13 right after
// such a 10: the line goes on. In both kinds bytes 0 are dropped as if they
// were not there, and byte 26 ends the text: nothing after it is ever
// delivered. The end of the data, or a 26, ends a last line without an end.
//
// Asked to, the reader also tells from that start whether the source is
// UTF-8 text (see Utf8Text).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/source_line.h"

namespace folimatic {

// What LineReader::CountRun counts at most: lines, bytes with their ends,
// the longest line (64 or more, else nothing is counted), and form feeds.
// A form feed stops the count, but for a job that makes every form feed a
// blank: the first `formFeeds` of them are counted over, with their lines
// (but in a UTF-8 source, where every form feed stops it).
struct CountLimits {
  std::size_t lines = SIZE_MAX;
  std::size_t bytes = SIZE_MAX;
  std::size_t longest = SIZE_MAX;
  std::size_t formFeeds = 0;
};

// Where the blocks come from.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` bytes into `into`; the count, 0 at the end of the data.
  // Failures are the source's business: it returns only with data or at the
  // end, or throws.
  virtual std::size_t Read(char* into, std::size_t size) = 0;
};

class LineReader {
 public:
  static constexpr std::size_t kDefaultBlockSize = 64 * 1024;
  // How much of the source's start tells which bytes end its lines.
  static constexpr std::size_t kLookSize = 64 * 1024;

  enum class Result {
    Line,     // a line is in `line`
    TooLong,  // the line goes on past the longest line: `line` holds its start
    NoLine,   // no byte was left
  };

  // `maxLength`: the longest line, not counting its end. `lookSize`: how
  // much of the start tells the source's kind, and `wide`: whether CountRun
  // looks at 32 bytes at a time where the processor can (other than 64 KiB
  // and true only for trying the reader out).
  explicit LineReader(std::size_t maxLength, std::size_t blockSize = kDefaultBlockSize,
                      std::size_t lookSize = kLookSize, bool wide = true);
  // Tells the keeper, if there is one, that the runs go.
  ~LineReader();
  LineReader(const LineReader&) = delete;
  LineReader& operator=(const LineReader&) = delete;

  // True when no byte is left, or the next byte is 26.
  bool AtEnd(ByteSource& source) {
    if (TextAhead()) return false;
    return AtEndAfterSkipping(source);
  }
  // Most of the time the next byte is plain text at hand: then the text is
  // not at its end, and no block need be read to say so.
  bool TextAhead() const { return pos_ < textEnd_ && !dropTen_ && data_[pos_] != 0; }
  // The next line without its end. Its text is in one of the reader's blocks
  // or its own storage and stays there until the next ReadLine; after
  // TooLong the rest of the line comes as the next line. `line.copy` is not
  // touched.
  Result ReadLine(ByteSource& source, SourceLine& line) {
    return ReadQuickly(line) ? Result::Line : ReadLineSlowly(source, line);
  }
  // Most lines lie in the block at hand and their first byte below 32 is
  // the 13 (in a Linux text file the 10) that ends them: such a line is
  // taken without the source, and true said; false leaves everything as it
  // was.
  bool ReadQuickly(SourceLine& line) {
    if (!TextAhead()) return false;
    const std::size_t c = NextControl(pos_);
    if (c >= textEnd_) return false;
    if (data_[c] != kCr) return ReadQuicklyToLineFeed(line, c);
    if (c - pos_ > maxLength_) return false;
    GiveLine(line, c);
    TakeLineEnd(c, kCr);
    return true;
  }
  // The same into `line`, whose storage is reused.
  Result ReadLine(ByteSource& source, std::string& line);
  // Takes the whole lines at hand in the block whose only bytes below 32
  // are tabs, up to `most` of them, as ReadLine would give them one by one;
  // false, with nothing taken, when the next line is not one. The runs of a
  // block stay where they are until the next block is read.
  bool TakeRun(LineRun& run, std::size_t most);
  // Counts the whole lines at hand in the block whose only bytes below 32
  // are tabs (and the form feeds the limits let it go over) and whose ends
  // are the new file's (see LineRun::newFileEnds), up to the first line
  // that is not so or the limits, and goes past them: their bytes, which
  // stay as a run's do, and how many (none when the next line is not one).
  // Lines of UTF-8 text are counted as any others. For a reader that needs
  // no line on its own.
  CountedLines CountRun(CountLimits limits = {});
  // Who is told before the runs given so far go (none: nullptr).
  void KeepRuns(RunKeeper* keeper) { keeper_ = keeper; }

  // True for a Linux text file, whose lines a lone 10 ends; known once the
  // reader has been asked for a line or whether the text is at its end
  // (until then false).
  bool LineFeedEndsLines() const { return quickEnd_ == kLf; }
  // Before the source is first read: the reader is to tell whether it is
  // UTF-8 text. Otherwise it never is.
  void LookForUtf8Text() { lookForUtf8_ = true; }
  // True, when asked for, for a source whose start, as far as it was looked
  // at, is UTF-8 text up to its first 26 (see IsUtf8Text): the first 64 KiB
  // of a file; of a source such as a pipe, the bytes up to the end of the
  // read that brought a 13, if one came earlier. A character that the 64
  // KiB limit cuts off counts as whole. Known when LineFeedEndsLines is;
  // every line given then says so (SourceLine::utf8), and nothing is
  // asked of the bytes after the start.
  bool Utf8Text() const { return utf8Text_; }

 private:
  static constexpr char kCr = 13;
  static constexpr char kLf = 10;

  Result ReadLineSlowly(ByteSource& source, SourceLine& line);
  // The same for a line whose first byte below 32, at `c`, is not a 13: a
  // Linux text file's line up to its 10. (Apart, so that the quick look at
  // a file of 13 10 ends stays as small as it can be.)
  bool ReadQuicklyToLineFeed(SourceLine& line, std::size_t c);
  // The bytes from pos_ up to `end` in this block as the line.
  void GiveLine(SourceLine& line, std::size_t end) {
    line.text = std::string_view(data_ + pos_, end - pos_);
    line.plain = !utf8Text_;
    line.utf8 = utf8Text_;
    lineBlock_ = current_;
  }
  // Goes past the byte `end` at `at` that ends a line. A lone 10 is the
  // whole end; after a 13 the 10 that follows it is taken too when it is at
  // hand, otherwise the next look at the text drops it.
  void TakeLineEnd(std::size_t at, char end) {
    pos_ = at + 1;
    if (end == kLf) return;
    if (pos_ < textEnd_ && data_[pos_] != 0) {
      if (data_[pos_] == kLf) ++pos_;
    } else {
      dropTen_ = true;
    }
  }
  // Skips NULs and the 10 of a line end, reading blocks as needed.
  bool AtEndAfterSkipping(ByteSource& source);
  // Reads the next block, into the other buffer when this one holds the
  // line given last, so that the line stays where it is; false at the end of
  // the text.
  bool Refill(ByteSource& source);
  // Reads the source's start into `look_` and tells from it which bytes end
  // lines.
  void Look(ByteSource& source);
  // Up to `size` bytes of the source: first those looked at, then the rest.
  std::size_t Take(ByteSource& source, char* into, std::size_t size);
  // The first byte below 32 at or after `from`; there is always one at
  // textEnd_ (a 26, or a 0 put behind the data).
  std::size_t NextControl(std::size_t from) {
    const std::size_t base = from & ~std::size_t{63};
    if (base == maskBase_) {
      const std::uint64_t bits = mask_ & (~std::uint64_t{0} << (from & 63));
      if (bits != 0) return base + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
    return NextControlFurther(from);
  }
  std::size_t NextControlFurther(std::size_t from);
  // The `lines` taken from `first` up to pos_, whose starts and lengths
  // lie in the run room not yet taken, as the run given.
  void GiveRun(LineRun& run, std::size_t first, std::size_t lines, bool newFileEnds, bool tabs);

  std::size_t maxLength_;
  std::size_t blockSize_;
  bool wide_;  // CountRun may look at 32 bytes at a time
  std::unique_ptr<char[]> blocks_[2];
  int current_ = 0;
  int lineBlock_ = -1;  // the block that holds the line given last, if one does
  char* data_;               // the block in use
  std::size_t pos_ = 0;      // the next byte
  std::size_t end_ = 0;      // behind the bytes of the block
  std::size_t textEnd_ = 0;  // the 26 in the block, or end_
  bool dataOver_ = false;    // the source has no more bytes
  bool textOver_ = false;    // a 26 was reached
  bool dropTen_ = false;     // the last line ended at a 13: a 10 next is its end
  // Which bytes below 32 the 64 bytes from maskBase_ hold, one bit each.
  std::size_t maskBase_ = SIZE_MAX;
  std::uint64_t mask_ = 0;
  std::string spill_;  // a line that is not in one piece of a block
  // Tells the keeper that the runs go: before a block is read, and at the
  // end.
  void LetRunsGo() {
    if (keeper_ != nullptr) keeper_->LettingGoOfRuns();
    runRoomTaken_ = 0;
  }
  // Where the lines of the block's runs start and how long they are, one
  // run after the other, each with one start more than lines, in the first
  // runRoomTaken_ of runRoom_ places.
  std::unique_ptr<std::uint32_t[]> runStarts_;
  std::unique_ptr<std::uint32_t[]> runLengths_;
  std::size_t runRoom_ = 0;
  std::size_t runRoomTaken_ = 0;
  // the tabbed lines of the last lines counted
  std::vector<CountedTab> tabbed_;
  RunKeeper* keeper_ = nullptr;
  // The byte that ends most lines: 13, or 10 in a Linux text file.
  char quickEnd_ = kCr;
  bool lookForUtf8_ = false;
  bool utf8Text_ = false;
  // The source's start, read to tell its kind and handed out again as blocks:
  // [lookTaken_, lookSize_) of look_ is still to come.
  bool looked_ = false;
  bool lookReachedEnd_ = false;  // the source was over within its start
  std::size_t lookLimit_;
  std::unique_ptr<char[]> look_;
  std::size_t lookSize_ = 0;
  std::size_t lookTaken_ = 0;
};

}  // namespace folimatic
