#include "platform/cp437.h"

#include <array>

namespace folimatic {

namespace {

// Glyphs of the codes 0 to 31.
constexpr std::array<char16_t, 32> kLow = {
    u' ',     u'\u263A', u'\u263B', u'\u2665', u'\u2666', u'\u2663', u'\u2660', u'\u2022',
    u'\u25D8', u'\u25CB', u'\u25D9', u'\u2642', u'\u2640', u'\u266A', u'\u266B', u'\u263C',
    u'\u25BA', u'\u25C4', u'\u2195', u'\u203C', u'\u00B6', u'\u00A7', u'\u25AC', u'\u21A8',
    u'\u2191', u'\u2193', u'\u2192', u'\u2190', u'\u221F', u'\u2194', u'\u25B2', u'\u25BC',
};

// Glyphs of the codes 128 to 255.
constexpr std::array<char16_t, 128> kHigh = {
    // 128
    u'\u00C7', u'\u00FC', u'\u00E9', u'\u00E2', u'\u00E4', u'\u00E0', u'\u00E5', u'\u00E7',
    u'\u00EA', u'\u00EB', u'\u00E8', u'\u00EF', u'\u00EE', u'\u00EC', u'\u00C4', u'\u00C5',
    // 144
    u'\u00C9', u'\u00E6', u'\u00C6', u'\u00F4', u'\u00F6', u'\u00F2', u'\u00FB', u'\u00F9',
    u'\u00FF', u'\u00D6', u'\u00DC', u'\u00A2', u'\u00A3', u'\u00A5', u'\u20A7', u'\u0192',
    // 160
    u'\u00E1', u'\u00ED', u'\u00F3', u'\u00FA', u'\u00F1', u'\u00D1', u'\u00AA', u'\u00BA',
    u'\u00BF', u'\u2310', u'\u00AC', u'\u00BD', u'\u00BC', u'\u00A1', u'\u00AB', u'\u00BB',
    // 176
    u'\u2591', u'\u2592', u'\u2593', u'\u2502', u'\u2524', u'\u2561', u'\u2562', u'\u2556',
    u'\u2555', u'\u2563', u'\u2551', u'\u2557', u'\u255D', u'\u255C', u'\u255B', u'\u2510',
    // 192
    u'\u2514', u'\u2534', u'\u252C', u'\u251C', u'\u2500', u'\u253C', u'\u255E', u'\u255F',
    u'\u255A', u'\u2554', u'\u2569', u'\u2566', u'\u2560', u'\u2550', u'\u256C', u'\u2567',
    // 208
    u'\u2568', u'\u2564', u'\u2565', u'\u2559', u'\u2558', u'\u2552', u'\u2553', u'\u256B',
    u'\u256A', u'\u2518', u'\u250C', u'\u2588', u'\u2584', u'\u258C', u'\u2590', u'\u2580',
    // 224
    u'\u03B1', u'\u00DF', u'\u0393', u'\u03C0', u'\u03A3', u'\u03C3', u'\u00B5', u'\u03C4',
    u'\u03A6', u'\u0398', u'\u03A9', u'\u03B4', u'\u221E', u'\u03C6', u'\u03B5', u'\u2229',
    // 240
    u'\u2261', u'\u00B1', u'\u2265', u'\u2264', u'\u2320', u'\u2321', u'\u00F7', u'\u2248',
    u'\u00B0', u'\u2219', u'\u00B7', u'\u221A', u'\u207F', u'\u00B2', u'\u25A0', u'\u00A0',
};

// Stand-ins for the codes 128 to 255.
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"   // 128
    "EaAooouuyOUcLYPf"   // 144
    "aiounNao\?--\?\?!<>"   // 160
    "###|++++++|+++++"   // 176
    "++++-++++++++=++"   // 192
    "+++++++++++#####"   // 208
    "asGpSsutFOOd8fen"   // 224
    "=\?><\?\?/~o..Vn2# ";  // 240

// Stand-ins for the codes 0 to 31.
constexpr std::string_view kLowStandIns = " \?\?\?\?\?\?*\?o\?\?\?\?\?*><|!\?\?-|^v><L-^v";

// Other spellings of a few glyphs that keyboards and input methods produce.
struct Alias {
  char32_t character;
  std::uint8_t ch;
};
// Searched by UnicodeToCp437 after the glyph tables, and by nothing else, so these work one way:
// U+03B2 gives 225, but 225 still shows as U+00DF.
constexpr std::array<Alias, 6> kAliases = {{
    {U'\u03B2', 225},  // Greek beta for the sharp s
    {U'\u03BC', 230},  // Greek mu for the micro sign
    {U'\u2126', 234},  // ohm sign
    {U'\u2211', 228},  // n-ary summation
    {U'\u2208', 238},  // element of
    {U'\u03D5', 237},  // phi symbol
}};

}  // namespace

// Each byte has a glyph, so this cannot fail. Bytes 0 and 32 both give a space, so 0 does not
// survive the way back through UnicodeToCp437: it returns as 32.
char32_t Cp437ToUnicode(std::uint8_t ch) {
  if (ch < 32) return kLow[ch];
  if (ch == 127) return U'\u2302';
  if (ch < 128) return ch;
  return kHigh[ch - 128];
}

// Characters below 127 come back unchanged, control characters included: U+000D gives 13, and so
// does the note U+266A, the glyph of 13. U+007F gives no byte, since 127 stands for the house.
std::optional<std::uint8_t> UnicodeToCp437(char32_t character) {
  if (character < 127) return static_cast<std::uint8_t>(character);
  if (character == U'\u2302') return 127;
  for (std::size_t i = 0; i < kHigh.size(); ++i) {
    if (kHigh[i] == character) return static_cast<std::uint8_t>(128 + i);
  }
  // Entry 0 is left out: it is a space, which the first test has already answered with 32.
  for (std::size_t i = 1; i < kLow.size(); ++i) {
    if (kLow[i] == character) return static_cast<std::uint8_t>(i);
  }
  for (const Alias& alias : kAliases) {
    if (alias.character == character) return alias.ch;
  }
  return std::nullopt;
}

char AsciiStandIn(std::uint8_t ch) {
  if (ch < 32) return ch < kLowStandIns.size() ? kLowStandIns[ch] : '?';
  if (ch < 127) return static_cast<char>(ch);
  if (ch == 127) return '^';
  return kHighStandIns[ch - 128];
}

// The size of the character picks one to four bytes; the lead byte takes the top bits and each
// further byte the next six. U+2588 gives E2 96 88.
void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | ((c >> 18) & 0x07)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// Control bytes turn into pictures too: 10 becomes U+25D9, not a line break. A glyph takes up to
// three bytes, so the result may outgrow the space reserved.
std::string Cp437ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (char byte : bytes) AppendUtf8(out, Cp437ToUnicode(static_cast<std::uint8_t>(byte)));
  return out;
}

