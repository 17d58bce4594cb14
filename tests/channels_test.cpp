// The channels on real files in a temporary folder: lines read and written,
// failures and their numbers, retries, abandoning, the printer file.
#include "platform/channels.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/error_numbers.h"
#include "platform/signals.h"
#include "tests/support/failing_file_io.h"
#include "tests/support/recording_error_sink.h"
#include "tests/support/scoped_home.h"
#include "tests/support/temp_folder.h"
#include "tests/support/wait_for.h"

namespace folimatic {
namespace {

using testing::FailingFileIo;
using testing::RecordingErrorSink;
using testing::ScopedHome;
using testing::SinkRaised;
using testing::TempFolder;
using testing::WaitFor;
using namespace std::chrono_literals;

// Each test runs in a fresh folder of its own, its working directory.
class ChannelsTest : public ::testing::Test {
 protected:
  void Write(const std::string& name, const std::string& bytes) const { folder_.Write(name, bytes); }
  std::string Read(const std::string& name) const { return folder_.Read(name); }
  static std::vector<std::string> ReadAll(Channels& channels, int channel) {
    std::vector<std::string> lines;
    std::string line;
    while (!channels.AtEnd(channel)) {
      channels.ReadLine(channel, line);
      lines.push_back(line);
    }
    return lines;
  }

