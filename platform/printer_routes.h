// The printer the program finds on its own when none is named: the first
// parallel port, then CUPS's destination, chosen when the printer is first
// used after being closed.
#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "platform/parallel_printer.h"
#include "platform/print_options.h"
#include "platform/printer.h"

namespace folimatic {

struct SystemPrinters {
  std::string parallelPort = "/dev/lp0";
  std::shared_ptr<ParallelIo> parallelIo;  // none: the real system calls
  // How long a busy parallel printer is waited for.
  std::chrono::milliseconds busyTimeout{30000};
  // Without a parallel port, print through CUPS.
  bool cups = true;
};

// The parallel port when it exists and opens, else CUPS's destination, else
// no printer (68). `options` go with a CUPS job.
std::unique_ptr<PrinterPort> MakeSystemPrinterPort(const SystemPrinters& printers, const PrintOptions& options = {});

// The CUPS destination the options name (or CUPS's own choice), with them.
std::unique_ptr<PrinterPort> MakeCupsPrinterPort(const PrintOptions& options);

}  // namespace folimatic
