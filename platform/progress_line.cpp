#include "platform/progress_line.h"

#include <unistd.h>

#include <ctime>
#include <string>

namespace folimatic {

namespace {

constexpr std::int64_t kMilliseconds = 1000000;
constexpr std::int64_t kFirstAfter = 1000 * kMilliseconds;
constexpr std::int64_t kBetween = 100 * kMilliseconds;

std::int64_t Now() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 * kMilliseconds + now.tv_nsec;
}

// Written with write(2): the line is sent whole or not at all, with no
// buffer of standard error's in between that a failure report could cross.
void Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(STDERR_FILENO, bytes.data(), bytes.size());
    if (written <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

}  // namespace

ProgressLine::ProgressLine(bool wanted) : shown_(wanted && ::isatty(STDERR_FILENO) == 1) {
  if (!shown_) return;
  start_ = Now();
  next_ = start_ + kFirstAfter;
}

ProgressLine::~ProgressLine() { Erase(); }

bool ProgressLine::ClockSaysDue() {
  const std::int64_t now = Now();
  if (now < next_) return false;
  next_ = now + kBetween;
  return true;
}

void ProgressLine::Show(std::string_view text) {
  if (!shown_) return;
  std::string line = "\r";
  line += text;
  line += "\x1b[K";
  Send(line);
  drawn_ = true;
}

void ProgressLine::Erase() {
  if (!drawn_) return;
  Send("\r\x1b[K");
  drawn_ = false;
}

}  // namespace folimatic
