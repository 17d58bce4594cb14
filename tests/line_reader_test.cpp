#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace folimatic {
namespace {

// Bytes from a string, at most `chunk` at a time (a pipe gives short reads).
class StringSource final : public ByteSource {
 public:
  explicit StringSource(std::string bytes, std::size_t chunk = SIZE_MAX) : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t Read(char* into, std::size_t size) override {
    const std::size_t count = std::min({size, chunk_, bytes_.size() - pos_});
    bytes_.copy(into, count, pos_);
    pos_ += count;
    ++reads_;
    return count;
  }
  int Reads() const { return reads_; }

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
  int reads_ = 0;
};

constexpr std::size_t kMax = 32767;

std::vector<std::string> AllLines(const std::string& bytes, std::size_t blockSize, std::size_t chunk = SIZE_MAX) {
  StringSource source(bytes, chunk);
  LineReader reader(kMax, blockSize);
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd(source)) {
    EXPECT_EQ(reader.ReadLine(source, line), LineReader::Result::Line);
    lines.push_back(line);
  }
  EXPECT_EQ(reader.ReadLine(source, line), LineReader::Result::NoLine);
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, SplitsLinesAsTheTableSaysWhateverTheBlockSize) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  const std::vector<Case> cases = {
      {"CR LF", "a\r\nbc\r\n", {"a", "bc"}},
      {"a lone LF stays in the line", "a\nb\r\n", {"a\nb"}},
      {"a lone CR ends a line", "a\rb\r", {"a", "b"}},
      {"LF CR: the CR after an LF goes on", "a\n\rb\r", {"a\n\rb"}},
      {"LF CR at a line's start", "\n\rx\r\n", {"\n\rx"}},
      {"an LF after the line end opens the next line", "a\r\n\nb\r\n", {"a", "\nb"}},
      {"CR CR gives an empty line", "a\r\r\n", {"a", ""}},
      {"empty lines", "\r\n\r\n", {"", ""}},
      {"NUL bytes are dropped", std::string("a\0b\r\n\0\0c\r\n", 10), {"ab", "c"}},
      {"a 26 inside a line ends it and the text", "ab\x1a" "cd\r\nef\r\n", {"ab"}},
      {"a 26 right after a CR", "a\r\x1a" "b\r\n", {"a"}},
      {"a 26 right after CR LF", "a\r\n\x1a\r\n", {"a"}},
      {"a 26 first", "\x1a" "abc", {}},
      {"no final CR", "a\r\nlast", {"a", "last"}},
      {"a final lone LF belongs to the last line", "a\r\nb\n", {"a", "b\n"}},
      {"empty file", "", {}},
      {"only NULs", std::string(5, '\0'), {}},
      {"a NUL between CR and LF: the LF still belongs to the end", std::string("a\r\0\nb", 5), {"a", "b"}},
      {"a NUL between LF and CR: the CR still goes on", std::string("a\n\0\rb\r", 6), {"a\n\rb"}},
      {"a NUL before a 26", std::string("a\0\x1a" "b", 4), {"a"}},
  };
  for (const Case& c : cases) {
    for (std::size_t block : {1, 2, 3, 5, 64 * 1024}) {
      SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
      EXPECT_EQ(AllLines(c.bytes, block), c.lines);
      EXPECT_EQ(AllLines(c.bytes, 64, 1), c.lines) << "one byte per read";
    }
  }
}