  TempFolder folder_{"channels-test-", TempFolder::Cwd::Enter};
};

// The number a failing action hands to the sink (0 when nothing failed).
int FailureOf(const std::function<void(Channels&)>& action, ChannelSettings settings = {}) {
  RecordingErrorSink sink;
  Channels channels(sink, settings);
  try {
    action(channels);
  } catch (const SinkRaised& raised) {
    EXPECT_EQ(channels.ErrorNumber(), raised.number);
    EXPECT_EQ(sink.Numbers().size(), 1u);
    return raised.number;
  }
  return 0;
}

TEST_F(ChannelsTest, WrittenLinesEndInCrLfAndReadBack) {
  RecordingErrorSink sink;
  Channels channels(sink, {});
  const std::string longLine(300 * 1024, 'y');  // longer than the output buffer
  channels.OpenForWriting("new.txt", 2);
  channels.WriteLine(2, "first");
  channels.WriteLine(2, "");
  channels.WriteLine(2, std::string("\x0c\x1a\0\xff", 4));
  channels.WriteLine(2, longLine);
  for (int n = 0; n < 30000; ++n) channels.WriteLine(2, "line " + std::to_string(n));
  channels.CloseAll();
  std::string expected = std::string("first\r\n\r\n\x0c\x1a\0\xff\r\n", 15) + longLine + "\r\n";
  for (int n = 0; n < 30000; ++n) expected += "line " + std::to_string(n) + "\r\n";
  const std::string written = Read("new.txt");
  ASSERT_EQ(written.size(), expected.size());
  const auto mismatch = std::mismatch(written.begin(), written.end(), expected.begin());
  EXPECT_EQ(mismatch.first - written.begin(), written.end() - written.begin()) << "the first byte that differs";
  EXPECT_TRUE(sink.Numbers().empty());

  // Reading it: the 26 ends the text.
  channels.OpenForReading("new.txt", 1);
  std::string line;
  channels.ReadLine(1, line);
  EXPECT_EQ(line, "first");
  channels.ReadLine(1, line);
  EXPECT_EQ(line, "");
  EXPECT_FALSE(channels.AtEnd(1));
  channels.ReadLine(1, line);
  EXPECT_EQ(line, "\x0c");
  EXPECT_TRUE(channels.AtEnd(1));
  channels.CloseAll();
}

TEST_F(ChannelsTest, ReadsLinesAcrossBlocksOfABigFile) {
  std::string bytes;
  std::vector<std::string> expected;
  for (int n = 0; n < 20000; ++n) {
    expected.push_back(std::string(n % 97, 'a' + n % 26) + std::to_string(n));
    bytes += expected.back() + (n % 3 == 0 ? "\r" : "\r\n");
  }
  Write("big.txt", bytes);
  RecordingErrorSink sink;
  Channels channels(sink, {});
  channels.OpenForReading("big.txt", 1);
  EXPECT_EQ(ReadAll(channels, 1), expected);
}

// Lines taken in runs and written a run at a time, as far as a run goes
// without sending anything and then line by line, reach the new file and
// the printer as the same lines written one by one do: lines of every
// length (the printer's longer than its zone and its line), every kind of
// end, across many blocks of the reader, the new file and the printer; and
// of UTF-8 text, whose characters take fewer columns than their bytes.
TEST_F(ChannelsTest, RunsOfLinesGoOutAsTheirLinesOneByOne) {
  for (const std::string end : {"\r\n", "\n", "\r"}) {
    for (const Ending before : {Ending::NextZone, Ending::SameLine}) {
      for (const bool utf8 : {false, true}) {
        SCOPED_TRACE(::testing::PrintToString(end) + (before == Ending::NextZone ? " zoned" : " alone") +
                     (utf8 ? " UTF-8" : ""));
        std::string bytes;
        for (int n = 0; bytes.size() < (3u << 20); ++n) {
          bytes += std::string(static_cast<std::size_t>(n * 7 % 131), static_cast<char>('a' + n % 26));
          // e-acute and a character of two cells, up to 30 of them
          if (utf8) {
            for (int c = 0; c < n % 31; ++c) bytes += c % 3 == 0 ? "\xE4\xB8\xAD" : "\xC3\xA9";
          }
          bytes += end;
          // runs with tabs now and then, some of their lines as long as a
          // zone or a printer's line in their bytes, or in their columns
          // (a tab takes none)
          if (n % 3000 > 2900) {
            bytes += "a" + std::string(static_cast<std::size_t>(n % 5 + 1), '\t') +
                     std::string(static_cast<std::size_t>(n % 170), 'b') + end;
          }
          if (n % 5000 == 4999) bytes += "\f" + end;  // a line that is not plain now and then
        }
        Write("src.txt", bytes);
        const auto copy = [&](const std::string& name, bool runs) {
          RecordingErrorSink sink;
          Write(name + ".prn", "");
          Channels channels(sink, ChannelSettings{.printerPath = folder_.PathOf(name + ".prn")});
          channels.OpenForReading("src.txt", 1);
          channels.OpenForWriting(name + ".txt", 2);
          const auto oneByOne = [&](const SourceLine& line) {
            channels.WriteLine(2, line.text);
            channels.PrinterWrite("", before);
            channels.PrinterWrite(line, Ending::NewLine);
          };
          LineRun run;
          while (!channels.AtEnd(1)) {
            if (runs && channels.TakeRun(1, run)) {
              // the new file and the printer each as far as it goes quietly
              const std::size_t written = channels.WriteRunQuietly(2, run);
              const std::size_t printed = channels.PrinterWriteRunQuietly(run, before);
              for (std::size_t i = 0; i < run.lines; ++i) {
                if (i >= written) channels.WriteLine(2, run.Line(i));
                if (i >= printed) {
                  channels.PrinterWrite("", before);
                  channels.PrinterWrite(run.At(i), Ending::NewLine);
                }
              }
              continue;
            }
            SourceLine line;
            channels.ReadLine(1, line);
            EXPECT_EQ(line.utf8, utf8);
            oneByOne(line);
          }
          channels.CloseAll();
          EXPECT_TRUE(sink.Numbers().empty());
        };
        copy("runs", true);
        copy("lines", false);
        EXPECT_TRUE(Read("runs.txt") == Read("lines.txt")) << "the new files differ";
        EXPECT_TRUE(Read("runs.prn") == Read("lines.prn")) << "the printer files differ";
        EXPECT_GT(Read("lines.prn").size(), bytes.size());
      }
    }
  }
}

TEST_F(ChannelsTest, OpeningForWritingEmptiesTheFile) {
  Write("old.txt", "a much longer old text\r\n");
  RecordingErrorSink sink;
  Channels channels(sink, {});
  channels.OpenForWriting("old.txt", 2);
  channels.WriteLine(2, "new");
  channels.CloseAll();
  EXPECT_EQ(Read("old.txt"), "new\r\n");
}

TEST_F(ChannelsTest, NamesAreUsedAsTyped) {
  std::filesystem::create_directory("sub");
  Write("sub/in.txt", "x\r\n");
  Write("\xc3\xa9t\xc3\xa9.txt", "utf\r\n");  // été in UTF-8
  Write("raw\x82.txt", "raw\r\n");
  Write("~x.txt", "tilde\r\n");
  // A home whose own name holds characters a typed name may not.
  std::filesystem::create_directory("h+m,e");
  Write("h+m,e/in.txt", "home\r\n");
  Write("h+m,e/\xc3\xa9.txt", "home utf\r\n");
  const ScopedHome home(folder_.PathOf("h+m,e"));
  RecordingErrorSink sink;
  struct Case {
    std::string typed;
    bool utf8;
    const char* firstLine;
  };
  const std::vector<Case> cases = {
      {"sub/in.txt", true, "x"},
      {"sub\\in.txt", true, "x"},
      {"./sub\\..\\sub/in.txt", true, "x"},
      {"\x82t\x82.txt", true, "utf"},  // code page 437 é
      {"raw\x82.txt", false, "raw"},
      {folder_.PathOf("sub/in.txt"), true, "x"},
      {"~/in.txt", true, "home"},
      {"~\\in.txt", true, "home"},
      {"~/\x82.txt", true, "home utf"},
      {"~x.txt", true, "tilde"},  // only ~ before a separator is the home folder
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    Channels channels(sink, ChannelSettings{.printerPath = {}, .utf8Names = c.utf8});
    channels.OpenForReading(c.typed, 1);
    std::string line;
    channels.ReadLine(1, line);
    EXPECT_EQ(line, c.firstLine);
  }
  // A new file with a code page 437 name gets its UTF-8 name.
  Channels channels(sink, {});
  channels.OpenForWriting("sub\\\x84.txt", 2);  // ä
  channels.CloseAll();
  EXPECT_TRUE(std::filesystem::exists("sub/\xc3\xa4.txt"));
  EXPECT_TRUE(sink.Numbers().empty());
}

TEST_F(ChannelsTest, FailuresGiveTheirNumbers) {
  Write("file.txt", "text\r\n");
  std::filesystem::create_directory("sub");
  using Action = std::function<void(Channels&)>;
  auto reading = [](std::string name) -> Action { return [name](Channels& c) { c.OpenForReading(name, 1); }; };
  auto writing = [](std::string name) -> Action { return [name](Channels& c) { c.OpenForWriting(name, 2); }; };
  // Read with the folder "sub" as the home folder.
  auto readingAtHome = [this](std::string name) -> Action {
    return [this, name](Channels& c) {
      const ScopedHome home(folder_.PathOf("sub"));
      c.OpenForReading(name, 1);
    };
  };
  struct Case {
    std::string name;
    Action action;
    int number;
  };
  std::vector<Case> cases = {
      {"a missing file", reading("missing.txt"), 53},
      {"a missing file in a folder", reading("sub/missing.txt"), 53},
      {"a missing folder", reading("nodir/x.txt"), 76},
      {"a missing folder, backslash", reading("nodir\\x.txt"), 76},
      {"a file as a folder, reading", reading("file.txt/x"), 76},
      {"a folder as the source", reading("sub"), 75},
      {"the home folder as the source", readingAtHome("~"), 75},
      {"a missing file at home", readingAtHome("~/missing.txt"), 53},
      {"refused as typed, at home", readingAtHome("~/a+b"), 64},
      {"a missing folder, writing", writing("nodir/x.txt"), 76},
      {"a file as a folder, writing", writing("file.txt/x"), 76},
      {"a folder as the new file", writing("sub"), 75},
      {"the disk is full", [](Channels& c) { c.OpenForWriting("/dev/full", 2); c.WriteLine(2, "x"); c.CloseAll(); }, 61},
      {"an empty name, reading", reading(""), 52},
      {"an empty name, writing", writing(""), 52},
      {"drive letter", reading("A:x.txt"), 76},
      {"drive letter and path", writing("c:\\doc"), 76},
      {"a too long name", reading(std::string(300, 'n')), 64},
      {"a too long path", writing(std::string(5000, 'n')), 64},
      {"channel 0", [](Channels& c) { c.OpenForReading("file.txt", 0); }, 52},
      {"channel 5", [](Channels& c) { c.OpenForWriting("new.txt", kMaxChannel + 1); }, 52},
      {"an open channel", [](Channels& c) { c.OpenForReading("file.txt", 1); c.OpenForWriting("new.txt", 1); }, 55},
      {"reading a closed channel", [](Channels& c) { std::string l; c.ReadLine(1, l); }, 52},
      {"AtEnd of a closed channel", [](Channels& c) { c.AtEnd(3); }, 52},
      {"writing a closed channel", [](Channels& c) { c.WriteLine(2, "x"); }, 52},
      {"reading the new file", [](Channels& c) { c.OpenForWriting("new.txt", 2); c.AtEnd(2); }, 54},
      {"writing the source", [](Channels& c) { c.OpenForReading("file.txt", 1); c.WriteLine(1, "x"); }, 54},
      {"reading past the end",
       [](Channels& c) { std::string l; c.OpenForReading("file.txt", 1); c.ReadLine(1, l); c.ReadLine(1, l); }, 62},
      {"no printer", [](Channels& c) { c.PrinterWrite("x", Ending::NewLine); }, 68},
  };
  for (const char* refused : {"a\x01", "\x1f", "a\x7f", "*.txt", "a?", "a\"b", "a+b", "a,b", "a;b", "a<b", "a>b",
                               "a=b", "a[b", "a]b", "a|b", ":x", "ab:c", "1:x", "a\x1b"}) {
    cases.push_back({std::string("refused: ") + refused, reading(refused), 64});
    cases.push_back({std::string("refused, writing: ") + refused, writing(refused), 64});
  }
  if (geteuid() != 0) {
    Write("readonly.txt", "keep\r\n");
    chmod("readonly.txt", 0444);
    cases.push_back({"a read-only file for writing", writing("readonly.txt"), 75});
    Write("unreadable.txt", "hidden\r\n");
    chmod("unreadable.txt", 0200);
    cases.push_back({"an unreadable file", reading("unreadable.txt"), 53});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FailureOf(c.action), c.number);
  }
  EXPECT_EQ(Read("file.txt"), "text\r\n");
  EXPECT_FALSE(std::filesystem::exists("nodir"));
}

TEST_F(ChannelsTest, ErrnoTable) {
  struct Case {
    int error;
    Operation operation;
    int number;
  };
  const std::vector<Case> cases = {
      {ENOENT, Operation::OpenForReading, 53}, {ENOENT, Operation::OpenForWriting, 76},
      {ENOTDIR, Operation::OpenForReading, 76}, {EACCES, Operation::OpenForWriting, 75},
      {EPERM, Operation::OpenForWriting, 75},  {EISDIR, Operation::OpenForWriting, 75},
      {EACCES, Operation::OpenForReading, 53}, {EPERM, Operation::OpenForReading, 53},
      {EROFS, Operation::OpenForWriting, 70},  {ETXTBSY, Operation::OpenForWriting, 70},
      {EBUSY, Operation::OpenForWriting, 70},  {EAGAIN, Operation::OpenForWriting, 70},
      {EMFILE, Operation::OpenForWriting, 67}, {ENFILE, Operation::OpenForReading, 67},
      {ENOSPC, Operation::WriteLine, 61},      {EDQUOT, Operation::CloseAll, 61},
      {EIO, Operation::ReadLine, 72},          {ENOMEDIUM, Operation::AtEnd, 71},
      {ENXIO, Operation::PrinterWrite, 71},    {ENAMETOOLONG, Operation::OpenForReading, 64},
      {EFAULT, Operation::ReadLine, 57},       {EBADF, Operation::CloseAll, 57},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(ErrorNumberForErrno(c.error, c.operation), c.number);
  }
}

TEST_F(ChannelsTest, AFileOpenOnAnotherChannelIsNotOpenedForWriting) {
  const std::string source = "the source\r\nstays\r\n";
  Write("x", source);
  std::filesystem::create_directory("d");
  ASSERT_EQ(link("x", "hard"), 0);
  ASSERT_EQ(symlink("x", "soft"), 0);
  ASSERT_EQ(symlink("../x", "d/up"), 0);
  RecordingErrorSink sink;
  Channels channels(sink, {});
  channels.OpenForReading("x", 1);
  for (const char* spelling : {"x", "./x", "d/../x", "d\\..\\x", "hard", "soft", "d/up"}) {
    SCOPED_TRACE(spelling);
    EXPECT_THROW(channels.OpenForWriting(spelling, 2), SinkRaised);
    EXPECT_EQ(sink.Numbers().back(), 55);
    EXPECT_EQ(Read("x"), source);
  }
  EXPECT_EQ(sink.Numbers().size(), 7u);
  // Channel 2 stayed free, and the source reads as before.
  channels.OpenForWriting("other.txt", 2);
  std::string line;
  channels.ReadLine(1, line);
  EXPECT_EQ(line, "the source");
  // A file open for writing is not opened for writing again either.
  EXPECT_THROW(channels.OpenForWriting("./other.txt", 3), SinkRaised);
  EXPECT_EQ(sink.Numbers().back(), 55);
  channels.WriteLine(2, "out");
  channels.CloseAll();
  EXPECT_EQ(Read("other.txt"), "out\r\n");
  EXPECT_EQ(Read("x"), source);
}

TEST_F(ChannelsTest, ADriveNotReadyOnceIsRetried) {
  std::string big;
  // Lines across read blocks, and output of several write blocks.
  for (int n = 0; n < 12500; ++n) big += std::string(100, 'a' + n % 26) + "\r\n";
  Write("src.txt", big);
  using Call = FailingFileIo::Call;
  struct Case {
    const char* name;
    Call failing;
    int call;  // which call of that kind fails
    int error;
    int number;
    Operation failed;  // the operation that meets the failure
  };
  // The source is read in blocks of 64 KiB and the new file's first bytes
  // written in half blocks of 256 KiB: two go to the writing thread, the
  // rest is written at CloseAll.
  const std::vector<Case> cases = {
      {"open for reading", Call::OpenForReading, 1, ENOMEDIUM, 71, Operation::OpenForReading},
      {"fstat of the source", Call::FileStat, 1, ENOMEDIUM, 71, Operation::OpenForReading},
      {"the first block", Call::Read, 1, ENOMEDIUM, 71, Operation::AtEnd},
      {"a block in the middle of a line", Call::Read, 2, EIO, 72, Operation::ReadLine},
      {"open for writing", Call::OpenForWriting, 1, ENOMEDIUM, 71, Operation::OpenForWriting},
      {"emptying the new file", Call::Truncate, 1, ENOMEDIUM, 71, Operation::OpenForWriting},
      {"writing a full buffer", Call::Write, 1, ENOSPC, 61, Operation::WriteLine},
      {"closing the source", Call::Close, 1, ENOMEDIUM, 71, Operation::CloseAll},
      {"writing the rest", Call::Write, 3, ENOSPC, 61, Operation::CloseAll},
      {"closing the new file", Call::Close, 2, ENOMEDIUM, 71, Operation::CloseAll},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("new.txt", "old contents");
    RecordingErrorSink sink(RecordingErrorSink::Answer::Retry);
    int calls = 0;
    Channels channels(sink, ChannelSettings{.fileIo = std::make_shared<FailingFileIo>([&](Call call) {
                        return call == c.failing && ++calls == c.call ? c.error : 0;
                      })});
    channels.OpenForReading("src.txt", 1);
    channels.OpenForWriting("new.txt", 2);
    std::string copy;
    std::string line;
    while (!channels.AtEnd(1)) {
      channels.ReadLine(1, line);
      channels.WriteLine(2, line);
      copy += line + "\r\n";
    }
    channels.CloseAll();
    EXPECT_EQ(sink.Numbers(), std::vector<int>{c.number});
    EXPECT_EQ(sink.Operations(), std::vector<Operation>{c.failed});
    EXPECT_EQ(channels.ErrorNumber(), c.number);
    EXPECT_EQ(copy, big);
    EXPECT_EQ(Read("new.txt"), big);
  }
}

// The printer file the same way: opened at the first line, its full blocks
// written on the writing thread, the rest at CloseAll.
TEST_F(ChannelsTest, APrinterFileNotReadyOnceIsRetried) {
  using Call = FailingFileIo::Call;
  struct Case {
    const char* name;
    Call failing;
    int call;
    int error;
    int number;
    Operation failed;
  };
  const std::vector<Case> cases = {
      {"opening the printer", Call::OpenForWriting, 1, ENOMEDIUM, 71, Operation::PrinterWrite},
      {"a block written behind", Call::Write, 1, ENOSPC, 61, Operation::PrinterWrite},
      {"the last block", Call::Write, 3, ENOSPC, 61, Operation::CloseAll},
      {"closing the printer", Call::Close, 1, ENOMEDIUM, 71, Operation::CloseAll},
  };
  std::string text;
  for (int n = 0; text.size() < (5u << 18); ++n) text += std::string(70, 'a' + n % 26) + "\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string printer = folder_.PathOf(std::string(c.name) + ".prn");
    RecordingErrorSink sink(RecordingErrorSink::Answer::Retry);
    int calls = 0;
    Channels channels(sink, ChannelSettings{.printerPath = printer,
                                            .fileIo = std::make_shared<FailingFileIo>([&](Call call) {
                                              return call == c.failing && ++calls == c.call ? c.error : 0;
                                            })});
    for (std::size_t at = 0; at < text.size(); at += 72) {
      channels.PrinterWrite(std::string_view(text).substr(at, 70), Ending::NewLine);
    }
    channels.CloseAll();
    EXPECT_EQ(sink.Numbers(), std::vector<int>{c.number});
    EXPECT_EQ(sink.Operations(), std::vector<Operation>{c.failed});
    EXPECT_TRUE(folder_.Read(std::string(c.name) + ".prn") == text);
  }
}

