/*
 * Feeds printer streams to TextSheets and compares the text that comes out, where a form feed may
 * only stand between two sheets that both have something on them. Sheets() passes the pieces in
 * order through one fresh object, so what it remembers carries over from piece to piece. Line ends
 * and form feeds after the last text are missing from each expected output, as no text follows
 * that needs them.
 */
#include "platform/text_sheets.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folimatic {
namespace {

const std::string kZone(14, ' ');

// What a text queue gets of a printer stream, fed in the pieces given.
std::string Sheets(const std::vector<std::string>& pieces, bool* inked = nullptr) {
  TextSheets sheets;
  std::string out;
  for (const std::string& piece : pieces) sheets.Feed(piece.data(), piece.size(), out);
  if (inked != nullptr) *inked = sheets.Inked();
  return out;
}

TEST(TextSheets, NoSheetIsLeftEmpty) {
  struct Case {
    const char* name;
    std::vector<std::string> stream;
    std::string sheets;
  };
  // A form feed keeps the column: "abc" leaves it at 3, so "de" gets three blanks on its sheet,
  // while "ab" and a back space leave it at 1, so "c" gets one.
  const std::vector<Case> cases = {
      {"plain lines pass whole", {kZone + "one\r\n" + kZone + "two\r\n"}, kZone + "one\r\n" + kZone + "two"},
      {"a form feed at the start makes no sheet; the text keeps its column",
       {kZone + "\fone\r\n"},
       kZone + "one"},
      {"a page break: the text after it keeps its column on the next sheet",
       {kZone + "one\r\n" + kZone + "\ftwo\r\n"},
       kZone + "one\f" + kZone + "two"},
      {"a form feed right after another, with blank lines between, makes no sheet",
       {kZone + "one\r\n" + kZone + "\f\r\n\r\n" + kZone + "\ftwo\r\n"},
       kZone + "one\f" + kZone + "two"},
      {"a form feed's line ends with the break: the next line is the sheet's first",
       {kZone + "one\r\n" + kZone + "\f\r\n" + kZone + "two\r\n"},
       kZone + "one\f" + kZone + "two"},
      {"so does a lone 13 or 10 after it", {"one\r\n\f\rtwo\r\n\f\nthree"}, "one\ftwo\fthree"},
      {"blank lines after a form feed's line stay at the top of the next sheet",
       {kZone + "one\r\n\f\r\n\r\n\r\n" + kZone + "two\r\n"},
       kZone + "one\f\r\n\r\n" + kZone + "two"},
      {"the closing form feed after a page that ended with one makes no sheet",
       {kZone + "one\r\n\f\r\n", "\f\r\n"},
       kZone + "one"},
      {"blank lines between texts on one sheet are kept", {"a\r\n\r\n   b"}, "a\r\n\r\n   b"},
      {"a form feed inside a line: the rest starts at its column", {"abc\fde"}, "abc\f   de"},
      {"a back space takes a column back", {"ab\b\fc"}, "ab\b\f c"},
      {"pieces split anywhere give the same", {kZone.substr(0, 5), kZone.substr(5) + "\f", "o", "ne\r", "\n\f"},
       kZone + "one"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Sheets(c.stream), c.sheets);
  }
}

TEST(TextSheets, AStreamOfBlanksLineEndsAndFormFeedsHasNothingToPrint) {
  // Starts as true, so that the false below must come from the object.
  bool inked = true;
  EXPECT_EQ(Sheets({kZone + "\f\r\n", "\f\r\n\t  \r\n"}, &inked), "");
  EXPECT_FALSE(inked);
  // The form feed goes along with its own line end; the second line end stays as a blank first
  // line.
  EXPECT_EQ(Sheets({"\f\r\n\r\nx"}, &inked), "\r\nx");
  EXPECT_TRUE(inked);
}

}  // namespace
}  // namespace folimatic
