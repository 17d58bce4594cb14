// The seam below the console: what the console needs of a real terminal (or
// of a scripted one in the tests). Everything above it is device-free.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace folimatic {

class Screen;

using Clock = std::chrono::steady_clock;

// Keys that give no character. ReadKey hands each of them over as code 0.
enum class SpecialKey : std::uint8_t {
  None,
  Up,
  Down,
  Left,
  Right,
  Home,
  End,
  Insert,
  Delete,
  PageUp,
  PageDown,
  Function,  // F1 to F12
  Other,     // any other sequence the terminal sends
};

// One key press. For a character key `ch` is its code page 437 byte (Enter
// 13, Backspace 8, Escape 27, Tab 9); for a special key `ch` is 0.
struct KeyEvent {
  std::uint8_t ch = 0;
  SpecialKey special = SpecialKey::None;
  bool operator==(const KeyEvent&) const = default;
};

class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;

  // Shows the screen as it stands (only what changed needs sending), with the
  // terminal's cursor where the screen's cursor is.
  virtual void Present(const Screen& screen) = 0;
  // Waits for the next key until the deadline (for ever without one); empty
  // when the deadline passed first.
  virtual std::optional<KeyEvent> WaitKey(std::optional<Clock::time_point> deadline) = 0;
  // Waits until a key is there or the deadline passed (false); takes no
  // key, which stays for the next WaitKey or, when the program ends first,
  // for the shell.
  virtual bool WaitUntilKeyWaits(Clock::time_point deadline) = 0;
  virtual Clock::time_point Now() = 0;
  // Lets time pass without taking any key.
  virtual void SleepUntil(Clock::time_point until) = 0;
  // Starts a tone and returns at once; the console does the timing.
  virtual void Sound(int hertz, Clock::duration length) = 0;
  // The short beep of byte 7 written to the screen.
  virtual void Beep() = 0;
  // Drops every key typed but not yet read.
  virtual void DiscardTypeAhead() = 0;
};

}  // namespace folimatic
