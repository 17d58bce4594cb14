#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace folimatic {
namespace {

constexpr KeyEvent Char(std::uint8_t ch) { return KeyEvent{ch, SpecialKey::None}; }
constexpr KeyEvent Special(SpecialKey key) { return KeyEvent{0, key}; }

std::vector<KeyEvent> Drain(KeyDecoder& decoder) {
  std::vector<KeyEvent> keys;
  while (auto key = decoder.Next()) keys.push_back(*key);
  return keys;
}

// Feeds the bytes at once, then (as after the escape timeout) flushes.
std::vector<KeyEvent> Decode(const std::string& bytes, bool utf8 = true, std::vector<KeySequence> known = {}) {
  KeyDecoder decoder(utf8, std::move(known));
  decoder.Feed(bytes);
  decoder.Flush();
  EXPECT_FALSE(decoder.Holding());
  return Drain(decoder);
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyEvent> keys;
};

TEST(KeyDecoderTest, DecodesTheKeysTerminalsSend) {
  using K = SpecialKey;
  const std::vector<Case> cases = {
      {"letters", "aZ1 ~", {Char('a'), Char('Z'), Char('1'), Char(' '), Char('~')}},
      {"enter is 13, line feed too", "\r\n", {Char(13), Char(13)}},
      {"backspace as 127 and as 8", "\x7f\x08", {Char(8), Char(8)}},
      {"tab and control letters", "\t\x01", {Char(9), Char(1)}},
      {"arrows, CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {Special(K::Up), Special(K::Down), Special(K::Right), Special(K::Left)}},
      {"arrows, SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {Special(K::Up), Special(K::Down), Special(K::Right), Special(K::Left)}},
      {"arrow with a modifier", "\x1b[1;5A", {Special(K::Up)}},
      {"home and end, xterm", "\x1b[H\x1b[F\x1bOH\x1bOF", {Special(K::Home), Special(K::End), Special(K::Home), Special(K::End)}},
      {"home and end, VT220", "\x1b[1~\x1b[4~", {Special(K::Home), Special(K::End)}},
      {"home and end, rxvt", "\x1b[7~\x1b[8~", {Special(K::Home), Special(K::End)}},
      {"insert, delete, page up and down", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       {Special(K::Insert), Special(K::Delete), Special(K::PageUp), Special(K::PageDown)}},
      {"shifted delete, rxvt", "\x1b[3$x", {Special(K::Delete), Char('x')}},
      {"F1 in its forms", "\x1bOP\x1b[11~\x1b[[A\x1b[1;2P",
       {Special(K::Function), Special(K::Function), Special(K::Function), Special(K::Function)}},
      {"F12", "\x1b[24~", {Special(K::Function)}},
      {"unknown CSI taken whole", "\x1b[99;7zq", {Special(K::Other), Char('q')}},
      {"unknown tilde number", "\x1b[42~", {Special(K::Other)}},
      {"Alt with a letter", "\x1bx", {Special(K::Other)}},
      {"lone escape after the timeout", "\x1b", {Char(27)}},
      {"escape followed by a sequence", "\x1b\x1b[A", {Char(27), Special(K::Up)}},
      {"cut-off sequence after the timeout", "\x1b[1;", {Special(K::Other)}},
      {"sequence broken by a control byte", "\x1b[1\r", {Special(K::Other), Char(13)}},
      {"UTF-8 e acute is 130", "\xc3\xa9", {Char(130)}},
      {"UTF-8 box drawing and pound", "\xe2\x95\x94\xc2\xa3", {Char(201), Char(156)}},
      {"UTF-8 without a code page byte is dropped", "a\xe2\x82\xac" "b", {Char('a'), Char('b')}},
      {"broken UTF-8 is dropped", "\xc3" "a\x80", {Char('a')}},
      {"cut-off UTF-8 is dropped", "a\xe2\x95", {Char('a')}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.bytes), c.keys) << c.name;
}

// The terminal's replies and reports in their 7-bit forms.
const std::vector<std::pair<const char*, std::string>>& Replies() {
  static const std::vector<std::pair<const char*, std::string>> replies = {
      {"OSC colour, ended by ST", "\x1b]10;rgb:ffff/ffff/ffff\x1b\\"},
      {"OSC colour, ended by BEL", "\x1b]11;rgb:0000/0000/0000\x07"},
      {"DCS", "\x1bP1$r0;1m\x1b\\"},
      {"DCS with a BEL inside", "\x1bP>|term(1)\x07x\x1b\\"},
      {"APC", "\x1b_Gi=1;OK\x1b\\"},
      {"PM", "\x1b^note\x1b\\"},
      {"SOS", "\x1bXstring\x1b\\"},
      {"cursor position report", "\x1b[24;80R"},
      {"primary device attributes", "\x1b[?62;22c"},
      {"secondary device attributes", "\x1b[>41;380;0c"},
      {"device status", "\x1b[0n"},
      {"private mode report", "\x1b[?2004;2$y"},
  };
  return replies;
}

// The reply around a key typed before and after it: fed whole, then one
// byte a read, then cut in two with the escape timeout passing between
// (from `firstCut` on the sequence has begun, so it waits on). Only the two
// keys come out.
void ExpectDroppedWhole(const std::string& reply, bool utf8, std::size_t firstCut) {
  const std::vector<KeyEvent> keys = {Char('a'), Char('c')};
  const std::string bytes = "a" + reply + "c";
  KeyDecoder whole(utf8);
  whole.Feed(bytes);
  whole.Flush();
  EXPECT_FALSE(whole.Holding());
  EXPECT_EQ(Drain(whole), keys);

  KeyDecoder bytewise(utf8);
  for (const char b : bytes) bytewise.Feed(std::string(1, b));
  EXPECT_FALSE(bytewise.Holding());
  EXPECT_EQ(Drain(bytewise), keys);

  for (std::size_t cut = firstCut; cut < reply.size(); ++cut) {
    KeyDecoder split(utf8);
    split.Feed("a" + reply.substr(0, cut));
    EXPECT_TRUE(split.HoldingSequence()) << cut;
    split.Feed(reply.substr(cut) + "c");
    EXPECT_EQ(Drain(split), keys) << cut;
  }
}

TEST(KeyDecoderTest, TerminalRepliesAreDroppedWholeEvenInParts) {
  for (const auto& [name, reply] : Replies()) {
    SCOPED_TRACE(name);
    ExpectDroppedWhole(reply, true, 2);
  }
}

// The reply with its escape-and-letter openers and terminator (ESC [, ESC ],
// ESC P, ESC X, ESC ^, ESC _, ESC \) in their one-character forms, 0x9B,
// 0x9D, 0x90, 0x98, 0x9E, 0x9F and 0x9C: raw bytes, or U+0080 to U+009F in
// UTF-8. `opener` and `terminator` choose which are changed.
std::string EightBit(const std::string& reply, bool utf8, bool opener, bool terminator) {
  std::string out;
  for (std::size_t i = 0; i < reply.size(); ++i) {
    const bool pair = reply[i] == '\x1b' && i + 1 < reply.size();
    const char next = pair ? reply[i + 1] : 0;
    const bool isOpener = i == 0 && std::string_view("[]PX^_").find(next) != std::string_view::npos;
    if (pair && ((opener && isOpener) || (terminator && next == '\\'))) {
      const auto control = static_cast<unsigned char>(next + 0x40);
      if (utf8) out.push_back('\xc2');
      out.push_back(static_cast<char>(control));
      ++i;
    } else {
      out.push_back(reply[i]);
    }
  }
  return out;
}

// The same replies as a terminal sends them in 8-bit form, in a UTF-8
// locale and in one that takes bytes as they come, with their opener, their
// terminator or both in that form; an operating-system command ends at BEL
// as ever.
TEST(KeyDecoderTest, EightBitRepliesAreDroppedWholeEvenInParts) {
  struct Form {
    const char* name;
    bool opener;
    bool terminator;
  };
  for (const bool utf8 : {true, false}) {
    for (const Form form : {Form{"opener and terminator", true, true}, Form{"opener", true, false},
                            Form{"terminator", false, true}}) {
      for (const auto& [name, reply] : Replies()) {
        const std::string bytes = EightBit(reply, utf8, form.opener, form.terminator);
        if (bytes == reply) continue;  // nothing of that form in it
        SCOPED_TRACE(std::string(name) + ", 8-bit " + form.name + (utf8 ? ", UTF-8" : ", bytes"));
        ExpectDroppedWhole(bytes, utf8, form.opener ? 1 : 2);
      }
    }
  }
}

// Keys in the 8-bit form of CSI decode as in the 7-bit one; a control
// string opened in one form ends at a terminator in the other.
TEST(KeyDecoderTest, EightBitSequencesAreTheirSevenBitForms) {
  using K = SpecialKey;
  struct EightCase {
    const char* name;
    bool utf8;
    std::string bytes;
    std::vector<KeyEvent> keys;
  };
  const std::vector<EightCase> cases = {
      {"arrow, UTF-8", true, "\xc2\x9b" "A", {Special(K::Up)}},
      {"arrow, bytes", false, "\x9b" "B", {Special(K::Down)}},
      {"delete with a modifier, UTF-8", true, "\xc2\x9b" "3;5~x", {Special(K::Delete), Char('x')}},
      {"cursor report, then a key, bytes", false, "\x9b" "24;80Rq", {Char('q')}},
      {"OSC ended by 8-bit ST inside a 7-bit reply, UTF-8", true, "\x1b]0;t\xc2\x9cq", {Char('q')}},
      {"other C1 characters in UTF-8 are no keys", true, "\xc2\x85q\xc2\x9c", {Char('q')}},
      {"a character after C2 is itself, UTF-8", true, "\xc2\xa3", {Char(156)}},
      {"letters of the code page outside UTF-8 stay", false, "\x82\x9c", {Char(0x82), Char(0x9c)}},
  };
  for (const EightCase& c : cases) EXPECT_EQ(Decode(c.bytes, c.utf8), c.keys) << c.name;
}

// An escape with [ or ] after it opens a sequence, which waits for its rest
// longer than an escape alone; cut off, a reply gives nothing, a key an
// unknown key, and an escape that a byte other than \ follows ends a string.
TEST(KeyDecoderTest, OpenedSequencesWaitAndEndAsTheirKind) {
  KeyDecoder decoder(true);
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.Holding());
  EXPECT_FALSE(decoder.HoldingSequence());
  decoder.Feed("]");
  EXPECT_TRUE(decoder.HoldingSequence());
  decoder.Feed("11;rgb:ff");
  decoder.Flush();
  EXPECT_FALSE(decoder.Holding());
  EXPECT_EQ(Drain(decoder), std::vector<KeyEvent>{});

  using K = SpecialKey;
  EXPECT_EQ(Decode("\x1b[?6"), std::vector<KeyEvent>{});
  EXPECT_EQ(Decode("\x1b[1;"), std::vector<KeyEvent>{Special(K::Other)});
  EXPECT_EQ(Decode("\x1b]0;title\x1b[Aq"), (std::vector<KeyEvent>{Special(K::Up), Char('q')}));
  EXPECT_EQ(Decode("\x1bOR"), std::vector<KeyEvent>{Special(K::Function)});
}

TEST(KeyDecoderTest, OutsideUtf8BytesPassAsTheyAre) {
  EXPECT_EQ(Decode("\xc3\xa9\x82", false), (std::vector<KeyEvent>{Char(0xc3), Char(0xa9), Char(0x82)}));
}

TEST(KeyDecoderTest, TheTerminalsOwnSequencesWin) {
  // A terminal whose F1 would otherwise read as an unknown sequence.
  const std::vector<KeySequence> known = {{"\x1b[Zz", SpecialKey::Function}, {"\x7f", SpecialKey::Delete}};
  EXPECT_EQ(Decode("\x1b[Zz\x1b[Z\x7f", true, known),
            (std::vector<KeyEvent>{Special(SpecialKey::Function), Special(SpecialKey::Other), Char(8)}));
}

TEST(KeyDecoderTest, SequencesSplitAcrossReadsWaitForTheirRest) {
  KeyDecoder decoder(true);
  decoder.Feed("\x1b");
  EXPECT_TRUE(decoder.Holding());
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Feed("[");
  decoder.Feed("2");
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Feed("~\xc3");
  EXPECT_EQ(decoder.Next(), Special(SpecialKey::Insert));
  EXPECT_TRUE(decoder.Holding());
  decoder.Feed("\xa9");
  EXPECT_EQ(decoder.Next(), Char(130));
  EXPECT_FALSE(decoder.Holding());
}

// A sequence too long to be a key ends at the same byte whether it came
// at once or byte by byte, also when the byte at its longest is one that
// could have ended a key.
TEST(KeyDecoderTest, ATooLongSequenceEndsAtTheSameByteHoweverItCame) {
  for (const char* ending : {"$", "~", "A", ";5~"}) {
    SCOPED_TRACE(ending);
    const std::string bytes = "\x1b[" + std::string(30, '2') + ending + "x";
    KeyDecoder bytewise(true);
    for (const char b : bytes) bytewise.Feed(std::string(1, b));
    bytewise.Flush();
    EXPECT_EQ(Drain(bytewise), Decode(bytes));
  }
}

TEST(KeyDecoderTest, ClearDropsHeldAndDecodedKeys) {
  KeyDecoder decoder(true);
  decoder.Feed("ab\x1b[");
  decoder.Clear();
  EXPECT_FALSE(decoder.Holding());
  EXPECT_EQ(decoder.Next(), std::nullopt);
  decoder.Feed("A");
  EXPECT_EQ(decoder.Next(), Char('A'));
}

}  // namespace
}  // namespace folimatic
