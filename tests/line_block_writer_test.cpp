// The block writer on real files: whatever the bytes are handed in (whole
// lines, a line longer than a block, pieces that end anywhere) and wherever
// a write fails, the file ends on a whole line when the failure is answered
// and holds every byte, in order, once the failed call is made again.
#include "platform/line_block_writer.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <functional>
#include <string>
#include <string_view>

#include "tests/support/failing_file_io.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

using testing::FailingFileIo;
using testing::TempFolder;
using Call = FailingFileIo::Call;

constexpr std::size_t kBlock = LineBlockWriter::kBlockSize;

std::string Lines(std::size_t size) {
  std::string text;
  for (int n = 0; text.size() < size; ++n) text += "line " + std::to_string(n) + "\r\n";
  return text;
}

struct Case {
  const char* name;
  std::string before;  // whole lines put before the text
  std::string text;
  // how the text is handed over: one call to the writer
  std::function<int(LineBlockWriter&, std::string_view text, std::size_t& at)> put;
  int failingWrite;  // this write goes half out, the next one fails
};

// Hands `text` over as lines, `at` telling how far it is.
int PutLines(LineBlockWriter& writer, std::string_view text, std::size_t& at) {
  const std::size_t end = text.find("\r\n", at);
  const int error = writer.PutLine(text.substr(at, end - at), "\r\n");
  if (error == 0) at = end + 2;
  return error;
}

TEST(LineBlockWriter, AFailedWriteLeavesWholeLinesAndItsRetryTheWholeText) {
  TempFolder folder("line-block-writer-", TempFolder::Cwd::Keep);
  const std::string longLine = std::string(kBlock + kBlock / 2, 'x') + "\r\n";
  const Case cases[] = {
      {"lines, a block on the thread fails", "", Lines(3 * kBlock), PutLines, 1},
      {"lines, the last block fails", "", Lines(kBlock / 2 + kBlock / 8), PutLines, 2},
      {"lines, a block fails with the next ones handed behind it", "", Lines(8 * kBlock), PutLines, 3},
      // (the first 32 MiB go in 129 writes of half blocks)
      {"lines, a whole block fails after the half ones", "",
       Lines(LineBlockWriter::kWholeBlocksAfter + 8 * kBlock), PutLines, 132},
      {"a line longer than a block fails",
       Lines(1000),
       longLine,
       [](LineBlockWriter& writer, std::string_view text, std::size_t& at) {
         const int error = writer.PutLine(text.substr(0, text.size() - 2), "\r\n");
         if (error == 0) at = text.size();
         return error;
       },
       2},  // (the first write is of the lines before it)
      {"pieces across line ends, the second block fails",
       "",
       Lines(3 * kBlock) + "no line end",
       [](LineBlockWriter& writer, std::string_view text, std::size_t& at) {
         std::size_t taken = 0;
         const int error = writer.Put(text.data() + at, std::min<std::size_t>(text.size() - at, 100003), taken);
         at += taken;
         return error;
       },
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.PathOf("out.txt");
    folder.Write(path, "");
    int writes = 0;
    FailingFileIo io([&](Call call) {
      if (call != Call::Write) return 0;
      ++writes;
      return writes == c.failingWrite ? FailingFileIo::kShortWrite : writes == c.failingWrite + 1 ? ENOSPC : 0;
    });
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    LineBlockWriter writer(io);
    writer.Start(fd, true, 0, true, false);
    int failures = 0;
    std::string atFailure;
    const auto answer = [&](int error) {
      ASSERT_EQ(error, ENOSPC);
      ++failures;
      atFailure = folder.Read(path);
    };
    std::size_t at = 0;
    while (at < c.before.size()) {
      if (const int error = PutLines(writer, c.before, at)) answer(error);
    }
    at = 0;
    while (at < c.text.size()) {
      if (const int error = c.put(writer, c.text, at)) answer(error);
    }
    while (const int error = writer.WriteOut()) answer(error);
    writer.Stop();
    ::close(fd);
    const std::string right = c.before + c.text;
    EXPECT_EQ(failures, 1);
    EXPECT_TRUE(atFailure.empty() || atFailure.ends_with("\r\n")) << "ends in the middle of a line";
    EXPECT_TRUE(right.compare(0, atFailure.size(), atFailure) == 0) << "not the start of the text";
    EXPECT_TRUE(folder.Read(path) == right) << "not the whole text after the retry";
  }
}

// Given up after a failure it could not get past, the file keeps the whole
// lines that went out before it, never a part of the failed unit.
TEST(LineBlockWriter, AbandonedAfterAFailureKeepsTheWholeLinesBeforeIt) {
  TempFolder folder("line-block-writer-", TempFolder::Cwd::Keep);
  const std::string before = Lines(1000);
  const std::string longLine(kBlock + 10, 'y');
  enum class Failing { LongLine, Block, BlocksOnTheThread };
  struct Abandoned {
    const char* name;
    Failing failing;
  };
  for (const Abandoned& c : {Abandoned{"a line longer than a block", Failing::LongLine},
                             Abandoned{"a block", Failing::Block},
                             Abandoned{"blocks handed to the thread", Failing::BlocksOnTheThread}}) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.PathOf("out.txt");
    folder.Write(path, "");
    // once failing: a write that goes half out, then none goes at all
    bool failing = false;
    int failed = 0;
    FailingFileIo io([&](Call call) {
      if (call != Call::Write || !failing) return 0;
      return failed++ == 0 ? FailingFileIo::kShortWrite : ENOSPC;
    });
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    {
      LineBlockWriter writer(io);
      writer.Start(fd, true, 0, true, false);
      std::size_t at = 0;
      while (at < before.size()) ASSERT_EQ(PutLines(writer, before, at), 0);
      ASSERT_EQ(writer.WriteOut(), 0);
      failing = true;
      switch (c.failing) {
        case Failing::LongLine:
          EXPECT_EQ(writer.PutLine(longLine, "\r\n"), ENOSPC);
          break;
        case Failing::Block:
          EXPECT_TRUE(writer.PutQuickly("more", "\r\n"));
          EXPECT_EQ(writer.WriteOut(), ENOSPC);
          break;
        case Failing::BlocksOnTheThread: {
          // the first failure is met while the next blocks wait behind it
          const std::string more = Lines(8 * kBlock);
          at = 0;
          int error = 0;
          while (at < more.size() && (error = PutLines(writer, more, at)) == 0) {
          }
          EXPECT_EQ(error, ENOSPC);
          break;
        }
      }
      writer.Abandon();
    }
    ::close(fd);
    EXPECT_TRUE(folder.Read(path) == before);
  }
}