TEST_F(ChannelsTest, ALineTooLongGivesFive) {
  Write("long.txt", std::string(32767, 'x') + "\r\n" + std::string(32768, 'y') + "\r\nend\r\n");
  RecordingErrorSink sink;
  Channels channels(sink, {});
  channels.OpenForReading("long.txt", 1);
  std::string line;
  channels.ReadLine(1, line);
  EXPECT_EQ(line.size(), 32767u);
  EXPECT_THROW(channels.ReadLine(1, line), SinkRaised);
  EXPECT_EQ(sink.Numbers(), std::vector<int>{5});
}

// A write that fails on the writer's thread (here: past the file-size limit,
// which the program takes as a full disk) is reported by a later call, and
// the file never gets a gap: after a retry the rest goes out in order, and
// when the job is abandoned what went out is the start of the text, in whole
// lines. So for the new file and for a printer that is a file.
TEST_F(ChannelsTest, AWriteThatFailsBehindIsReportedAndLeavesNoGap) {
  signals::Install();  // takes a file-size limit as an error, not a signal
  constexpr std::size_t kLine = 78;  // fits on a printer line
  std::string text;
  for (int n = 0; text.size() < (4u << 20); ++n) text += std::string(kLine, 'a' + n % 26) + "\r\n";
  constexpr rlim_t kLimit = 1536 * 1024;
  struct rlimit before {};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  ASSERT_TRUE(before.rlim_cur == RLIM_INFINITY || before.rlim_cur > 2 * text.size());
  const auto limit = [&](rlim_t bytes) {
    struct rlimit lowered = before;
    lowered.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &lowered), 0);
  };
  // Lifts the limit, then asks for a retry.
  struct LiftingSink : ErrorSink {
    std::function<void()> lift;
    std::vector<int> numbers;
    std::vector<Operation> operations;
    void Raise(int number, const FailurePlace& place) override {
      numbers.push_back(number);
      operations.push_back(place.operation);
      lift();
    }
  };
  struct Target {
    const char* name;
    bool printer;
    Operation failing;
  };
  for (const Target& target : {Target{"new file", false, Operation::WriteLine},
                               Target{"printer", true, Operation::PrinterWrite}}) {
    SCOPED_TRACE(target.name);
    // (a printer file is appended to, so each target has files of its own)
    const std::string retried = std::string(target.name) + " retried.txt";
    const std::string abandoned = std::string(target.name) + " abandoned.txt";
    const auto writeAll = [&](ErrorSink& sink, const std::string& name) {
      Channels channels(sink, target.printer ? ChannelSettings{.printerPath = folder_.PathOf(name)} : ChannelSettings{});
      if (!target.printer) channels.OpenForWriting(name, 2);
      for (std::size_t at = 0; at < text.size(); at += kLine + 2) {
        const std::string_view line = std::string_view(text).substr(at, kLine);
        if (target.printer) {
          channels.PrinterWrite(line, Ending::NewLine);
        } else {
          channels.WriteLine(2, line);
        }
      }
      channels.CloseAll();
    };
    {
      LiftingSink sink;
      sink.lift = [&] { setrlimit(RLIMIT_FSIZE, &before); };
      limit(kLimit);
      writeAll(sink, retried);
      setrlimit(RLIMIT_FSIZE, &before);
      EXPECT_EQ(sink.numbers, std::vector<int>{61});
      EXPECT_EQ(sink.operations, std::vector<Operation>{target.failing});
      EXPECT_TRUE(Read(retried) == text);
    }
    {
      RecordingErrorSink sink;
      limit(kLimit);
      EXPECT_THROW(writeAll(sink, abandoned), SinkRaised);  // abandoned as the channels go
      setrlimit(RLIMIT_FSIZE, &before);
      EXPECT_EQ(sink.Numbers(), std::vector<int>{61});
      // the start of the text, cut back to its last whole line
      const std::string written = Read(abandoned);
      EXPECT_GT(written.size(), 0u);
      EXPECT_LE(written.size(), kLimit);
      EXPECT_EQ(written.size() % (kLine + 2), 0u);
      EXPECT_TRUE(text.compare(0, written.size(), written) == 0);
    }
  }
}

