// Lines of a source file: the bytes are taken in large blocks and split
// into lines without looking at each byte on its own.
//
// A line ends at byte 13, and a 10 right after it belongs to that end (also
// when it comes in the next block). A 10 anywhere else stays in the text, and
// so does a 13 right after such a 10: the line goes on. Bytes 0 are dropped as
// if they were not there. Byte 26 ends the text: nothing after it is ever
// delivered. The end of the data, or a 26, ends a last line without a 13.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace folimatic {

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

  enum class Result {
    Line,     // a line is in `line`
    TooLong,  // the line goes on past the longest line: `line` holds its start
    NoLine,   // no byte was left
  };

  // `maxLength`: the longest line, not counting its end.
  explicit LineReader(std::size_t maxLength, std::size_t blockSize = kDefaultBlockSize);

  // True when no byte is left, or the next byte is 26.
  bool AtEnd(ByteSource& source) {
    if (TextAhead()) return false;
    return AtEndAfterSkipping(source);
  }
  // Most of the time the next byte is plain text at hand: then the text is
  // not at its end, and no block need be read to say so.
  bool TextAhead() const { return pos_ < nextNul_ && !dropTen_; }
  // The next line without its end into `line`, whose storage is reused. After
  // TooLong the rest of the line comes as the next line.
  Result ReadLine(ByteSource& source, std::string& line);

 private:
  // Skips NULs and the 10 of a line end, reading blocks as needed.
  bool AtEndAfterSkipping(ByteSource& source);
  // Reads the next block when the current one is used up; false at the end.
  bool Fill(ByteSource& source) { return pos_ < textEnd_ || Refill(source); }
  bool Refill(ByteSource& source);
  void FindNul(std::size_t from);

  std::size_t maxLength_;
  std::size_t blockSize_;
  std::unique_ptr<char[]> block_;
  std::size_t pos_ = 0;     // the next byte
  std::size_t end_ = 0;     // behind the bytes of the block
  std::size_t textEnd_ = 0; // the 26 in the block, or end_
  std::size_t nextNul_ = 0; // the next 0 at or after pos_, or textEnd_
  bool dataOver_ = false;   // the source has no more bytes
  bool textOver_ = false;   // a 26 was reached
  bool dropTen_ = false;    // the last line ended at a 13: a 10 next is its end
};

}  // namespace folimatic
