// Where the console's tones go. The console does the timing: Play starts a
// tone and returns at once.
#pragma once

#include <functional>
#include <memory>
#include <string>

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

// Runs a stop once a length of time has passed. Schedule starts a tone and
// sets its stop as one step, replacing a stop still pending; Cancel drops
// it. The real one waits on a thread of its own that takes no signals.
class ToneTimer {
 public:
  virtual ~ToneTimer() = default;
  virtual void Schedule(Clock::duration after, const std::function<void()>& now, std::function<void()> then) = 0;
  virtual void Cancel() = 0;
};
std::unique_ptr<ToneTimer> MakeToneTimer();

// A speaker that sounds a frequency until it is given 0: each tone is
// started at once and stopped when its length has passed (a new tone takes
// the place of one still sounding); the speaker is silenced when this goes.
class SpeakerTones : public ToneOutput {
 public:
  using Sound = std::function<void(int hertz)>;
  SpeakerTones(Sound sound, std::unique_ptr<ToneTimer> timer);
  ~SpeakerTones() override;
  void Play(int hertz, Clock::duration length) override;

 private:
  Sound sound_;
  std::unique_ptr<ToneTimer> timer_;
};

// The system calls of the speakers, for tests to replace.
using IoctlCall = std::function<int(int descriptor, unsigned long request, unsigned long argument)>;
using WriteCall = std::function<long(int descriptor, const void* data, std::size_t size)>;

// The Linux virtual console's speaker (KIOCSOUND on the console's tty).
std::unique_ptr<ToneOutput> MakeConsoleSpeakerTones(int descriptor, IoctlCall ioctl,
                                                    std::unique_ptr<ToneTimer> timer);
// The PC speaker's input device (EV_SND, SND_TONE events written to it).
std::unique_ptr<ToneOutput> MakeInputSpeakerTones(int descriptor, WriteCall write, std::unique_ptr<ToneTimer> timer);

// The best tones this machine gives on the terminal `descriptor`: the
// virtual console's speaker, else a writable PC speaker device found under
// `inputFolder`, else the terminal's bell.
std::unique_ptr<ToneOutput> ChooseToneOutput(int descriptor, const std::string& inputFolder = "/dev/input");
// The same tones, chosen when the first tone is played: the start looks for
// no speaker and opens no device, and a run that sounds no tone never does.
std::unique_ptr<ToneOutput> ChooseToneOutputAtFirstTone(int descriptor, std::string inputFolder = "/dev/input");

}  // namespace folimatic