// Standard output given as a regular file opened without appending (as a
// shell's `>` opens it): written on from where it stands, and after a block
// that failed halfway on the writing thread it goes back to the end of the
// last whole line, so the retry leaves no gap.
TEST_F(ChannelsTest, AGivenOutputThatDoesNotAppendIsCutBackWithoutAGap) {
  using Call = FailingFileIo::Call;
  std::string lines;
  for (int n = 0; lines.size() < (3u << 20); ++n) lines += "line " + std::to_string(n) + "\r\n";
  Write("out.txt", "kept\r\nlost");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = ::open("out.txt", O_WRONLY);
    if (fd < 0 || ::lseek(fd, 6, SEEK_SET) != 6 || ::dup2(fd, STDOUT_FILENO) < 0) _exit(90);
    RecordingErrorSink sink(RecordingErrorSink::Answer::Retry);
    int writes = 0;
    // the first block goes half out, the rest of it fails
    Channels channels(sink, ChannelSettings{.fileIo = std::make_shared<FailingFileIo>([&](Call call) {
                                              if (call != Call::Write) return 0;
                                              ++writes;
                                              return writes == 1 ? FailingFileIo::kShortWrite : writes == 2 ? ENOSPC : 0;
                                            }),
                                            .namesAsGiven = true});
    channels.OpenForWriting("-", 2);
    for (std::size_t at = 0; at < lines.size();) {
      const std::size_t end = lines.find("\r\n", at);
      channels.WriteLine(2, std::string_view(lines).substr(at, end - at));
      at = end + 2;
    }
    channels.CloseAll();
    _exit(sink.Numbers() == std::vector<int>{61} ? 0 : 91);
  }
  int status = 0;
  ASSERT_TRUE(testing::WaitForChild(child, status, 120s)) << "the child did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const std::string written = Read("out.txt");
  EXPECT_EQ(written.find('\0'), std::string::npos) << "a gap in the file";
  EXPECT_TRUE(written == "kept\r\n" + lines) << written.size() << " bytes";
}

