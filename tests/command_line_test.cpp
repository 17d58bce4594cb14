// The command-line face run as a user runs it: the real binary from a real
// shell, in a temporary folder, its standard output compared byte for byte,
// its standard error and its exit status; and its outputs against those of
// the screen's jobs on a scripted console.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "jobs/job_screen.h"
#include "jobs/page_jobs.h"
#include "platform/channels.h"
#include "platform/devices.h"
#include "tests/support/recording_error_sink.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tmux_session.h"
#include "tests/support/wait_for.h"

namespace folimatic {
namespace {

using testing::TempFolder;

// The result of one shell command. The status stays -1 when the shell did not end by a normal
// exit.
struct Shell {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `command` with bash in `folder`, standard input from /dev/null unless
// the command says otherwise; `folimatic` names the binary under test. A
// command still running after two minutes is killed, and fails the test.
Shell RunShell(const TempFolder& folder, const std::string& command) {
  // The command goes into a script file rather than onto the command line, so it can hold quotes
  // and pipes without a second round of quoting. The shell function passes its arguments on
  // unchanged through "$@".
  const std::string script = "cd '" + folder.Path() + "' && folimatic() { '" FOLIMATIC_BINARY "' \"$@\"; }; " + command;
  // The stream is a temporary and is closed at the end of this statement, so the script is
  // complete on disk before bash reads it.
  std::ofstream(folder.PathOf(".script")) << script;
  // After 120 seconds timeout asks the command to end, and 5 seconds later it kills it. That gives
  // status 124 or 137 (128 + 9), which the check below looks for.
  const std::string line = "timeout -k 5 120 bash '" + folder.PathOf(".script") + "' </dev/null >'" +
                           folder.PathOf(".out") + "' 2>'" + folder.PathOf(".err") + "'";
  const int raw = std::system(line.c_str());
  Shell result;
  result.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  // (timeout's own status when it had to end the command)
  if (result.status == 124 || result.status == 137) ADD_FAILURE() << "still running after 120 s: " << command;
  result.out = folder.Read(".out");
  result.err = folder.Read(".err");
  return result;
}

// Five lines on three pages: "one", then "two" and "three", then "four" and "five". A form feed
// stands at the start of the first line of pages 2 and 3.
const char* const kSource = "one\r\n\ftwo\r\nthree\r\n\ffour\r\nfive\r\n";
// The same text with line feeds alone, for checking that the outputs keep the line ends of their
// source.
const char* const kLinux = "one\n\ftwo\nthree\n\ffour\nfive\n";
// A printed line as the capture file holds it: 14 blanks in front and CR LF behind, even when the
// source has bare line feeds.
std::string Zoned(const std::string& line) { return std::string(14, ' ') + line + "\r\n"; }

struct Case {
  const char* name;
  const char* command;
  std::string out;
  int status;
  const char* err;  // the start of standard error ("" for none at all)
};

// Gives each test its own folder with the three sources, so that one test cannot spoil the files
// of another.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.Write("src.txt", kSource);
    folder_.Write("lf.txt", kLinux);
    std::string many;
    // 120 lines without a break give 2.4, 2.18 and 2 pages, which is why the census prints 2 three
    // times for this file.
    for (int n = 1; n <= 120; ++n) many += "l" + std::to_string(n) + "\n";
    folder_.Write("many.txt", many);
  }
  TempFolder folder_{"cli"};
};

TEST_F(CommandLine, EachCommandItsOutputItsErrorsAndItsStatus) {
  const std::string usage = "Usage: folimatic check";
  // Statuses here are 0 for success, 1 for a job that failed and 2 for wrong arguments. A saved
  // range drops the form feed that opens its first page and keeps those between its pages: page 2
  // of lf.txt is "two\nthree\n", without the form feed before "two". Format puts a blank in place
  // of the source's form feeds and adds its own break lines after the set number of lines. In the
  // closed-output case head leaves after 3 bytes and the command's status is 141, which is 128
  // plus SIGPIPE.
  const std::vector<Case> cases = {
      {"census of two files", "folimatic check many.txt lf.txt",
       "      0     120       2       2       2 many.txt\n      2       3       0       0       0 lf.txt\n", 0,
       "folimatic: lf.txt: a suspicious quantity of page breaks"},
      {"census of standard input", "folimatic check < many.txt", "      0     120       2       2       2\n", 0, ""},
      {"census going on past a missing file", "folimatic check nope.txt many.txt",
       "      0     120       2       2       2 many.txt\n", 1,
       "folimatic: nope.txt: File or path not found (No such file or directory)\n"},
      {"save pages 2 to 3", "folimatic save -p 2-3 src.txt", "two\r\nthree\r\n\ffour\r\nfive\r\n", 0, ""},
      {"save from page 3 to the end", "folimatic save -p 3- src.txt -", "four\r\nfive\r\n", 0, ""},
      {"save up to page 2", "folimatic save -p -2 lf.txt", "one\n\ftwo\nthree\n", 0, ""},
      {"save one page", "folimatic save -p 2 lf.txt", "two\nthree\n", 0, ""},
      {"save every page from standard input", "cat src.txt | folimatic save -", kSource, 0, ""},
      {"save past the last page", "folimatic save -p 9- src.txt", "", 0, ""},
      {"format two lines a page", "folimatic format -l 2 lf.txt", "one\n two\n\f\nthree\n four\n\f\nfive\n", 0,
       ""},
      {"format pages 2 to 3", "folimatic format -l 2 -p 2-3 lf.txt", "three\n four\n\f\nfive\n", 0, ""},
      {"format options after the names", "folimatic format src.txt - -l 4",
       "one\r\n two\r\nthree\r\n four\r\n\f\r\nfive\r\n", 0, ""},
      {"print by form feeds into a capture file", "FOLIMATIC_PRINTER=p.prn folimatic print -p 2 lf.txt && cat p.prn",
       Zoned("\ftwo") + Zoned("three") + "\f\r\n", 0, ""},
      {"print two lines a page", "FOLIMATIC_PRINTER=p.prn folimatic print -l 2 -p 2- lf.txt && cat p.prn",
       // each form feed takes a line off the count
       "five\r\n\f\r\n", 0, ""},
      {"a missing source", "folimatic save nope.txt out.txt; s=$?; test ! -e out.txt && exit $s", "", 1,
       "folimatic: nope.txt: File or path not found (No such file or directory)\n"},
      {"a folder as the source", "folimatic format . out.txt", "", 1,
       "folimatic: .: Path/File access error (Is a directory)\n"},
      {"the new file in a missing folder", "folimatic save src.txt no/out.txt", "", 1,
       "folimatic: no/out.txt: File or path not found (No such file or directory)\n"},
      {"the source as the new file", "folimatic save src.txt ./src.txt", "", 1,
       "folimatic: ./src.txt: File already open (the same file as the source)\n"},
      {"a full disk as standard output", "folimatic save src.txt > /dev/full", "", 1,
       "folimatic: standard output: Disk full (No space left on device)\n"},
      {"a census to a full disk", "folimatic check src.txt > /dev/full", "", 1,
       "folimatic: standard output: Disk full (No space left on device)\n"},
      {"a closed standard output", "seq 1 1000000 | folimatic format -l 1 - | head -c 3; echo \" ${PIPESTATUS[1]}\"",
       "1\n\f 141\n", 0, ""},
      {"page 0", "folimatic save -p 0 src.txt", "", 2, "folimatic save: invalid page range '0'"},
      {"a first page after the last", "folimatic save -p 3-2 src.txt", "", 2,
       "folimatic save: invalid page range '3-2' (its first page is after its last)"},
      {"a range of words", "folimatic print -p a-b src.txt", "", 2, "folimatic print: invalid page range 'a-b'"},
      {"a range of three", "folimatic save -p 1-2-3 src.txt", "", 2, "folimatic save: invalid page range"},
      {"a bare dash", "folimatic save -p - src.txt", "", 2, "folimatic save: invalid page range '-'"},
      {"a range past 64 bits", "folimatic save -p 1-99999999999999999999 src.txt", "", 2,
       "folimatic save: invalid page range"},
      {"0 lines a page", "folimatic format -l 0 src.txt", "", 2, "folimatic format: invalid lines a page '0'"},
      {"an option the command lacks", "folimatic save -l 3 src.txt", "", 2, "folimatic save: unknown option -l"},
      {"an option without its value", "folimatic format src.txt -l", "", 2,
       "folimatic format: option -l needs a value"},
      {"no source", "folimatic save", "", 2, "folimatic save: no SOURCE given"},
      {"a third name", "folimatic format a b c", "", 2, "folimatic format: unexpected argument 'c'"},
      {"no copies", "folimatic print -n 0 src.txt", "", 2, "folimatic print: invalid copies '0'"},
      {"an unknown command", "folimatic frobnicate", "", 2, "folimatic: unexpected argument 'frobnicate'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A capture file left by an earlier case must not be taken for the output of this one.
    // Removing a file that does not exist is no error here.
    std::filesystem::remove(folder_.PathOf("p.prn"));
    const Shell run = RunShell(folder_, c.command);
    EXPECT_EQ(run.out, c.out);
    EXPECT_EQ(run.status, c.status) << run.err;
    // An empty text stands for complete silence and is compared exactly. Any other text is
    // compared as the start of standard error.
    if (*c.err == '\0') {
      EXPECT_EQ(run.err, "");
    } else {
      // Searching backwards from position 0 can match nowhere but at the very start, so this is a
      // test for a prefix.
      EXPECT_EQ(run.err.rfind(c.err, 0), 0U) << run.err;
      // A failed job reports one line: the first line end found must also be the last character.
      if (c.status == 1) {
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line: " << run.err;
      }
      if (c.status == 2) {
        EXPECT_NE(run.err.find(usage), std::string::npos) << "a short usage: " << run.err;
      }
    }
    // No command may change its source, and that includes the case that names the source as the
    // new file.
    EXPECT_EQ(folder_.Read("src.txt"), kSource);
  }
}

TEST_F(CommandLine, ANewFileThatIsTheSourceThroughALinkIsNeitherCreatedNorEmptied) {
  // The link's target is relative to the folder the link is in, so it points to the src.txt beside
  // it.
  std::filesystem::create_symlink("src.txt", folder_.PathOf("link.txt"));
  std::filesystem::create_hard_link(folder_.PathOf("src.txt"), folder_.PathOf("hard.txt"));
  // The new file is in turn a symbolic link to the source, a hard link to it, and the source
  // itself while a hard link comes in as standard input. The names differ each time, so comparing
  // names would not find the match.
  for (const char* command : {"folimatic save src.txt link.txt", "folimatic format -l 2 link.txt hard.txt",
                              "folimatic save - src.txt < hard.txt"}) {
    SCOPED_TRACE(command);
    const Shell run = RunShell(folder_, command);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("File already open"), std::string::npos) << run.err;
    // The bytes must be unharmed, so the refusal has to come before the new file is opened in a
    // way that empties it.
    EXPECT_EQ(folder_.Read("src.txt"), kSource);
  }
}

TEST_F(CommandLine, StandardOutputAppendedToKeepsWhatItHeld) {
  folder_.Write("out.txt", "kept\n");
  // Page 2 is "two" and "three", page 3 is "four" and "five". Each run must write behind what the
  // file already holds, without emptying it or starting again at its beginning.
  const Shell run = RunShell(folder_, "folimatic save -p 2 lf.txt >> out.txt && folimatic save -p 3 lf.txt >> out.txt");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(folder_.Read("out.txt"), "kept\ntwo\nthree\nfour\nfive\n");
}

TEST_F(CommandLine, APipeFromCatAndIntoCmp) {
  std::string big;
  // A form feed ends each line whose number divides by 70, from 0 to 199990. That makes 2858
  // breaks, so pages 5 to 1000 lie well inside the text.
  for (int n = 0; n < 200000; ++n) big += "line " + std::to_string(n) + (n % 70 == 0 ? "\f" : "") + "\n";
  folder_.Write("big.txt", big);
  // The first save reads and writes named files, the second goes through pipes on both sides. The
  // status of a pipeline is that of its last command, so "same" is printed just when cmp finds no
  // difference.
  const Shell run = RunShell(folder_,
                             "folimatic save -p 5-1000 big.txt expected.txt && "
                             "cat big.txt | folimatic save -p 5-1000 - | cmp - expected.txt && echo same");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "same\n");
}

