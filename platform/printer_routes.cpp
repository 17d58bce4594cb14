// Choosing the printer the program finds itself: the parallel port, else
// CUPS's destination, else none.
#include "platform/printer_routes.h"

#include "platform/cups_printer.h"
#include "platform/error_numbers.h"

namespace folimatic {

namespace {

// Stands in for whichever printer can be reached when the job opens, trying the parallel port
// first and then CUPS. A port that opens becomes chosen_, and writing, draining and cancelling
// pass through to it until Close or a successful Cancel drops it. The search then starts afresh at
// the next Open.
class RoutedPrinter final : public PrinterPort {
 public:
  // io_ reads the member printers_, declared before it and so already filled, since the parameter
  // has been moved from.
  RoutedPrinter(SystemPrinters printers, PrintOptions options)
      : printers_(std::move(printers)),
        options_(std::move(options)),
        io_(printers_.parallelIo ? printers_.parallelIo : SystemParallelIo()) {}

  // Kept here because the CUPS port that takes it is only made in Open.
  void TitleJob(std::string_view title) override { title_ = title; }
  int Open() override {
    if (chosen_) return chosen_->Open();
    if (io_->Exists(printers_.parallelPort)) {
      auto port = std::make_unique<ParallelPrinter>(printers_.parallelPort, io_, printers_.busyTimeout);
      const int number = port->Open();
      if (number == 0) {
        chosen_ = std::move(port);
        return 0;
      }
      // The failed port is destroyed on leaving this block, so its reason is copied out first.
      why_ = port->Why();
      // Only an unreachable port gives way to CUPS; any other failure is returned, and the next
      // Open tries the parallel port again.
      if (!port->Unreachable()) return number;
    }
    if (printers_.cups) {
      // A destination that is not there now may be there at the next try.
      auto port = std::make_unique<CupsPrinter>(options_);
      port->TitleJob(title_);
      const int number = port->Open();
      // Read before the move below, which leaves port null.
      why_ = port->Why();
      if (number == 0) chosen_ = std::move(port);
      return number;
    }
    why_ = {"printer", WithWhatToSet("No printer found")};
    return kDeviceUnavailable;
  }
  int Write(const char* data, std::size_t size, std::size_t& written) override {
    written = 0;
    return chosen_ ? chosen_->Write(data, size, written) : kDeviceUnavailable;
  }
  int Drain() override { return chosen_ ? chosen_->Drain() : 0; }
  int Close() override {
    if (!chosen_) return 0;
    const int number = chosen_->Close();
    chosen_.reset();  // the next use looks again
    return number;
  }
  bool Cancel() override {
    // A port that cannot cancel stays chosen, so that Abandon can still write to it and close it.
    if (!chosen_ || !chosen_->Cancel()) return false;
    chosen_.reset();
    return true;
  }
  std::optional<FileIdentity> File() const override { return chosen_ ? chosen_->File() : std::nullopt; }
  bool WritesThrough() const override { return chosen_ && chosen_->WritesThrough(); }
  FailureWhy Why() const override { return chosen_ ? chosen_->Why() : why_; }

 private:
  SystemPrinters printers_;
  PrintOptions options_;
  std::shared_ptr<ParallelIo> io_;
  std::string title_;
  std::unique_ptr<PrinterPort> chosen_;
  FailureWhy why_{"printer", ""};  // of the last port that failed to open
};

}  // namespace

std::unique_ptr<PrinterPort> MakeSystemPrinterPort(const SystemPrinters& printers, const PrintOptions& options) {
  return std::make_unique<RoutedPrinter>(printers, options);
}

std::unique_ptr<PrinterPort> MakeCupsPrinterPort(const PrintOptions& options) {
  return std::make_unique<CupsPrinter>(options);
}

}  // namespace folimatic