TEST_F(ChannelsTest, AbandonWritesWhatIsPendingAndNeverThrows) {
  {
    RecordingErrorSink sink;
    Channels channels(sink, ChannelSettings{.printerPath = folder_.PathOf("printer"), .utf8Names = true});
    channels.OpenForReading("/dev/null", 1);
    channels.OpenForWriting("new.txt", 2);
    channels.WriteLine(2, "one");
    channels.WriteLine(2, "two");
    channels.PrinterWrite("printed", Ending::SameLine);
    channels.Abandon();
    EXPECT_EQ(Read("new.txt"), "one\r\ntwo\r\n");
    EXPECT_EQ(Read("printer"), "printed");
    // Every channel is free again.
    channels.OpenForReading("new.txt", 1);
    channels.OpenForWriting("new2.txt", 2);
    EXPECT_TRUE(sink.Numbers().empty());
  }
  {
    // A full disk: CloseAll raises 61, the sink throws, Abandon stays quiet.
    RecordingErrorSink sink;
    Channels channels(sink, {});
    channels.OpenForWriting("/dev/full", 2);
    channels.OpenForWriting("kept.txt", 3);
    channels.WriteLine(2, "lost");
    channels.WriteLine(3, "kept");
    EXPECT_THROW(channels.CloseAll(), SinkRaised);
    EXPECT_EQ(sink.Numbers(), std::vector<int>{61});
    channels.Abandon();
    channels.Abandon();
    EXPECT_EQ(Read("kept.txt"), "kept\r\n");
  }
  {
    // The destructor abandons too.
    RecordingErrorSink sink;
    Channels channels(sink, {});
    channels.OpenForWriting("dropped.txt", 2);
    channels.WriteLine(2, "still written");
  }
  EXPECT_EQ(Read("dropped.txt"), "still written\r\n");
}

