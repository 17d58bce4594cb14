// Console services: the screen, the keyboard, the speaker and the clock as
// every menu, screen and job uses them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/console_backend.h"
#include "platform/ending.h"
#include "platform/name_completion.h"
#include "platform/screen.h"

namespace folimatic {

inline constexpr double kTicksPerSecond = 18.2;

// Drawing that someone holds back: what they would have written is noted,
// and put into the screen when the console asks, before anything else
// touches the screen and before it is shown.
class DeferredDrawing {
 public:
  // Writes everything noted through the console (which defers nothing
  // meanwhile), leaving the screen exactly as writing it at once would have.
  virtual void CatchUp() = 0;

 protected:
  ~DeferredDrawing() = default;
};

class Console {
 public:
  // `utf8`: the locale is UTF-8, and the terminal shows UTF-8.
  explicit Console(ConsoleBackend& backend, bool utf8 = true);
  bool Utf8() const { return utf8_; }

  // From now on `drawing` (or none, with null) is caught up with before
  // every call that writes, reads or shows the screen, and before every wait.
  void Defer(DeferredDrawing* drawing) { deferred_ = drawing; }
  DeferredDrawing* Deferred() const { return deferred_; }
  // While a drawing that stands for others is under way (a deferred one
  // catching up, or drawing through the console on its own), the screen is
  // not flushed for the frame rate: nobody sees it halfway.
  void HoldFlushes() { ++flushHolds_; }
  void ReleaseFlushes() { --flushHolds_; }

  void ClearScreen();
  void SetColour(int foreground, int background);
  // The colour as a PC attribute, as SetColour sets it.
  void SetAttribute(std::uint8_t attribute) {
    CatchUp();
    screen_.SetAttribute(attribute);
  }
  // A move alone neither beeps nor needs showing before the next write.
  void MoveCursor(int row, int column) {
    CatchUp();
    screen_.MoveCursor(row, column);
  }
  void WriteText(std::string_view text, Ending ending) {
    CatchUp();
    screen_.WriteText(text, ending);
    AfterWrite();
  }
  // The same for a text known to hold no byte that acts on the screen.
  void WritePlainText(std::string_view text, Ending ending) {
    CatchUp();
    screen_.WritePlainText(text, ending);
    AfterWrite();
  }
  // UTF-8 text, of which the start that takes at most `cells` cells (see
  // Screen::WriteUtf8Text); where the locale is not UTF-8, the first
  // `cells` bytes as WriteText writes them.
  void WriteUtf8Text(std::string_view text, int cells, Ending ending) {
    if (utf8_) {
      screen_.WriteUtf8Text(text, cells, ending);
    } else {
      screen_.WriteText(text.substr(0, cells < 0 ? 0 : static_cast<std::size_t>(cells)), ending);
    }
    AfterWrite();
  }
  // The cells that WriteUtf8Text(text, cells, ...) takes.
  int Utf8Cells(std::string_view text, int cells) const {
    if (utf8_) return Screen::FitUtf8(text, cells).cells;
    return static_cast<int>(std::min(text.size(), static_cast<std::size_t>(std::max(cells, 0))));
  }
  void WriteNumber(long long number, Ending ending) {
    CatchUp();
    screen_.WriteNumber(number, ending);
    AfterWrite();
  }
  void TabTo(int column);

  // Waits for a key and returns its character (0 for a key without one).
  char ReadKey();
  // The waiting key, consumed, or the empty text. When nothing waits it
  // idles for at most a few milliseconds, so a loop of calls does not keep a
  // processor busy.
  std::string PollKey();

  // Writes the prompt and "? ", lets the user edit one line, and ends on a
  // new row after Enter.
  std::string AskText(std::string_view prompt);
  // The same for a file name: Tab completes the name from `names`,
  // sounding a beep when no name or more than one fits.
  std::string AskName(std::string_view prompt, const name_completion::NameCompleter& names);
  std::int16_t AskNumber(std::string_view prompt);

  // Returns at once; the next PlayTone first waits until this tone has ended.
  void PlayTone(int hertz, double ticks);
  // Ends early when a key is pressed; that key stays waiting (and reaches
  // the shell if the program ends before reading it).
  void Pause(int seconds);
  // Drops every key typed ahead (the fatal stop).
  void DiscardTypeAhead();

  std::uint8_t Attribute() {
    CatchUp();
    return screen_.Attribute();
  }

  // Shows the screen now.
  void Flush();
  // The same when a frame is due (as the writes do now and then).
  void FlushIfDue();
  // While the program may wait for a file: Flush with `now`, else
  // FlushIfDue (the channels' WhileWaiting).
  void FlushWhileWaiting(bool now) { now ? Flush() : FlushIfDue(); }

  // The screen as written. Whoever writes it directly (the frame) writes
  // nothing that beeps; it is shown at the next flush like every other
  // write. (The const one is the screen as it stands, without what a
  // deferred drawing still holds.)
  Screen& screen() {
    CatchUp();
    return screen_;
  }
  const Screen& screen() const { return screen_; }

 private:
  // After every write: beeps asked for by byte 7 sound, and now and then the
  // terminal is brought up to date.
  void AfterWrite() {
    if (screen_.BeepsPending() || ++writesSinceClockCheck_ >= kWritesPerClockCheck) AfterWriteSlow();
  }
  void AfterWriteSlow();
  void CatchUp() {
    if (deferred_ != nullptr) CatchUpNow();
  }
  void CatchUpNow();
  // The clock is looked at only every so many writes, to keep writing cheap.
  static constexpr int kWritesPerClockCheck = 64;
  KeyEvent NextKey();
  std::string EditLine(const name_completion::NameCompleter* names = nullptr);
  std::string AskTextAnswer(std::string_view prompt, const name_completion::NameCompleter* names);

  ConsoleBackend& backend_;
  Screen screen_;
  DeferredDrawing* deferred_ = nullptr;
  int flushHolds_ = 0;
  Clock::time_point toneEnds_{};
  Clock::time_point lastFlush_{};
  int writesSinceClockCheck_ = 0;
  bool utf8_ = true;
};

}  // namespace folimatic
