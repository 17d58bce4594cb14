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
// What the first byte of a UTF-8 character of two to four bytes says: the
// length, and the character's bits that it holds; a length of 0 for a byte
// that opens no such character.
struct Utf8Lead {
  std::size_t length = 0;
  char32_t bits = 0;
};
Utf8Lead ReadUtf8Lead(std::uint8_t lead);
// UTF-8 text as the bytes whose glyphs its characters are; empty when it is
// not UTF-8 or holds a character that is no glyph of the set.
std::optional<std::string> Utf8ToCp437(std::string_view utf8);

}  // namespace folimatic