// An end request (Ctrl-C) stops a job at the next block it reads or writes;
// what was written so far is in the new file after Abandon. Run in a child
// process, since the request stays noted for the rest of its life.
TEST_F(ChannelsTest, AnEndRequestStopsAtTheNextBlockAndKeepsTheLinesWritten) {
  std::string source;
  for (int n = 0; n < 40000; ++n) source += "source line " + std::to_string(n) + "\r\n";
  Write("src.txt", source);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signals::Install();
    RecordingErrorSink sink;
    Channels channels(sink, {});
    channels.OpenForReading("src.txt", 1);
    channels.OpenForWriting("new.txt", 2);
    int written = 0;
    int status = 0;
    try {
      std::string line;
      while (!channels.AtEnd(1)) {
        channels.ReadLine(1, line);
        channels.WriteLine(2, line);
        if (++written == 100) raise(SIGINT);
      }
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    channels.Abandon();
    std::ofstream("count.txt") << written;
    _exit(status);
  }
  int status = 0;
  ASSERT_TRUE(testing::WaitForChild(child, status, 120s)) << "the child did not end";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
  const int written = std::stoi(Read("count.txt"));
  EXPECT_GE(written, 100);
  EXPECT_LT(written, 40000) << "stopped before the end of the source";
  std::string expected;
  for (int n = 0; n < written; ++n) expected += "source line " + std::to_string(n) + "\r\n";
  EXPECT_TRUE(Read("new.txt") == expected);
}