TEST(LineReader, ALinuxTextFileEndsALineAtEachLineFeed) {
  struct Case {
    const char* name;
    std::string bytes;
    Lines lines;
  };
  // 64 KiB: a 10, "a", NULs, then "b" as the last byte but one
  const std::string start = "\na" + std::string(LineReader::kLookSize - 4, '\0') + "b";
  std::string lfLines;
  Lines lfLinesRead;
  for (std::size_t n = 0; n < LineReader::kLookSize / 8; ++n) {
    lfLines += "1234567\n";
    lfLinesRead.push_back("1234567");
  }
  Lines thenMore = lfLinesRead;
  thenMore.insert(thenMore.end(), {"a", "b", "", "c"});
  const std::vector<Case> cases = {
      {"LF ends", "a\nbc\n", {"a", "bc"}},
      {"empty lines and no last end", "\n\na\n\nb", {"", "", "a", "", "b"}},
      {"NUL bytes are dropped", std::string("a\0b\n\0\nc\0", 9), {"ab", "", "c"}},
      {"a 26 ends the text", "ab\ncd\x1a" "ef\ngh\n", {"ab", "cd"}},
      {"a 26 right after an LF", "a\n\x1a" "b\n", {"a"}},
      {"only an LF", "\n", {""}},
      {"13s after the first 64 KiB end lines too, 13 10 as one end", lfLines + "a\r\nb\r\r\nc", thenMore},
      {"a 13 as the 64 KiB's last byte: ends at 13", start + "\rc\n", {"\nab", "c\n"}},
      {"a 13 just after them: ends at 10", start + "x\rc\n", {"", "abx", "c"}},
      {"no LF and no CR", "abc", {"abc"}},
  };
  for (const Case& c : cases) {
    for (std::size_t block : {1, 3, 4096, 64 * 1024}) {
      SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
      EXPECT_EQ(AllLines(c.bytes, block), c.lines);
    }
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AllLines(c.bytes, 64, 1), c.lines) << "one byte per read";
  }
}

TEST(LineReader, TheCrLfEndSplitAcrossTwoBlocks) {
  // The CR is the last byte of the first block, the LF the first of the next.
  StringSource source("ab\r\ncd\r\n");
  LineReader reader(kMax, 3);
  std::string line;
  ASSERT_EQ(reader.ReadLine(source, line), LineReader::Result::Line);
  EXPECT_EQ(line, "ab");
  EXPECT_EQ(source.Reads(), 1);
  ASSERT_FALSE(reader.AtEnd(source));
  ASSERT_EQ(reader.ReadLine(source, line), LineReader::Result::Line);
  EXPECT_EQ(line, "cd");
  EXPECT_TRUE(reader.AtEnd(source));
}

TEST(LineReader, TheLongestLineAndOneByteMore) {
  // in a file of 13 10 ends and in a Linux text file
  for (const std::string end : {"\r\n", "\n"}) {
    for (std::size_t block : {7, 4096, 256 * 1024}) {
      SCOPED_TRACE(::testing::PrintToString(end) + " block " + std::to_string(block));
      {
        StringSource source(std::string(kMax, 'x') + end + "next" + end);
        LineReader reader(kMax, block);
        std::string line;
        ASSERT_EQ(reader.ReadLine(source, line), LineReader::Result::Line);
        EXPECT_EQ(line.size(), kMax);
        ASSERT_EQ(reader.ReadLine(source, line), LineReader::Result::Line);
        EXPECT_EQ(line, "next");
      }
      {
        // NUL bytes do not count.
        std::string bytes = std::string(kMax, 'x');
        bytes.insert(100, 3, '\0');
        StringSource source(bytes + end);
        LineReader reader(kMax, block);
        std::string line;
        ASSERT_EQ(reader.ReadLine(source, line), LineReader::Result::Line);
        EXPECT_EQ(line.size(), kMax);
      }
      {
        StringSource source(std::string(kMax, 'x') + "yz" + end + "next" + end);
        LineReader reader(kMax, block);
        std::string line;
        ASSERT_EQ(reader.ReadLine(source, line), LineReader::Result::TooLong);
        EXPECT_EQ(line, std::string(kMax, 'x'));
        // Going on takes the rest of the line.
        ASSERT_EQ(reader.ReadLine(source, line), LineReader::Result::Line);
        EXPECT_EQ(line, "yz");
      }
    }
  }
}

TEST(LineReader, ALineStaysWhereItIsWhileTheEndIsLookedFor) {
  // Blocks of 8 bytes: asking whether the text is over reads the next block
  // (or several, when they hold only NULs), and the line given last, which
  // lies in the block before, must not move.
  for (const std::string& bytes : {std::string("1234567\r"), std::string("123456\r\n"), std::string("12\r345\r\n6\r\n"),
                                   std::string("ab\r\n") + std::string(20, '\0')}) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    StringSource source(bytes + std::string(20, 'x'));
    LineReader reader(kMax, 8);
    SourceLine line;
    std::vector<std::string> seen;
    while (!reader.AtEnd(source)) {
      if (!seen.empty()) {
        EXPECT_EQ(line.text, seen.back());
      }
      reader.ReadLine(source, line);
      seen.emplace_back(line.text);
    }
    EXPECT_EQ(line.text, seen.back());
    EXPECT_EQ(seen.back(), std::string(20, 'x'));
  }
}

