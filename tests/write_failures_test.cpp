// Writing that fails in the middle of a job, the whole program on the scripted
// console with real files: the message, the step it comes at (never after the
// job said it finished), and the new file or printer file left holding whole
// lines of the right output; where the trap retries, the whole output.
#include <sys/mount.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/folimatic.h"
#include "platform/line_block_writer.h"
#include "platform/signals.h"
#include "tests/support/failing_file_io.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

using testing::FailingFileIo;
using testing::ScreenText;
using testing::ScriptedConsole;
using testing::TempFolder;
using Call = FailingFileIo::Call;

// Some 3 MB of lines of 60 bytes: three blocks of output, and lines that fit
// the printer's first zone.
std::string Source() {
  std::string text;
  for (int n = 0; text.size() < (3u << 20); ++n) {
    std::string line = "line " + std::to_string(n) + " ";
    line.resize(60, static_cast<char>('a' + n % 26));
    text += line + "\r\n";
  }
  return text;
}

enum class Target { NewFile, Printer };

// The keys of the job up to its last answer: the format job into `path`, or
// the form-feed print job (to the printer file).
std::string JobKeys(Target target, const std::string& path) {
  return target == Target::NewFile ? "ffsrc.txt\r" + path + "\r\r\r\r" : "ppsrc.txt\r\r\r";
}
std::string FinishText(Target target) { return target == Target::NewFile ? "=[ Finished ]=" : "=[ Done ]="; }

struct Outcome {
  ProgramEnd end;
  std::vector<std::string> screens;  // every screen shown, as text
};

Outcome RunJob(Target target, const std::string& path, const std::string& keysAfter, FailingFileIo::Fault fault) {
  ScriptedConsole sc;
  sc.backend.Type(JobKeys(target, path));
  sc.backend.Wait(10);  // past the pauses and what the fatal stop drops
  sc.backend.Type(keysAfter);
  ChannelSettings settings{.fileIo = std::make_shared<FailingFileIo>(std::move(fault))};
  if (target == Target::Printer) settings.printerPath = path;
  Outcome outcome{RunFolimatic(sc.console, settings), {}};
  for (const auto& shown : sc.backend.Shows()) outcome.screens.push_back(ScreenText(shown.screen));
  return outcome;
}

// The output of a run in which nothing fails, and the number of its writes.
struct Right {
  std::string output;
  int writes = 0;
};
Right RightOutput(Target target, const TempFolder& folder) {
  const std::string path = folder.PathOf(target == Target::NewFile ? "right.txt" : "right.prn");
  folder.Write(path, "");  // a printer file is appended to
  int writes = 0;
  RunJob(target, path, "qq", [&](Call call) {
    writes += call == Call::Write;
    return 0;
  });
  return {folder.Read(path), writes};
}

// `written` is the start of `right`, cut at the end of a line.
void ExpectWholeLinesOf(const std::string& written, const std::string& right) {
  ASSERT_LE(written.size(), right.size());
  EXPECT_TRUE(right.compare(0, written.size(), written) == 0) << "not the start of the right output";
  EXPECT_TRUE(written.empty() || written.ends_with("\r\n")) << "ends in the middle of a line";
}

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    struct rlimit lowered = before_;
    lowered.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &lowered);
  }
  ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &before_); }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit before_ {};
};

// ---- failures that stop the program ----------------------------------------

enum class Fault { SmallDiskFills, FileSizeLimit, DeviceFull, CloseFails };

struct StopCase {
  const char* name;
  Target target;
  Fault fault;
  const char* text;
  const char* address;  // the operation of the failed step
};

class WriteFailures : public ::testing::TestWithParam<StopCase> {
 protected:
  static void SetUpTestSuite() { signals::Install(); }  // a file-size limit is an error, not a signal
  void TearDown() override {
    if (mounted_) umount2(mount_.c_str(), MNT_DETACH);
  }
  TempFolder folder_{"write-failures-", TempFolder::Cwd::Enter};
  std::string mount_;
  bool mounted_ = false;
};

