// Printers named by FOLIMATIC_PRINTER that fail, run through the whole
// program and its error trap on real files and devices: the report, the row
// the trap's message stands on (which says how far the job got) and the step
// that met the failure.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "app/folimatic.h"
#include "platform/signals.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

using testing::ScreenText;
using testing::ScriptedConsole;
using testing::TempFolder;

constexpr const char* kHalt = "Quit Program Selected !  Program will halt";

// The row of the trap's message on the last screen, or 0.
int HaltRow(const Screen& screen) {
  for (int row = 1; row <= 25; ++row) {
    if (testing::RowText(screen, row).find(kHalt) != std::string::npos) return row;
  }
  return 0;
}

bool ShownEver(const ScriptedConsole& sc, const std::string& text) {
  for (const auto& shown : sc.backend.Shows()) {
    if (ScreenText(shown.screen).find(text) != std::string::npos) return true;
  }
  return false;
}

// Sets or clears the immutable attribute, which refuses writes even to root;
// false where the file system has no such attribute.
bool SetImmutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
  done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  ::close(fd);
  return done;
}

struct TargetCase {
  const char* name;
  // The printer's path in the folder; it may prepare the folder. Empty:
  // the case cannot be made here (the reason is in `skip`).
  std::function<std::string(TempFolder&, std::string& skip)> target;
  const char* text;
  // The row the trap writes on: 12 is below the first line previewed, where
  // the first line sent leaves the cursor; 19 is below the counter, where
  // the last line leaves it (the close comes before the finish screen).
  int row;
  // The step: the operation of the report's address, and the job's call
  // that met the failure.
  const char* operation;
  const char* step;
  // The system's reason on the stderr line, "" for none; null: whatever it
  // is (it differs between root and other users).
  const char* reason = nullptr;
};

constexpr const char* kZone = "channels.PrinterWrite(\"\", Ending::NextZone);";
constexpr const char* kLine = "channels.PrinterWrite(line, Ending::NewLine);";
constexpr const char* kClose = "channels.CloseAll();";

// The line of the print job's source that holds `call`.
int JobLineOf(const std::string& call) {
  std::ifstream in(FOLIMATIC_SOURCE_DIR "/jobs/print_selected_pages.cpp");
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (line.find(call) != std::string::npos) return number;
  }
  ADD_FAILURE() << call << " is not in the print job";
  return 0;
}

class PrinterTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(PrinterTargets, FailAtTheirStepWithTheirNumber) {
  const TargetCase& c = GetParam();
  signals::Install();  // a file-size limit is an error, not a signal
  TempFolder folder("folimatic-printer-targets-", TempFolder::Cwd::Enter);
  const std::string source = "first line\r\nsecond line\r\nthird line\r\n";
  folder.Write("src.txt", source);
  struct rlimit limit {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
  std::string skip;
  const std::string target = c.target(folder, skip);
  if (target.empty()) GTEST_SKIP() << skip;
  const bool file = std::filesystem::is_regular_file(folder.PathOf(target));
  const std::string before = file ? folder.Read(target) : "";

  ScriptedConsole sc;
  sc.backend.Type("ppsrc.txt\r\r\r");
  for (int i = 0; i < 2; ++i) {  // the key that ends the fatal stop (one is taken by the finish's pause)
    sc.backend.Wait(3);
    sc.backend.Type("z");
  }
  const ProgramEnd end = RunFolimatic(sc.console, ChannelSettings{.printerPath = folder.PathOf(target)});
  ::setrlimit(RLIMIT_FSIZE, &limit);
  SetImmutable(folder.PathOf(target), false);

  EXPECT_EQ(end.status, 1);
  const std::string said = "folimatic: " + folder.PathOf(target) + ": " + c.text;
  if (c.reason == nullptr) {
    EXPECT_EQ(end.report.substr(0, said.size() + 2), said + " (") << end.report;
  } else {
    EXPECT_EQ(end.report, *c.reason ? said + " (" + c.reason + ")" : said);
  }
  const Screen& screen = sc.screen();
  const int row = HaltRow(screen);
  ASSERT_EQ(row, c.row) << ScreenText(screen);
  std::string report = testing::TextAt(screen, row + 2, 1, 78);
  report.erase(report.find_last_not_of(' ') + 1);
  char address[16];
  std::snprintf(address, sizeof address, "%s:%04X", c.operation, JobLineOf(c.step));
  EXPECT_EQ(report, std::string(c.text) + " in line 0 of module PRINTSEL at address " + address);
  EXPECT_FALSE(ShownEver(sc, "[ Done ]")) << "done before the failure";
  EXPECT_EQ(folder.Read("src.txt"), source);
  if (file) {
    EXPECT_EQ(folder.Read(target), before) << "a printer file that failed before its first write";
  }
}

INSTANTIATE_TEST_SUITE_P(
    App, PrinterTargets,
    ::testing::Values(
        TargetCase{"missing_folder", [](TempFolder&, std::string&) { return std::string("no-such-folder/out.prn"); },
                   "Device unavailable", 12, "0006", kZone, "No such file or directory"},
        TargetCase{"folder", [](TempFolder& f, std::string&) {
                     std::filesystem::create_directory(f.PathOf("spool"));
                     return std::string("spool");
                   },
                   "Device unavailable", 12, "0006", kZone, "Is a directory"},
        TargetCase{"read_only_capture_file",
                   [](TempFolder& f, std::string& skip) {
                     const std::string path = f.Write("out.prn", "kept\r\n");
                     if (::geteuid() != 0) {
                       std::filesystem::permissions(path, std::filesystem::perms::owner_read);
                     } else if (!SetImmutable(path, true)) {
                       skip = "running as root, who may write any file, on a file system without immutable files";
                       return std::string();
                     }
                     return std::string("out.prn");
                   },
                   "Device unavailable", 12, "0006", kZone},
        TargetCase{"the_source_itself", [](TempFolder&, std::string&) { return std::string("./src.txt"); },
                   "File already open", 12, "0006", kZone, ""},
        TargetCase{"a_full_device_meets_the_first_line",
                   [](TempFolder&, std::string&) { return std::string("/dev/full"); }, "Device I/O error", 12,
                   "0006", kLine, "No space left on device"},
        TargetCase{"a_capture_file_on_a_full_disk_meets_the_close",
                   [](TempFolder&, std::string&) {
                     // past the file-size limit, which is taken as a full disk
                     struct rlimit limit {};
                     ::getrlimit(RLIMIT_FSIZE, &limit);
                     limit.rlim_cur = 16;
                     ::setrlimit(RLIMIT_FSIZE, &limit);
                     return std::string("out.prn");
                   },
                   "Disk full", 19, "0007", kClose, "File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace folimatic
