// Turns the bytes a terminal sends for key presses into key events: plain
// characters, control keys, and the escape sequences of the cursor, editing
// and function keys. The terminal's replies and reports (control strings,
// cursor-position and device-attribute reports) are dropped whole, in their
// 7-bit and their 8-bit forms (one byte each for CSI, OSC, DCS, SOS, PM, APC
// and ST; in a UTF-8 terminal the characters U+0080 to U+009F): they are
// never keys. It reads no device and keeps no clock: the caller feeds the
// bytes as they come and, when what is held has waited longer than its rest
// takes to arrive, calls Flush (an escape alone then becomes the Escape key).
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_backend.h"

namespace folimatic {

// A sequence the current terminal is known to send for a special key.
struct KeySequence {
  std::string bytes;
  SpecialKey key = SpecialKey::Other;
};

class KeyDecoder {
 public:
  // utf8: the terminal sends UTF-8, whose characters are taken as their code
  // page 437 bytes (those without one are dropped); otherwise every byte is
  // taken as it comes. `known` adds sequences of the terminal at hand (they
  // win over the usual forms, which are always understood).
  explicit KeyDecoder(bool utf8, std::vector<KeySequence> known = {});

  void Feed(std::string_view bytes);
  // The next decoded key, if any.
  std::optional<KeyEvent> Next();
  // A decoded key waits for Next.
  bool HasKey() const { return !keys_.empty(); }
  // Bytes wait that may start a longer sequence (an escape, a partial
  // sequence or control string, a partial UTF-8 character).
  bool Holding() const { return !held_.empty() || string_ != String::None; }
  // What is held has gone past its escape: a control sequence or a control
  // string has begun, whose rest may come some time later.
  bool HoldingSequence() const;
  // No more bytes are coming for what is held: a lone escape becomes the
  // Escape key, a cut-off key sequence an Other key, a cut-off reply or
  // character nothing.
  void Flush();
  // Drops everything held and decoded.
  void Clear();

 private:
  // Decodes what it can from the held bytes; with `final`, nothing more
  // follows them.
  void Decode(bool final);
  // The length of the key at the start of the held bytes, 0 when more bytes
  // are needed; sets `key` (no key for dropped bytes). The opening of a
  // control string sets string_.
  std::size_t DecodeEscape(std::optional<KeyEvent>& key);
  // Skips the body of a control string from `start`; where the held bytes
  // go on after it, or held_.size() when it has not ended yet.
  std::size_t SkipString(std::size_t start);
  // When the bytes at `at` are an opener in its 8-bit form, puts its 7-bit
  // form (an escape and a letter) in their place; false when they are not
  // one, or not all of it has come.
  bool SpellOut(std::size_t at);
  std::size_t DecodeUtf8(std::optional<KeyEvent>& key) const;

  bool utf8_;
  std::vector<KeySequence> known_;
  std::string held_;
  std::deque<KeyEvent> keys_;
  // A control string being skipped: one ended by ST (ESC \, or its 8-bit
  // form) alone, or an operating-system command, which BEL ends too.
  enum class String : std::uint8_t { None, UpToTerminator, Command };
  String string_ = String::None;
};

}  // namespace folimatic
