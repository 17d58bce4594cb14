#include "platform/key_decoder.h"

#include <algorithm>
#include <utility>

#include "platform/cp437.h"

namespace folimatic {

namespace {

constexpr char kEsc = 27;
constexpr char kBell = 7;
// A sequence that reaches this length without its final byte is noise.
constexpr std::size_t kLongestSequence = 32;

constexpr KeyEvent Char(std::uint8_t ch) { return KeyEvent{ch, SpecialKey::None}; }
constexpr KeyEvent Special(SpecialKey key) { return KeyEvent{0, key}; }

bool IsParameter(unsigned char b) { return b >= 0x30 && b <= 0x3F; }
bool IsIntermediate(unsigned char b) { return b >= 0x20 && b <= 0x2F; }
bool IsFinal(unsigned char b) { return b >= 0x40 && b <= 0x7E; }

// A control sequence whose parameters open with < = > or ? is private: only
// the terminal's replies and reports (device attributes, mode reports,
// mouse reports) take that form, never a key.
bool IsPrivateSequence(std::string_view in) {
  return in.size() >= 3 && in[0] == kEsc && in[1] == '[' && in[2] >= '<' && in[2] <= '?';
}

// The reports a terminal sends of itself in the plain form: the cursor's
// position (R), its status (n), its attributes (c).
bool IsReportFinal(char final) { return final == 'R' || final == 'n' || final == 'c'; }

// The openers of control sequences and control strings in their one-byte
// (8-bit) form: CSI, OSC, DCS, SOS, PM and APC. The letter that follows an
// escape in their 7-bit form, or 0.
char OpenerLetter(unsigned char control) {
  switch (control) {
    case 0x9B:
    case 0x9D:
    case 0x90:
    case 0x98:
    case 0x9E:
    case 0x9F:
      return static_cast<char>(control - 0x40);
    default:
      return 0;
  }
}

// The string terminator in its one-byte form (its 7-bit form is ESC \).
constexpr unsigned char kStringTerminator = 0x9C;
// The lead byte of U+0080 to U+00BF in UTF-8, the 8-bit controls among them.
constexpr unsigned char kC1Lead = 0xC2;

// The key of a CSI sequence ending in '~' (or the modified forms '^', '@'
// and '$'), by its first parameter.
SpecialKey TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return SpecialKey::Home;
    case 2:
      return SpecialKey::Insert;
    case 3:
      return SpecialKey::Delete;
    case 4:
    case 8:
      return SpecialKey::End;
    case 5:
      return SpecialKey::PageUp;
    case 6:
      return SpecialKey::PageDown;
    case 11: case 12: case 13: case 14: case 15:
    case 17: case 18: case 19: case 20: case 21:
    case 23: case 24:
      return SpecialKey::Function;
    default:
      return SpecialKey::Other;
  }
}

// The key of a final letter shared by the CSI and SS3 forms.
SpecialKey LetterKey(char final) {
  switch (final) {
    case 'A':
      return SpecialKey::Up;
    case 'B':
      return SpecialKey::Down;
    case 'C':
      return SpecialKey::Right;
    case 'D':
      return SpecialKey::Left;
    case 'H':
      return SpecialKey::Home;
    case 'F':
      return SpecialKey::End;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return SpecialKey::Function;
    default:
      return SpecialKey::Other;
  }
}

}  // namespace

KeyDecoder::KeyDecoder(bool utf8, std::vector<KeySequence> known) : utf8_(utf8) {
  for (KeySequence& sequence : known) {
    if (sequence.bytes.size() >= 2 && sequence.bytes[0] == kEsc) known_.push_back(std::move(sequence));
  }
}

void KeyDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  Decode(false);
}

std::optional<KeyEvent> KeyDecoder::Next() {
  if (keys_.empty()) return std::nullopt;
  KeyEvent key = keys_.front();
  keys_.pop_front();
  return key;
}

bool KeyDecoder::HoldingSequence() const {
  if (string_ != String::None) return true;
  if (held_.size() >= 2 && held_[0] == kEsc && held_[1] == '[') return true;
  // In UTF-8 the first byte of an 8-bit opener may come a read before the
  // second: it waits as long as a sequence begun.
  return utf8_ && held_.size() == 1 && static_cast<unsigned char>(held_[0]) == kC1Lead;
}

