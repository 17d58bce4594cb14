/*
 * Sounds tones through the console's speaker, an input device or the terminal's bell, whichever is
 * found first in that order. Both speakers are driven the same way: SpeakerTones turns each tone
 * into a start at a frequency and a stop at 0, and a timer thread runs the stop later. Starts and
 * stops run under the timer's one mutex, so a stop does not cut off a newer tone. Teardown has an
 * order too: the stop is cancelled, the speaker silenced, and only then may the descriptor be
 * closed.
 */
#include "platform/tones.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/signals.h"

namespace folimatic {

namespace {

// The PC's timer runs at this rate; the speaker sounds it divided.
constexpr unsigned long kTimerHertz = 1193180;

class ThreadToneTimer final : public ToneTimer {
 public:
  // quit_ is set under the mutex so that Run cannot miss it between its test and its wait. If no
  // tone was ever scheduled there is no thread to join.
  ~ThreadToneTimer() override {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  // The start runs with the mutex held, so the previous tone's stop has either finished or is
  // replaced before it can run. Neither callback may call back into the timer, which would lock
  // the mutex again.
  void Schedule(Clock::duration after, const std::function<void()>& now, std::function<void()> then) override {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) Start();
    now();
    then_ = std::move(then);
    deadline_ = Clock::now() + after;
    wake_.notify_one();
  }

  // The stop runs under the mutex too, so once this returns none is running or still to come. The
  // thread is not woken; at the old deadline it finds then_ empty and waits on.
  void Cancel() override {
    std::lock_guard lock(mutex_);
    then_ = nullptr;
  }

 private:
  // Every signal stays with the main thread, whose waits it must cut short.
  void Start() {
    sigset_t all;
    sigset_t old;
    sigfillset(&all);
    // A new thread inherits its creator's mask, so everything is blocked just while it is made.
    pthread_sigmask(SIG_SETMASK, &all, &old);
    thread_ = std::thread([this] { Run(); });
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }

