// The one answer to a failing platform operation: a short message and tones,
// then a return to the main menu, a retry, or the fatal stop.
#pragma once

#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/failure.h"

namespace folimatic {

class ErrorTrap : public ErrorSink {
 public:
  explicit ErrorTrap(Console& console) : console_(console) {}
  void Raise(int errorNumber, const FailurePlace& place) override;

 private:
  [[noreturn]] void FatalStop(int errorNumber, const FailurePlace& place);
  Console& console_;
};

// The system's text for an error number ("File already open").
std::string_view ErrorText(int errorNumber);

// The one line that tells of a failure on standard error, without its line
// end: "folimatic: NAME: MESSAGE (reason)", the name and the reason left out
// where the failure has none.
std::string FailureLine(int errorNumber, const FailureWhy& why);

}  // namespace folimatic