// Room on the disk is taken ahead of the writes where the file system gains
// from it; whatever ends the writing, none is left past the file's end, and
// a reservation refused only stops the next ones.
TEST(LineBlockWriter, RoomTakenAheadIsLetGoOfWhenTheWriterStops) {
  TempFolder folder("line-block-writer-", TempFolder::Cwd::Keep);
  struct statfs system {};
  ASSERT_EQ(::statfs(folder.Path().c_str(), &system), 0);
  const bool reserves = system.f_type == EXT4_SUPER_MAGIC;
  const std::string text = Lines(20 << 20);  // more than two steps
  enum class End { WrittenOut, Refused, AbandonedOnTheThread };
  struct Stopping {
    const char* name;
    End end;
  };
  for (const Stopping& c : {Stopping{"written out", End::WrittenOut},
                            Stopping{"the first reservation refused", End::Refused},
                            Stopping{"abandoned with blocks on the thread", End::AbandonedOnTheThread}}) {
    SCOPED_TRACE(c.name);
    const std::string path = folder.PathOf("out.txt");
    folder.Write(path, "");
    int reservations = 0;
    FailingFileIo io([&](Call call) {
      if (call != Call::Reserve) return 0;
      ++reservations;
      return c.end == End::Refused ? ENOSPC : 0;
    });
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    std::size_t at = 0;
    {
      LineBlockWriter writer(io);
      writer.Start(fd, true, 0, true, false);
      const std::size_t until = c.end == End::AbandonedOnTheThread ? text.size() / 2 : text.size();
      while (at < until) ASSERT_EQ(PutLines(writer, text, at), 0);
      if (c.end == End::AbandonedOnTheThread) {
        writer.Abandon();
      } else {
        ASSERT_EQ(writer.WriteOut(), 0);
      }
    }
    ::close(fd);
    EXPECT_TRUE(folder.Read(path) == text.substr(0, at)) << "not the text put";
    if (c.end == End::Refused) {
      EXPECT_EQ(reservations, 1) << "asked again after a refusal";
    } else if (reserves) {
      EXPECT_GE(reservations, 2) << "no room taken ahead on ext4";
      // (st_blocks counts 512 bytes; ext4's blocks here are 4096)
      struct stat info {};
      ASSERT_EQ(::stat(path.c_str(), &info), 0);
      EXPECT_LE(info.st_blocks * 512, (info.st_size + 4095) / 4096 * 4096) << "room left past the end";
    }
  }
}

}  // namespace
}  // namespace folimatic
