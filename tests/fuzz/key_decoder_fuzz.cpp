// The key decoder on any bytes cut into any pieces: it gives the same keys
// as for the bytes fed at once, and holds nothing once flushed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

using folimatic::KeyDecoder;
using folimatic::KeyEvent;

// Takes keys until Next has none ready, in the order given; bytes still held for an unfinished
// sequence may yield more after later feeding or a flush.
std::vector<KeyEvent> Drain(KeyDecoder& decoder) {
  std::vector<KeyEvent> keys;
  while (auto key = decoder.Next()) keys.push_back(*key);
  return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  folimatic::fuzzing::FuzzInput input(data, size);
  const bool utf8 = (input.Byte() & 1) != 0;
  std::vector<std::size_t> pieces;
  // Used-up input makes Between return its low bound, so there is at least one size, none is zero,
  // and the cutting loop below can neither divide by zero nor stall.
  for (int n = input.Between(1, 4); n > 0; --n) pieces.push_back(input.Between(1, 16));
  const std::vector<folimatic::KeySequence> known = {{"\x1bOR", folimatic::SpecialKey::Function},
                                                     {"\x1bP", folimatic::SpecialKey::Function}};
  const std::string bytes(input.Rest());

  KeyDecoder whole(utf8, known);
  whole.Feed(bytes);
  whole.Flush();
  FUZZ_CHECK(!whole.Holding());

  KeyDecoder cut(utf8, known);
  std::vector<KeyEvent> keys;
  std::size_t next = 0;
  for (std::size_t at = 0; at < bytes.size();) {
    // The sizes are used in rotation and the last piece is clipped: sizes 3 and 5 cut 10 bytes
    // into 3, 5 and 2.
    const std::size_t count = std::min(pieces[next++ % pieces.size()], bytes.size() - at);
    cut.Feed(std::string_view(bytes).substr(at, count));
    at += count;
    for (const KeyEvent& key : Drain(cut)) keys.push_back(key);
  }
  cut.Flush();
  FUZZ_CHECK(!cut.Holding());
  // Picks up any keys that only the flush released.
  for (const KeyEvent& key : Drain(cut)) keys.push_back(key);
  FUZZ_CHECK(keys == Drain(whole));
  return 0;
}