// A named pipe whose reader reads nothing more, as the printer and as the new
// file, already full: giving the job up (the return to the main menu) sends
// it nothing more and lets it go at once. Run in a child process, which is
// killed when it hangs.
TEST_F(ChannelsTest, APipeThatTakesNothingIsGivenUpAtOnce) {
  for (const bool printer : {true, false}) {
    SCOPED_TRACE(printer ? "the printer" : "the new file");
    const std::string pipe = folder_.PathOf(printer ? "printer.fifo" : "new.fifo");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const int filler = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(filler, 0);
    const std::string block(4096, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      RecordingErrorSink sink;
      Channels channels(sink, ChannelSettings{.printerPath = printer ? std::optional<std::string>(pipe) : std::nullopt,
                                              .utf8Names = true});
      try {
        if (printer) {
          channels.PrinterWrite("pending", Ending::SameLine);
        } else {
          channels.OpenForWriting(pipe, 2);
          channels.WriteLine(2, "pending");
        }
      } catch (const SinkRaised&) {
      }
      channels.Abandon();
      _exit(sink.Numbers().empty() ? 0 : 1);
    }
    int status = 0;
    const bool ended = WaitFor([&] { return waitpid(child, &status, WNOHANG) == child; }, 10s);
    if (!ended) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
    }
    ::close(reader);
    EXPECT_TRUE(ended) << "giving up waited for the pipe";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
}

// A printer that fails because an end request came while it waited (a
// scheduler is not waited for then) ends the program: the failure never
// reaches the sink, at whichever step of the printer it came. The request
// comes from within the failing call; each case runs in a child process.
TEST_F(ChannelsTest, APrinterFailureDuringAnEndRequestEndsTheProgram) {
  using Call = FailingFileIo::Call;
  struct Case {
    const char* name;
    Call failing;
    int error;
  };
  for (const Case& c : {Case{"opening", Call::OpenForWriting, ENOENT}, Case{"a line's write", Call::Write, EIO},
                        Case{"the close", Call::Close, EIO}}) {
    SCOPED_TRACE(c.name);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      signals::Install();
      RecordingErrorSink sink;
      // A device, which is written at every line end on this thread.
      Channels channels(sink, ChannelSettings{.printerPath = "/dev/null",
                                              .fileIo = std::make_shared<FailingFileIo>([&](Call call) {
                                                if (call != c.failing) return 0;
                                                raise(SIGTERM);
                                                return c.error;
                                              })});
      int status = 0;
      try {
        channels.PrinterWrite("line", Ending::NewLine);
        channels.CloseAll();
      } catch (const ProgramEnd& end) {
        status = end.status;
      } catch (const SinkRaised&) {
      }
      _exit(sink.Numbers().empty() ? status : 100 + sink.Numbers().front() % 100);
    }
    int status = 0;
    ASSERT_TRUE(testing::WaitForChild(child, status, 120s)) << "the child did not end";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
  }
}

// Where no thread can be started (the user's process limit reached), the
// new file and the printer file are written without one, and just as
// whole. Run in a child process under a limit of no more processes; root
// is above that limit, so the child takes another user first.
TEST_F(ChannelsTest, WithoutAWritingThreadEverythingIsWrittenAllTheSame) {
  constexpr int kLines = 200000;
  std::string lines;
  for (int n = 0; n < kLines; ++n) lines += "line " + std::to_string(n) + "\r\n";
  ASSERT_GT(lines.size(), std::size_t{2} << 20) << "a few blocks of each";
  ASSERT_EQ(chmod(folder_.Path().c_str(), 0777), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(90);
    const rlimit none{0, 0};
    if (setrlimit(RLIMIT_NPROC, &none) != 0) _exit(91);
    RecordingErrorSink sink;
    Channels channels(sink, ChannelSettings{.printerPath = folder_.PathOf("printer"), .utf8Names = true});
    channels.OpenForWriting("new.txt", 2);
    for (int n = 0; n < kLines; ++n) {
      const std::string line = "line " + std::to_string(n);
      channels.WriteLine(2, line);
      channels.PrinterWrite(line, Ending::NewLine);
    }
    channels.CloseAll();
    _exit(sink.Numbers().empty() ? 0 : 92);
  }
  int status = 0;
  ASSERT_TRUE(testing::WaitForChild(child, status, 120s)) << "the child did not end";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_TRUE(Read("new.txt") == lines);
  EXPECT_TRUE(Read("printer") == lines);
}

