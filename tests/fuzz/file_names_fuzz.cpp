// The file-name rules on any typed bytes: the verdict follows the refused
// characters and the drive letter, and an accepted name becomes a path with
// the same characters, backslashes as slashes, a leading ~ before a
// separator (or alone) as the home folder.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/cp437.h"
#include "platform/file_names.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

bool Refused(unsigned char c) { return c < 32 || c == 127 || (c != 0 && std::strchr("*?\"+,;<>=[]|", c) != nullptr); }
bool Letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The length of the UTF-8 sequence at `at` that is a well-formed character, or 0.
std::size_t Utf8Length(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
  if (length == 0 || at + length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[at + i]) >> 6) != 2) return 0;
  }
  return length;
}

// A home folder whose own name holds characters a typed name may not.
constexpr const char* kHome = "/home/f+z";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool homeSet = setenv("HOME", kHome, 1) == 0;
  FUZZ_CHECK(homeSet);
  folimatic::fuzzing::FuzzInput input(data, size);
  const bool utf8 = input.Byte() & 1;
  const std::string_view typed = input.Rest();
  const folimatic::file_names::CheckedName checked = folimatic::file_names::Check(typed, utf8);

  bool refused = false;
  const bool drive = typed.size() >= 2 && typed[1] == ':' && Letter(static_cast<unsigned char>(typed[0]));
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const auto c = static_cast<unsigned char>(typed[i]);
    if (Refused(c) || (c == ':' && !(drive && i == 1))) refused = true;
  }
  const int expected = typed.empty() ? 52 : refused ? 64 : drive ? 76 : 0;
  FUZZ_CHECK(checked.error == expected);
  if (checked.error != 0) {
    FUZZ_CHECK(checked.path.empty());
    return 0;
  }
  // The path holds the typed characters one by one, after the home folder
  // for a leading ~.
  std::size_t at = 0;
  std::string_view rest = typed;
  if (typed[0] == '~' && (typed.size() == 1 || typed[1] == '/' || typed[1] == '\\')) {
    FUZZ_CHECK(checked.path.starts_with(kHome));
    at = std::strlen(kHome);
    rest.remove_prefix(1);
  }
  for (const char byte : rest) {
    const auto c = static_cast<unsigned char>(byte);
    FUZZ_CHECK(at < checked.path.size());
    if (c == '\\') {
      FUZZ_CHECK(checked.path[at++] == '/');
    } else if (c < 128 || !utf8) {
      FUZZ_CHECK(checked.path[at++] == byte);
    } else {
      const std::size_t length = Utf8Length(checked.path, at);
      FUZZ_CHECK(length >= 2);
      std::string glyph;
      folimatic::AppendUtf8(glyph, folimatic::Cp437ToUnicode(c));
      FUZZ_CHECK(checked.path.compare(at, length, glyph) == 0);
      at += length;
    }
  }
  FUZZ_CHECK(at == checked.path.size());
  FUZZ_CHECK(checked.path.find('\0') == std::string::npos);
  return 0;
}
