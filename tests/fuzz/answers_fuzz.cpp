// Typed answers: the parsing of text and number answers on any bytes, and
// the line editor driven by any keys from any place on the screen.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/answers.h"
#include "platform/console.h"
#include "tests/fuzz/fuzz_input.h"
#include "tests/support/scripted_console.h"

namespace {

using folimatic::KeyEvent;
using folimatic::SpecialKey;
namespace answers = folimatic::answers;

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

void CheckParsing(std::string_view typed) {
  const answers::TextAnswer text = answers::ParseText(typed);
  FUZZ_CHECK(text.verdict != answers::Verdict::Overflow);
  if (text.verdict == answers::Verdict::Accepted) {
    FUZZ_CHECK(typed.find(text.text) != std::string_view::npos);  // a piece of what was typed
    if (Trim(typed).empty() || Trim(typed).front() != '"') {
      FUZZ_CHECK(text.text == Trim(typed));
      FUZZ_CHECK(text.text.find(',') == std::string::npos);
    } else {
      FUZZ_CHECK(text.text.find('"') == std::string::npos);
    }
  } else {
    FUZZ_CHECK(text.text.empty());
  }

  const answers::NumberAnswer number = answers::ParseNumber(typed);
  if (number.verdict != answers::Verdict::Accepted) FUZZ_CHECK(number.value == 0);
  if (Trim(typed).empty()) FUZZ_CHECK(number.verdict == answers::Verdict::Accepted && number.value == 0);
  // A plain whole number, checked against a reading of its own.
  const std::string_view plain = Trim(typed);
  std::size_t digitsFrom = !plain.empty() && (plain[0] == '+' || plain[0] == '-') ? 1 : 0;
  bool allDigits = plain.size() > digitsFrom;
  for (std::size_t i = digitsFrom; allDigits && i < plain.size(); ++i) allDigits = plain[i] >= '0' && plain[i] <= '9';
  if (allDigits) {
    long long value = 0;  // saturates far above the 16-bit range
    for (std::size_t i = digitsFrom; i < plain.size(); ++i) value = std::min(value * 10 + (plain[i] - '0'), 1000000LL);
    if (plain[0] == '-') value = -value;
    const bool fits = value >= -32768 && value <= 32767;
    FUZZ_CHECK(number.verdict == (fits ? answers::Verdict::Accepted : answers::Verdict::Overflow));
    if (fits) FUZZ_CHECK(number.value == value);
  }
}

KeyEvent KeyOf(std::uint8_t byte, bool special) {
  if (!special) return KeyEvent{byte, SpecialKey::None};
  return KeyEvent{0, static_cast<SpecialKey>(1 + byte % static_cast<int>(SpecialKey::Other))};
}

void CheckCursor(const folimatic::Screen& screen) {
  FUZZ_CHECK(screen.Row() >= 1 && screen.Row() <= folimatic::kRows);
  FUZZ_CHECK(screen.Column() >= 1 && screen.Column() <= folimatic::kColumns);
}

void CheckEditor(folimatic::fuzzing::FuzzInput& input) {
  folimatic::testing::ScriptedConsole sc;
  const int row = input.Between(-3, 28);
  const int column = input.Between(-3, 83);
  const bool asNumber = input.Byte() & 1;
  const std::string prompt(input.Bytes(input.Between(0, 100)));
  // The keys: a byte for each, every fourth or so a key without a character;
  // an Enter at the end so that the answer is given.
  while (!input.Empty()) {
    const std::uint8_t byte = input.Byte();
    sc.backend.Press(KeyOf(input.Byte(), byte < 64));
  }
  sc.backend.Type("\r");
  sc.console.MoveCursor(row, column);
  try {
    if (asNumber) {
      sc.console.AskNumber(prompt);
    } else {
      const std::string answer = sc.console.AskText(prompt);
      for (const char c : answer) FUZZ_CHECK(static_cast<unsigned char>(c) >= 32 && c != 127);
      FUZZ_CHECK(answer.size() <= 255);
    }
  } catch (const folimatic::testing::ScriptEnded&) {
    // refused answers ask again, and the keys ran out
  }
  for (const auto& shown : sc.backend.Shows()) CheckCursor(shown.screen);
  CheckCursor(sc.screen());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  folimatic::fuzzing::FuzzInput input(data, size);
  if (input.Byte() & 1) {
    CheckParsing(input.Rest());
  } else {
    CheckEditor(input);
  }
  return 0;
}
