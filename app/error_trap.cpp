// The error trap: the message of each error number, its tones, and the
// choice of retry, main menu or fatal stop.
#include "app/error_trap.h"

#include <string>

#include "app/menu.h"

namespace folimatic {

std::string_view ErrorText(int errorNumber) {
  switch (errorNumber) {
    case 5: return "Illegal function call";
    case 14: return "Out of string space";
    case 24: return "Device timeout";
    case 25: return "Device fault";
    case 27: return "Out of paper";
    case 52: return "Bad file name or number";
    case 53: return "File not found";
    case 54: return "Bad file mode";
    case 55: return "File already open";
    case 57: return "Device I/O error";
    case 61: return "Disk full";
    case 62: return "Input past end of file";
    case 64: return "Bad file name";
    case 67: return "Too many files";
    case 68: return "Device unavailable";
    case 70: return "Permission denied";
    case 71: return "Disk not ready";
    case 72: return "Disk-media error";
    case 75: return "Path/File access error";
    case 76: return "Path not found";
    default: return "Unprintable error";
  }
}

void ErrorTrap::Raise(int errorNumber, const FailurePlace& place) {
  switch (errorNumber) {
    case 64:
    case 52:  // an empty name is a name the system cannot use either
      console_.WriteText("** ERROR - Invalid file name", Ending::NewLine);
      console_.PlayTone(500, 2);
      console_.Pause(2);
      throw ResumeMainMenu{};
    case 71:
      console_.WriteText("** ERROR - Disk drive not ready", Ending::NewLine);
      console_.WriteText("Press C to continue, R to restart, Q to quit: ", Ending::NewLine);
      for (;;) {
        const char key = UpperCase(console_.ReadKey());
        if (key == 'C' || key == 'R') return;  // try the failed operation again
        if (key == 'Q') EndProgram(0);
      }
    case 53:
    case 76:
      console_.WriteText("** ERROR - File or path not found", Ending::NewLine);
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
  EndProgram(1);  // a failure: the exit status says so
}

}  // namespace folimatic