TEST(LineReader, SaysPlainOnlyOfLinesWithoutControlBytes) {
  struct Case {
    std::string bytes;
    std::string text;
    bool plain;
  };
  const std::vector<Case> cases = {
      {"plain text\r\n", "plain text", true},
      {"\r\n", "", true},
      {"a\tb\r\n", "a\tb", false},
      {"a\fb\r\n", "a\fb", false},
      {"a\nb\r\n", "a\nb", false},
      {"a\n\rb\r\n", "a\n\rb", false},
      {std::string("a\0b\r\n", 5), "ab", true},
      {"last line", "last line", true},
      {"\x7f\xff high bytes\r\n", "\x7f\xff high bytes", true},
  };
  for (const Case& c : cases) {
    for (std::size_t block : {2, 5, 4096}) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes) + " block " + std::to_string(block));
      StringSource source(c.bytes);
      LineReader reader(kMax, block);
      SourceLine line;
      ASSERT_EQ(reader.ReadLine(source, line), LineReader::Result::Line);
      EXPECT_EQ(line.text, c.text);
      EXPECT_EQ(line.plain, c.plain);
    }
  }
}

TEST(LineReader, TellsFromItsStartWhetherTheSourceIsUtf8Text) {
  struct Case {
    const char* name;
    std::string bytes;
    std::size_t lookSize;
    std::size_t chunk;  // the most a read gives
    bool utf8;
  };
  const std::string kLook = std::string(20, 'x') + "\r\n";  // the first 22 bytes, all ASCII
  const std::vector<Case> cases = {
      {"accented letters", "caf\xC3\xA9\r\nna\xC3\xAFve\r\n", 64, SIZE_MAX, true},
      {"box drawing in a Linux text file", "\xE2\x94\x8C\xE2\x94\x90\n", 64, SIZE_MAX, true},
      {"ASCII alone", "plain\r\ntext\r\n", 64, SIZE_MAX, false},
      {"a code page byte", "caf\x82\r\n\xC3\xA9\r\n", 64, SIZE_MAX, false},
      {"a character cut at the end of the look", "abcd\xC3\xA9 end\r\n", 5, SIZE_MAX, true},
      {"a character cut at the end of the source", "abcd\xC3", 64, SIZE_MAX, false},
      {"a byte of no character after the look", "\xC3\xA9 line\n\xFF\n", 8, SIZE_MAX, true},
      {"only ASCII in the look", kLook + "\xC3\xA9\r\n", 22, SIZE_MAX, false},
      {"what follows a 26 is no text", "\xC3\xA9\r\n\x1a\xFF", 64, SIZE_MAX, true},
      // a source that gives little at a time is looked at up to the read
      // that brought a 13, as its line ends are
      {"a pipe's first 13", "\xC3\xA9\r\n\xFF\r\n", 64, 4, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool asked : {true, false}) {
      StringSource source(c.bytes, c.chunk);
      LineReader reader(kMax, 8, c.lookSize);
      if (asked) reader.LookForUtf8Text();
      std::string text;
      SourceLine line;
      while (reader.ReadLine(source, line) == LineReader::Result::Line) {
        EXPECT_EQ(line.utf8, asked && c.utf8) << ::testing::PrintToString(std::string(line.text));
        EXPECT_FALSE(line.utf8 && line.plain);  // its characters are to be looked at
        text += line.text;
      }
      EXPECT_EQ(reader.Utf8Text(), asked && c.utf8);
      // the bytes are given as they are, whatever the reader took them for
      std::string expected = c.bytes.substr(0, c.bytes.find('\x1a'));
      std::erase(expected, '\r');
      std::erase(expected, '\n');
      EXPECT_EQ(text, expected);
    }
  }
}

TEST(LineReader, TheCallersStringKeepsItsStorage) {
  StringSource source("a fairly long first line of text\r\nb\r\n");
  LineReader reader(kMax, 8);
  std::string line;
  reader.ReadLine(source, line);
  const std::size_t capacity = line.capacity();
  const char* storage = line.data();
  reader.ReadLine(source, line);
  EXPECT_EQ(line, "b");
  EXPECT_EQ(line.capacity(), capacity);
  EXPECT_EQ(line.data(), storage);
}

