// The printer the program finds on its own when none is named: the first
// parallel port, then the print spooler, chosen when the printer is first
// used after being closed.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/parallel_printer.h"
#include "platform/print_spooler.h"
#include "platform/printer.h"

namespace folimatic {

struct SystemPrinters {
  std::string parallelPort = "/dev/lp0";
  std::shared_ptr<ParallelIo> parallelIo;  // none: the real system calls
  // How long a busy parallel printer is waited for.
  std::chrono::milliseconds busyTimeout{30000};
  SpoolerSettings spooler;
};

// The parallel port when it exists and opens, else the spooler when its
// program is there, else no printer (68).
std::unique_ptr<PrinterPort> MakeSystemPrinterPort(const SystemPrinters& printers);

}  // namespace folimatic
