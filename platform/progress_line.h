// The one line on standard error that tells how far a command-line job has
// come while it runs long: shown once the job has run a second, redrawn at
// most ten times a second, and erased when the job ends. Only on a terminal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace folimatic {

class ProgressLine {
 public:
  // Shows nothing unless `wanted` and standard error is a terminal.
  explicit ProgressLine(bool wanted);
  // Erases the line.
  ~ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;

  // True when the line should be drawn again now, after `lines` more lines
  // of the job. Cheap enough to ask for every line: the clock is looked at
  // only every few thousand lines.
  bool Due(std::size_t lines = 1) {
    if (!shown_ || (linesSinceLook_ += lines) < kLinesBetweenLooks) return false;
    linesSinceLook_ = 0;
    return ClockSaysDue();
  }
  void Show(std::string_view text);
  // Takes the line off the terminal, so that what comes next starts on a
  // clean row; the next Show draws it again.
  void Erase();

 private:
  static constexpr std::size_t kLinesBetweenLooks = 4096;
  bool ClockSaysDue();

  bool shown_ = false;  // a terminal wants it
  bool drawn_ = false;  // it is on the terminal now
  std::size_t linesSinceLook_ = 0;
  std::int64_t start_ = 0;
  std::int64_t next_ = 0;
};

}  // namespace folimatic
