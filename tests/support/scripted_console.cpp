// The scripted backend: keys from the script, virtual time, the screens shown
// and those at the waits, and the readers of a screen as text and colours.
#include "tests/support/scripted_console.h"

#include <cmath>
#include <cstdint>

#include "platform/cp437.h"
#include "platform/screen.h"

namespace folimatic::testing {

namespace {
// Long enough for any wait of the program; a test whose program idles longer
// than this without a key has run out of script.
constexpr auto kIdleLimit = std::chrono::minutes(10);

// Screen dumps show each cell's glyph as the terminal would in UTF-8.
void AppendGlyph(std::string& out, std::uint8_t ch) { AppendUtf8(out, Cp437ToUnicode(ch)); }

char ColourLetter(std::uint8_t attribute) {
  if (attribute == MakeAttribute(15, 1)) return 'W';
  if (attribute == MakeAttribute(14, 1)) return 'Y';
  if (attribute == MakeAttribute(15, 4)) return 'R';
  if (attribute == MakeAttribute(20, 7)) return 'B';
  if (attribute == MakeAttribute(7, 0)) return 'K';
  return '?';
}
}  // namespace

// The start time is left out, and ticks are compared in hundredths, so 9.1 and 9.101 are equal: a
// length computed from a clock duration need not match a written number exactly.
bool ToneRecord::operator==(const ToneRecord& other) const {
  return hertz == other.hertz && std::lround(ticks * 100) == std::lround(other.ticks * 100);
}

void ScriptedBackend::Type(std::string_view text) {
  for (char c : text) Press(KeyEvent{static_cast<std::uint8_t>(c), SpecialKey::None});
}

void ScriptedBackend::Press(KeyEvent key) {
  // Keys scripted after the program has run on must not become available in the past, so the
  // script's clock first catches up with the program's.
  if (scriptTime_ < now_) scriptTime_ = now_;
  keys_.push_back(Scripted{key, scriptTime_});
}

void ScriptedBackend::Wait(double seconds) {
  if (scriptTime_ < now_) scriptTime_ = now_;
  // Only the script's clock moves, and waits add up: from the start, a wait of 2, a key, a wait of
  // 3 and a key make them available at 2 and 5 seconds.
  scriptTime_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
}

double ScriptedBackend::Seconds() const {
  return std::chrono::duration<double>(now_.time_since_epoch()).count();
}

void ScriptedBackend::Present(const Screen& screen) {
  ++presents_;
  shows_.push_back(Shown{Seconds(), screen});
}

const Screen* ScriptedBackend::LastShownWith(std::string_view text) const {
  // Searched from the newest back. The pointer leads into shows_, so a later Present may leave it
  // dangling; it is null when no screen holds the text.
  for (auto it = shows_.rbegin(); it != shows_.rend(); ++it) {
    if (ScreenText(it->screen).find(text) != std::string::npos) return &it->screen;
  }
  return nullptr;
}

std::vector<Screen> ScriptedBackend::ShownAt(const std::vector<std::size_t>& shows) const {
  std::vector<Screen> screens;
  for (const std::size_t index : shows) screens.push_back(index < shows_.size() ? shows_[index].screen : Screen());
  return screens;
}

std::optional<KeyEvent> ScriptedBackend::WaitKey(std::optional<Clock::time_point> deadline) {
  // Noted before Next, which may throw, so the wait is on record even if the script runs out
  // there.
  const std::size_t lastShown = shows_.empty() ? SIZE_MAX : shows_.size() - 1;
  if (deadline) {
    timedWaits_.push_back(lastShown);
  } else if (answerStarts_) {
    questions_.push_back(lastShown);
  }
  std::optional<KeyEvent> key = Next(deadline);
  // Only untimed waits decide this: with "ab\r" the wait for a is noted as a question, those for b
  // and Enter are not, and the next one is.
  if (!deadline) answerStarts_ = key && key->ch == 13;
  return key;
}

std::optional<KeyEvent> ScriptedBackend::Next(std::optional<Clock::time_point> deadline) {
  if (deadline) {
    const double asked = std::chrono::duration<double>(*deadline - now_).count();
    // Rounded to milliseconds, so 1.4996 is kept as 1.5; the limit of one second is tested before
    // the rounding.
    if (asked >= 1.0) pauses_.push_back(std::round(asked * 1000) / 1000);
  }
  if (keys_.empty()) {
    if (!deadline) throw ScriptEnded();
    if (*deadline > now_) {
      idle_ += *deadline - now_;
      now_ = *deadline;
    }
    // Virtual time costs nothing, so without this a program that polls on and on would never end.
    // Taking a key starts the count anew.
    if (idle_ > kIdleLimit) throw ScriptEnded();
    return std::nullopt;
  }
  const Scripted next = keys_.front();
  // A key due exactly at the deadline is still in time. A later one stays queued while the clock
  // moves to the deadline.
  if (deadline && *deadline < next.availableAt) {
    if (*deadline > now_) now_ = *deadline;
    return std::nullopt;
  }
  if (next.availableAt > now_) now_ = next.availableAt;
  keys_.pop_front();
  idle_ = {};
  return next.key;
}

// Keeps time as Next does with a deadline, but leaves the key queued for a later WaitKey and so
// does not reset idle_.
bool ScriptedBackend::WaitUntilKeyWaits(Clock::time_point deadline) {
  timedWaits_.push_back(shows_.empty() ? SIZE_MAX : shows_.size() - 1);
  const double asked = std::chrono::duration<double>(deadline - now_).count();
  if (asked >= 1.0) pauses_.push_back(std::round(asked * 1000) / 1000);
  if (keys_.empty()) {
    if (deadline > now_) {
      idle_ += deadline - now_;
      now_ = deadline;
    }
    if (idle_ > kIdleLimit) throw ScriptEnded();
    return false;
  }
  const Clock::time_point next = keys_.front().availableAt;
  if (deadline < next) {
    if (deadline > now_) now_ = deadline;
    return false;
  }
  if (next > now_) now_ = next;
  return true;
}

void ScriptedBackend::SleepUntil(Clock::time_point until) {
  if (until > now_) now_ = until;
}

void ScriptedBackend::Sound(int hertz, Clock::duration length) {
  // At 18.2 ticks to the second, half a second is recorded as 9.1 ticks. The clock stays put.
  tones_.push_back(ToneRecord{hertz, std::chrono::duration<double>(length).count() * 18.2, Seconds()});
}

// Keys due after now_ stay, so a test can put a Wait before a key that must outlive this.
void ScriptedBackend::DiscardTypeAhead() {
  while (!keys_.empty() && keys_.front().availableAt <= now_) keys_.pop_front();
}

std::string RowText(const Screen& screen, int row) {
  std::string text = TextAt(screen, row, 1, kColumns);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string TextAt(const Screen& screen, int row, int column, int length) {
  std::string text;
  for (int c = column; c < column + length && c <= kColumns; ++c) {
    const Cell cell = screen.At(row, c);
    // A cell's character goes before its code page byte; 0 means that the byte is shown.
    if (cell.character == 0) {
      AppendGlyph(text, cell.ch);
    } else if (cell.character != kRightHalf) {  // a two-cell character is given once
      AppendUtf8(text, cell.character);
    }
  }
  return text;
}

std::string ScreenText(const Screen& screen) {
  std::string text;
  for (int row = 1; row <= kRows; ++row) {
    text += TextAt(screen, row, 1, kColumns);
    text += '\n';
  }
  return text;
}

std::string RowColours(const Screen& screen, int row) {
  std::string colours;
  for (int c = 1; c <= kColumns; ++c) colours += ColourLetter(screen.At(row, c).attribute);
  return colours;
}

std::string ColourMap(const Screen& screen) {
  std::string map;
  for (int row = 1; row <= kRows; ++row) {
    map += RowColours(screen, row);
    map += '\n';
  }
  return map;
}

}  // namespace folimatic::testing
