#include "platform/tones.h"

#include <unistd.h>

#include <cerrno>

#include "platform/signals.h"

namespace folimatic {

void BellTones::Play(int hertz, Clock::duration length) {
  if (hertz <= 0 || length <= Clock::duration::zero()) return;
  const char bell = 7;
  // A bell that cannot be rung is not worth a failure.
  while (write(descriptor_, &bell, 1) < 0 && errno == EINTR && signals::PendingEnd() == 0) {
  }
}

}  // namespace folimatic