// Looks at one character only and ignores what follows it. Length is 0 unless the status is Whole,
// so a caller must check the status before moving on by it.
Utf8Character ReadUtf8(std::string_view bytes) {
  using Status = Utf8Character::Status;
  if (bytes.empty()) return {Status::Short, 0, 0};
  const auto lead = static_cast<std::uint8_t>(bytes[0]);
  std::size_t length = 0;
  char32_t character = 0;
  if (lead < 0x80) {
    return {Status::Whole, 1, lead};
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    character = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    character = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    character = lead & 0x07;
  } else {
    // 80 to BF only continue a character, C0 and C1 could only open needlessly long forms, and F5
    // upwards opens nothing up to U+10FFFF. The default status is Broken.
    return {};
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Bytes are checked in order, so Short means that those present are a valid beginning: E2 96
    // is Short, but E2 41 is Broken.
    if (i >= bytes.size()) return {Status::Short, 0, 0};
    const auto b = static_cast<std::uint8_t>(bytes[i]);
    if ((b & 0xC0) != 0x80) return {};
    // After some leads the second byte has a narrower range: below it the
    // character would have a shorter form, above it it would be a surrogate
    // or lie past U+10FFFF.
    if (i == 1 && ((lead == 0xE0 && b < 0xA0) || (lead == 0xED && b > 0x9F) || (lead == 0xF0 && b < 0x90) ||
                   (lead == 0xF4 && b > 0x8F))) {
      return {};
    }
    // Each further byte brings six bits: C3 A9 starts with 3, and 3 * 64 + 0x29 gives U+00E9.
    character = (character << 6) | (b & 0x3F);
  }
  return {Status::Whole, length, character};
}

// All or nothing: one bad, cut off or unmatched character drops the whole result. Empty input
// gives an empty string, not nullopt.
std::optional<std::string> Utf8ToCp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Character read = ReadUtf8(utf8.substr(i));
    if (read.status != Utf8Character::Status::Whole) return std::nullopt;
    const std::optional<std::uint8_t> ch = UnicodeToCp437(read.character);
    if (!ch) return std::nullopt;
    out += static_cast<char>(*ch);
    // A Whole character has a length of at least 1, so the loop always advances.
    i += read.length;
  }
  return out;
}

}  // namespace folimatic
