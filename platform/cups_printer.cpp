// Printing through a CUPS scheduler: finding the destination, streaming
// the job and finishing or cancelling it.
#include "platform/cups_printer.h"

#include <strings.h>
#include <sys/socket.h>

#include <chrono>
#include <cstdlib>

#include "platform/cups_library.h"
#include "platform/error_numbers.h"
#include "platform/signals.h"

namespace folimatic {

namespace {

// How long a connection may take, and how often a silent scheduler is
// looked at.
constexpr int kConnectMilliseconds = 30000;
constexpr double kLookSeconds = 0.25;

// The text options that put the 80-column printer line across an A4 and a
// Letter sheet without wrapping: at 12 characters an inch it is 6.7 inches
// wide, within the 7.3 (A4) and 7.5 (Letter) inches that half-inch margins
// leave; at 6 lines an inch a sheet holds 64 lines (A4) or 60 (Letter). The
// destination's and the user's own options win over these.
constexpr std::pair<const char*, const char*> kTextLayout[] = {
    {"cpi", "12"},       {"lpi", "6"},        {"page-left", "36"},
    {"page-right", "36"}, {"page-top", "36"}, {"page-bottom", "36"},
};

// Where to look for the destinations when the one named is not there.
constexpr const char* kSeeTheDestinations = "see lpstat -e";

// An option given without a value, or with one that does not say no.
bool SaysYes(const char* value) {
  return value != nullptr && strcasecmp(value, "false") != 0 && strcasecmp(value, "no") != 0 &&
         strcasecmp(value, "off") != 0;
}

std::string WithoutFullStop(std::string text) {
  if (!text.empty() && text.back() == '.') text.pop_back();
  return text;
}

}  // namespace

// The scheduler's silence, looked at four times a second: waiting goes on
// until an end request comes or the patience is spent.
struct CupsPrinter::Waiting {
  static int KeepWaiting(http_t*, void* data) {
    auto& printer = *static_cast<CupsPrinter*>(data);
    if (signals::PendingEnd() != 0) return 0;
    const auto now = std::chrono::steady_clock::now();
    if (!printer.waiting_) {
      printer.waiting_ = true;
      printer.waitingSince_ = now;
    }
    if (now - printer.waitingSince_ < printer.patience_) return 1;
    printer.timedOut_ = true;
    return 0;
  }
};

CupsPrinter::~CupsPrinter() {
  if (http_ != nullptr || job_ > 0) Cancel();
}

int CupsPrinter::Fail(int number, std::string reason) {
  if (timedOut_) {
    reason_ = "The scheduler did not answer in time.";
    return kDeviceTimeout;
  }
  reason_ = std::move(reason);
  return number;
}

void CupsPrinter::Disconnect() {
  if (http_ != nullptr) cups_->close(http_);
  http_ = nullptr;
}

void CupsPrinter::Progress() { waiting_ = false; }

http_t* CupsPrinter::Connect() {
  http_t* http = cups_->connect(cups_->server(), cups_->port(), nullptr, AF_UNSPEC, cups_->encryption(), 1,
                                kConnectMilliseconds, nullptr);
  if (http != nullptr) cups_->setTimeout(http, kLookSeconds, &Waiting::KeepWaiting, this);
  return http;
}

std::string CupsPrinter::NameAskedFor() {
  if (options_.destination) return *options_.destination;
  if (http_ != nullptr) {
    if (const char* name = cups_->getDefault(http_)) return name;
    return "";
  }
  for (const char* variable : {"LPDEST", "PRINTER"}) {
    if (const char* name = std::getenv(variable); name != nullptr && *name != '\0') return name;
  }
  return "";
}

int CupsPrinter::Open() {
  if (http_ != nullptr) return 0;
  reason_.clear();
  subject_ = options_.destination.value_or("printer");
  timedOut_ = false;
  waiting_ = false;
  std::string unloaded;
  cups_ = LoadCups(unloaded);
  if (cups_ == nullptr) return Fail(kDeviceUnavailable, unloaded);
  const auto lastError = [this] {
    const char* text = cups_->lastErrorString();
    return std::string(text != nullptr ? text : "");
  };

  http_ = Connect();
  if (http_ == nullptr) {
    // (libcups leaves no reliable reason for this one)
    const char* server = cups_->server();
    const std::string where = server[0] == '/' ? server : std::string(server) + ":" + std::to_string(cups_->port());
    if (const std::string name = NameAskedFor(); !name.empty()) subject_ = name;
    return Fail(kDeviceUnavailable, "Unable to connect to the scheduler at " + where + ".");
  }

  cups_dest_t* dest =
      cups_->getNamedDest(http_, options_.destination ? options_.destination->c_str() : nullptr, nullptr);
  if (dest == nullptr) {
    std::string reason = lastError();
    if (reason.empty()) reason = "No default destination.";
    if (const std::string name = NameAskedFor(); !name.empty()) subject_ = name;
    Disconnect();
    reason = WithoutFullStop(std::move(reason));
    return Fail(kDeviceUnavailable,
                options_.destination ? reason + "; " + kSeeTheDestinations : WithWhatToSet(reason));
  }
  Progress();
  destination_ = dest->name;
  subject_ = dest->instance != nullptr ? destination_ + "/" + dest->instance : destination_;

  // The destination's own options (those set with lpoptions) go with the
  // job, as the CUPS commands send them, and the command line's over them.
  cups_option_t* options = nullptr;
  int count = 0;
  for (int i = 0; i < dest->num_options; ++i) {
    count = cups_->addOption(dest->options[i].name, dest->options[i].value, count, &options);
  }
  for (const auto& [name, value] : options_.options) {
    count = cups_->addOption(name.c_str(), value.c_str(), count, &options);
  }
  if (options_.copies != 1) {
    count = cups_->addOption("copies", std::to_string(options_.copies).c_str(), count, &options);
  }
  // No driver, or the raw option: the bytes go to the printer unchanged.
  const char* model = cups_->getOption("printer-make-and-model", count, options);
  const char* format = cups_->getOption("document-format", count, options);
  const bool raw = SaysYes(cups_->getOption("raw", count, options)) ||
                   (model != nullptr && strcasecmp(model, "Local Raw Printer") == 0) ||
                   (format != nullptr && strcasecmp(format, CUPS_FORMAT_RAW) == 0);
  text_ = !raw;
  cups_->freeDests(1, dest);
  if (text_) {
    // The layout's options, where neither the destination nor the user set
    // them.
    for (const auto& [name, value] : kTextLayout) {
      if (cups_->getOption(name, count, options) == nullptr) count = cups_->addOption(name, value, count, &options);
    }
  }
  sheets_ = TextSheets{};
  laidOut_.clear();

  const std::string& name = options_.title ? *options_.title : title_;
  const char* title = name.empty() ? nullptr : name.c_str();
  job_ = cups_->createJob(http_, destination_.c_str(), title, count, options);
  cups_->freeOptions(count, options);
  if (job_ <= 0) {
    job_ = 0;
    const std::string reason = lastError();
    Disconnect();
    return Fail(kDeviceUnavailable, reason);
  }
  Progress();
  const char* documentFormat = text_ ? CUPS_FORMAT_TEXT : CUPS_FORMAT_RAW;
  if (cups_->startDocument(http_, destination_.c_str(), job_, title, documentFormat, 1) != HTTP_STATUS_CONTINUE) {
    const std::string reason = lastError();
    Cancel();
    return Fail(kDeviceUnavailable, reason);
  }
  Progress();
  return 0;
}

int CupsPrinter::Send(const char* data, std::size_t size) {
  const http_status_t status = cups_->writeRequestData(http_, data, size);
  if (status != HTTP_STATUS_CONTINUE) {
    const char* text = cups_->statusText(status);
    return Fail(kDeviceIoError, text != nullptr ? text : "the scheduler took no more bytes");
  }
  Progress();
  return 0;
}

int CupsPrinter::SendText() {
  if (laidOut_.empty()) return 0;
  if (const int number = Send(laidOut_.data(), laidOut_.size())) return number;
  laidOut_.clear();
  return 0;
}

int CupsPrinter::Write(const char* data, std::size_t size, std::size_t& written) {
  written = 0;
  if (http_ == nullptr) return Fail(kDeviceUnavailable, "no job is open");
  if (size == 0) return 0;
  if (text_) {
    // Taken whole into the text laid out; what the scheduler does not take
    // now goes at the next write or the close.
    sheets_.Feed(data, size, laidOut_);
    written = size;
    return SendText();
  }
  if (const int number = Send(data, size)) return number;
  written = size;
  return 0;
}

int CupsPrinter::Close() {
  if (http_ == nullptr) return 0;
  if (text_) {
    if (const int number = SendText()) return number;
    // Nothing to put on a sheet: nothing is printed.
    if (!sheets_.Inked()) {
      Cancel();
      return 0;
    }
  }
  const ipp_status_t status = cups_->finishDocument(http_, destination_.c_str());
  const char* text = cups_->lastErrorString();
  const std::string reason = text != nullptr ? text : "";
  if (status > IPP_STATUS_OK_EVENTS_COMPLETE) {
    Cancel();  // what the scheduler did not take whole is not printed
    return Fail(kDeviceIoError, reason);
  }
  Disconnect();
  job_ = 0;
  return 0;
}

bool CupsPrinter::Cancel() {
  // The document is left unfinished: the scheduler throws away what came of
  // it, and the job, which then has nothing to print, is cancelled.
  Disconnect();
  if (job_ > 0) {
    // On a connection of its own, so that a scheduler gone silent does not
    // keep the program from ending.
    waiting_ = false;
    if (http_t* http = Connect()) {
      cups_->cancelJob(http, destination_.c_str(), job_, 0);
      cups_->close(http);
    }
  }
  job_ = 0;
  laidOut_.clear();
  return true;
}

}  // namespace folimatic
