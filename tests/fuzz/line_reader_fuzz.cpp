// The line reader on any bytes, any block size, any read sizes and any
// longest line: the lines it gives, joined with the line ends they had, are
// the bytes before the first 26 without their NULs. A source whose start
// holds no 13 and a 10 is a Linux text file, whose lines a lone 10 ends as
// well. Asked to, it tells whether the source is UTF-8 text, the same for
// every line, as its start says when that was read whole.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/line_reader.h"
#include "platform/utf8_text.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/counted_tabs.h"

namespace {

using folimatic::LineReader;

// Hands out the data in pieces whose sizes come from the fuzzer, often
// shorter than asked for, as pipes and slow devices do.
class PieceSource : public folimatic::ByteSource {
 public:
  PieceSource(std::string_view data, std::vector<std::size_t> pieces) : data_(data), pieces_(std::move(pieces)) {}
  std::size_t Read(char* into, std::size_t size) override {
    FUZZ_CHECK(size > 0);
    FUZZ_CHECK(!ended_);  // nothing is asked for after the source said it was over
    std::size_t count = std::min(size, data_.size() - at_);
    if (!pieces_.empty()) count = std::min(count, std::max<std::size_t>(1, pieces_[next_++ % pieces_.size()]));
    std::copy_n(data_.data() + at_, count, into);
    at_ += count;
    if (count == 0) ended_ = true;
    return count;
  }

 private:
  std::string_view data_;
  std::vector<std::size_t> pieces_;
  std::size_t at_ = 0;
  std::size_t next_ = 0;
  bool ended_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  folimatic::fuzzing::FuzzInput input(data, size);
  const std::size_t blockSize = static_cast<std::size_t>(input.Between(1, 300));
  const std::uint8_t longest = input.Byte();
  const std::size_t maxLength = longest == 0 ? std::size_t{32767} : longest;
  std::vector<std::size_t> pieces;
  for (int n = input.Between(0, 4); n > 0; --n) pieces.push_back(input.Byte());
  const std::uint8_t atEndHabit = input.Byte();
  // when lines are counted in one go instead of read, and within what
  const std::uint8_t countHabit = input.Byte();
  const folimatic::CountLimits limits{.lines = input.Byte() % 16 == 0 ? SIZE_MAX : input.Byte() % 8,
                                      .bytes = input.Byte() % 2 == 0 ? SIZE_MAX : input.Word(),
                                      .formFeeds = input.Byte() % 4 == 0 ? SIZE_MAX : input.Byte() % 4};
  // the start that tells the kind: short, so that 13s also come after it
  const std::size_t lookSize = static_cast<std::size_t>(input.Between(1, 300));
  const std::string_view bytes = input.Rest();
  const std::string_view start = bytes.substr(0, lookSize);
  const bool linuxText = start.find('\r') == std::string_view::npos && start.find('\n') != std::string_view::npos;
  const bool askUtf8 = (longest & 1) != 0;
  // read in one piece, the start is looked at whole, up to a 26; a look
  // that fills up may have cut a character off
  const std::size_t sub = start.find('\x1a');
  const bool utf8 = askUtf8 && folimatic::IsUtf8Text(start.substr(0, sub), sub == std::string_view::npos &&
                                                                                bytes.size() >= lookSize);

  // What the lines must give back.
  std::string expected;
  for (const char c : bytes.substr(0, bytes.find('\x1a'))) {
    if (c != '\0') expected += c;
  }

