#include "platform/printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace folimatic {
namespace {

std::string Xs(std::size_t count) { return std::string(count, 'x'); }
std::string Times(std::string_view text, std::size_t count) {
  std::string all;
  for (std::size_t i = 0; i < count; ++i) all += text;
  return all;
}
const std::string kE = "\xC3\xA9";        // e acute: two bytes
const std::string kBox = "\xE2\x94\x80";  // a box drawing line: three
const std::string kZone(14, ' ');

TEST(PrinterLayout, ColumnsZonesAndLineEnds) {
  struct Put {
    std::string text;
    Ending ending;
    bool utf8 = false;  // a line of a UTF-8 source
  };
  struct Case {
    const char* name;
    std::vector<Put> puts;
    std::string bytes;
    int column;
  };
  const std::vector<Case> cases = {
      {"empty text and NextZone at column 0: 14 blanks", {{"", Ending::NextZone}}, kZone, 14},
      {"NewLine", {{"ab", Ending::NewLine}}, "ab\r\n", 0},
      {"SameLine keeps the column", {{"ab", Ending::SameLine}, {"c", Ending::SameLine}}, "abc", 3},
      {"66 bytes after the zone fit and fill the line",
       {{"", Ending::NextZone}, {Xs(66), Ending::NewLine}},
       kZone + Xs(66) + "\r\n\r\n", 0},
      {"67 bytes after the zone start a new line",
       {{"", Ending::NextZone}, {Xs(67), Ending::NewLine}},
       kZone + "\r\n" + Xs(67) + "\r\n", 0},
      {"exactly 80 printable bytes: the inserted line end, then NewLine's", {{Xs(80), Ending::NewLine}},
       Xs(80) + "\r\n\r\n", 0},
      {"81 bytes at column 0 wrap after the 80th", {{Xs(81), Ending::SameLine}}, Xs(80) + "\r\nx", 1},
      {"a long text at column 0 is not preceded by a line end", {{Xs(100), Ending::SameLine}},
       Xs(80) + "\r\n" + Xs(20), 20},
      {"13 sets the column to 0", {{"abc\rde", Ending::SameLine}}, "abc\rde", 2},
      {"8 takes one back", {{"abc\b", Ending::SameLine}}, "abc\b", 2},
      {"8 not below 0", {{"\b\ba", Ending::SameLine}}, "\b\ba", 1},
      {"other control bytes leave the column", {{"a\x0c\x07\nb", Ending::SameLine}}, "a\x0c\x07\nb", 2},
      {"every byte counts towards the room left", {{Xs(70), Ending::SameLine}, {"\x0c\x0c\x0c\x0c\x0c\x0c\x0c\x0c\x0c\x0c\x0c", Ending::SameLine}},
       Xs(70) + "\r\n" + std::string(11, '\x0c'), 0},
      {"bytes from 127 up are printable", {{Xs(79) + "\x7f\x80", Ending::SameLine}}, Xs(79) + "\x7f\r\n\x80", 1},
      {"NextZone goes to the next zone", {{"abc", Ending::NextZone}}, "abc" + std::string(11, ' '), 14},
      {"NextZone from a zone's start", {{Xs(14), Ending::NextZone}}, Xs(14) + kZone, 28},
      {"NextZone to the last whole zone", {{Xs(42), Ending::NextZone}}, Xs(42) + kZone, 56},
      {"NextZone near the right margin: a line end", {{Xs(56), Ending::NextZone}}, Xs(56) + "\r\n", 0},
      {"NextZone with 4 blanks and a zone left", {{Xs(52), Ending::NextZone}}, Xs(52) + "    ", 56},
      {"NextZone at column 66", {{Xs(66), Ending::NextZone}}, Xs(66) + "\r\n", 0},
      // UTF-8: characters where bytes were counted, the bytes as they are
      {"66 two-byte characters after the zone fit",
       {{"", Ending::NextZone}, {Times(kE, 66), Ending::NewLine, true}},
       kZone + Times(kE, 66) + "\r\n\r\n", 0},
      {"67 characters after the zone start a new line",
       {{"", Ending::NextZone}, {Times(kE, 67), Ending::NewLine, true}},
       kZone + "\r\n" + Times(kE, 67) + "\r\n", 0},
      {"the line end follows the 80th character whole", {{Times(kBox, 81), Ending::SameLine, true}},
       Times(kBox, 80) + "\r\n" + kBox, 1},
      {"a short UTF-8 text counts its characters", {{kE + kE + "a", Ending::SameLine, true}}, kE + kE + "a", 3},
      {"each byte of no character counts one", {{"\xFF\xE2\x94" + kE, Ending::SameLine, true}},
       "\xFF\xE2\x94" + kE, 4},
      {"control bytes in UTF-8 text", {{kE + "ab\r" + kE + "\b\f", Ending::SameLine, true}},
       kE + "ab\r" + kE + "\b\f", 0},
      {"ASCII is the same either way", {{Xs(81), Ending::SameLine, true}}, Xs(80) + "\r\nx", 1},
      {"ASCII and characters mixed, the line end inside the ASCII",
       {{"", Ending::NextZone}, {Xs(30) + Times(kE, 30) + Xs(30), Ending::NewLine, true}},
       kZone + "\r\n" + Xs(30) + Times(kE, 30) + Xs(20) + "\r\n" + Xs(10) + "\r\n", 0},
  };
  for (const Case& c : cases) {
    // a text known to hold no control byte goes the same way, quickly or not
    for (const bool sayPlain : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (sayPlain ? ", said to be plain" : ""));
      PrinterLayout layout;
      PrinterBytes bytes;
      for (const Put& put : c.puts) {
        const bool plain = sayPlain && !put.utf8 && std::all_of(put.text.begin(), put.text.end(),
                                                   [](char ch) { return static_cast<unsigned char>(ch) >= 32; });
        // the quick way, where it applies, ends the same
        if (!plain || !layout.PutQuickly(put.text, put.ending, bytes)) {
          layout.Put(put.text, put.ending, bytes, plain, put.utf8);
        }
      }
      EXPECT_EQ(bytes.View(), c.bytes);
      EXPECT_EQ(layout.Column(), c.column);
    }
  }
}

