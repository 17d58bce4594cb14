#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace folimatic {
namespace {

TEST(Cp437Test, GlyphsOfTheSpecialRanges) {
  struct Case {
    std::uint8_t ch;
    char32_t glyph;
  };
  const Case cases[] = {
      {0, U' '},        {1, U'\u263A'},   {3, U'\u2665'},   {13, U'\u266A'},  {16, U'\u25BA'},
      {24, U'\u2191'},  {31, U'\u25BC'},  {'A', U'A'},      {127, U'\u2302'}, {128, U'\u00C7'},
      {130, U'\u00E9'}, {156, U'\u00A3'}, {176, U'\u2591'}, {179, U'\u2502'}, {186, U'\u2551'},
      {187, U'\u2557'}, {188, U'\u255D'}, {200, U'\u255A'}, {201, U'\u2554'}, {205, U'\u2550'},
      {219, U'\u2588'}, {224, U'\u03B1'}, {225, U'\u00DF'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.ch), c.glyph) << int(c.ch);
}

TEST(Cp437Test, EveryGlyphIsDistinctAndMapsBack) {
  std::set<char32_t> seen;
  // Starts at 1 because code 0 shows as a blank, the glyph of code 32, and would fail the
  // distinctness check.
  for (int ch = 1; ch < 256; ++ch) {
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(ch));
    EXPECT_TRUE(seen.insert(glyph).second) << ch;
    // Codes below 32 are left out of the way back here; the smiling face below stands for them.
    if (ch >= 32) {
      EXPECT_EQ(UnicodeToCp437(glyph), ch) << ch;
    }
  }
  EXPECT_EQ(UnicodeToCp437(U'\u263A'), 1);
  EXPECT_EQ(UnicodeToCp437(U'\u20AC'), std::nullopt);  // the euro sign came later
  EXPECT_EQ(UnicodeToCp437(U'\u03B2'), 225);           // beta typed for the sharp s
}

TEST(Cp437Test, AsciiStandIns) {
  const std::string expected = "+=+|+#eE?ua L";
  // In order, these are four double-line pieces, a single-line cross, a shade, é and É, a code
  // with no likeness (hence the ?), ü, á, code 0 as a blank, and the pound sign as L.
  const std::uint8_t codes[] = {201, 205, 188, 186, 197, 177, 130, 144, 20, 129, 160, 0, 156};
  std::string got;
  for (std::uint8_t ch : codes) got.push_back(AsciiStandIn(ch));
  EXPECT_EQ(got, expected);
  for (int ch = 0; ch < 256; ++ch) {
    const char standIn = AsciiStandIn(static_cast<std::uint8_t>(ch));
    EXPECT_TRUE(standIn >= 32 && standIn < 127) << ch;
    if (ch >= 32 && ch < 127) {
      EXPECT_EQ(standIn, ch);
    }
  }
}

TEST(Cp437Test, Utf8OfTextAndFileNames) {
  EXPECT_EQ(Cp437ToUtf8("C:\\DOCS\\R\x82SUM\x82.TXT"), "C:\\DOCS\\R\u00e9SUM\u00e9.TXT");
  EXPECT_EQ(Cp437ToUtf8("\xc9\xcd\xbb"), "\u2554\u2550\u2557");
  std::string printable;
  for (int ch = 32; ch < 127; ++ch) printable.push_back(static_cast<char>(ch));
  EXPECT_EQ(Cp437ToUtf8(printable), printable);
  std::string out;
  for (char32_t c : {U'A', U'\u00e9', U'\u2554', U'\U0001F600'}) AppendUtf8(out, c);
  EXPECT_EQ(out, "A\u00e9\u2554\U0001F600");
}

TEST(Cp437Test, Utf8BackToCp437) {
  struct Case {
    const char* utf8;
    std::optional<std::string> bytes;
  };
  // The overlong pair C0 A0 would decode to 20 hex, a blank, if only its payload bits were read;
  // it must be refused all the same.
  const Case cases[] = {
      {"R\u00e9sum\u00e9.txt", "R\x82sum\x82.txt"},
      {"\u2554\u2550\u2557", "\xc9\xcd\xbb"},
      {"", ""},
      {"\u20ac", std::nullopt},        // no glyph of the set
      {"\U0001F600", std::nullopt},    // four bytes, no glyph
      {"a\xc3", std::nullopt},         // cut short
      {"\xc3(", std::nullopt},         // broken
      {"\xff", std::nullopt},          // no lead byte
      {"\xc0\xa0", std::nullopt},     // an overlong blank
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8ToCp437(c.utf8), c.bytes) << c.utf8;
}

}  // namespace
}  // namespace folimatic
