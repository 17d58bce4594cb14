// The speaker backends through their seams: what each is asked to sound,
// for how long, and that every tone is stopped.
#include "platform/tones.h"

#include <fcntl.h>
#include <linux/input.h>
#include <linux/kd.h>
#include <pty.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

using std::chrono::milliseconds;

// Keeps the stop it is given; the test runs it when it likes.
class FakeTimer final : public ToneTimer {
 public:
  explicit FakeTimer(std::vector<Clock::duration>& lengths, std::function<void()>& pending)
      : lengths_(lengths), pending_(pending) {}
  // Runs `now` before returning, so a sound is on record as soon as Play returns. A stop still
  // pending is replaced without being run, which is why no 0 comes between 400 and 1000 below.
  void Schedule(Clock::duration after, const std::function<void()>& now, std::function<void()> then) override {
    lengths_.push_back(after);
    now();
    pending_ = std::move(then);
  }
  // Drops the stop unrun, so a 0 recorded after this comes from the backend itself.
  void Cancel() override { pending_ = nullptr; }

 private:
  // References into the test's Calls, which can thus still be read once the backend and its timer
  // are gone.
  std::vector<Clock::duration>& lengths_;
  std::function<void()>& pending_;
};

// What a backend did: the frequency of each sound request (0 for a stop),
// and the lengths its timer was set for.
struct Calls {
  std::vector<int> sounds;
  std::vector<Clock::duration> lengths;
  std::function<void()> pending;
  void Elapse() {
    // Does nothing when no stop is pending. A moved-from function may hold anything, hence the
    // clearing after it.
    if (auto stop = std::move(pending)) stop();
    pending = nullptr;
  }
};

using Backend = std::function<std::unique_ptr<ToneOutput>(Calls&)>;

// The descriptor is a mere number that the lambda checks; no device is opened. An argument of 0 is
// noted without dividing, and a divisor of 2386 as 1193180 / 2386 = 500 hertz, the fraction
// dropped.
std::unique_ptr<ToneOutput> ConsoleSpeaker(Calls& calls) {
  return MakeConsoleSpeakerTones(
      7,
      [&calls](int fd, unsigned long request, unsigned long argument) {
        EXPECT_EQ(fd, 7);
        EXPECT_EQ(request, static_cast<unsigned long>(KIOCSOUND));
        // The timer's divisor, and back to hertz for the table.
        calls.sounds.push_back(argument == 0 ? 0 : static_cast<int>(1193180 / argument));
        return 0;
      },
      std::make_unique<FakeTimer>(calls.lengths, calls.pending));
}

std::unique_ptr<ToneOutput> InputSpeaker(Calls& calls) {
  return MakeInputSpeakerTones(
      9,
      [&calls](int fd, const void* data, std::size_t size) {
        EXPECT_EQ(fd, 9);
        EXPECT_EQ(size, sizeof(input_event));
        input_event event{};
        // The bytes come untyped, so they are copied into an event rather than read through a cast
        // pointer.
        std::memcpy(&event, data, sizeof event);
        EXPECT_EQ(event.type, EV_SND);
        EXPECT_EQ(event.code, SND_TONE);
        calls.sounds.push_back(event.value);
        // The full size, as write() returns when it has taken everything.
        return static_cast<long>(size);
      },
      std::make_unique<FakeTimer>(calls.lengths, calls.pending));
}

TEST(SpeakerTones, EachToneSoundsForItsLengthAndStops) {
  struct Case {
    const char* name;
    Backend backend;
  };
  const std::vector<Case> backends = {{"virtual console", ConsoleSpeaker}, {"PC speaker device", InputSpeaker}};
  // About 54.9 ms, rounded once to the clock's unit here, so the lengths can be compared exactly
  // below.
  const Clock::duration tick = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1 / 18.2));
  for (const Case& b : backends) {
    SCOPED_TRACE(b.name);
    // Outlives the block below, since the backend's destructor still records its last stop here.
    Calls calls;
    {
      auto tones = b.backend(calls);
      tones->Play(500, 2 * tick);
      EXPECT_EQ(calls.sounds, std::vector<int>{500});
      calls.Elapse();
      EXPECT_EQ(calls.sounds, (std::vector<int>{500, 0}));
      // A tone that follows one still sounding takes its place.
      tones->Play(400, tick);
      tones->Play(1000, tick);
      // Nothing, or no length: no sound at all.
      tones->Play(0, tick);
      tones->Play(440, Clock::duration::zero());
      EXPECT_EQ(calls.sounds, (std::vector<int>{500, 0, 400, 1000}));
      calls.Elapse();
      // Five calls of Play but three lengths: the two without a sound set no timer either.
      EXPECT_EQ(calls.lengths, (std::vector<Clock::duration>{2 * tick, tick, tick}));
      // Left sounding, so that the end of the block finds a stop pending.
      tones->Play(500, tick);
    }
    // Going away silences the speaker and drops the stop still pending.
    EXPECT_EQ(calls.sounds, (std::vector<int>{500, 0, 400, 1000, 0, 500, 0}));
    EXPECT_FALSE(calls.pending);
  }
}

TEST(SpeakerTones, TheRealTimerStopsATone) {
  auto timer = MakeToneTimer();
  std::vector<int> sounds;
  bool stopped = false;
  std::mutex mutex;
  std::condition_variable done;
  timer->Schedule(milliseconds(1), [&] { sounds.push_back(440); }, [&] {
    // The stop may run on another thread, so the flag is set under the lock that the waiting test
    // holds when it looks at it.
    std::lock_guard lock(mutex);
    stopped = true;
    done.notify_one();
  });
  std::unique_lock lock(mutex);
  // The predicate catches a stop that ran before the wait began; the ten seconds only bound a
  // failure.
  EXPECT_TRUE(done.wait_for(lock, std::chrono::seconds(10), [&] { return stopped; }));
  EXPECT_EQ(sounds, std::vector<int>{440});
}

TEST(ChooseToneOutput, ATerminalWithoutASpeakerRingsItsBell) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  const testing::TempFolder noInput("no-input-");
  auto tones = ChooseToneOutput(slave, noInput.Path());
  EXPECT_NE(dynamic_cast<BellTones*>(tones.get()), nullptr);
  tones->Play(500, milliseconds(100));
  char bell = 0;
  // The master side reads what was written to the terminal, and blocks until a byte is there.
  EXPECT_EQ(read(master, &bell, 1), 1);
  EXPECT_EQ(bell, 7);
  close(slave);
  close(master);
}

TEST(ChooseToneOutput, ChosenAtTheFirstToneRingsTheBellForEachTone) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  // Without this the read that expects nothing would block instead of returning -1.
  ASSERT_EQ(fcntl(master, F_SETFL, O_NONBLOCK), 0);
  const testing::TempFolder noInput("no-input-");
  auto tones = ChooseToneOutputAtFirstTone(slave, noInput.Path());
  char bell = 0;
  EXPECT_EQ(read(master, &bell, 1), -1) << "nothing before the first tone";
  // Blocking again, so the reads below wait for their bells.
  ASSERT_EQ(fcntl(master, F_SETFL, 0), 0);
  tones->Play(500, milliseconds(100));
  tones->Play(1000, milliseconds(100));
  // One byte a read: two tones must give two bells, the first one included, though the output is
  // only chosen then.
  for (int tone = 0; tone < 2; ++tone) {
    EXPECT_EQ(read(master, &bell, 1), 1);
    EXPECT_EQ(bell, 7);
  }
  close(slave);
  close(master);
}

}  // namespace
}  // namespace folimatic
