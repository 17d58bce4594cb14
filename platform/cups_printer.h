// A CUPS scheduler's queue, reached through libcups, which is loaded when
// the first job opens. The destination is the one asked for, else the one
// the CUPS commands print to: LPDEST, then PRINTER, then the user's and the
// system's default (lpoptions), then the scheduler's; CUPS_SERVER (or
// client.conf) names the scheduler. A job, named after the source, is
// created when the port opens and its bytes are streamed to the scheduler as
// they come; Close finishes the job, Cancel drops it so that nothing of it
// prints.
//
// A queue with a driver gets the job as plain text, which CUPS lays out on
// the printer's sheets, with no sheet left empty (TextSheets), and a job
// without any text on it is dropped. A raw queue (no driver), or a
// destination with the raw option, gets the bytes unchanged.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "platform/print_options.h"
#include "platform/printer.h"
#include "platform/text_sheets.h"

typedef struct _http_s http_t;

namespace folimatic {

struct CupsLibrary;

class CupsPrinter final : public PrinterPort {
 public:
  // `patience`: how long the scheduler may keep the program waiting for an
  // answer, or for room for more bytes.
  explicit CupsPrinter(std::chrono::milliseconds patience = std::chrono::seconds(30), PrintOptions options = {})
      : patience_(patience), options_(std::move(options)) {}
  explicit CupsPrinter(PrintOptions options) : CupsPrinter(std::chrono::seconds(30), std::move(options)) {}
  ~CupsPrinter() override;  // a job still open is cancelled
  CupsPrinter(const CupsPrinter&) = delete;
  CupsPrinter& operator=(const CupsPrinter&) = delete;

  void TitleJob(std::string_view title) override { title_ = title; }
  // Finds the destination and starts the job: 68 when libcups cannot be
  // loaded, there is no destination, the scheduler cannot be reached or
  // refuses the job.
  int Open() override;
  // 57 when the scheduler does not take the bytes.
  int Write(const char* data, std::size_t size, std::size_t& written) override;
  // Finishes the job: 57 when the scheduler does not accept it whole.
  int Close() override;
  bool Cancel() override;
  // The destination (or "printer" before one is known) and what libcups
  // said of the last failure. A scheduler that keeps the program waiting
  // past the patience gives 24 instead of the failure's number; an end
  // request (Ctrl-C) stops any wait.
  FailureWhy Why() const override { return {subject_, reason_}; }

 private:
  struct Waiting;
  int Fail(int number, std::string reason);
  void Disconnect();
  // A connection to the scheduler, or null.
  http_t* Connect();
  // The scheduler answered: its silence is timed afresh.
  void Progress();
  // Hands bytes to the scheduler: 0 or 57.
  int Send(const char* data, std::size_t size);
  // Hands the text laid out so far to the scheduler.
  int SendText();
  // The destination the user meant when none could be found.
  std::string NameAskedFor();

  const CupsLibrary* cups_ = nullptr;
  http_t* http_ = nullptr;
  int job_ = 0;
  std::string destination_;
  std::string title_;
  std::string subject_ = "printer";
  std::string reason_;
  std::chrono::milliseconds patience_;
  PrintOptions options_;
  bool text_ = false;
  TextSheets sheets_;
  std::string laidOut_;  // text for the scheduler, not yet taken
  bool waiting_ = false;
  bool timedOut_ = false;
  std::chrono::steady_clock::time_point waitingSince_{};
};

}  // namespace folimatic
