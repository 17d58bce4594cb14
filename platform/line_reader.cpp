#include "platform/line_reader.h"

#include <cstring>

namespace folimatic {

namespace {
constexpr char kCr = 13;
constexpr char kLf = 10;
constexpr char kEndOfText = 26;
}  // namespace

LineReader::LineReader(std::size_t maxLength, std::size_t blockSize)
    : maxLength_(maxLength), blockSize_(blockSize == 0 ? 1 : blockSize), block_(new char[blockSize_]) {}

void LineReader::FindNul(std::size_t from) {
  const void* nul = std::memchr(block_.get() + from, 0, textEnd_ - from);
  nextNul_ = nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - block_.get()) : textEnd_;
}

bool LineReader::Refill(ByteSource& source) {
  if (textOver_) return false;
  if (pos_ < end_) {
    // The block holds a 26 at pos_: the text is over.
    textOver_ = true;
    return false;
  }
  if (dataOver_) return false;
  // Nothing of the old block is needed any more: the line being read is
  // already in the caller's string.
  pos_ = end_ = textEnd_ = nextNul_ = 0;
  const std::size_t count = source.Read(block_.get(), blockSize_);
  if (count == 0) {
    dataOver_ = true;
    return false;
  }
  end_ = count;
  const void* sub = std::memchr(block_.get(), kEndOfText, end_);
  textEnd_ = sub ? static_cast<std::size_t>(static_cast<const char*>(sub) - block_.get()) : end_;
  FindNul(0);
  if (textEnd_ == 0) {
    textOver_ = true;
    return false;
  }
  return true;
}

bool LineReader::AtEndAfterSkipping(ByteSource& source) {
  for (;;) {
    if (!Fill(source)) return true;
    if (pos_ == nextNul_) {
      FindNul(++pos_);
      continue;
    }
    if (dropTen_) {
      dropTen_ = false;
      if (block_[pos_] == kLf) {
        ++pos_;
        continue;
      }
    }
    return false;
  }
}

LineReader::Result LineReader::ReadLine(ByteSource& source, std::string& line) {
  line.clear();
  if (AtEnd(source)) return Result::NoLine;
  bool afterTen = false;  // the last byte of the line so far is a 10
  while (Fill(source)) {
    if (pos_ == nextNul_) {
      FindNul(++pos_);
      continue;
    }
    // A run without 0 and 26 bytes: [pos_, stop).
    const char* data = block_.get();
    const std::size_t stop = nextNul_;
    std::size_t from = pos_;
    for (;;) {
      const void* found = std::memchr(data + from, kCr, stop - from);
      if (!found) break;
      const std::size_t cr = static_cast<std::size_t>(static_cast<const char*>(found) - data);
      const bool followsTen = cr > pos_ ? data[cr - 1] == kLf : afterTen;
      if (!followsTen) {
        const std::size_t count = cr - pos_;
        if (line.size() + count > maxLength_) break;  // too long: taken below
        line.append(data + pos_, count);
        pos_ = cr + 1;
        // The 10 of the line end, when it is at hand; otherwise the next
        // look at the text drops it.
        if (pos_ < stop && data[pos_] == kLf) {
          ++pos_;
        } else {
          dropTen_ = true;
        }
        return Result::Line;
      }
      from = cr + 1;
      if (from == stop) break;
    }
    std::size_t count = stop - pos_;
    if (line.size() + count > maxLength_) {
      count = maxLength_ - line.size();
      line.append(data + pos_, count);
      pos_ += count;
      return Result::TooLong;
    }
    line.append(data + pos_, count);
    afterTen = data[stop - 1] == kLf;
    pos_ = stop;
  }
  return Result::Line;
}

}  // namespace folimatic
