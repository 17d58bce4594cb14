// Reads the file named by the first argument line by line to its end through
// the file channels and prints the number of lines.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/channels.h"

namespace {

class StopOnFailure final : public folimatic::ErrorSink {
 public:
  void Raise(int errorNumber, const folimatic::FailurePlace& place) override {
    std::fprintf(stderr, "error %d at %s\n", errorNumber, place.Address().c_str());
    std::exit(1);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  StopOnFailure sink;
  folimatic::Channels channels(sink, folimatic::ChannelSettings{.printerPath = {}, .utf8Names = false});
  channels.OpenForReading(argv[1], 1);
  std::string line;
  long long lines = 0;
  while (!channels.AtEnd(1)) {
    channels.ReadLine(1, line);
    ++lines;
  }
  channels.CloseAll();
  std::printf("%lld\n", lines);
  return 0;
}
