// What the source file and the new file share.
#include "platform/file_channel.h"

#include <cerrno>
#include <cstring>

#include "platform/signals.h"

namespace folimatic {

int OpenFile(FileIo& io, const std::string& path, int flags) {
  for (;;) {
    const int fd = io.Open(path, flags);
    if (fd >= 0) return fd;
    if (errno != EINTR) return -errno;
    signals::ThrowIfEnding();
  }
}

FailureWhy FileFailureWhy(const std::string& name, int error) {
  return FailureWhy{name, error != 0 ? std::string(std::strerror(error)) : std::string(), error};
}

}  // namespace folimatic