// Whatever the bytes, the lines with their ends put back give the text up to
// the first 26 without its NUL bytes. Where a 13 is among the first bytes, or
// no 10, a line holds a 13 only right after a 10; otherwise a line holds
// neither and each ended at a 10 or at a 13 (with the 10 after it).
TEST(LineReader, LinesAndTheirEndsGiveBackTheText) {
  std::mt19937 random(20240611);
  const char alphabet[] = {'a', 'b', '\r', '\r', '\n', '\n', '\0', '\x1a'};
  for (int round = 0; round < 600; ++round) {
    const std::size_t length = random() % 200;
    std::string bytes;
    // every third text without 13s, a Linux text file when it holds a 10
    const std::size_t kinds = round % 3 == 0 ? 2 : 4;
    for (std::size_t i = 0; i < length; ++i) {
      // The 26 is rare, so that most texts run long.
      const std::size_t pick = random() % (round % 4 == 0 ? 8 : 7);
      bytes += pick >= 2 && pick < 4 && kinds == 2 ? '\n' : alphabet[pick];
    }
    std::string front;
    if (round % 5 == 0) {
      // 13s behind a start of 64 KiB that holds none
      for (std::size_t n = 0; n < LineReader::kLookSize / 8; ++n) front += "1234567\n";
    }
    bytes = front + bytes;
    const bool linuxText = bytes.substr(0, LineReader::kLookSize).find('\r') == std::string::npos &&
                           bytes.substr(0, LineReader::kLookSize).find('\n') != std::string::npos;
    std::string text = bytes.substr(0, bytes.find('\x1a'));
    std::erase(text, '\0');
    for (std::size_t block : {1, 2, 3, 16, 4096}) {
      if (!front.empty() && block < 16) continue;
      SCOPED_TRACE(::testing::PrintToString(bytes.substr(front.size())) + " block " + std::to_string(block) +
                   (front.empty() ? "" : " behind 64 KiB of LF lines"));
      const Lines lines = AllLines(bytes, block);
      std::size_t pos = 0;
      for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string& line = lines[n];
        for (std::size_t i = 0; i < line.size(); ++i) {
          if (linuxText) {
            ASSERT_TRUE(line[i] != '\r' && line[i] != '\n') << "a 10 or a 13 ends a line";
          } else if (line[i] == '\r') {
            ASSERT_TRUE(i > 0 && line[i - 1] == '\n') << "a 13 ends a line";
          }
        }
        ASSERT_EQ(text.substr(pos, line.size()), line);
        pos += line.size();
        if (pos == text.size()) {
          ASSERT_EQ(n + 1, lines.size()) << "only the last line ends with the text";
          break;
        }
        if (linuxText && text[pos] == '\n') {
          ++pos;
          continue;
        }
        ASSERT_EQ(text[pos], '\r');
        ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
      }
      ASSERT_EQ(pos, text.size());
    }
  }
}


// Keeps every run it is shown, with its lines as they were, and finds them
// the same whenever it is told that they go.
class RunsKeptUntilTold final : public RunKeeper {
 public:
  void Keep(const LineRun& run) {
    Lines lines;
    for (std::size_t i = 0; i < run.lines; ++i) lines.emplace_back(run.Line(i));
    kept_.emplace_back(run, std::move(lines));
  }
  void LettingGoOfRuns() override {
    for (const auto& [run, lines] : kept_) {
      for (std::size_t i = 0; i < run.lines; ++i) EXPECT_EQ(run.Line(i), lines[i]) << "a run kept until told";
    }
    kept_.clear();
  }
  bool Empty() const { return kept_.empty(); }

 private:
  std::vector<std::pair<LineRun, Lines>> kept_;
};

