// A console for tests: keys go in from a script, time is virtual (pauses and
// tones take none, but are recorded with their lengths), the screens shown and
// those at which the program waited are kept, and a screen can be read back
// as text and colours.
#pragma once

#include <chrono>
#include <deque>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/console_backend.h"
#include "platform/screen.h"

namespace folimatic::testing {

// Thrown when the program waits for a key and the script has none left.
struct ScriptEnded : std::runtime_error {
  ScriptEnded() : std::runtime_error("the key script ran out while the program waited for a key") {}
};

struct ToneRecord {
  int hertz;
  double ticks;  // the length asked for, in clock ticks
  double startSeconds;  // virtual time at which it started
  bool operator==(const ToneRecord& other) const;
};

class ScriptedBackend : public ConsoleBackend {
 public:
  // Keys: every byte of `text` is one character key (use "\r" for Enter).
  void Type(std::string_view text);
  void Press(KeyEvent key);
  void PressSpecial(SpecialKey key) { Press(KeyEvent{0, key}); }
  // The following keys become available only after this much virtual time.
  void Wait(double seconds);

  const std::vector<ToneRecord>& Tones() const { return tones_; }
  void ClearTones() { tones_.clear(); }
  int Beeps() const { return beeps_; }
  int Presents() const { return presents_; }
  // Every screen shown, in order, with the virtual time it was shown at. The
  // program shows the screen whenever it waits, so these are the screens a
  // user would have seen.
  struct Shown {
    double seconds;
    Screen screen;
  };
  const std::vector<Shown>& Shows() const { return shows_; }
  // The last screen shown that holds `text` anywhere; fails the test if none.
  const Screen* LastShownWith(std::string_view text) const;
  // The screens at which the program waited: at every timed wait (a pause,
  // a poll for a key), and at every wait for the first key of an answer (the
  // script's first key and the first after each Enter). The console shows the
  // screen before it waits, so each is the last screen shown then.
  std::vector<Screen> ScreensAtTimedWaits() const { return ShownAt(timedWaits_); }
  std::vector<Screen> ScreensAtQuestions() const { return ShownAt(questions_); }
  // The virtual time that has passed, in seconds.
  double Seconds() const;
  // The pauses seen: each timed wait for a key of one second or more, as the
  // seconds asked for.
  const std::vector<double>& Pauses() const { return pauses_; }
  bool ScriptEmpty() const { return keys_.empty(); }

  void Present(const Screen& screen) override;
  std::optional<KeyEvent> WaitKey(std::optional<Clock::time_point> deadline) override;
  bool WaitUntilKeyWaits(Clock::time_point deadline) override;
  Clock::time_point Now() override { return now_; }
  void SleepUntil(Clock::time_point until) override;
  void Sound(int hertz, Clock::duration length) override;
  void Beep() override { ++beeps_; }
  void DiscardTypeAhead() override;

 private:
  struct Scripted {
    KeyEvent key;
    Clock::time_point availableAt;
  };
  std::vector<Screen> ShownAt(const std::vector<std::size_t>& shows) const;
  std::optional<KeyEvent> Next(std::optional<Clock::time_point> deadline);
  std::deque<Scripted> keys_;
  Clock::time_point now_{};
  std::vector<ToneRecord> tones_;
  std::vector<Shown> shows_;
  std::vector<double> pauses_;
  // indexes into shows_ (one past the end when nothing was shown yet)
  std::vector<std::size_t> timedWaits_;
  std::vector<std::size_t> questions_;
  bool answerStarts_ = true;
  Clock::time_point scriptTime_{};
  int beeps_ = 0;
  int presents_ = 0;
  Clock::duration idle_{};
};

// One line of text per row (80 cells, code page 437 shown as Unicode, and a
// two-cell character once), rows 1 to 25, each ended by '\n'.
std::string ScreenText(const Screen& screen);
// The text of one row, trailing blanks removed.
std::string RowText(const Screen& screen, int row);
// The text from (row, column) for `length` cells.
std::string TextAt(const Screen& screen, int row, int column, int length);
// One line per row, one letter per cell naming its colour:
//   W 15 on 1, Y 14 on 1, R 15 on 4 (help), B 20 on 7 (blinking red on white),
//   K 7 on 0; any other colour shows as '?'.
std::string ColourMap(const Screen& screen);
std::string RowColours(const Screen& screen, int row);

// A scripted backend and a console on it.
struct ScriptedConsole {
  ScriptedBackend backend;
  Console console{backend};
  const Screen& screen() { return console.screen(); }
};

}  // namespace folimatic::testing
