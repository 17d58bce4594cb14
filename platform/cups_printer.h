// A CUPS scheduler's queue, reached through libcups. The destination is the
// one the CUPS commands print to: LPDEST, then PRINTER, then the user's and
// the system's default (lpoptions), then the scheduler's; CUPS_SERVER (or
// client.conf) names the scheduler. A raw job, named after the source, is
// created when the port opens and its bytes are streamed to the scheduler as
// they come; Close finishes the job, Cancel drops it so that nothing of it
// prints.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/printer.h"

typedef struct _http_s http_t;

namespace folimatic {

class CupsPrinter final : public PrinterPort {
 public:
  // `patience`: how long the scheduler may keep the program waiting for an
  // answer, or for room for more bytes.
  explicit CupsPrinter(std::chrono::milliseconds patience = std::chrono::seconds(30)) : patience_(patience) {}
  ~CupsPrinter() override;  // a job still open is cancelled
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  void TitleJob(std::string_view title) override { title_ = title; }
  // Finds the destination and starts the job: 68 when there is no
  // destination, the scheduler cannot be reached or refuses the job.
  int Open() override;
  // 57 when the scheduler does not take the bytes.
  int Write(const char* data, std::size_t size, std::size_t& written) override;
  // Finishes the job: 57 when the scheduler does not accept it whole.
  int Close() override;
  bool Cancel() override;

  // What libcups said of the last failure. A scheduler that keeps the
  // program waiting past the patience gives 24 instead of the failure's
  // number; an end request (Ctrl-C) stops any wait.
  const std::string& Reason() const { return reason_; }

 private:
  struct Waiting;
  int Fail(int number, std::string reason);
  void Disconnect();
  // A connection to the scheduler, or null.
  http_t* Connect();
  // The scheduler answered: its silence is timed afresh.
  void Progress();

  http_t* http_ = nullptr;
  int job_ = 0;
  std::string destination_;
  std::string title_;
  std::string reason_;
  std::chrono::milliseconds patience_;
  bool waiting_ = false;
  bool timedOut_ = false;
  std::chrono::steady_clock::time_point waitingSince_{};
};

}  // namespace folimatic
