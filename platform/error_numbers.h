// The program's error numbers by name, and how the errno of a failed system
// call becomes one of them.
#pragma once

#include "platform/failure.h"

namespace folimatic {

// Each is named after the message the error trap knows it by.
inline constexpr int kIllegalFunctionCall = 5;  // a line longer than 32767 bytes
inline constexpr int kOutOfStringSpace = 14;
inline constexpr int kDeviceTimeout = 24;       // the printer is not ready
inline constexpr int kDeviceFault = 25;         // the printer reports a fault
inline constexpr int kOutOfPaper = 27;
inline constexpr int kBadFileNameOrNumber = 52;  // an empty name, or no such channel
inline constexpr int kFileNotFound = 53;
inline constexpr int kBadFileMode = 54;          // a channel used the other way
inline constexpr int kFileAlreadyOpen = 55;
inline constexpr int kDeviceIoError = 57;        // any other device failure
inline constexpr int kDiskFull = 61;
inline constexpr int kInputPastEnd = 62;
inline constexpr int kBadFileName = 64;          // a character no file name may hold
inline constexpr int kTooManyFiles = 67;         // no file can be created
inline constexpr int kDeviceUnavailable = 68;    // no printer
inline constexpr int kPermissionDenied = 70;     // write-protected, or locked
inline constexpr int kDiskNotReady = 71;
inline constexpr int kDiskMediaError = 72;       // an unreadable medium
inline constexpr int kPathFileAccessError = 75;  // access refused otherwise
inline constexpr int kPathNotFound = 76;         // a directory of the path is missing

// errno of a failed file operation as the program's error number.
int ErrorNumberForErrno(int error, Operation operation);

}  // namespace folimatic
