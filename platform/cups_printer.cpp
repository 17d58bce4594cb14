// Printing through a CUPS scheduler: finding the destination, streaming
// the job and finishing or cancelling it.
#include "platform/cups_printer.h"

#include <cups/cups.h>
#include <sys/socket.h>

#include <chrono>

#include "platform/error_numbers.h"
#include "platform/signals.h"

namespace folimatic {

namespace {

// How long a connection may take, and how often a silent scheduler is
// looked at.
constexpr int kConnectMilliseconds = 30000;
constexpr double kLookSeconds = 0.25;

std::string LastError() {
  const char* text = cupsLastErrorString();
  return text != nullptr ? text : "";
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
  if (http_ != nullptr) httpClose(http_);
  http_ = nullptr;
}

void CupsPrinter::Progress() { waiting_ = false; }

http_t* CupsPrinter::Connect() {
  http_t* http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, kConnectMilliseconds, nullptr);
  if (http != nullptr) httpSetTimeout(http, kLookSeconds, &Waiting::KeepWaiting, this);
  return http;
}

int CupsPrinter::Open() {
  if (http_ != nullptr) return 0;
  reason_.clear();
  timedOut_ = false;
  waiting_ = false;
  http_ = Connect();
  if (http_ == nullptr) {
    // (libcups leaves no reliable reason for this one)
    const char* server = cupsServer();
    const std::string where = server[0] == '/' ? server : std::string(server) + ":" + std::to_string(ippPort());
    return Fail(kDeviceUnavailable, "Unable to connect to the scheduler at " + where + ".");
  }

  cups_dest_t* dest = cupsGetNamedDest(http_, nullptr, nullptr);
  if (dest == nullptr) {
    const std::string reason = LastError();
    Disconnect();
    return Fail(kDeviceUnavailable, reason.empty() ? "No default destination." : reason);
  }
  Progress();
  destination_ = dest->name;
  // The destination's own options (those set with lpoptions) go with the
  // job, as the CUPS commands send them.
  const char* title = title_.empty() ? nullptr : title_.c_str();
  job_ = cupsCreateJob(http_, destination_.c_str(), title, dest->num_options, dest->options);
  cupsFreeDests(1, dest);
  if (job_ <= 0) {
    job_ = 0;
    const std::string reason = LastError();
    Disconnect();
    return Fail(kDeviceUnavailable, reason);
  }
  Progress();
  if (cupsStartDocument(http_, destination_.c_str(), job_, title, CUPS_FORMAT_RAW, 1) != HTTP_STATUS_CONTINUE) {
    const std::string reason = LastError();
    Cancel();
    return Fail(kDeviceUnavailable, reason);
  }
  Progress();
  return 0;
}

int CupsPrinter::Write(const char* data, std::size_t size, std::size_t& written) {
  written = 0;
  if (http_ == nullptr) return Fail(kDeviceUnavailable, "no job is open");
  if (size == 0) return 0;
  const http_status_t status = cupsWriteRequestData(http_, data, size);
  if (status != HTTP_STATUS_CONTINUE) {
    const char* text = httpStatus(status);
    return Fail(kDeviceIoError, text != nullptr ? text : "the scheduler took no more bytes");
  }
  Progress();
  written = size;
  return 0;
}

int CupsPrinter::Close() {
  if (http_ == nullptr) return 0;
  const ipp_status_t status = cupsFinishDocument(http_, destination_.c_str());
  const std::string reason = LastError();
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
      cupsCancelJob2(http, destination_.c_str(), job_, 0);
      httpClose(http);
    }
  }
  job_ = 0;
  return true;
}

}  // namespace folimatic
