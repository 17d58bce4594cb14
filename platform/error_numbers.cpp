// How the file system's failures become the program's error numbers.
//
//   errno                               error number
//   ----------------------------------  -----------------------------------
//   ENOENT, reading                     53 file not found (file_names tells
//                                          a missing directory, 76, apart)
//   ENOENT, writing                     76 path not found
//   ENOTDIR                             76 path not found
//   EACCES, EPERM, reading              53 file not found (it cannot be
//                                          opened)
//   EACCES, EPERM, otherwise            75 path/file access error
//   EISDIR (also a directory opened     75 path/file access error
//     for reading)
//   EROFS                               70 permission denied
//   ETXTBSY, EBUSY, EAGAIN (a lock)     70 permission denied
//   EMFILE, ENFILE                      67 too many files
//   ENOSPC, EDQUOT, EFBIG               61 disk full
//   EIO                                 72 disk-media error
//   ENOMEDIUM, ENXIO                    71 disk not ready
//   ENAMETOOLONG                        64 bad file name
//   anything else                       57 device I/O error
#include "platform/error_numbers.h"

#include <cerrno>

namespace folimatic {

int ErrorNumberForErrno(int error, Operation operation) {
  switch (error) {
    case ENOENT:
      return operation == Operation::OpenForReading ? kFileNotFound : kPathNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
      return operation == Operation::OpenForReading ? kFileNotFound : kPathFileAccessError;
    case EISDIR:
      return kPathFileAccessError;
    case EROFS:
    case ETXTBSY:
    case EBUSY:
    case EAGAIN:
      return kPermissionDenied;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:  // past the largest file the system or its limit allows
      return kDiskFull;
    case EIO:
      return kDiskMediaError;
    case ENOMEDIUM:
    case ENXIO:
      return kDiskNotReady;
    case ENAMETOOLONG:
      return kBadFileName;
    default:
      return kDeviceIoError;
  }
}

}  // namespace folimatic
