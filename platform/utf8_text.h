// UTF-8 text as the screen and the printer take it: whether the start of a
// source is UTF-8 text, the pieces such a text is made of, and how many
// cells each character takes on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/cp437.h"

namespace folimatic {

// How a character beyond ASCII stands on the screen.
enum class CharacterWidth : std::uint8_t {
  None,      // no cell: a combining mark or another character of no width; it is left out
  One,       // one cell
  Two,       // two cells: an East Asian wide character
  NotShown,  // no width is known (controls, unassigned, private use): one cell of U+FFFD instead
};
CharacterWidth WidthOf(char32_t character);

// Whether `start`, the start of a source up to where it was looked at, is
// UTF-8 text: each byte part of a whole UTF-8 character, and at least one of
// them beyond ASCII. With `cut` the source goes on behind `start`, so that a
// character cut off at its end counts as whole.
bool IsUtf8Text(std::string_view start, bool cut);

// The piece at the start of a UTF-8 text (not empty): a whole character, or
// one byte that is ASCII or part of no whole character (`character` 0).
struct Utf8Piece {
  std::size_t length = 1;
  char32_t character = 0;
};
inline Utf8Piece NextUtf8Piece(std::string_view text) {
  if (static_cast<unsigned char>(text.front()) < 0x80) return {};
  const Utf8Character read = ReadUtf8(text);
  if (read.status != Utf8Character::Status::Whole) return {};
  return {read.length, read.character};
}

}  // namespace folimatic