bool KeyDecoder::SpellOut(std::size_t at) {
  std::size_t width = 1;
  auto control = static_cast<unsigned char>(held_[at]);
  if (utf8_) {
    if (control != kC1Lead || at + 1 >= held_.size()) return false;
    control = static_cast<unsigned char>(held_[at + 1]);
    width = 2;
  }
  const char letter = OpenerLetter(control);
  if (letter == 0) return false;
  const char spelled[2] = {kEsc, letter};
  held_.replace(at, width, spelled, 2);
  return true;
}

void KeyDecoder::Flush() { Decode(true); }

void KeyDecoder::Clear() {
  held_.clear();
  keys_.clear();
  string_ = String::None;
}

std::size_t KeyDecoder::SkipString(std::size_t start) {
  for (std::size_t i = start; i < held_.size(); ++i) {
    const char c = held_[i];
    if (c == kBell && string_ == String::Command) {
      string_ = String::None;
      return i + 1;
    }
    const auto u = static_cast<unsigned char>(c);
    if (utf8_ && u == kC1Lead) {
      if (i + 1 == held_.size()) return i;  // may be the first half of ST: kept
      if (static_cast<unsigned char>(held_[i + 1]) != kStringTerminator) continue;
      string_ = String::None;
      return i + 2;
    }
    if (!utf8_ && u == kStringTerminator) {
      string_ = String::None;
      return i + 1;
    }
    if (c != kEsc) continue;
    if (i + 1 == held_.size()) return i;  // the escape may open ST: kept
    string_ = String::None;
    // ST ends the string; any other escape ends it too and starts anew.
    return held_[i + 1] == '\\' ? i + 2 : i;
  }
  return held_.size();
}

void KeyDecoder::Decode(bool final) {
  std::size_t start = 0;
  while (start < held_.size()) {
    if (string_ != String::None) {
      start = SkipString(start);
      if (string_ != String::None) break;
      continue;
    }
    auto b = static_cast<unsigned char>(held_[start]);
    // An opener in its 8-bit form is decoded as its 7-bit form.
    if (b >= 0x80 && SpellOut(start)) b = kEsc;
    std::optional<KeyEvent> key;
    std::size_t length = 1;
    if (b == kEsc) {
      // Decode on a view of the rest: the helpers look at held_ from start.
      held_.erase(0, start);
      start = 0;
      length = DecodeEscape(key);
      if (length == 0) {
        if (!final) break;
        // Cut off: a lone escape is the Escape key; anything longer was a
        // key with Alt or a sequence that did not finish, unless it was
        // a reply.
        if (held_.size() == 1) {
          key = Char(27);
        } else if (!IsPrivateSequence(held_)) {
          key = Special(SpecialKey::Other);
        }
        length = held_.size();
      }
    } else if (b >= 0x80 && utf8_) {
      held_.erase(0, start);
      start = 0;
      length = DecodeUtf8(key);
      if (length == 0) {
        if (!final) break;
        length = held_.size();  // a cut-off character is dropped
      }
    } else if (b == 127 || b == 8) {
      key = Char(8);
    } else if (b == 13 || b == 10) {
      key = Char(13);
    } else if (b == 0) {
      key = Special(SpecialKey::Other);
    } else {
      key = Char(b);
    }
    if (key) keys_.push_back(*key);
    start += length;
  }
  if (final && string_ != String::None) {
    // A control string that never ended is dropped with what came of it.
    string_ = String::None;
    start = held_.size();
  }
  held_.erase(0, start);
}