// ---- the two faces ---------------------------------------------------------

// The same job with the same answers on the screen (a scripted console) and
// from the command line writes the same bytes.
TEST_F(CommandLine, TheScreensJobsAndTheCommandsWriteTheSameBytes) {
  std::string lfStart;
  // 8192 lines of 8 bytes fill exactly 64 KiB with line-feed text, and the other line ends of that
  // source come after this point.
  for (std::size_t n = 0; n < 64 * 1024 / 8; ++n) lfStart += "1234567\n";
  // The sources differ in their line ends, mixed ones included, and in whether the last line has
  // one; one source is empty. The last holds NUL bytes and so needs its length given. Its literal
  // is split because the "f" of "five" would otherwise be read as part of the hexadecimal escape.
  const std::vector<std::string> sources = {
      "one\r\n\ftwo\r\nthree\r\n\f\r\nfour\r\n",
      "one\n\ftwo\nthree\n\f\nfour",
      "one\r\ftwo\rthree\r\f\rfour\r",
      "one\nmore\r\n\ftwo\r\nthree\r\n\f\r\nfour\nend\r\n",
      lfStart + "one\r\n\ftwo\rthree\n\f\nfour\n",
      "",
      std::string("o\0ne\n\ftwo\n\0three\n\f\nfour\n\x1a" "five\n", 29),
  };
  struct Ranges {
    const char* typed;  // first and last page on the screen
    const char* range;  // the same as -p
  };
  // Enter alone leaves a page open on the screen: no first page matches "-1" and no last page
  // matches "3-". Two empty answers mean the whole text, which the command gets as "1-".
  const std::vector<Ranges> ranges = {{"\r\r", "1-"}, {"2\r3\r", "2-3"}, {"3\r\r", "3-"}, {"\r1\r", "-1"}};
  struct Job {
    const char* command;  // with RANGE where -p goes
    std::function<void(Devices&)> run;
    bool writesFile;
    // Empty for the jobs that go by form feeds and do not ask for it.
    const char* lines;  // the lines a page typed on the screen
  };
  const std::vector<Job> jobs = {
      {"save -p RANGE src.txt out.txt",
       [](Devices& d) {
         std::int16_t row = kFirstPreviewRow;
         SaveSelectedPages(d, row);
       },
       true, ""},
      {"format -l 2 -p RANGE src.txt out.txt", FormatWithPageBreaks, true, "2\r"},
      {"print -p RANGE src.txt", PrintSelectedPages, false, ""},
      {"print -l 2 -p RANGE src.txt", PrintPagesByLineCount, false, "2\r"},
  };
  // The process works inside this folder, so the scripted job can be given the bare name src.txt.
  // The command runs in folder_, because RunShell changes to it.
  const TempFolder screenFolder("faces", TempFolder::Cwd::Enter);
  for (std::size_t s = 0; s < sources.size(); ++s) {
    screenFolder.Write("src.txt", sources[s]);
    folder_.Write("src.txt", sources[s]);
    for (const Job& job : jobs) {
      for (const Ranges& range : ranges) {
        std::string command = job.command;
        // RANGE is five characters long, and each command holds it once.
        command.replace(command.find("RANGE"), 5, range.range);
        SCOPED_TRACE("source " + std::to_string(s) + ": " + command);
        screenFolder.Write("out.txt", "");
        screenFolder.Write("printer", "");
        {
          testing::RecordingErrorSink sink;
          // This block ends the channels and the console before the files are compared, so nothing
          // of the screen's job is still open by then.
          testing::ScriptedBackend backend;
          Console console{backend};
          Channels channels(sink, ChannelSettings{.printerPath = screenFolder.PathOf("printer")});
          const name_completion::FileSystemNames names(true);
          Devices devices{console, channels, names};
          // The answers must come in the order of the questions: source, new file if the job
          // writes one, first and last page, then the lines a page.
          backend.Type(std::string("src.txt\r") + (job.writesFile ? "out.txt\r" : "") + range.typed + job.lines);
          job.run(devices);
          EXPECT_TRUE(sink.Numbers().empty());
        }
        // Both outputs are removed first. Otherwise a command that wrote nothing could pass with
        // the bytes of the range before.
        std::filesystem::remove(folder_.PathOf("out.txt"));
        std::filesystem::remove(folder_.PathOf("p.prn"));
        const Shell run = RunShell(folder_, "FOLIMATIC_PRINTER=p.prn folimatic " + command);
        EXPECT_EQ(run.status, 0) << run.err;
        const char* written = job.writesFile ? "out.txt" : "p.prn";
        // The screen's job prints to the file named printer, the command to p.prn, so the two
        // sides are read under different names.
        EXPECT_EQ(folder_.Read(written), screenFolder.Read(job.writesFile ? "out.txt" : "printer"));
      }
    }
  }
}

