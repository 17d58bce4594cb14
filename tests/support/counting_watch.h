// A watch that, as the command line's does, takes plain lines by their
// count, and adds up how many it was told of so.
#pragma once

#include <cstddef>
#include <cstdint>

#include "jobs/job_watch.h"

namespace folimatic::testing {

class CountingWatch final : public JobWatch {
 public:
  // `overBreaks`: the census may count on over its breaks.
  explicit CountingWatch(bool overBreaks = false) : overBreaks_(overBreaks) {}
  bool TakesCounts() const override { return true; }
  std::size_t FormFeedsCountedOver(std::int64_t) const override { return overBreaks_ ? SIZE_MAX : 0; }
  void ReadCount(const CountedLines& lines, std::int64_t) override { counted += lines.lines; }
  std::size_t counted = 0;

 private:
  bool overBreaks_ = false;
};

}  // namespace folimatic::testing
