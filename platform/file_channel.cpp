// What the source file and the new file share.
#include "platform/file_channel.h"

#include <cerrno>
#include <cstring>

#include "platform/error_numbers.h"
#include "platform/signals.h"

namespace folimatic {

int OpenFile(FileIo& io, const std::string& path, int flags) {
  for (;;) {
    const int fd = io.Open(path, flags);
    if (fd >= 0) return fd;
    // Other errors leave at once, negated so that they cannot be taken for a descriptor; an
    // interrupted open is tried again only if ThrowIfEnding returns.
    if (errno != EINTR) return -errno;
    signals::ThrowIfEnding();
  }
}

void CloseChannelFile(FileIo& io, FailureRelay& failures, int fd, const std::string& name,
                      const std::source_location& here) {
  constexpr Operation op = Operation::CloseAll;
  // An interrupted close is not repeated: Linux has already released the descriptor, and its
  // number may by then belong to another file.
  if (io.Close(fd) != 0 && errno != EINTR) {
    const int error = errno;
    failures.Raise(ErrorNumberForErrno(error, op), op, here, FileFailureWhy(name, error));
  }
}

FailureWhy FileFailureWhy(const std::string& name, int error) {
  // An error of 0 leaves the reason empty, where strerror would give a text for success.
  return FailureWhy{name, error != 0 ? std::string(std::strerror(error)) : std::string(), error};
}

}  // namespace folimatic
