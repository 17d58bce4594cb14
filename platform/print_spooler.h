// The print spooler: a job collected in a private temporary file and handed
// to `lp -o raw` (CUPS's default destination, or the one PRINTER or LPDEST
// names; lp reads them itself) when the printer is closed.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/printer.h"

namespace folimatic {

struct SpoolerSettings {
  // The program and its arguments, started without a shell; the program is
  // looked up in PATH.
  std::vector<std::string> command = {"lp", "-o", "raw"};
  // NAME=value entries added to (or replacing in) the spooler's environment.
  std::vector<std::string> environment = {};
  // How long the spooler may take to accept a job.
  std::chrono::milliseconds timeout{30000};
};

// True when the spooler's program can be found and run.
bool SpoolerFound(const SpoolerSettings& settings);

class SpoolPrinter final : public PrinterPort {
 public:
  explicit SpoolPrinter(SpoolerSettings settings) : settings_(std::move(settings)) {}
  ~SpoolPrinter() override;

  int Open() override;
  int Write(const char* data, std::size_t size, std::size_t& written) override;
  // Submits the job: 0 when the spooler took it, 68 when it refused it (or
  // could not be started), 24 when it gave no answer in time.
  int Close() override;

  // What the spooler said when it last refused a job.
  const std::string& Reason() const { return reason_; }

 private:
  int Submit();

  SpoolerSettings settings_;
  int fd_ = -1;
  bool written_ = false;
  std::string reason_;
};

}  // namespace folimatic