// Runs of lines taken now and then between lines read one by one give
// the same lines as reading them all one by one, each run's ends of one kind
// as the run says: a lone 10 in a Linux text file, else 13 10 throughout or
// a 13 without a 10 at hand throughout. A run stays where it is until the
// reader tells that the runs go: before the next block, and at its end.
TEST(LineReader, RunsGiveTheLinesReadLineGivesWithTheirEnds) {
  std::mt19937 random(20261225);
  const char alphabet[] = {'a', 'b', 'c', 'd', 'e', 'f', '\t', '\r', '\r', '\n', '\n', '\0', '\f'};
  for (int round = 0; round < 400; ++round) {
    std::string bytes;
    const bool noCr = round % 3 == 0;
    // mostly plain bytes, so that most lines come in runs, some of them
    // longer than the 64 bytes looked at at once
    const std::size_t letters = 1 + random() % 100;
    for (std::size_t i = random() % 1000; i > 0; --i) {
      const char byte = random() % letters == 0 ? alphabet[random() % std::size(alphabet)] : 'x';
      bytes += noCr && byte == '\r' ? '\n' : byte;
    }
    const std::size_t longest = round % 2 == 0 ? kMax : 1 + random() % 100;
    const bool linuxText = bytes.find('\r') == std::string::npos && bytes.find('\n') != std::string::npos;
    for (std::size_t block : {1, 3, 16, 100, 4096}) {
      for (const bool wide : {false, true}) {
        SCOPED_TRACE(::testing::PrintToString(bytes) + " block " + std::to_string(block) + " longest " +
                     std::to_string(longest) + (wide ? " wide" : " narrow"));
        // what ReadLine gives one by one, pieces of lines too long included
        Lines expected;
        {
          StringSource source(bytes);
          LineReader reader(longest, block);
          SourceLine line;
          while (!reader.AtEnd(source)) {
            reader.ReadLine(source, line);
            expected.emplace_back(line.text);
          }
        }
        StringSource source(bytes);
        RunsKeptUntilTold keeper;
        auto reader = std::make_unique<LineReader>(longest, block, LineReader::kLookSize, wide);
        reader->KeepRuns(&keeper);
        Lines lines;
        while (!reader->AtEnd(source)) {
          LineRun run;
          const std::size_t most = 1 + random() % 8;
          if (random() % 2 == 0 && reader->TakeRun(run, most)) {
            ASSERT_GT(run.lines, 0u);
            ASSERT_LE(run.lines, most);
            keeper.Keep(run);
            bool tabs = false;
            for (std::size_t i = 0; i < run.lines; ++i) {
              lines.emplace_back(run.Line(i));
              const std::string_view end = run.text.substr(run.starts[i] + run.lengths[i],
                                                           run.starts[i + 1] - run.starts[i] - run.lengths[i]);
              ASSERT_EQ(end, linuxText ? "\n" : run.newFileEnds ? "\r\n" : "\r") << "line " << i;
              ASSERT_LE(run.lengths[i], longest) << "line " << i;
              for (const char c : run.Line(i)) {
                ASSERT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\t') << "a run's line is plain";
                tabs = tabs || c == '\t';
              }
            }
            ASSERT_EQ(run.tabs, tabs) << "the run says whether its lines hold tabs";
            ASSERT_EQ(run.First(run.lines).Bytes(), run.text);
            continue;
          }
          SourceLine line;
          ASSERT_NE(reader->ReadLine(source, line), LineReader::Result::NoLine);
          lines.emplace_back(line.text);
        }
        ASSERT_EQ(lines, expected);
        reader.reset();
        ASSERT_TRUE(keeper.Empty()) << "told at the reader's end";
      }
    }
  }
}