// ---- signals and the progress line ------------------------------------------

TEST_F(CommandLine, AnEndRequestInTheMiddleOfALargeSaveLeavesWholeLines) {
  // 256 MB of numbered lines, a form feed now and then
  const std::string line = std::string(59, 'x') + "\n";
  {
    std::ofstream big(folder_.PathOf("big.txt"), std::ios::binary);
    std::string block;
    // A block is 16384 equal lines of 60 bytes, and 256 blocks make 251,658,240 bytes. That is
    // meant to keep the save busy long enough for the signal to reach it midway.
    for (int n = 0; n < 16384; ++n) block += line;
    for (int n = 0; n < 256; ++n) big << block;
  }
  for (const int signal : {SIGINT, SIGTERM}) {
    SCOPED_TRACE(signal);
    std::filesystem::remove(folder_.PathOf("out.txt"));
    // The command is started directly, without a shell or timeout around it, so that the signal
    // goes to the command itself and its own exit status comes back.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::chdir(folder_.Path().c_str());
      execl(FOLIMATIC_BINARY, "folimatic", "save", "-q", "big.txt", "out.txt", static_cast<char*>(nullptr));
      // Reached when the start failed. _exit leaves at once, so the copy of the test process does
      // not go on to run the remaining tests or remove the folder.
      _exit(127);
    }
    const bool started = testing::WaitFor(
        [&] {
          std::error_code error;
          // Until the file exists, file_size sets the error and returns the largest possible
          // value, which is above 0. The test of error is what keeps the wait going.
          return std::filesystem::file_size(folder_.PathOf("out.txt"), error) > 0 && !error;
        },
        std::chrono::seconds(20));
    ::kill(child, signal);
    int status = 0;
    ASSERT_TRUE(testing::WaitForChild(child, status, std::chrono::seconds(20))) << "still running after the end request";
    // The command has to catch the signal and leave by a normal exit; being ended by the signal
    // itself fails here.
    ASSERT_TRUE(WIFEXITED(status));
    const auto size = std::filesystem::file_size(folder_.PathOf("out.txt"));
    // The save may have finished before the signal took effect. The status 130 or 143 is therefore
    // asked for only if writing was seen to start and the output is shorter than the source.
    if (started && size < 256U * 16384 * line.size()) {
      EXPECT_EQ(WEXITSTATUS(status), 128 + signal);
    }
    // Lines are 60 bytes long, so a remainder would mean that the last one was cut.
    EXPECT_EQ(size % line.size(), 0U) << "whole lines only";
    const std::string written = folder_.Read("out.txt");
    EXPECT_EQ(written.find_first_not_of(line.substr(0, 59) + "\n"), std::string::npos);
  }
}