  void Run() {
    std::unique_lock lock(mutex_);
    while (!quit_) {
      if (!then_) {
        wake_.wait(lock);
      } else if (wake_.wait_until(lock, deadline_) == std::cv_status::timeout && then_ && Clock::now() >= deadline_) {
        auto then = std::move(then_);
        then_ = nullptr;
        then();
      }
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::function<void()> then_;
  Clock::time_point deadline_{};
  bool quit_ = false;
  std::thread thread_;
};

// An input device that reports SND_TONE among its sound events.
bool SoundsTones(int fd) {
  unsigned long events = 0;
  unsigned long sounds = 0;
  if (::ioctl(fd, EVIOCGBIT(0, sizeof events), &events) < 0 || !(events & (1UL << EV_SND))) return false;
  if (::ioctl(fd, EVIOCGBIT(EV_SND, sizeof sounds), &sounds) < 0) return false;
  return (sounds & (1UL << SND_TONE)) != 0;
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The PC speaker's event device, opened for writing, or -1.
int OpenInputSpeaker(const std::string& inputFolder) {
  std::vector<std::string> candidates;
  for (const std::string& name : Entries(inputFolder + "/by-path")) {
    if (EndsWith(name, "-pcspkr-event-spkr")) candidates.push_back(inputFolder + "/by-path/" + name);
  }
  for (const std::string& name : Entries(inputFolder)) {
    if (name.rfind("event", 0) == 0) candidates.push_back(inputFolder + "/" + name);
  }
  for (const std::string& path : candidates) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    if (SoundsTones(fd)) return fd;
    ::close(fd);
  }
  return -1;
}

}  // namespace

void BellTones::Play(int hertz, Clock::duration length) {
  if (hertz <= 0 || length <= Clock::duration::zero()) return;
  const char bell = 7;
  // A bell that cannot be rung is not worth a failure.
  while (write(descriptor_, &bell, 1) < 0 && errno == EINTR && signals::PendingEnd() == 0) {
  }
}

std::unique_ptr<ToneTimer> MakeToneTimer() { return std::make_unique<ThreadToneTimer>(); }

SpeakerTones::SpeakerTones(Sound sound, std::unique_ptr<ToneTimer> timer)
    : sound_(std::move(sound)), timer_(std::move(timer)) {}

SpeakerTones::~SpeakerTones() {
  // Cancelled first, so that no stop is left to run on the timer's thread after the last silence.
  timer_->Cancel();
  sound_(0);
}

void SpeakerTones::Play(int hertz, Clock::duration length) {
  if (hertz <= 0 || length <= Clock::duration::zero()) return;
  // The start may hold references, as it runs before Schedule returns; the stop runs later and
  // keeps its own copy of the sound.
  timer_->Schedule(length, [&] { sound_(hertz); }, [sound = sound_] { sound(0); });
}

std::unique_ptr<ToneOutput> MakeConsoleSpeakerTones(int descriptor, IoctlCall ioctl,
                                                    std::unique_ptr<ToneTimer> timer) {
  auto sound = [descriptor, ioctl = std::move(ioctl)](int hertz) {
    // 440 Hz gives 1193180 / 440 = 2711. A frequency above the timer's rate would divide to 0,
    // which means silence, so the count is at least 1.
    const unsigned long count = hertz > 0 ? std::max(1UL, kTimerHertz / static_cast<unsigned long>(hertz)) : 0;
    ioctl(descriptor, KIOCSOUND, count);
  };
  return std::make_unique<SpeakerTones>(std::move(sound), std::move(timer));
}

std::unique_ptr<ToneOutput> MakeInputSpeakerTones(int descriptor, WriteCall write, std::unique_ptr<ToneTimer> timer) {
  auto sound = [descriptor, write = std::move(write)](int hertz) {
    input_event event{};
    event.type = EV_SND;
    event.code = SND_TONE;
    event.value = hertz;
    write(descriptor, &event, sizeof event);
  };
  return std::make_unique<SpeakerTones>(std::move(sound), std::move(timer));
}

namespace {

// Owns the speaker device's descriptor for as long as its tones live.
class OwnedInputSpeaker final : public ToneOutput {
 public:
  explicit OwnedInputSpeaker(int fd)
      : fd_(fd),
        tones_(MakeInputSpeakerTones(
            fd, [](int d, const void* data, std::size_t size) { return static_cast<long>(::write(d, data, size)); },
            MakeToneTimer())) {}
  ~OwnedInputSpeaker() override {
    // The tones go first: their destructor still writes a silencing event to the descriptor.
    tones_.reset();
    ::close(fd_);
  }
  void Play(int hertz, Clock::duration length) override { tones_->Play(hertz, length); }

 private:
  int fd_;
  std::unique_ptr<ToneOutput> tones_;
};

int SystemIoctl(int descriptor, unsigned long request, unsigned long argument) {
  return ::ioctl(descriptor, request, argument);
}

}  // namespace

std::unique_ptr<ToneOutput> ChooseToneOutput(int descriptor, const std::string& inputFolder) {
  // Silencing the speaker works only on a virtual console that is ours.
  if (SystemIoctl(descriptor, KIOCSOUND, 0) == 0) {
    return MakeConsoleSpeakerTones(descriptor, SystemIoctl, MakeToneTimer());
  }
  if (const int fd = OpenInputSpeaker(inputFolder); fd >= 0) return std::make_unique<OwnedInputSpeaker>(fd);
  return std::make_unique<BellTones>(descriptor);
}

namespace {

class ChosenAtFirstTone final : public ToneOutput {
 public:
  ChosenAtFirstTone(int descriptor, std::string inputFolder)
      : descriptor_(descriptor), inputFolder_(std::move(inputFolder)) {}
  void Play(int hertz, Clock::duration length) override {
    // Chosen once and kept for later tones; ChooseToneOutput falls back to the bell, so there is
    // always one to play on.
    if (!chosen_) chosen_ = ChooseToneOutput(descriptor_, inputFolder_);
    chosen_->Play(hertz, length);
  }

 private:
  int descriptor_;
  std::string inputFolder_;
  std::unique_ptr<ToneOutput> chosen_;
};

}  // namespace

std::unique_ptr<ToneOutput> ChooseToneOutputAtFirstTone(int descriptor, std::string inputFolder) {
  return std::make_unique<ChosenAtFirstTone>(descriptor, std::move(inputFolder));
}

}  // namespace folimatic
