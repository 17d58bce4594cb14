// Takes a fuzzer's bytes apart: numbers for the choices, the rest as data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folimatic::fuzzing {

class FuzzInput {
 public:
  FuzzInput(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Empty() const { return at_ >= size_; }
  std::uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::uint16_t Word() {
    const std::uint16_t low = Byte();
    return static_cast<std::uint16_t>(low | (Byte() << 8));
  }
  // A number from `low` to `high`.
  int Between(int low, int high) {
    const unsigned span = static_cast<unsigned>(high - low) + 1;
    return low + static_cast<int>(Word() % span);
  }
  // Up to `most` bytes.
  std::string_view Bytes(std::size_t most) {
    const std::size_t count = std::min(most, size_ - std::min(at_, size_));
    std::string_view bytes(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return bytes;
  }
  std::string_view Rest() { return Bytes(size_); }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace folimatic::fuzzing

// A broken invariant stops the run with a message libFuzzer reports as a crash.
#define FUZZ_CHECK(condition)                                                     \
  do {                                                                            \
    if (!(condition)) {                                                           \
      std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                               \
    }                                                                             \
  } while (false)