// The quick layout of a run's lines is Put's, line by line, and stops where
// Put would have to lay a line out otherwise (two printer's lines or more),
// where the buffer would reach the limit, or where it has no room for the
// copy.
TEST(PrinterLayout, RunLinesLaidOutQuicklyAsPutLaysThemOut) {
  // lines around the zone's and the printer's widths, the last ones too
  // near the end of the text for a copy of a fixed size
  const std::vector<std::size_t> sizes = {0, 1, 13, 14, 40, 65, 66, 67, 79, 80, 81, 146, 159, 3, 66, 2, 0, 70, 150, 80, 5, 160, 1};
  std::string text;
  std::vector<std::uint32_t> starts;
  std::vector<std::uint32_t> lengths;
  for (std::size_t n = 0; n < sizes.size(); ++n) {
    starts.push_back(static_cast<std::uint32_t>(text.size()));
    lengths.push_back(static_cast<std::uint32_t>(sizes[n]));
    text += std::string(sizes[n], static_cast<char>('a' + n)) + "\r\n";
  }
  starts.push_back(static_cast<std::uint32_t>(text.size()));
  const LineRun run{text, starts.data(), lengths.data(), sizes.size()};
  constexpr std::size_t kShort = PrinterBytes::kShortLine;
  for (const bool zoned : {false, true}) {
    // the bytes of the first five lines, zone and line ends included, and
    // those of the nine before the first long one as Put lays them out,
    // with the bytes that one is allowed
    std::size_t five = 0;
    for (std::size_t n = 0; n < 5; ++n) five += (zoned ? 14 : 0) + sizes[n] + 2;
    PrinterBytes nine;
    PrinterLayout before;
    for (std::size_t n = 0; n < 9; ++n) {
      if (zoned) before.Put("", Ending::NextZone, nine, true, false);
      before.Put(run.Line(n), Ending::NewLine, nine, true, false);
    }
    ASSERT_EQ(sizes[9], 80u);
    const std::size_t tenth = nine.size() + (zoned ? 14 : 0) + 80 + 6;
    struct Case {
      std::string name;
      std::size_t limit;
      std::size_t room;  // the buffer's room (its capacity less its spare)
    };
    const Case cases[] = {{"up to the line of 160", 1 << 20, 1 << 20},
                          {"the limit right behind five lines", five + 2, 1 << 20},
                          {"the limit a byte further", five + 3, 1 << 20},
                          {"the room for the copy a byte short of five lines", 1 << 20, five + 1 + kShort},
                          {"the room for the copy just enough for five", 1 << 20, five + 2 + kShort},
                          {"no room for one line", 1 << 20, kShort + 3},
                          {"the limit right behind the first long line", tenth, 1 << 20},
                          {"the limit a byte further", tenth + 1, 1 << 20},
                          {"the room a byte short of the first long line", 1 << 20, tenth - 1 + kShort},
                          {"the room just enough for it", 1 << 20, tenth + kShort}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name + (zoned ? ", zoned" : ""));
      PrinterBytes quick;
      quick.Reserve(c.room);  // a new buffer's capacity: the room and its spare
      PrinterLayout layout;
      const std::size_t taken = layout.PutLinesQuickly(run, zoned, quick, c.limit);
      // Put's bytes, and the lines the rule lets in
      PrinterBytes each;
      PrinterLayout one;
      std::size_t allowed = 0;
      for (; allowed < run.lines; ++allowed) {
        const std::size_t bytes = (zoned ? 14 : 0) + sizes[allowed] + (sizes[allowed] < 80 ? 4 : 6);
        if (sizes[allowed] >= 160 || each.size() + bytes >= c.limit || each.size() + bytes + kShort > c.room) break;
        if (zoned) one.Put("", Ending::NextZone, each, true, false);
        one.Put(run.Line(allowed), Ending::NewLine, each, true, false);
      }
      EXPECT_EQ(taken, allowed);
      EXPECT_EQ(quick.View(), each.View());
      EXPECT_EQ(layout.Column(), 0);
      EXPECT_LT(quick.size(), c.limit);
    }
  }
}

}  // namespace
}  // namespace folimatic
