/*
 * Checks three free functions on byte strings and code points held in tables: decoding one
 * character, judging whether the start of a text is UTF-8, and telling how many cells a character
 * takes. Each test walks its own table and needs no files, console or shared state. The checks are
 * EXPECTs, so a row that fails does not stop the rows after it.
 */
#include "platform/utf8_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace folimatic {
namespace {

TEST(Utf8Text, ReadUtf8TakesOnlyTheShortestFormOfACharacter) {
  using Status = Utf8Character::Status;
  struct Case {
    std::string bytes;
    Status status;
    // Compared only when the status is Whole; the 0 in the other rows is a filler.
    char32_t character;
  };
  // Short means the bytes so far could still become a character: E2 94 lacks only its third byte.
  // E0 80 is Broken at once, because after E0 the second byte must be at least A0.
  const std::vector<Case> cases = {
      {"\xC3\xA9", Status::Whole, U'\u00E9'},
      {"\xE0\xA0\x80", Status::Whole, U'\u0800'},
      {"\xED\x9F\xBF", Status::Whole, U'\uD7FF'},
      {"\xF0\x90\x80\x80", Status::Whole, U'\U00010000'},
      {"\xF4\x8F\xBF\xBF", Status::Whole, U'\U0010FFFF'},
      {"\xC0\xAF", Status::Broken, 0},          // a slash in two bytes
      {"\xE0\x9F\xBF", Status::Broken, 0},      // U+07FF in three
      {"\xF0\x8F\xBF\xBF", Status::Broken, 0},  // U+FFFF in four
      {"\xED\xA0\x80", Status::Broken, 0},      // a surrogate
      {"\xF4\x90\x80\x80", Status::Broken, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", Status::Broken, 0},
      {"\xE2\x94", Status::Short, 0},
      {"\xE0\x80", Status::Broken, 0},  // broken before it is cut short
  };
  for (const Case& c : cases) {
    const Utf8Character read = ReadUtf8(c.bytes);
    EXPECT_EQ(read.status, c.status) << testing::PrintToString(c.bytes);
    if (c.status == Status::Whole) {
      EXPECT_EQ(read.character, c.character);
      EXPECT_EQ(read.length, c.bytes.size());
    }
  }
}

TEST(Utf8Text, WhatCountsAsUtf8Text) {
  struct Case {
    const char* name;
    std::string start;
    // True when the source goes on past `start`. An unfinished character at the end is then
    // accepted, and even a lone lead byte counts as beyond ASCII; with false the same bytes are
    // refused.
    bool cut;
    bool utf8;
  };
  // The row with a NUL gives its length, 4, since a string made from the bare literal would end at
  // "a" and lose the accented letter.
  const std::vector<Case> cases = {
      {"accented letters", "caf\xC3\xA9\r\n", false, true},
      {"box drawing", "\xE2\x94\x8C\xE2\x94\x80\xE2\x94\x90\n", false, true},
      {"ASCII alone is not", "plain text\n", false, false},
      {"NUL bytes are ASCII", std::string("a\0\xC3\xA9", 4), false, true},
      {"nothing at all is not", "", true, false},
      {"a code page byte", "caf\x82\r\n", false, false},
      {"one byte that is no character spoils it", "\xC3\xA9 \xFF", false, false},
      {"a character cut off by the end of the look", "\xC3\xA9 \xE2\x94", true, true},
      {"the same at the end of the source", "\xC3\xA9 \xE2\x94", false, false},
      {"a cut lead byte alone beyond ASCII", "abc\xE2", true, true},
      {"a surrogate spoils it", "\xC3\xA9\xED\xA0\x80", false, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsUtf8Text(c.start, c.cut), c.utf8) << c.name;
}

TEST(Utf8Text, CellsACharacterTakes) {
  struct Case {
    char32_t character;
    CharacterWidth width;
  };
  const std::vector<Case> cases = {
      {U'a', CharacterWidth::One},
      {U'\u00E9', CharacterWidth::One},        // e acute
      {U'\u2500', CharacterWidth::One},        // box drawing
      {U'\u0416', CharacterWidth::One},        // Cyrillic
      {U'\uFFFD', CharacterWidth::One},
      {U'\u0301', CharacterWidth::None},       // a combining accent
      {U'\u200B', CharacterWidth::None},       // zero width space
      {U'\u4E00', CharacterWidth::Two},        // CJK
      {U'\uFF21', CharacterWidth::Two},        // fullwidth A
      {U'\U0001F600', CharacterWidth::Two},    // an emoji
      {U'\u0085', CharacterWidth::NotShown},   // a C1 control
      {U'\u0378', CharacterWidth::NotShown},   // unassigned
      {U'\uE000', CharacterWidth::NotShown},   // private use
      {U'\U0010FFFD', CharacterWidth::NotShown},
      {char32_t{0x110000}, CharacterWidth::NotShown},
  };
  for (const Case& c : cases) {
    // The cast makes the stream print the code point as a number, in hex.
    EXPECT_EQ(WidthOf(c.character), c.width) << "U+" << std::hex << static_cast<std::uint32_t>(c.character);
  }
}

}  // namespace
}  // namespace folimatic