  PieceSource source(bytes, pieces);
  LineReader reader(maxLength, blockSize, lookSize);
  if (askUtf8) reader.LookForUtf8Text();
  std::size_t at = 0;
  std::string line;
  std::string lineSoFar;  // the text of the current line
  folimatic::SourceLine read;
  for (int pass = 0;; ++pass) {
    const bool askFirst = (atEndHabit >> (pass % 8)) & 1;
    if (askFirst) {
      const bool atEnd = reader.AtEnd(source);
      FUZZ_CHECK(reader.AtEnd(source) == atEnd);  // asking again changes nothing
      // the line given last stays where it is, whatever the asking read
      FUZZ_CHECK(read.text == line);
      if (atEnd) break;
    }
    if ((countHabit >> (pass % 8)) & 1) {
      // Whole lines at hand, counted: the text's next bytes as they stand,
      // every line with the new file's end, none longer than the longest.
      const folimatic::CountedLines counted = reader.CountRun(limits);
      FUZZ_CHECK(counted.lines <= limits.lines && counted.bytes.size() <= limits.bytes);
      FUZZ_CHECK(counted.formFeeds <= limits.formFeeds);
      FUZZ_CHECK(expected.compare(at, counted.bytes.size(), counted.bytes) == 0);
      std::size_t lines = 0;
      std::size_t lineStart = 0;
      std::size_t formFeeds = 0;
      std::size_t formFeedLines = 0;
      bool lineHoldsFormFeed = false;
      for (std::size_t i = 0; i < counted.bytes.size(); ++i) {
        const char c = counted.bytes[i];
        FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\r' || c == '\n' || c == '\f');
        if (c == '\f') {
          ++formFeeds;
          lineHoldsFormFeed = true;
        }
        if (c == '\r') FUZZ_CHECK(!linuxText && i + 1 < counted.bytes.size() && counted.bytes[i + 1] == '\n');
        if (c != '\n') continue;
        const std::size_t end = linuxText ? 1 : 2;
        FUZZ_CHECK(linuxText || (i > 0 && counted.bytes[i - 1] == '\r'));
        FUZZ_CHECK(i + 1 - end - lineStart <= maxLength);
        lineStart = i + 1;
        ++lines;
        formFeedLines += lineHoldsFormFeed ? 1 : 0;
        lineHoldsFormFeed = false;
      }
      FUZZ_CHECK(lines == counted.lines && lineStart == counted.bytes.size() && formFeeds == counted.formFeeds);
      FUZZ_CHECK(formFeedLines == counted.formFeedLines);
      FUZZ_CHECK(counted.tabs || counted.bytes.find('\t') == std::string_view::npos);
      // and the lines that hold a tab, each once, where it starts and its first tab
      const std::vector<folimatic::CountedTab> tabbed = folimatic::testing::CountedTabsOf(counted.bytes);
      FUZZ_CHECK(counted.tabbedCount == tabbed.size());
      for (std::size_t i = 0; i < tabbed.size() && i < counted.tabbedCount; ++i) {
        const folimatic::CountedTab& told = counted.tabbed[i];
        FUZZ_CHECK(told.start == tabbed[i].start && told.line == tabbed[i].line && told.firstTab == tabbed[i].firstTab);
      }
      at += counted.bytes.size();
      if (counted.lines > 0) {
        lineSoFar.clear();
        line.clear();
        read.text = {};
        continue;
      }
    }
    const LineReader::Result result = reader.ReadLine(source, read);
    line.assign(read.text);
    FUZZ_CHECK(read.utf8 == reader.Utf8Text());
    FUZZ_CHECK(askUtf8 || !read.utf8);
    FUZZ_CHECK(!(read.utf8 && read.plain));
    if (pieces.empty()) FUZZ_CHECK(read.utf8 == utf8);
    if (read.plain) {
      for (const char c : line) FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
    }
    if (result == LineReader::Result::NoLine) {
      FUZZ_CHECK(line.empty());
      break;
    }
    FUZZ_CHECK(line.size() <= maxLength);
    FUZZ_CHECK(expected.compare(at, line.size(), line) == 0);
    FUZZ_CHECK(line.find('\0') == std::string::npos);
    at += line.size();
    lineSoFar += line;
    // A 13 stays in the text only right after a 10 of the text; in a Linux
    // text file neither ever does.
    for (std::size_t i = lineSoFar.size() - line.size(); i < lineSoFar.size(); ++i) {
      if (linuxText) FUZZ_CHECK(lineSoFar[i] != '\r' && lineSoFar[i] != '\n');
      if (lineSoFar[i] == '\r') FUZZ_CHECK(i > 0 && lineSoFar[i - 1] == '\n');
    }
    if (result == LineReader::Result::TooLong) {
      FUZZ_CHECK(line.size() == maxLength);
      FUZZ_CHECK(at < expected.size());  // the line goes on
      lineSoFar.clear();  // its rest comes as a line of its own
      continue;
    }
    // The line ended at a 13 (with the 10 after it), in a Linux text file
    // also at a 10, or at the end of the text.
    if (at < expected.size() && linuxText && expected[at] == '\n') {
      ++at;
    } else if (at < expected.size()) {
      FUZZ_CHECK(expected[at] == '\r');
      FUZZ_CHECK(lineSoFar.empty() || lineSoFar.back() != '\n');
      ++at;
      if (at < expected.size() && expected[at] == '\n') ++at;
    }
    lineSoFar.clear();
  }
  FUZZ_CHECK(at == expected.size());
  FUZZ_CHECK(reader.AtEnd(source));
  FUZZ_CHECK(reader.ReadLine(source, line) == LineReader::Result::NoLine);
  return 0;
}
