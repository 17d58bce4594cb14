// Polls a condition until it holds or the time is up, for tests that watch a
// process or a file change from outside.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace folimatic::testing {

// True as soon as the condition holds; false once the timeout has passed.
template <typename Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Waits for a child process to end, its wait status into `status`; false
// when it had not ended after the timeout: it is then killed and reaped.
inline bool WaitForChild(pid_t child, int& status, std::chrono::milliseconds timeout) {
  if (WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, timeout)) return true;
  kill(child, SIGKILL);
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return false;
}

}  // namespace folimatic::testing