TEST_P(WriteFailures, StopAtTheirStepWithWholeLines) {
  const StopCase& c = GetParam();
  folder_.Write("src.txt", Source());
  const std::string right = RightOutput(c.target, folder_).output;
  std::string path = folder_.PathOf("out");
  FailingFileIo::Fault fault;
  std::optional<FileSizeLimit> limit;
  switch (c.fault) {
    case Fault::SmallDiskFills:
      mount_ = folder_.PathOf("disk");
      std::filesystem::create_directory(mount_);
      if (mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=1m") != 0) {
        GTEST_SKIP() << "mounting a 1 MiB tmpfs needs root: " << std::strerror(errno);
      }
      mounted_ = true;
      path = mount_ + "/out";
      break;
    case Fault::FileSizeLimit:
      // in the middle of the second block, met while the job still writes
      limit.emplace(LineBlockWriter::kBlockSize * 3 / 2);
      break;
    case Fault::DeviceFull:
      path = "/dev/full";
      break;
    case Fault::CloseFails: {
      // the source's close, then that of the new file or the printer
      fault = [closes = 0](Call call) mutable { return call == Call::Close && ++closes == 2 ? ENOSPC : 0; };
      break;
    }
  }
  const Outcome run = RunJob(c.target, path, "z", fault);
  limit.reset();
  EXPECT_EQ(run.end.status, 1);
  const std::string& last = run.screens.back();
  EXPECT_NE(last.find("Quit Program Selected !  Program will halt"), std::string::npos) << last;
  EXPECT_NE(last.find(std::string(c.text) + " in line 0 of module "), std::string::npos) << last;
  EXPECT_NE(last.find(std::string(" at address ") + c.address + ":"), std::string::npos) << last;
  for (const std::string& screen : run.screens) {
    EXPECT_EQ(screen.find(FinishText(c.target)), std::string::npos) << "finished before the failure\n" << screen;
  }
  if (c.fault == Fault::DeviceFull) return;  // nothing is kept
  const std::string written = folder_.Read(path);
  ExpectWholeLinesOf(written, right);
  if (c.fault == Fault::CloseFails) {
    EXPECT_TRUE(written == right) << "every write went out";
  }
}

INSTANTIATE_TEST_SUITE_P(
    App, WriteFailures,
    // (a printer that is a device fails as a device, whatever the errno)
    ::testing::Values(StopCase{"new_file_small_disk", Target::NewFile, Fault::SmallDiskFills, "Disk full", "0005"},
                      StopCase{"new_file_size_limit", Target::NewFile, Fault::FileSizeLimit, "Disk full", "0005"},
                      StopCase{"new_file_dev_full", Target::NewFile, Fault::DeviceFull, "Disk full", "0005"},
                      StopCase{"new_file_close", Target::NewFile, Fault::CloseFails, "Disk full", "0007"},
                      StopCase{"printer_small_disk", Target::Printer, Fault::SmallDiskFills, "Disk full", "0006"},
                      StopCase{"printer_size_limit", Target::Printer, Fault::FileSizeLimit, "Disk full", "0006"},
                      StopCase{"printer_dev_full", Target::Printer, Fault::DeviceFull, "Device I/O error", "0006"},
                      StopCase{"printer_close", Target::Printer, Fault::CloseFails, "Disk full", "0007"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- a drive not ready, then C ---------------------------------------------

// A write that gets half its bytes out and then finds the drive not ready:
// at the prompt the file ends on a whole line; after C it holds the whole
// right output, in order. On the writing thread (the first block) and for
// the last write, at the close (for the new file made here, for a printer
// file on the writing thread).
TEST(WriteRetries, ADriveNotReadyMidWriteIsRetriedFromTheLastWholeLine) {
  TempFolder folder("write-retries-", TempFolder::Cwd::Enter);
  folder.Write("src.txt", Source());
  struct Case {
    const char* name;
    Target target;
    bool last;  // the last write is cut short, else the first; the next one fails
  };
  for (const Case& c : {Case{"new file, the first block", Target::NewFile, false},
                        Case{"new file, the last block", Target::NewFile, true},
                        Case{"printer, the first block", Target::Printer, false},
                        Case{"printer, the last block", Target::Printer, true}}) {
    SCOPED_TRACE(c.name);
    const Right right = RightOutput(c.target, folder);
    ASSERT_GE(right.writes, 3) << "a block behind, and more";
    const int shortWrite = c.last ? right.writes : 1;
    const std::string path = folder.PathOf("retried");
    folder.Write("retried", "");
    int writes = 0;
    int cuts = 0;
    std::string atPrompt;  // the file as the retry finds it
    bool looked = false;
    const Outcome run = RunJob(c.target, path, "cqq", [&](Call call) {
      if (call == Call::Truncate) ++cuts;
      if (call != Call::Write) return 0;
      ++writes;
      if (cuts > 0 && !looked) {
        looked = true;
        atPrompt = folder.Read(path);
      }
      return writes == shortWrite ? FailingFileIo::kShortWrite : writes == shortWrite + 1 ? ENXIO : 0;
    });
    EXPECT_EQ(run.end.status, 0);
    EXPECT_TRUE(run.end.normalEnd);
    EXPECT_EQ(cuts, 1);
    ExpectWholeLinesOf(atPrompt, right.output);
    EXPECT_TRUE(folder.Read(path) == right.output) << "not the whole right output after the retry";
    // the prompt came on the job's screen, before its finish
    bool prompted = false;
    for (const std::string& screen : run.screens) {
      if (screen.find("** ERROR - Disk drive not ready") != std::string::npos) prompted = true;
      if (screen.find(FinishText(c.target)) != std::string::npos) {
        EXPECT_TRUE(prompted) << "finished before the failure";
        break;
      }
    }
    EXPECT_TRUE(prompted);
  }
}

}  // namespace
}  // namespace folimatic
