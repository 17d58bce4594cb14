// Where the console's tones go. The console does the timing: Play starts a
// tone and returns at once.
#pragma once

#include "platform/console_backend.h"

namespace folimatic {

class ToneOutput {
 public:
  virtual ~ToneOutput() = default;
  virtual void Play(int hertz, Clock::duration length) = 0;
};

// Tones on a terminal, which can only ring its bell: one bell per tone.
class BellTones : public ToneOutput {
 public:
  explicit BellTones(int descriptor) : descriptor_(descriptor) {}
  void Play(int hertz, Clock::duration length) override;

 private:
  int descriptor_;
};

}  // namespace folimatic
