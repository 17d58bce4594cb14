// Code page 437, the PC's character set, against Unicode: the glyphs the
// screen shows, the characters the keyboard may bring, and plain ASCII
// stand-ins for terminals that cannot show anything else.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace folimatic {

// The glyph of a code page 437 byte: 0 is a blank, 1 to 31 and 127 the PC's
// pictures (smileys, card suits, arrows, the house), 128 to 255 the accented
// letters, box drawing, shades and Greek letters.
char32_t Cp437ToUnicode(std::uint8_t ch);
// The byte whose glyph is the character (ASCII maps to itself), if any.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character);
// A printable ASCII character that looks most like the glyph: box drawing
// becomes + - | =, shades #, accented letters their base letter, the rest ?.
char AsciiStandIn(std::uint8_t ch);
void AppendUtf8(std::string& out, char32_t character);
// Every byte as the UTF-8 of its glyph (bytes 32 to 126 stay as they are).
std::string Cp437ToUtf8(std::string_view bytes);
// One UTF-8 character read from the start of some bytes: Whole with its
// length and the character; Short when the bytes end before it does;
// Broken when the first byte opens no character or a later one does not
// go on with it (a longer form than the character needs, a surrogate and
// anything past U+10FFFF are broken too).
struct Utf8Character {
  enum class Status { Whole, Short, Broken };
  Status status = Status::Broken;
  std::size_t length = 0;
  char32_t character = 0;
};
Utf8Character ReadUtf8(std::string_view bytes);
// UTF-8 text as the bytes whose glyphs its characters are; empty when it is
// not UTF-8 or holds a character that is no glyph of the set.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

}  // namespace folimatic