TEST_F(ChannelsTest, PrinterBytesGoToThePrinterPath) {
  Write("printer", "before\r\n");
  RecordingErrorSink sink;
  Channels channels(sink, ChannelSettings{.printerPath = folder_.PathOf("printer"), .utf8Names = true});
  channels.PrinterWrite("", Ending::NextZone);
  channels.PrinterWrite("abc", Ending::NewLine);
  channels.PrinterWrite(std::string(81, 'z'), Ending::NewLine);
  channels.PrinterWrite("\x0c", Ending::NewLine);
  channels.CloseAll();
  EXPECT_EQ(Read("printer"), "before\r\n" + std::string(14, ' ') + "abc\r\n" + std::string(80, 'z') + "\r\nz\r\n\x0c\r\n");
  // Opened at first use: nothing happens to it until something is printed.
  std::filesystem::remove("printer");
  Channels idle(sink, ChannelSettings{.printerPath = folder_.PathOf("printer"), .utf8Names = true});
  idle.CloseAll();
  EXPECT_FALSE(std::filesystem::exists("printer"));
  EXPECT_TRUE(sink.Numbers().empty());
}

// A printer file whose write failed and was given up is, at its next use,
// a printer file like any other: nothing of the job given up reaches it.
TEST_F(ChannelsTest, APrinterFileGivenUpAfterAFailureStartsAfreshAtItsNextUse) {
  using Call = FailingFileIo::Call;
  bool full = true;
  RecordingErrorSink sink;
  Channels channels(sink, ChannelSettings{.printerPath = folder_.PathOf("printer"),
                                          .utf8Names = true,
                                          .fileIo = std::make_shared<FailingFileIo>([&](Call call) {
                                            return full && call == Call::Write ? ENOSPC : 0;
                                          })});
  // More than a block, and a line begun at the end.
  EXPECT_THROW(
      {
        for (int n = 0; n < 150000; ++n) channels.PrinterWrite("given up " + std::to_string(n), Ending::NewLine);
        channels.PrinterWrite("", Ending::NextZone);
        channels.CloseAll();
      },
      SinkRaised);
  channels.Abandon();
  EXPECT_EQ(Read("printer"), "");
  full = false;
  channels.PrinterWrite("next job", Ending::NewLine);
  channels.CloseAll();
  EXPECT_EQ(Read("printer"), "next job\r\n");
}

// Closing sends a printer file everything, a line not yet ended included,
// and a write that fails on the way is reported by the close.
TEST_F(ChannelsTest, ClosingThePrinterFileReportsTheFailureOfItsLastBytes) {
  using Call = FailingFileIo::Call;
  int writes = 0;
  for (const bool fails : {false, true}) {
    writes = 0;
    RecordingErrorSink sink;
    Channels channels(sink, ChannelSettings{.printerPath = folder_.PathOf(fails ? "full" : "fine"),
                                            .utf8Names = true,
                                            .fileIo = std::make_shared<FailingFileIo>([&](Call call) {
                                              return fails && call == Call::Write && ++writes > 1 ? ENOSPC : 0;
                                            })});
    channels.PrinterWrite("ended", Ending::NewLine);
    channels.PrinterWrite("not ended", Ending::SameLine);
    if (fails) {
      EXPECT_THROW(channels.CloseAll(), SinkRaised);
      EXPECT_EQ(sink.Numbers(), std::vector<int>{61});
      EXPECT_EQ(Read("full"), "ended\r\n");
    } else {
      channels.CloseAll();
      EXPECT_TRUE(sink.Numbers().empty());
      EXPECT_EQ(Read("fine"), "ended\r\nnot ended");
    }
  }
}

TEST_F(ChannelsTest, NoPrinterIsRetriedUntilTheSinkGivesUp) {
  int raised = 0;
  struct Stop {};
  class CountingSink : public ErrorSink {
   public:
    explicit CountingSink(int& raised) : raised_(raised) {}
    void Raise(int number, const FailurePlace& place) override {
      EXPECT_EQ(number, 68);
      EXPECT_EQ(place.operation, Operation::PrinterWrite);
      if (++raised_ == 3) throw Stop{};
    }

   private:
    int& raised_;
  } counting(raised);
  Channels none(counting, {});
  EXPECT_THROW(none.PrinterWrite("x", Ending::NewLine), Stop);
  EXPECT_EQ(raised, 3);
  EXPECT_EQ(none.ErrorNumber(), 68);
}

}  // namespace
}  // namespace folimatic
