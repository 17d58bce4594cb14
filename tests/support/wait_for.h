// Polls a condition until it holds or the time is up, for tests that watch a
// process or a file change from outside.
#pragma once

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

}  // namespace folimatic::testing
