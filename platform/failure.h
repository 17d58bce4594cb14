// How a failing platform operation hands over control.
//
// No operation of the platform layer returns a failure. It builds a
// FailurePlace, hands the error number to the one ErrorSink, and:
//   - when Raise returns, runs the failed operation again from its beginning;
//   - otherwise Raise has thrown ResumeMainMenu or ProgramEnd, which unwind
//     the running job and sub-menu.
#pragma once

#include <cstdint>
#include <source_location>
#include <string>
#include <utility>

namespace folimatic {

// Operation codes: the first group of digits of the fatal report's address.
enum class Operation : std::uint16_t {
  OpenForReading = 0x0001,
  OpenForWriting = 0x0002,
  AtEnd = 0x0003,
  ReadLine = 0x0004,
  WriteLine = 0x0005,
  PrinterWrite = 0x0006,
  CloseAll = 0x0007,
};

// What a failure met, for the one line that tells of it on standard error:
// the file or printer by the name the user knows it by, and the system's own
// reason (strerror, or what the scheduler answered). Either may be empty.
struct FailureWhy {
  std::string subject;
  std::string reason;
  // The errno behind it, or 0.
  int error = 0;
};

// Where a failure happened: the operation, and the calling procedure's
// source file and line. The fatal report shows the file as an eight-character
// module name and the place as OOOO:LLLL (operation code : line, hexadecimal).
struct FailurePlace {
  Operation operation{};
  std::source_location caller{};
  FailureWhy why{};

  std::string ModuleName() const;  // eight characters, padded with blanks
  std::string Address() const;     // "0004:00A7"
};

class ErrorSink {
 public:
  virtual ~ErrorSink() = default;
  // Returns to ask for a retry of the failed operation; otherwise throws.
  virtual void Raise(int errorNumber, const FailurePlace& place) = 0;
};

// How the channels hand a failure over: the number is kept for their
// ErrorNumber, and the sink decides what follows.
class FailureRelay {
 public:
  explicit FailureRelay(ErrorSink& sink) : sink_(sink) {}
  // Returns when the sink asks for a retry.
  void Raise(int errorNumber, Operation operation, const std::source_location& caller, FailureWhy why = {}) {
    last_ = errorNumber;
    sink_.Raise(errorNumber, FailurePlace{operation, caller, std::move(why)});
  }
  // The number of the last failure, 0 before the first.
  int Last() const { return last_; }

 private:
  ErrorSink& sink_;
  int last_ = 0;
};

// Thrown to abandon whatever runs and start the main menu afresh.
struct ResumeMainMenu {};

// Thrown to end the program with the given exit status; whoever catches it
// closes every channel and restores the terminal.
struct ProgramEnd {
  int status = 0;
  // The quit of the main menu, which leaves a cleared screen; every other end
  // leaves the screen as it was.
  bool normalEnd = false;
  // The line for standard error once the terminal is given back ("folimatic:
  // NAME: MESSAGE (reason)"), or empty.
  std::string report{};
};

// Ends the program (channels are closed by the catcher); the screen is left
// as it is.
[[noreturn]] inline void EndProgram(int status = 0, std::string report = {}) {
  throw ProgramEnd{status, false, std::move(report)};
}

}  // namespace folimatic