// A reader that stops reading does not hold the command for good: an end
// request ends it at once, and the shared standard output keeps its flags.
TEST_F(CommandLine, AnEndRequestEndsACommandThatWritesToAPipeNobodyReads) {
  // Some 2 MB of text, far more than a pipe holds by default on Linux, so the command is certain
  // to be stopped in a write.
  std::string many;
  for (int n = 0; n < 200000; ++n) many += "line " + std::to_string(n) + "\n";
  folder_.Write("big.txt", many);
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child keeps the write end as its standard output and closes its other copies. The parent
  // holds the read end open without reading; if no reader were left, the write would fail instead
  // of waiting.
  if (child == 0) {
    ::dup2(ends[1], STDOUT_FILENO);
    ::close(ends[0]);
    ::close(ends[1]);
    ::chdir(folder_.Path().c_str());
    execl(FOLIMATIC_BINARY, "folimatic", "format", "-q", "-l", "1", "big.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  // the pipe fills, and nobody reads it
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ::kill(child, SIGTERM);
  int status = 0;
  // The result is kept and checked further down, so that both ends of the pipe are closed even
  // when the command did not stop.
  const bool ended = testing::WaitForChild(child, status, std::chrono::seconds(5));
  // O_NONBLOCK belongs to the open pipe end, which parent and child share after fork and dup2. A
  // change made by the command is therefore visible here, as long as this copy is still open.
  EXPECT_EQ(::fcntl(ends[1], F_GETFL) & O_NONBLOCK, 0) << "the descriptor it was given was changed";
  ::close(ends[0]);
  ::close(ends[1]);
  ASSERT_TRUE(ended) << "the command still waited for its reader";
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

TEST_F(CommandLine, AProgressLineShowsOnATerminalAndIsErasedAtTheEnd) {
  // Without tmux there is no terminal to look at, so the test is skipped rather than failed.
  if (!testing::TmuxAvailable()) GTEST_SKIP() << "tmux is not available";
  ASSERT_EQ(::mkfifo(folder_.PathOf("fifo").c_str(), 0600), 0);
  // a source that gives lines, then waits, so that the line is up while it waits
  const std::string feed = "(seq 1 20000; sleep 1.5; seq 1 20000; sleep 4) > fifo &";
  // The final sleep keeps the session alive after the command has ended, so that its last screen
  // can still be captured.
  auto session = testing::TmuxSession::Start("cd '" + folder_.Path() + "'; " + feed + " '" FOLIMATIC_BINARY
                                             "' check fifo; echo status=$?; sleep 30");
  ASSERT_TRUE(session);
  // The source has no form feeds, so the line stays on page 1 while the command waits for more
  // input.
  EXPECT_TRUE(session->WaitForText("folimatic: fifo: page 1", std::chrono::seconds(8))) << session->CaptureText();
  // The feeder sleeps for 5.5 seconds in all before it closes the pipe, so the census cannot end
  // sooner; 15 seconds leave room for that.
  ASSERT_TRUE(session->WaitForText("status=0", std::chrono::seconds(15))) << session->CaptureText();
  const std::string screen = session->CaptureText();
  EXPECT_EQ(screen.find("folimatic: fifo: page"), std::string::npos) << "erased at the end:\n" << screen;
  // Both halves of the feed count, 40000 lines in all: 800 pages at 50 lines, 727.27 at 55 and
  // 666.67 at 60, shown as 800, 727 and 667.
  EXPECT_NE(screen.find("      0   40000     800     727     667 fifo"), std::string::npos) << screen;
}

}  // namespace
}  // namespace folimatic