std::size_t KeyDecoder::DecodeEscape(std::optional<KeyEvent>& key) {
  const std::string_view in = held_;
  // The sequences of the terminal at hand first.
  bool partOfKnown = false;
  for (const KeySequence& sequence : known_) {
    if (in.starts_with(sequence.bytes)) {
      key = Special(sequence.key);
      return sequence.bytes.size();
    }
    if (std::string_view(sequence.bytes).starts_with(in)) partOfKnown = true;
  }
  if (partOfKnown || in.size() < 2) return 0;

  const auto second = static_cast<unsigned char>(in[1]);
  // The control strings (operating-system command, device control string,
  // start of string, privacy message, application program command) are
  // skipped up to their end.
  if (second == ']' || second == 'P' || second == 'X' || second == '^' || second == '_') {
    string_ = second == ']' ? String::Command : String::UpToTerminator;
    return 2;
  }
  if (second == '[' || second == 'O') {
    // CSI: ESC [ parameters intermediates final; SS3: ESC O parameters final.
    // The console of Linux sends F1 to F5 as ESC [ [ A to E.
    if (second == '[' && in.size() >= 3 && in[2] == '[') {
      if (in.size() < 4) return 0;
      key = Special(in[3] >= 'A' && in[3] <= 'E' ? SpecialKey::Function : SpecialKey::Other);
      return 4;
    }
    // Only so many bytes are looked at, however they came in, so that a
    // sequence too long to be a key ends at the same byte either way.
    const std::size_t limit = std::min(in.size(), kLongestSequence);
    std::size_t i = 2;
    int number = -1;
    bool privateForm = false;
    while (i < limit && IsParameter(static_cast<unsigned char>(in[i]))) {
      const char c = in[i];
      if (c >= '0' && c <= '9') {
        if (number < 0) number = 0;
        if (number < 10000) number = number * 10 + (c - '0');
      } else if (c == ';' || c == ':') {
        if (number < 0) number = 1;
        // Later parameters (modifiers) do not change the key.
        while (i + 1 < limit && IsParameter(static_cast<unsigned char>(in[i + 1]))) ++i;
      } else {
        privateForm = true;
      }
      ++i;
    }
    const bool hasParameters = i > 2;
    bool intermediates = false;
    // rxvt ends a shifted editing key with '$', which would otherwise be an
    // intermediate byte; like every byte, only within the longest sequence.
    if (second == '[' && hasParameters && !privateForm && i < limit && in[i] == '$') {
      key = Special(TildeKey(number));
      return i + 1;
    }
    while (second == '[' && i < limit && IsIntermediate(static_cast<unsigned char>(in[i]))) {
      intermediates = true;
      ++i;
    }
    if (i >= kLongestSequence) {
      if (!privateForm) key = Special(SpecialKey::Other);  // noise, cut at the longest
      return i;
    }
    if (i >= in.size()) return 0;
    const char final = in[i];
    if (!IsFinal(static_cast<unsigned char>(final))) {
      // Broken off by a byte that cannot be part of it: the sequence so far
      // is one unknown key, the byte is decoded on its own.
      if (!privateForm) key = Special(SpecialKey::Other);
      return i;
    }
    if (privateForm || (second == '[' && IsReportFinal(final))) return i + 1;  // a reply: no key
    SpecialKey special = SpecialKey::Other;
    if (!intermediates) {
      if (second == '[' && (final == '~' || final == '^' || final == '@')) {
        special = TildeKey(number);
      } else if (final == 'P' || final == 'Q' || final == 'R' || final == 'S') {
        special = (number < 0 || number == 1) ? SpecialKey::Function : SpecialKey::Other;
      } else {
        special = LetterKey(final);
      }
    }
    key = Special(special);
    return i + 1;
  }
  if (second == kEsc) {
    key = Char(27);  // the first escape stands alone
    return 1;
  }
  if (second >= 0x20 && second <= 0x7E) {
    key = Special(SpecialKey::Other);  // a key held with Alt
    return 2;
  }
  key = Char(27);
  return 1;
}

std::size_t KeyDecoder::DecodeUtf8(std::optional<KeyEvent>& key) const {
  const Utf8Character read = ReadUtf8(held_);
  if (read.status == Utf8Character::Status::Short) return 0;
  // not the start of a character, or broken: the lead byte is dropped
  if (read.status == Utf8Character::Status::Broken) return 1;
  // A glyph of a control code is not taken: it would act as that key.
  if (auto ch = UnicodeToCp437(read.character); ch && *ch >= 32) key = Char(*ch);
  return read.length;
}

}  // namespace folimatic
