// The error trap: the message of each error number, its tones, and the
// choice of retry, main menu or fatal stop.
#include "app/error_trap.h"

#include <string>

#include "app/menu.h"
#include "platform/error_numbers.h"

namespace folimatic {

std::string_view ErrorText(int errorNumber) {
  switch (errorNumber) {
    case kIllegalFunctionCall: return "Illegal function call";
    case kOutOfStringSpace: return "Out of string space";
    case kDeviceTimeout: return "Device timeout";
    case kDeviceFault: return "Device fault";
    case kOutOfPaper: return "Out of paper";
    case kBadFileNameOrNumber: return "Bad file name or number";
    case kFileNotFound: return "File not found";
    case kBadFileMode: return "Bad file mode";
    case kFileAlreadyOpen: return "File already open";
    case kDeviceIoError: return "Device I/O error";
    case kDiskFull: return "Disk full";
    case kInputPastEnd: return "Input past end of file";
    case kBadFileName: return "Bad file name";
    case kTooManyFiles: return "Too many files";
    case kDeviceUnavailable: return "Device unavailable";
    case kPermissionDenied: return "Permission denied";
    case kDiskNotReady: return "Disk not ready";
    case kDiskMediaError: return "Disk-media error";
    case kPathFileAccessError: return "Path/File access error";
    case kPathNotFound: return "Path not found";
    default: return "Unprintable error";
  }
}

namespace {

// The message of the failures the trap answers with one of its own (after
// "** ERROR - "), or empty.
std::string_view OwnMessage(int errorNumber) {
  switch (errorNumber) {
    case kBadFileName:
    case kBadFileNameOrNumber: return "Invalid file name";  // an empty name is one the system cannot use either
    case kFileNotFound:
    case kPathNotFound: return "File or path not found";
    case kDiskNotReady: return "Disk drive not ready";
    default: return {};
  }
}

void WriteOwnMessage(Console& console, int errorNumber) {
  console.WriteText("** ERROR - " + std::string(OwnMessage(errorNumber)), Ending::NewLine);
}

}  // namespace

std::string FailureLine(int errorNumber, const FailureWhy& why) {
  std::string line = "folimatic: ";
  if (!why.subject.empty()) line += why.subject + ": ";
  // the failures the trap answers with a message of its own are told in it
  const std::string_view own = OwnMessage(errorNumber);
  line += own.empty() ? ErrorText(errorNumber) : own;
  if (!why.reason.empty()) line += " (" + why.reason + ")";
  return line;
}

void ErrorTrap::Raise(int errorNumber, const FailurePlace& place) {
  switch (errorNumber) {
    case kBadFileName:
    case kBadFileNameOrNumber:
      WriteOwnMessage(console_, errorNumber);
      console_.PlayTone(500, 2);
      console_.Pause(2);
      throw ResumeMainMenu{};
    case kDiskNotReady:
      WriteOwnMessage(console_, errorNumber);
      console_.WriteText("Press C to continue, R to restart, Q to quit: ", Ending::NewLine);
      for (;;) {
        const char key = UpperCase(console_.ReadKey());
        if (key == 'C' || key == 'R') return;  // try the failed operation again
        if (key == 'Q') EndProgram(0);
      }
    case kFileNotFound:
    case kPathNotFound:
      WriteOwnMessage(console_, errorNumber);
      console_.PlayTone(1000, 1);
      console_.Pause(2);
      throw ResumeMainMenu{};
    default:
      console_.WriteText("Quit Program Selected !  Program will halt", Ending::NewLine);
      console_.PlayTone(500, 1);
      console_.PlayTone(400, 1);
      console_.PlayTone(500, 1);
      console_.Pause(2);
      FatalStop(errorNumber, place);
  }
}

// The failure is reported as one that nothing handles, and the program ends.
void ErrorTrap::FatalStop(int errorNumber, const FailurePlace& place) {
  console_.WriteText("", Ending::NewLine);
  std::string report(ErrorText(errorNumber));
  report += " in line 0 of module ";
  report += place.ModuleName();
  report += " at address ";
  report += place.Address();
  console_.WriteText(report, Ending::NewLine);
  console_.WriteText("", Ending::NewLine);
  console_.WriteText("Hit any key to return to system", Ending::SameLine);
  console_.DiscardTypeAhead();
  console_.ReadKey();
  console_.WriteText("", Ending::NewLine);
  // a failure: the exit status says so, and standard error says why once
  // the terminal is given back
  EndProgram(1, FailureLine(errorNumber, place.why));
}

}  // namespace folimatic
