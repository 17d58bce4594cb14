#include "platform/utf8_text.h"

#include <algorithm>
#include <cstring>

namespace folimatic {

namespace {

// Each entry: (first character << 2) | width, in order; the width holds up to
// the next entry's first character. Widths: 0 none, 1 one cell, 2 two cells,
// 3 not shown.
constexpr std::uint32_t kWidths[] = {
#include "platform/char_widths.inc"
};

}  // namespace

CharacterWidth WidthOf(char32_t character) {
  if (character < 0x80) return CharacterWidth::One;
  if (character > 0x10FFFF) return CharacterWidth::NotShown;
  // the last entry that starts at or before the character
  const std::uint32_t key = (static_cast<std::uint32_t>(character) << 2) | 3U;
  const auto* const after = std::upper_bound(std::begin(kWidths), std::end(kWidths), key);
  switch (after[-1] & 3U) {
    case 0:
      return CharacterWidth::None;
    case 1:
      return CharacterWidth::One;
    case 2:
      return CharacterWidth::Two;
    default:
      return CharacterWidth::NotShown;
  }
}

bool IsUtf8Text(std::string_view start, bool cut) {
  bool beyondAscii = false;
  std::size_t i = 0;
  while (i < start.size()) {
    // most text is ASCII: eight bytes at a time while none has its top bit
    if (i + 8 <= start.size()) {
      std::uint64_t eight = 0;
      std::memcpy(&eight, start.data() + i, 8);
      if ((eight & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    if (static_cast<unsigned char>(start[i]) < 0x80) {
      ++i;
      continue;
    }
    const Utf8Character read = ReadUtf8(start.substr(i));
    if (read.status == Utf8Character::Status::Short) return cut;
    if (read.status == Utf8Character::Status::Broken) return false;
    beyondAscii = true;
    i += read.length;
  }
  return beyondAscii;
}

}  // namespace folimatic
