// The printers the program finds itself: the parallel port's status (an
// injected register and clock) and the order of the choice. (CUPS, run for
// real, is print_cups_test's.)
#include <linux/lp.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

#include "platform/channels.h"
#include "platform/parallel_printer.h"
#include "platform/printer_routes.h"
#include "tests/support/recording_error_sink.h"

namespace folimatic {
namespace {

using testing::RecordingErrorSink;
using testing::SinkRaised;

constexpr int kReady = LP_PBUSY | LP_PSELECD | LP_PERRORP;  // not busy, selected, no error

// A parallel port whose status register and clock the test sets.
class FakePort final : public ParallelIo {
 public:
  bool exists = true;
  int openError = 0;
  int status = kReady;
  // Each write's answer in turn (a count, or -errno); then everything is taken.
  std::vector<long> answers;
  std::string received;
  Clock::time_point now{};
  int sleeps = 0;

  bool Exists(const std::string& path) override { return exists && path == "/dev/lp0"; }
  int Open(const std::string&) override { return openError ? -openError : 42; }
  int Status(int fd, int& value) override {
    EXPECT_EQ(fd, 42);
    value = status;
    return 0;
  }
  ssize_t Write(int fd, const char* data, std::size_t size) override {
    EXPECT_EQ(fd, 42);
    long answer = static_cast<long>(size);
    if (!answers.empty()) {
      answer = answers.front();
      answers.erase(answers.begin());
    }
    if (answer < 0) {
      errno = static_cast<int>(-answer);
      return -1;
    }
    received.append(data, std::min(size, static_cast<std::size_t>(answer)));
    return answer;
  }
  void Close(int) override {}
  Clock::time_point Now() override { return now; }
  void Sleep(Clock::duration length) override {
    ++sleeps;
    now += length;
  }
};

// The parallel port, without CUPS behind it.
ChannelSettings Routed(std::shared_ptr<FakePort> port) {
  return ChannelSettings{.printerPath = {},
                         .utf8Names = true,
                         .systemPrinters = SystemPrinters{.parallelPort = "/dev/lp0",
                                                          .parallelIo = std::move(port),
                                                          .busyTimeout = std::chrono::milliseconds(1000),
                                                          .cups = false}};
}

// The numbers raised while printing one line and closing; what the first
// failure met into `why`.
std::vector<int> PrintLine(const ChannelSettings& settings, FailureWhy* why = nullptr) {
  RecordingErrorSink sink;
  Channels channels(sink, settings);
  try {
    channels.PrinterWrite("line", Ending::NewLine);
    channels.CloseAll();
  } catch (const SinkRaised&) {
  }
  if (why != nullptr && !sink.Places().empty()) *why = sink.Places().front().why;
  return sink.Numbers();
}

TEST(ParallelPort, StatusLinesGiveTheirNumbers) {
  struct Case {
    const char* name;
    int status;
    int number;
  };
  const std::vector<Case> cases = {
      {"ready", kReady, kParallelReady},
      {"out of paper", kReady | LP_POUTPA, 27},
      {"out of paper wins over the other lines", LP_POUTPA, 27},
      {"not selected", kReady & ~LP_PSELECD, 24},
      {"not selected wins over the error line", LP_PBUSY, 24},
      {"error line", kReady & ~LP_PERRORP, 25},
      {"busy", kReady & ~LP_PBUSY, kParallelBusy},
      {"acknowledge does not matter", kReady | LP_PACK, kParallelReady},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ParallelStatusNumber(c.status), c.number);
  }
}

TEST(ParallelPort, StatusBeforeAndAfterWritingThroughTheChannels) {
  struct Case {
    const char* name;
    int status;
    std::vector<long> answers;
    std::vector<int> numbers;
    // What reached the port, counting what the channels' end still wrote
    // after the failure.
    std::string received;
  };
  const std::vector<Case> cases = {
      {"ready: the bytes go out", kReady, {}, {}, "line\r\n"},
      {"a short write is continued", kReady, {2}, {}, "line\r\n"},
      {"out of paper before writing", kReady | LP_POUTPA, {}, {27}, ""},
      {"off line before writing", kReady & ~LP_PSELECD, {}, {24}, ""},
      {"fault before writing", kReady & ~LP_PERRORP, {}, {25}, ""},
      {"a failed write with a good status", kReady, {-EIO}, {57}, "line\r\n"},
      {"an interrupted write is made again", kReady, {-EINTR}, {}, "line\r\n"},
      {"a refused write is waited for", kReady, {-EAGAIN, -EAGAIN}, {}, "line\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto port = std::make_shared<FakePort>();
    port->status = c.status;
    port->answers = c.answers;
    EXPECT_EQ(PrintLine(Routed(port)), c.numbers);
    EXPECT_EQ(port->received, c.received);
  }
}

// The status after a failed write tells why it failed.
TEST(ParallelPort, AFailedWriteIsExplainedByTheStatus) {
  class PaperRunsOut final : public ParallelIo {
   public:
    int statusReads = 0;
    bool Exists(const std::string&) override { return true; }
    int Open(const std::string&) override { return 42; }
    int Status(int, int& value) override {
      value = ++statusReads == 1 ? kReady : kReady | LP_POUTPA;
      return 0;
    }
    ssize_t Write(int, const char*, std::size_t) override {
      errno = ENOSPC;
      return -1;
    }
    void Close(int) override {}
    Clock::time_point Now() override { return {}; }
    void Sleep(Clock::duration) override {}
  };
  auto io = std::make_shared<PaperRunsOut>();
  ParallelPrinter printer("/dev/lp0", io, std::chrono::milliseconds(1000));
  ASSERT_EQ(printer.Open(), 0);
  std::size_t written = 7;
  EXPECT_EQ(printer.Write("x", 1, written), 27);
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(io->statusReads, 2);
  EXPECT_EQ(printer.Why().subject, "/dev/lp0");
  EXPECT_EQ(printer.Why().reason, "No space left on device");
}

// The retry that follows the timeout finds the printer ready. The port is
// written through, so the timeout meets the line being printed.
TEST(ParallelPort, BusyIsWaitedForUntilTheTimeout) {
  class ReadyOnRetry final : public ErrorSink {
   public:
    explicit ReadyOnRetry(FakePort& port) : port_(port) {}
    void Raise(int number, const FailurePlace& place) override {
      numbers.push_back(number);
      EXPECT_EQ(place.operation, Operation::PrinterWrite);
      port_.status = kReady;
    }
    std::vector<int> numbers;

   private:
    FakePort& port_;
  };
  auto port = std::make_shared<FakePort>();
  port->status = kReady & ~LP_PBUSY;
  ReadyOnRetry sink(*port);
  Channels channels(sink, Routed(port));
  channels.PrinterWrite("line", Ending::NewLine);
  EXPECT_EQ(sink.numbers, std::vector<int>{24});
  channels.CloseAll();
  EXPECT_EQ(sink.numbers, std::vector<int>{24});
  EXPECT_EQ(port->received, "line\r\n");
  // 10 ms a look: the second that the timeout allows, then the failure.
  EXPECT_EQ(port->sleeps, 100);
}

// A job given up (the return to the main menu, an end of the program) while
// the printer is busy sends what is pending only if the port takes it at
// once: it does not wait out the busy timeout.
TEST(ParallelPort, ABusyPrinterIsNotWaitedForWhenTheJobIsGivenUp) {
  auto port = std::make_shared<FakePort>();
  RecordingErrorSink sink;
  Channels channels(sink, Routed(port));
  channels.PrinterWrite("pending", Ending::SameLine);
  port->status = kReady & ~LP_PBUSY;
  channels.Abandon();
  EXPECT_EQ(port->sleeps, 0);
  EXPECT_EQ(port->received, "");
  EXPECT_TRUE(sink.Numbers().empty());
}

TEST(PrinterRoutes, APortThatCannotBeReachedLeavesTheChoiceToCups) {
  struct Case {
    const char* name;
    bool exists;
    int openError;
    std::vector<int> numbers;
    const char* subject;
    const char* reason;
  };
  const char* const none = "No printer found; set PRINTER=NAME, see lpstat -e, or FOLIMATIC_PRINTER=FILE";
  const std::vector<Case> cases = {
      {"no device node", false, 0, {68}, "printer", none},
      {"no port behind the node", true, ENXIO, {68}, "printer", none},
      {"no driver", true, ENODEV, {68}, "printer", none},
      {"not ours to write", true, EACCES, {68}, "printer", none},
      {"a busy device is its own failure", true, EBUSY, {70}, "/dev/lp0", "Device or resource busy"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto port = std::make_shared<FakePort>();
    port->exists = c.exists;
    port->openError = c.openError;
    FailureWhy why;
    EXPECT_EQ(PrintLine(Routed(port), &why), c.numbers);
    EXPECT_EQ(why.subject, c.subject);
    EXPECT_EQ(why.reason, c.reason);
  }
}

TEST(PrinterRoutes, ANamedPrinterFileComesFirstAndNothingAtAllIsNoPrinter) {
  auto port = std::make_shared<FakePort>();
  ChannelSettings settings = Routed(port);
  settings.printerPath = "/dev/null";
  EXPECT_TRUE(PrintLine(settings).empty());
  EXPECT_EQ(port->received, "");
  FailureWhy why;
  EXPECT_EQ(PrintLine(ChannelSettings{}, &why), std::vector<int>{68});
  EXPECT_EQ(why.subject, "printer");
  EXPECT_EQ(why.reason, "No printer is set; set PRINTER=NAME, see lpstat -e, or FOLIMATIC_PRINTER=FILE");
}

}  // namespace
}  // namespace folimatic