TEST(LineReader, CountedRunsAreTheLinesReadLineGivesInOneGo) {
  std::mt19937 random(20261226);
  const char alphabet[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', '\t', '\r', '\r', '\n', '\n', '\0', '\f'};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const bool noCr = round % 3 == 0;
    // lines of up to about 200 bytes, so that some are longer than 64
    const std::size_t letters = 1 + random() % 200;
    for (std::size_t i = random() % 2000; i > 0; --i) {
      const char byte = random() % letters == 0 ? alphabet[random() % std::size(alphabet)] : 'x';
      bytes += noCr && byte == '\r' ? '\n' : byte;
      if (random() % 4000 == 0) bytes += '\x1a';
    }
    const std::size_t longest = round % 2 == 0 ? kMax : 64 + random() % 100;
    for (std::size_t block : {1, 3, 64, 100, 4096}) {
      for (const bool wide : {false, true}) {
        SCOPED_TRACE(::testing::PrintToString(bytes) + " block " + std::to_string(block) + " longest " +
                     std::to_string(longest) + (wide ? " wide" : " narrow"));
        // what ReadLine gives one by one, pieces of lines too long included
        std::vector<std::pair<std::string, LineReader::Result>> expected;
        {
          StringSource source(bytes);
          LineReader reader(longest, block);
          SourceLine line;
          while (!reader.AtEnd(source)) {
            const LineReader::Result result = reader.ReadLine(source, line);
            expected.emplace_back(line.text, result);
          }
        }
        const bool linuxText = bytes.find('\r') == std::string::npos && bytes.find('\n') != std::string::npos;
        StringSource source(bytes);
        LineReader reader(longest, block, LineReader::kLookSize, wide);
        std::size_t at = 0;
        while (!reader.AtEnd(source)) {
          ASSERT_LT(at, expected.size());
          if (random() % 3 != 0) {
            CountLimits limits;
            if (random() % 2 == 0) limits.lines = random() % 10;
            if (random() % 2 == 0) limits.bytes = random() % 300;
            if (random() % 2 == 0) limits.longest = 60 + random() % 100;
            if (random() % 2 == 0) limits.formFeeds = random() % 2 == 0 ? SIZE_MAX : random() % 3;
            const CountedLines counted = reader.CountRun(limits);
            if (counted.lines > 0) {
              ASSERT_LE(at + counted.lines, expected.size());
              ASSERT_LE(counted.lines, limits.lines);
              ASSERT_LE(counted.bytes.size(), limits.bytes);
              ASSERT_EQ(counted.formFeeds, static_cast<std::size_t>(std::ranges::count(counted.bytes, '\f')));
              ASSERT_LE(counted.formFeeds, limits.formFeeds);
              std::string lines;
              for (std::size_t i = at; i < at + counted.lines; ++i) {
                ASSERT_EQ(expected[i].second, LineReader::Result::Line) << "line " << i << " is whole";
                ASSERT_LE(expected[i].first.size(), limits.longest) << "line " << i;
                for (const char c : expected[i].first) {
                  ASSERT_TRUE(static_cast<unsigned char>(c) >= 32 || c == '\t' || c == '\f') << "line " << i;
                }
                lines += expected[i].first + (linuxText ? "\n" : "\r\n");
              }
              ASSERT_EQ(counted.bytes, lines) << "the lines with the new file's ends";
              at += counted.lines;
              continue;
            }
          }
          SourceLine line;
          const LineReader::Result result = reader.ReadLine(source, line);
          ASSERT_EQ(std::make_pair(std::string(line.text), result), expected[at]) << "line " << at;
          ++at;
        }
        ASSERT_EQ(at, expected.size());
      }
    }
  }
}

// A file of 13 10 ends is counted whole, also where a 13 and its 10 lie
// in two of the 64-byte parts looked at; a 13 without its 10 or a 10
// without its 13 is left to the lines one by one, also where a tab
// follows it.
TEST(LineReader, CountsOnlyTheNewFilesEnds) {
  std::string straddling;
  for (int i = 0; i < 1000; ++i) straddling += std::string(61, 'x') + "\r\n";
  const struct {
    std::string bytes;
    std::size_t counted;
  } cases[] = {
      {std::string(70, 'a') + "\r\n" + std::string(63, 'b') + "\r\n\r\nc", 3},
      {"a\r\nb\rc\r\n", 1},
      {"a\r\nb\nc\r\n", 1},
      {"a\nb\n\tc\nd\fe\n", 3},
      {"a\nb\rc\n", 0},
      {"a\rb\rc\r", 0},
      {straddling, 1000},
  };
  for (const auto& c : cases) {
    for (const bool wide : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(c.bytes));
      StringSource source(c.bytes);
      LineReader reader(kMax, LineReader::kDefaultBlockSize, LineReader::kLookSize, wide);
      ASSERT_FALSE(reader.AtEnd(source));
      EXPECT_EQ(reader.CountRun().lines, c.counted);
    }
  }
  // a 13 without its 10 before a tab, past the first 64 bytes and at every
  // place in 64 of them: the tab is counted over, the 13 is not
  for (std::size_t pad = 0; pad < 64; ++pad) {
    for (const bool wide : {false, true}) {
      SCOPED_TRACE("pad " + std::to_string(pad));
      StringSource source(std::string(pad, 'p') + "\r\n" + straddling.substr(0, 630) + "y\r\tz\r\nw\r\n");
      LineReader reader(kMax, LineReader::kDefaultBlockSize, LineReader::kLookSize, wide);
      ASSERT_FALSE(reader.AtEnd(source));
      EXPECT_EQ(reader.CountRun().lines, 11u);
    }
  }
}

}  // namespace
}  // namespace folimatic
