// The error trap's retry and resume paths under repeated faults, run many
// times over: no channel, no file descriptor and no memory is left behind.
#include <gtest/gtest.h>

#include <malloc.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "app/folimatic.h"
#include "tests/support/failing_file_io.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

namespace fs = std::filesystem;
using testing::FailingFileIo;
using testing::ScriptedConsole;
using testing::TempFolder;

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

std::size_t HeapInUse() { return mallinfo2().uordblks; }

class FaultRecoveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string text;
    for (int n = 1; n <= 130; ++n) text += "line " + std::to_string(n) + "\r\n";
    folder_.Write("src.txt", text);
  }
  TempFolder folder_{"folimatic-faults-", TempFolder::Cwd::Enter};
};

using Call = FailingFileIo::Call;

// One run of the format job in which the first three calls of the failing
// kind find the drive not ready (the user answers C, R, C), then the drive
// is ready; then a census, whose source opens on a free channel 1.
void RetriedRun(const TempFolder& folder, Call failing, const std::string& expected) {
  ScriptedConsole sc;
  // The answers at the three disk prompts come where the prompts do.
  if (failing == Call::OpenForReading) {
    sc.backend.Type("ffsrc.txt\rcrcnew.txt\r\r\r\r");
  } else {
    sc.backend.Type("ffsrc.txt\rnew.txt\r\r\r\rcrc");
  }
  sc.backend.Type("qcsrc.txt\r q");
  int faults = 3;
  const ProgramEnd end = RunFolimatic(sc.console, ChannelSettings{.fileIo = std::make_shared<FailingFileIo>([&](Call call) {
                                        return call == failing && faults-- > 0 ? ENOMEDIUM : 0;
                                      })});
  ASSERT_TRUE(end.normalEnd);
  ASSERT_LE(faults, 0);
  ASSERT_NE(sc.backend.LastShownWith("** ERROR - Disk drive not ready"), nullptr);
  ASSERT_NE(sc.backend.LastShownWith("Press any key to return to main menu"), nullptr);
  ASSERT_EQ(folder.Read("new.txt"), expected);
}

std::string Expected() {
  std::string text;
  for (int n = 1; n <= 130; ++n) {
    text += "line " + std::to_string(n) + "\r\n";
    if (n % 60 == 0) text += "\f\r\n";
  }
  return text;
}

TEST_F(FaultRecoveryTest, ADriveNotReadyThreeTimesThenReadyLeaksNothing) {
  const std::string expected = Expected();
  // Opening the source and the new file, the first block of the source
  // (AtEnd), and the new file's lines, all written at CloseAll.
  for (const Call failing : {Call::OpenForReading, Call::OpenForWriting, Call::Read, Call::Write}) {
    SCOPED_TRACE(static_cast<int>(failing));
    RetriedRun(folder_, failing, expected);  // the first run warms up whatever is made once
    const int descriptors = OpenDescriptors();
    const std::size_t heap = HeapInUse();
    for (int run = 0; run < 50; ++run) RetriedRun(folder_, failing, expected);
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // Fifty runs leave the heap as one did, give or take what the allocator
    // keeps for itself.
    EXPECT_LT(HeapInUse(), heap + 64 * 1024) << "heap grew from " << heap;
  }
}

// The resume path: the job's source is open when its new-file name is
// refused, the main menu starts afresh and the next job opens channel 1
// again. Many times over, nothing is left open.
TEST_F(FaultRecoveryTest, ResumingAtTheMainMenuOverAndOverLeaksNothing) {
  const auto run = [] {
    ScriptedConsole sc;
    for (int n = 0; n < 20; ++n) sc.backend.Type("ffsrc.txt\rbad|name\r\r\r\r");
    sc.backend.Type("csrc.txt\r q");
    const ProgramEnd end = RunFolimatic(sc.console, ChannelSettings{});
    ASSERT_TRUE(end.normalEnd);
    ASSERT_NE(sc.backend.LastShownWith("Press any key to return to main menu"), nullptr);
  };
  run();
  const int descriptors = OpenDescriptors();
  const std::size_t heap = HeapInUse();
  for (int n = 0; n < 20; ++n) run();
  EXPECT_EQ(OpenDescriptors(), descriptors);
  EXPECT_LT(HeapInUse(), heap + 64 * 1024) << "heap grew from " << heap;
}

}  // namespace
}  // namespace folimatic
