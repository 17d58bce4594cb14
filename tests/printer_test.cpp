#include "platform/printer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace folimatic {
namespace {

std::string Xs(std::size_t count) { return std::string(count, 'x'); }
const std::string kZone(14, ' ');

TEST(PrinterLayout, ColumnsZonesAndLineEnds) {
  struct Put {
    std::string text;
    Ending ending;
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
  };
  for (const Case& c : cases) {
    // a text known to hold no control byte goes the same way, quickly or not
    for (const bool sayPlain : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (sayPlain ? ", said to be plain" : ""));
      PrinterLayout layout;
      PrinterBytes bytes;
      for (const Put& put : c.puts) {
        const bool plain = sayPlain && std::all_of(put.text.begin(), put.text.end(),
                                                   [](char ch) { return static_cast<unsigned char>(ch) >= 32; });
        // the quick way, where it applies, ends the same
        if (!plain || !layout.PutQuickly(put.text, put.ending, bytes)) layout.Put(put.text, put.ending, bytes, plain);
      }
      EXPECT_EQ(bytes.View(), c.bytes);
      EXPECT_EQ(layout.Column(), c.column);
    }
  }
}

}  // namespace
}  // namespace folimatic
