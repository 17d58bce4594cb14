// The four page jobs run on a scripted console with real files in a temporary
// folder: what reaches the new file or the printer, the screens at which they
// wait, and how they fail.
#include "jobs/page_jobs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/check_file.h"
#include "jobs/frame.h"
#include "jobs/job_screen.h"
#include "platform/channels.h"
#include "platform/devices.h"
#include "platform/line_block_writer.h"
#include "platform/signals.h"
#include "platform/utf8_text.h"
#include "tests/support/counting_watch.h"
#include "tests/support/expected_screen.h"
#include "tests/support/failing_file_io.h"
#include "tests/support/recording_error_sink.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

using testing::ExpectedScreen;
using testing::FailingFileIo;
using testing::ScriptedBackend;
using testing::RecordingErrorSink;
using testing::SinkRaised;
using testing::TempFolder;

// ---- source texts and expected output --------------------------------------

const std::string kFormFeedLine = "\f\r\n";

std::string Crlf(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}
// Lines "l<from>" to "l<to>", each ended by CR LF.
std::string Numbered(int from, int to) {
  std::string text;
  for (int n = from; n <= to; ++n) text += "l" + std::to_string(n) + "\r\n";
  return text;
}
// A line as the form-feed printer job sends it: behind the 14 blanks of the
// first print zone (for lines of at most 66 bytes with no 80th column).
std::string Zoned(const std::string& line) { return std::string(14, ' ') + line + "\r\n"; }
const std::string kBlanksAlone = std::string(14, ' ') + "\r\n";  // a line too long for the zone
std::string Xs(int count) { return std::string(static_cast<std::size_t>(count), 'x'); }
using Lines = std::vector<std::string>;
// The lines, each followed by `end`.
std::string Joined(const Lines& lines, const std::string& end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

// ---- the screen at the moments a job waits ---------------------------------

ExpectedScreen Framed() { return ExpectedScreen().Frame(); }
int After(int column, std::string_view prompt) { return column + static_cast<int>(prompt.size()) + 2; }

// ---- one run of a job in a temporary folder --------------------------------

class PageJobs : public ::testing::Test {
 protected:
  void SetUp() override { Write("printer", ""); }
  void Write(const std::string& name, const std::string& bytes) const { folder_.Write(name, bytes); }
  std::string Read(const std::string& name) const { return folder_.Read(name); }
  std::string PrinterPath() const { return folder_.PathOf("printer"); }

  // `watch` is asked before each file system call of the channels, as the
  // FailingFileIo it makes.
  struct Run {
    explicit Run(const std::string& printer, FailingFileIo::Fault watch = {})
        : channels(sink, ChannelSettings{.printerPath = printer,
                                         .fileIo = std::make_shared<FailingFileIo>(std::move(watch))}) {}
    RecordingErrorSink sink;
    ScriptedBackend backend;
    Console console{backend};
    Channels channels;
    name_completion::FileSystemNames names{true};
    Devices devices{console, channels, names};
  };

  // The working directory: names are typed short, as the screens show them.
  TempFolder folder_{"pj", TempFolder::Cwd::Enter};
};

using Job = std::function<void(Devices&)>;

const Job kSave = [](Devices& devices) {
  std::int16_t previewRow = kFirstPreviewRow;
  SaveSelectedPages(devices, previewRow);
};

struct Case {
  const char* name;
  std::string source;
  std::string answers;  // after the file names
  std::string expected;
};

// ---- Print selected pages --------------------------------------------------

TEST_F(PageJobs, PrintSelectedPagesSendsTheChosenPagesBehindTheFirstZone) {
  const std::string threePages = Crlf({"p1", "\fp2a", "p2b", "\fp3", "p3b"});
  const auto es = [](int count) {  // e acute, two bytes each
    std::string text;
    for (int i = 0; i < count; ++i) text += "\xC3\xA9";
    return text;
  };
  const std::vector<Case> cases = {
      {"no form feeds, the defaults", Crlf({"a", "b", "c"}), "\r\r", Zoned("a") + Zoned("b") + Zoned("c")},
      {"a typed 9999 is the end of the file", Crlf({"a", "\fb"}), "\r9999\r", Zoned("a") + Zoned("\fb")},
      {"one page inside", threePages, "2\r2\r", Zoned("\fp2a") + Zoned("p2b")},
      {"across to beyond the end", threePages, "2\r7\r", Zoned("\fp2a") + Zoned("p2b") + Zoned("\fp3") + Zoned("p3b")},
      {"first page beyond the source", threePages, "5\r\r", ""},
      {"first page above the last", threePages, "3\r2\r", ""},
      {"last page below 1", threePages, "\r-1\r", ""},
      {"an empty source", "", "\r\r", ""},
      {"a first line with a form feed leaves page 1 empty", Crlf({"\fa", "b"}), "1\r1\r", ""},
      {"form-feed-only lines", Crlf({"a", "\f", "b", "\f", "c"}), "2\r2\r", Zoned("\f") + Zoned("b")},
      {"two form feeds in one line open one page", Crlf({"a", "\f\fb", "c", "\fd"}), "2\r2\r",
       Zoned("\f\fb") + Zoned("c")},
      {"the end-of-text byte ends the source", "a\r\nb\r\n\x1a" "c\r\n", "\r\r", Zoned("a") + Zoned("b")},
      {"an empty line is the zone's blanks", Crlf({"", "x"}), "\r\r", kBlanksAlone + Zoned("x")},
      {"66, 67 and 81 bytes", Crlf({Xs(66), Xs(67), Xs(81)}), "\r\r",
       std::string(14, ' ') + Xs(66) + "\r\n\r\n" + kBlanksAlone + Xs(67) + "\r\n" + kBlanksAlone + Xs(80) + "\r\nx\r\n"},
      {"66, 67 and 81 characters of a UTF-8 source", Crlf({es(66), es(67), es(81)}), "\r\r",
       std::string(14, ' ') + es(66) + "\r\n\r\n" + kBlanksAlone + es(67) + "\r\n" + kBlanksAlone + es(80) + "\r\n" +
           es(1) + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("src.txt", c.source);
    Write("printer", "");
    Run run(PrinterPath());
    run.backend.Type("src.txt\r" + c.answers);
    PrintSelectedPages(run.devices);
    EXPECT_TRUE(run.sink.Numbers().empty());
    // the closing form feed comes on every run
    EXPECT_EQ(Read("printer"), c.expected + kFormFeedLine);
    EXPECT_TRUE(run.backend.ScriptEmpty());
  }
}

// ---- Save selected pages ---------------------------------------------------

TEST_F(PageJobs, SaveSelectedPagesWritesTheChosenPagesWithoutAnOpeningBreak) {
  const std::string fourPages = Crlf({"p1", "\f", "p2", "\f", "p3", "\f", "p4"});
  const std::vector<Case> cases = {
      {"no form feeds, the defaults: every line", Crlf({"a", "b"}), "\r\r", Crlf({"a", "b"})},
      {"no form feeds from page 2: nothing", Crlf({"a", "b"}), "2\r\r", ""},
      {"pages 2 to 3 between form-feed lines", fourPages, "2\r3\r", Crlf({"p2", "\f", "p3"})},
      {"across to beyond the end", fourPages, "3\r9\r", Crlf({"p3", "\f", "p4"})},
      {"the opening form feed shares its line with text", Crlf({"p1", "\fp2", "q2", "\fp3"}), "2\r\r",
       Crlf({"p2", "q2", "\fp3"})},
      {"two form feeds in the opening line", Crlf({"p1", "x\f\fy", "z"}), "2\r\r", Crlf({"xy", "z"})},
      {"two form feeds in a later line stay", Crlf({"p1", "\fp2", "\f\fp3"}), "2\r\r", Crlf({"p2", "\f\fp3"})},
      {"a first line with a form feed, from page 1: written whole", Crlf({"\fa", "b"}), "\r\r", Crlf({"\fa", "b"})},
      {"first page above the last", fourPages, "3\r2\r", ""},
      {"first page beyond the source", fourPages, "6\r\r", ""},
      {"last page below 1", fourPages, "\r-1\r", ""},
      {"an empty source", "", "\r\r", ""},
      {"a typed 9999 is the end of the file", fourPages, "\r9999\r", fourPages},
      {"long and empty lines go whole", Crlf({Xs(100), "", "b"}), "\r\r", Crlf({Xs(100), "", "b"})},
      {"the end-of-text byte ends the source", "a\r\n\x1a" "b\r\n", "\r\r", "a\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("src.txt", c.source);
    Write("out.txt", "an older file of that name\r\n");  // replaced without a question
    Run run(PrinterPath());
    run.backend.Type("src.txt\rout.txt\r" + c.answers);
    kSave(run.devices);
    EXPECT_TRUE(run.sink.Numbers().empty());
    EXPECT_EQ(Read("out.txt"), c.expected);
    EXPECT_EQ(Read("src.txt"), c.source);
    EXPECT_EQ(Read("printer"), "");
  }
}

// ---- Print pages by line count ---------------------------------------------

TEST_F(PageJobs, PrintPagesByLineCountCutsPagesAndHoldsTheLastLineBack) {
  const std::vector<Case> cases = {
      {"the defaults, 130 lines", Numbered(1, 130), "\r\r\r",
       Numbered(1, 60) + kFormFeedLine + Numbered(61, 120) + kFormFeedLine + Numbered(121, 130)},
      {"exactly 120 lines", Numbered(1, 120), "\r\r\r",
       Numbered(1, 60) + kFormFeedLine + Numbered(61, 120) + kFormFeedLine},
      // line 180 completes page 3 and comes after the finish
      {"pages 2 to 3 of 300 lines", Numbered(1, 300), "2\r3\r\r",
       Numbered(61, 120) + kFormFeedLine + Numbered(121, 180)},
      {"pages 2 to 3 of 150 lines", Numbered(1, 150), "2\r3\r\r", Numbered(61, 120) + kFormFeedLine + Numbered(121, 150)},
      {"first page beyond the source", Numbered(1, 100), "5\r\r\r", ""},
      {"first page above the last: the held line is not sent", Numbered(1, 10), "3\r2\r3\r", ""},
      {"last page below 1: no empty line", Numbered(1, 10), "\r-1\r\r", ""},
      {"an empty source", "", "\r\r\r", ""},
      {"a form-feed line at a page start counts 0 and is not sent", Crlf({"a", "b", "\f", "c", "d", "e"}), "\r\r2\r",
       Crlf({"a", "b"}) + kFormFeedLine + Crlf({"c", "d"}) + kFormFeedLine + Crlf({"e"})},
      {"a form-feed line inside a page is a blank", Crlf({"a", "\f", "b", "c"}), "\r\r2\r",
       Crlf({"a", " ", "b"}) + kFormFeedLine + Crlf({"c"})},
      {"two form feeds at a page start", Crlf({"a", "b", "\f\f", "c", "d", "e"}), "\r\r2\r",
       Crlf({"a", "b"}) + kFormFeedLine + Crlf({"d", "e"}) + kFormFeedLine},
      {"form feeds among text become blanks", Crlf({"a", "x\fy", "z"}), "\r\r\r", Crlf({"a", "x y", "z"})},
      {"1 line per page to a last page", Numbered(1, 3), "\r2\r1\r", Numbered(1, 1) + kFormFeedLine + Numbered(2, 2)},
      {"1 line per page to the end", Numbered(1, 3), "\r\r1\r",
       Numbered(1, 1) + kFormFeedLine + Numbered(2, 2) + kFormFeedLine + Numbered(3, 3) + kFormFeedLine},
      {"negative lines per page: all page 1", Numbered(1, 5), "\r\r-2\r", Numbered(1, 5)},
      {"80 and 81 bytes", Crlf({Xs(80), Xs(81)}), "\r\r\r", Xs(80) + "\r\n\r\n" + Xs(80) + "\r\nx\r\n"},
      {"the end-of-text byte ends the source", "l1\r\n\x1a" "l2\r\n", "\r\r\r", Numbered(1, 1)},
      {"a typed 9999 is the end of the file", Numbered(1, 3), "\r9999\r2\r",
       Numbered(1, 2) + kFormFeedLine + Numbered(3, 3)},
      {"a last page above 9999 is a page", Numbered(1, 3), "\r10000\r2\r",
       Numbered(1, 2) + kFormFeedLine + Numbered(3, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("src.txt", c.source);
    Write("printer", "");
    Run run(PrinterPath());
    run.backend.Type("src.txt\r" + c.answers);
    PrintPagesByLineCount(run.devices);
    EXPECT_TRUE(run.sink.Numbers().empty());
    // a form-feed line closes every run
    EXPECT_EQ(Read("printer"), c.expected + kFormFeedLine);
  }
}

// ---- Format with page breaks -----------------------------------------------

TEST_F(PageJobs, FormatWithPageBreaksAddsAFormFeedLineAfterEachPage) {
  const std::vector<Case> cases = {
      {"the defaults, 130 lines", Numbered(1, 130), "\r\r\r",
       Numbered(1, 60) + kFormFeedLine + Numbered(61, 120) + kFormFeedLine + Numbered(121, 130)},
      {"exactly 120 lines", Numbered(1, 120), "\r\r\r",
       Numbered(1, 60) + kFormFeedLine + Numbered(61, 120) + kFormFeedLine},
      {"pages 2 to 3 of 300 lines", Numbered(1, 300), "2\r3\r\r",
       Numbered(61, 120) + kFormFeedLine + Numbered(121, 180) + kFormFeedLine},
      {"pages 2 to 3 of 150 lines", Numbered(1, 150), "2\r3\r\r", Numbered(61, 120) + kFormFeedLine + Numbered(121, 150)},
      {"first page beyond the source", Numbered(1, 100), "5\r\r\r", ""},
      {"first page above the last", Numbered(1, 10), "3\r2\r3\r", ""},
      {"last page below 1", Numbered(1, 10), "\r-1\r\r", ""},
      {"an empty source", "", "\r\r\r", ""},
      {"a form-feed line is a blank line of its page", Crlf({"a", "\f", "b"}), "\r\r2\r",
       Crlf({"a", " "}) + kFormFeedLine + Crlf({"b"})},
      {"form feeds among text keep the length", Crlf({"x\fy\f", "\f\fz"}), "\r\r\r", Crlf({"x y ", "  z"})},
      {"1 line per page", Numbered(1, 3), "\r\r1\r",
       Numbered(1, 1) + kFormFeedLine + Numbered(2, 2) + kFormFeedLine + Numbered(3, 3) + kFormFeedLine},
      {"negative lines per page: all page 1", Numbered(1, 5), "\r\r-2\r", Numbered(1, 5)},
      {"a long line goes whole", Crlf({Xs(100), "b"}), "\r\r\r", Crlf({Xs(100), "b"})},
      {"the end-of-text byte ends the source", "l1\r\n\x1a" "l2\r\n", "\r\r\r", Numbered(1, 1)},
      {"a typed 9999 is the end of the file", Numbered(1, 3), "\r9999\r2\r",
       Numbered(1, 2) + kFormFeedLine + Numbered(3, 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("src.txt", c.source);
    Write("out.txt", "an older file of that name\r\n");
    Run run(PrinterPath());
    run.backend.Type("src.txt\rout.txt\r" + c.answers);
    FormatWithPageBreaks(run.devices);
    EXPECT_TRUE(run.sink.Numbers().empty());
    EXPECT_EQ(Read("out.txt"), c.expected);
    EXPECT_EQ(Read("src.txt"), c.source);
  }
}

// ---- sources of every kind ------------------------------------------------

TEST_F(PageJobs, EveryKindOfSourceGivesItsLinesToEveryJob) {
  struct Source {
    const char* name;
    std::string bytes;
    Lines lines;       // as every job reads them
    bool linuxText;    // the new file's lines end in a lone LF
  };
  const Lines five = {"one", "\ftwo", "three", "\f", "four"};
  std::string lfStart;  // 64 KiB of LF lines
  Lines lfStartLines;
  for (std::size_t n = 0; n < 64 * 1024 / 8; ++n) {
    lfStart += "1234567\n";
    lfStartLines.push_back("1234567");
  }
  Lines lfStartThenFive = lfStartLines;
  lfStartThenFive.insert(lfStartThenFive.end(), five.begin(), five.end());
  const std::vector<Source> sources = {
      {"CR LF", Joined(five, "\r\n"), five, false},
      {"LF only, the last line without an end", "one\n\ftwo\nthree\n\f\nfour", five, true},
      {"CR only", Joined(five, "\r"), five, false},
      {"CR LF with lone LFs inside lines", "one\nmore\r\n\ftwo\r\nthree\r\n\f\r\nfour\nend\r\n",
       {"one\nmore", "\ftwo", "three", "\f", "four\nend"}, false},
      {"LF with a CR after its first 64 KiB", lfStart + "one\r\n\ftwo\rthree\n\f\nfour\n", lfStartThenFive, true},
      {"empty", "", {}, false},
      {"CR LF with tabs", "o\tne\r\n\ftwo\r\n\tthree\r\n\f\r\nfour\t\r\n", {"o\tne", "\ftwo", "\tthree", "\f", "four\t"}, false},
      {"LF with bytes 0 and 26", std::string("o\0ne\n\ftwo\n\0three\n\f\nfour\n\x1a" "five\n", 29), five, true},
  };
  const auto census = [this](const std::string& bytes) {
    Write("src.txt", bytes);
    Run run(PrinterPath());
    run.backend.Type("src.txt\rx");
    CheckFile(run.devices);
    EXPECT_TRUE(run.sink.Numbers().empty());
    return testing::ScreenText(run.console.screen());
  };
  const auto printByTwoLines = [this](const std::string& bytes) {
    Write("src.txt", bytes);
    Write("printer", "");
    Run run(PrinterPath());
    run.backend.Type("src.txt\r\r\r2\r");
    PrintPagesByLineCount(run.devices);
    EXPECT_TRUE(run.sink.Numbers().empty());
    return Read("printer");
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    const std::string end = source.linuxText ? "\n" : "\r\n";
    std::string zoned = "";
    std::string formatted;  // two lines a page, form feeds blanked
    for (std::size_t n = 0; n < source.lines.size(); ++n) {
      zoned += Zoned(source.lines[n]);
      std::string blanked = source.lines[n];
      std::replace(blanked.begin(), blanked.end(), '\f', ' ');
      formatted += blanked + end + (n % 2 == 1 ? "\f" + end : "");
    }
    {
      Write("src.txt", source.bytes);
      Run run(PrinterPath());
      run.backend.Type("src.txt\rout.txt\r\r\r");
      kSave(run.devices);
      EXPECT_TRUE(run.sink.Numbers().empty());
      EXPECT_EQ(Read("out.txt"), Joined(source.lines, end));
    }
    {
      Write("printer", "");
      Run run(PrinterPath());
      run.backend.Type("src.txt\r\r\r");
      PrintSelectedPages(run.devices);
      EXPECT_TRUE(run.sink.Numbers().empty());
      EXPECT_EQ(Read("printer"), zoned + kFormFeedLine);  // the printer's lines end in CR LF
    }
    {
      Run run(PrinterPath());
      run.backend.Type("src.txt\rout.txt\r\r\r2\r");
      FormatWithPageBreaks(run.devices);
      EXPECT_TRUE(run.sink.Numbers().empty());
      EXPECT_EQ(Read("out.txt"), formatted);
    }
    EXPECT_EQ(Read("src.txt"), source.bytes);
    // the census and the line-count printing see what they see in a CR LF
    // file of the same lines
    const std::string sameLines = Joined(source.lines, "\r\n");
    EXPECT_EQ(census(source.bytes), census(sameLines));
    EXPECT_EQ(printByTwoLines(source.bytes), printByTwoLines(sameLines));
  }
}

// ---- a failure among lines taken in one go --------------------------------

// Most lines are written in one go, and shown after; a line at which the
// writing waits or fails goes on its own. The first block of the new file
// fails behind, and the failure is met at the line that fills the second:
// at that moment the panel shows the lines up to that one, as drawing every
// line would have left it.
// A face that looks at no line (the command line's) has the plain lines at
// hand counted and copied in one go: every job writes the same bytes as for
// a face that is shown each line, across blocks of the source, full blocks
// of the new file and the printer's sends, page ends and chosen ranges.
TEST_F(PageJobs, LinesCopiedInOneGoWriteWhatLinesOneByOneWrite) {
  std::mt19937 random(20261225);
  // (three form feeds in a line take a page by line count's count back)
  const std::string pieces[] = {"\f", "\t", "\r", "\n", std::string(1, '\0'), std::string(90, 'w'), "\f\f\f"};
  // (`utf8`: UTF-8 text, an e-acute in every third line and no byte 0)
  const auto source = [&](bool linuxText, bool utf8) {
    std::string bytes;
    while (bytes.size() < 1500 * 1024) {
      // around the printer's line of 80
      std::string line(random() % 100, 'a' + static_cast<char>(random() % 26));
      if (utf8 && random() % 3 == 0) line.insert(random() % (line.size() + 1), "\xC3\xA9");
      // (a 13 would make a file of 10 ends one of 13 ends, its lines too long)
      const std::string& piece = pieces[random() % std::size(pieces)];
      if (random() % 50 == 0 && !(linuxText && piece == "\r") && !(utf8 && piece[0] == '\0')) {
        line.insert(random() % (line.size() + 1), piece);
      }
      bytes += line + (linuxText ? "\n" : "\r\n");
    }
    return bytes;
  };
  struct Rule {
    const char* name;
    std::function<void(Channels&, PageRange, JobWatch&)> run;
    bool printer;
    bool copies;  // whether it copies lines in one go (the printer's zone is put before each line)
  };
  const std::vector<Rule> rules = {
      {"print selected pages", [](Channels& c, PageRange p, JobWatch& w) { SendSelectedPages(c, p, w); }, true,
       false},
      {"print by line count", [](Channels& c, PageRange p, JobWatch& w) { SendPagesByLineCount(c, p, 997, w); }, true,
       true},
      {"print by line count, 5 a page",
       [](Channels& c, PageRange p, JobWatch& w) { SendPagesByLineCount(c, p, 5, w); }, true, true},
      {"save selected pages", [](Channels& c, PageRange p, JobWatch& w) { WriteSelectedPages(c, p, w); }, false,
       true},
      {"format", [](Channels& c, PageRange p, JobWatch& w) { WritePagesOfLines(c, p, 997, w); }, false, true},
  };
  for (const auto& [linuxText, utf8] : {std::pair{false, false}, std::pair{true, false}, std::pair{false, true}}) {
    const std::string bytes = source(linuxText, utf8);
    // (as the reader looks at it: its first 64 KiB)
    ASSERT_EQ(IsUtf8Text(std::string_view(bytes).substr(0, 64 * 1024), true), utf8);
    Write("src.txt", bytes);
    for (const Rule& rule : rules) {
      for (const PageRange pages : {PageRange{}, PageRange{3, 12}}) {
        SCOPED_TRACE(std::string(rule.name) + (linuxText ? ", LF" : ", CR LF") + (utf8 ? ", UTF-8" : "") +
                     " from page " + std::to_string(pages.first));
        const auto output = [&](JobWatch& watch) {
          Write("printer", "");
          std::filesystem::remove("out.txt");
          Run run(PrinterPath());
          run.channels.OpenForReading("src.txt", kSourceChannel);
          if (!rule.printer) run.channels.OpenForWriting("out.txt", kNewFileChannel);
          try {
            rule.run(run.channels, pages, watch);
          } catch (const SinkRaised& raised) {
            ADD_FAILURE() << "failure " << raised.number;
          }
          return Read(rule.printer ? "printer" : "out.txt");
        };
        JobWatch everyLine;
        testing::CountingWatch counting;
        const std::string expected = output(everyLine);
        const std::string written = output(counting);
        const auto differs = std::mismatch(written.begin(), written.end(), expected.begin(), expected.end());
        ASSERT_TRUE(written == expected) << written.size() << " bytes against " << expected.size()
                                         << ", the first that differs at " << (differs.first - written.begin());
        if (rule.copies && !(rule.printer && linuxText)) {  // (the printer ends its lines with 13 10)
          EXPECT_GT(counting.counted, 0u) << "some lines went in one go";
        }
      }
    }
  }
}

// The preview panel's rows, a line each.
std::string PanelRows(const Screen& screen) {
  std::string rows;
  for (int row = kFirstPreviewRow; row <= kLastPreviewRow; ++row) rows += testing::RowText(screen, row) + "\n";
  return rows;
}

TEST_F(PageJobs, AFailureAmongLinesTakenInOneGoSeesThePanelAsTheLinesLeaveIt) {
  signals::Install();
  constexpr std::size_t kLength = 50;  // 52 bytes with the end
  Lines lines;
  std::string source;
  while (source.size() < (3u << 20)) {
    std::string line = "line " + std::to_string(lines.size());
    line += std::string(kLength - line.size(), '.');
    source += line + "\r\n";
    lines.push_back(std::move(line));
  }
  Write("src.txt", source);
  // the failing line: the first past the ring's four blocks, which a new
  // file's first bytes fill by halves (the first block's write fails, and
  // the job meets it when it needs that block back)
  const std::size_t perBlock = (LineBlockWriter::kBlockSize / 2) / (kLength + 2);
  const std::size_t failing = 4 * perBlock;
  // save, and format with pages of 30000 lines (the form feed line after
  // the first takes 3 of the 12 bytes a half block of these lines leaves, so
  // that the same line fails), each with its own panel
  struct JobCase {
    const char* name;
    Job job;
    std::string keys;
    int width;
    PanelVariant variant;
  };
  for (const JobCase& c : {JobCase{"save", kSave, "src.txt\rout.txt\r\r\r", 70, PanelVariant::RepeatAtWrap},
                           JobCase{"format", Job(FormatWithPageBreaks), "src.txt\rout.txt\r\r\r30000\r", 60,
                                   PanelVariant::Advancing}}) {
    SCOPED_TRACE(c.name);
    testing::ScriptedConsole reference;
    DrawFrame(reference.console);
    DrawPreviewFrame(reference.console);
    std::int16_t row = kFirstPreviewRow;
    for (std::size_t n = 0; n <= failing; ++n) PreviewPanel(reference.console, lines[n], c.width, c.variant, row);

    // As the trap does, the screen is brought up to date before it is read.
    struct LookingSink : ErrorSink {
      Console* console = nullptr;
      std::vector<int> numbers;
      std::vector<std::string> panels;
      void Raise(int number, const FailurePlace&) override {
        numbers.push_back(number);
        console->Flush();
        panels.push_back(PanelRows(console->screen()));
        throw SinkRaised{number};
      }
    } sink;
    int writes = 0;
    ScriptedBackend backend;
    Console console{backend};
    sink.console = &console;
    const auto firstWriteFails = [&writes](FailingFileIo::Call call) {
      return call == FailingFileIo::Call::Write && ++writes == 1 ? ENOSPC : 0;
    };
    Channels channels(sink, ChannelSettings{.fileIo = std::make_shared<FailingFileIo>(firstWriteFails)});
    name_completion::FileSystemNames names{true};
    Devices devices{console, channels, names};
    backend.Type(c.keys);
    EXPECT_THROW(c.job(devices), SinkRaised);
    ASSERT_EQ(sink.numbers, std::vector<int>{61});
    EXPECT_EQ(sink.panels.front(), PanelRows(reference.console.screen()));
    channels.Abandon();
    EXPECT_EQ(Read("src.txt"), source);
  }
}

// ---- more pages than 16 bits count ----------------------------------------

TEST_F(PageJobs, PagesPast32767AreCountedOnAndTheEndOfFileReachesTheLast) {
  // 32800 pages by form feeds: "1", then "\f" and "2", ... "\f" and "32800"
  constexpr int kPages = 32800;
  Lines lines = {"1"};
  for (int page = 2; page <= kPages; ++page) lines.insert(lines.end(), {"\f", std::to_string(page)});
  const std::string source = Joined(lines, "\r\n");
  Write("src.txt", source);
  std::string zoned;
  std::string byLine;  // one line a page: each text line and a form-feed line
  for (const std::string& line : lines) {
    zoned += Zoned(line);
    if (line != "\f") byLine += line + "\r\n" + kFormFeedLine;
  }
  std::string formatted;  // two lines a page; the last page is cut short
  for (std::size_t n = 0; n < lines.size(); ++n) {
    formatted += (lines[n] == "\f" ? " " : lines[n]) + "\r\n" + (n % 2 == 1 ? kFormFeedLine : "");
  }
  struct Case {
    const char* name;
    Job job;
    std::string answers;  // after the source's name; every page answer left at its default
    std::string output;   // "printer" or "out.txt"
    std::string expected;
    long long lastCounter;
  };
  const std::vector<Case> cases = {
      {"print selected pages", Job(PrintSelectedPages), "\r\r", "printer", zoned + kFormFeedLine, kPages},
      {"save selected pages", kSave, "out.txt\r\r\r", "out.txt", source, kPages},
      // after the line that completes a page the counter shows the page begun
      {"print pages by line count", Job(PrintPagesByLineCount), "\r\r1\r", "printer", byLine + kFormFeedLine,
       kPages + 1},
      {"format with page breaks", Job(FormatWithPageBreaks), "out.txt\r\r\r2\r", "out.txt", formatted, kPages},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("printer", "");
    // The counter as it stands whenever the source is read, the last time
    // after the last line, when its end is found.
    const std::string expectedCounter = " Reviewing Page   " + std::to_string(c.lastCounter) + " ";
    std::string counter;
    Console* shown = nullptr;
    Run run(PrinterPath(), [&](FailingFileIo::Call call) {
      if (call == FailingFileIo::Call::Read && shown != nullptr) {
        counter = testing::TextAt(shown->screen(), 22, 55, static_cast<int>(expectedCounter.size()));
      }
      return 0;
    });
    shown = &run.console;
    run.backend.Type("src.txt\r" + c.answers);
    c.job(run.devices);
    EXPECT_TRUE(run.sink.Numbers().empty());
    EXPECT_EQ(Read(c.output), c.expected);
    EXPECT_EQ(counter, expectedCounter);
  }

  // pages 1 to 32767 at one line a page: exactly those, nothing after them
  std::string first32767;
  for (std::size_t n = 0; n < 32767; ++n) first32767 += (lines[n] == "\f" ? " " : lines[n]) + "\r\n" + kFormFeedLine;
  Run run(PrinterPath());
  run.backend.Type("src.txt\rout.txt\r1\r32767\r1\r");
  FormatWithPageBreaks(run.devices);
  EXPECT_TRUE(run.sink.Numbers().empty());
  EXPECT_EQ(Read("out.txt"), first32767);
}

// ---- the source named as the new file --------------------------------------

TEST_F(PageJobs, NamingTheSourceAsTheNewFileFailsWith55AndLeavesItAlone) {
  const std::string source = Crlf({"a", "\fb"});
  for (const std::string name : {"src.txt", "./src.txt", "link.txt"}) {
    for (const Job& job : {kSave, Job(FormatWithPageBreaks)}) {
      SCOPED_TRACE(name);
      Write("src.txt", source);
      std::error_code ignored;
      std::filesystem::remove("link.txt", ignored);
      std::filesystem::create_symlink("src.txt", "link.txt");
      Run run(PrinterPath());
      run.backend.Type("src.txt\r" + name + "\r\r\r\r");
      try {
        job(run.devices);
        ADD_FAILURE() << "the job ended normally";
      } catch (const SinkRaised& raised) {
        EXPECT_EQ(raised.number, 55);
      }
      EXPECT_EQ(run.sink.Numbers(), std::vector<int>{55});
      EXPECT_EQ(Read("src.txt"), source);
      run.channels.Abandon();
    }
  }
}

// ---- a key typed during the finish pause -----------------------------------

TEST_F(PageJobs, AKeyTypedDuringTheFinishPauseEndsItAndStaysWaiting) {
  const std::vector<std::pair<Job, std::string>> jobs = {
      {Job(PrintSelectedPages), "src.txt\r\r\r"},
      {kSave, "src.txt\rout.txt\r\r\r"},
      {Job(PrintPagesByLineCount), "src.txt\r\r\r\r"},
      {Job(FormatWithPageBreaks), "src.txt\rout.txt\r\r\r\r"},
  };
  for (const auto& [job, answers] : jobs) {
    Write("src.txt", Crlf({"a", "b"}));
    Write("printer", "");
    Run run(PrinterPath());
    run.backend.Type(answers);
    run.backend.Wait(1.0);
    run.backend.Type("x");
    job(run.devices);
    EXPECT_TRUE(run.sink.Numbers().empty());
    ASSERT_FALSE(run.backend.ScreensAtTimedWaits().empty());
    EXPECT_LT(run.backend.Seconds(), 2.0);  // no pause ran its two seconds
    EXPECT_EQ(run.console.PollKey(), "x");
  }
}

// ---- screens ---------------------------------------------------------------

TEST_F(PageJobs, PrintSelectedPagesScreens) {
  Write("src.txt", Crlf({"alpha", "\fbeta", "gamma"}));
  Run run(PrinterPath());
  run.backend.Type("src.txt\r2\r\r");
  PrintSelectedPages(run.devices);
  ASSERT_EQ(run.backend.ScreensAtQuestions().size(), 3u);
  ASSERT_EQ(run.backend.ScreensAtTimedWaits().size(), 1u);
  const std::string last = "What is the last page to print  [End of File]  ";
  Framed()
      .Put(4, 5, "What is the file name and path to Read  ? src.txt")
      .Put(5, 5, "What is the first page to print  [1]   ? 2")
      .Put(6, 5, last + "? ")
      .Cursor(6, After(5, last))
      .ExpectTextIn(run.backend.ScreensAtQuestions()[2], 'W');
  Framed().Put(15, 15, "          -----------=[ Done ]=----------").Cursor(16, 1).ExpectTextIn(run.backend.ScreensAtTimedWaits()[0], 'W');
  EXPECT_EQ(Read("printer"), Zoned("\fbeta") + Zoned("gamma") + kFormFeedLine);
  const std::vector<testing::ToneRecord> tones = run.backend.Tones();
  ASSERT_EQ(tones.size(), 3u);
  EXPECT_EQ(tones[0].hertz, 500);
  EXPECT_EQ(tones[1].hertz, 1000);
  EXPECT_EQ(tones[2].hertz, 1500);
  EXPECT_NEAR(tones[0].ticks, 2, 1e-6);
  EXPECT_EQ(run.backend.Pauses(), std::vector<double>{2.0});
}

TEST_F(PageJobs, SaveSelectedPagesScreensAndThePreviewRowCarriedOver) {
  Write("src.txt", Crlf({"one", "two", "\fthree", "four", "\f", "five", "six", "seven", "eight", "nine", "ten",
                         "eleven"}));
  Run run(PrinterPath());
  run.backend.Type("src.txt\rout.txt\r2\r\r");
  std::int16_t previewRow = kFirstPreviewRow;
  SaveSelectedPages(run.devices, previewRow);
  EXPECT_EQ(Read("out.txt"), Crlf({"three", "four", "\f", "five", "six", "seven", "eight", "nine", "ten", "eleven"}));
  EXPECT_EQ(previewRow, 14);
  ASSERT_EQ(run.backend.ScreensAtQuestions().size(), 4u);
  ASSERT_EQ(run.backend.ScreensAtTimedWaits().size(), 2u);
  const std::string last = "What is the last page to save   [End Of File] ";
  const ExpectedScreen questions = Framed()
                               .Put(5, 5, "What is the file name and path to Read  ? src.txt")
                               .Put(6, 5, "What is the name and path of the new file to write ? out.txt")
                               .Put(7, 5, "What is the first page to save   [1]  ? 2")
                               .Put(8, 5, last + "? ");
  ExpectedScreen(questions).Cursor(8, After(5, last)).ExpectTextIn(run.backend.ScreensAtQuestions()[3], 'W');
  // after the loop: the panel's corners stand, the wrapped line shows twice
  ExpectedScreen(questions)
      .Frame(10, 21)
      .Put(2, 5, "Checking   src.txt     From Page  2   to End of File")
      .Put(4, 5, "Writing    FileName  out.txt")
      .Put(11, 5, "nine")
      .Put(12, 5, "ten")
      .Put(13, 5, "eleven")
      .Put(14, 5, "four")
      .Put(16, 5, "five")
      .Put(17, 5, "six")
      .Put(18, 5, "seven")
      .Put(19, 5, "eight")
      .Put(20, 5, "nine")
      .Put(22, 55, " Reviewing Page   3 ")
      .Cursor(23, 1)
      .ExpectTextIn(run.backend.ScreensAtTimedWaits()[0], 'W');
  ExpectedScreen().Put(10, 20, " ----------===[ Done ]=-------------").Cursor(11, 1).ExpectTextIn(run.backend.ScreensAtTimedWaits()[1], 'W');
  EXPECT_EQ(run.backend.Pauses(), (std::vector<double>{2.0, 2.0}));
  ASSERT_EQ(run.backend.Tones().size(), 3u);
  EXPECT_EQ(run.backend.Tones()[1].hertz, 1000);

  // a second save of the same menu visit goes on at the row after the last one used
  Write("src.txt", Crlf({"x", "y"}));
  Run second(PrinterPath());
  second.backend.Type("src.txt\rout.txt\r\r\r");
  SaveSelectedPages(second.devices, previewRow);
  EXPECT_EQ(previewRow, 16);
  ASSERT_EQ(second.backend.ScreensAtTimedWaits().size(), 2u);
  const Screen shown = second.backend.ScreensAtTimedWaits()[0];
  EXPECT_EQ(testing::TextAt(shown, 14, 1, kColumns), "║   x" + std::string(73, ' ') + "║ ");
  EXPECT_EQ(testing::TextAt(shown, 15, 5, 1), "y");
  EXPECT_EQ(testing::TextAt(shown, 11, 1, kColumns), "║" + std::string(77, ' ') + "║ ");
}

TEST_F(PageJobs, PrintPagesByLineCountScreens) {
  Write("src.txt", Numbered(1, 5));
  Run run(PrinterPath());
  run.backend.Type("src.txt\r\r\r2\r");
  PrintPagesByLineCount(run.devices);
  ASSERT_EQ(run.backend.ScreensAtQuestions().size(), 4u);
  ASSERT_EQ(run.backend.ScreensAtTimedWaits().size(), 1u);
  const std::string lines = " Print how many lines per page  [60]   ";
  Framed()
      .Put(4, 5, "What is the file name and path to Read  ? src.txt")
      .Put(5, 5, "What is the first page to print  [1]  ? ")
      .Put(6, 5, "What is the last page to print  [End of File] ? ")
      .Put(7, 5, lines + "? ")
      .Cursor(7, After(5, lines))
      .ExpectTextIn(run.backend.ScreensAtQuestions()[3], 'W');
  Framed().Put(15, 15, "-------------=[ Finished ]=------------").Cursor(16, 1).ExpectTextIn(run.backend.ScreensAtTimedWaits()[0], 'W');
  EXPECT_EQ(Read("printer"), Numbered(1, 2) + kFormFeedLine + Numbered(3, 4) + kFormFeedLine + Numbered(5, 5) +
                                 kFormFeedLine);
  ASSERT_EQ(run.backend.Tones().size(), 3u);
  EXPECT_EQ(run.backend.Tones()[2].hertz, 1500);
  EXPECT_NEAR(run.backend.Tones()[2].ticks, 1, 1e-6);
}

TEST_F(PageJobs, FormatWithPageBreaksScreens) {
  Write("src.txt", Numbered(1, 5));
  Run run(PrinterPath());
  run.backend.Type("src.txt\rout.txt\r\r3\r2\r");
  FormatWithPageBreaks(run.devices);
  ASSERT_EQ(run.backend.ScreensAtQuestions().size(), 5u);
  ASSERT_EQ(run.backend.ScreensAtTimedWaits().size(), 1u);
  const std::string lines = "Print how many lines per page  [60]   ";
  Framed()
      .Put(5, 5, "What is the file name and path to Read  ? src.txt")
      .Put(6, 5, "What is the name and path of the new file to write ? out.txt")
      .Put(7, 5, "What is the first page to save   [1]  ? ")
      .Put(8, 5, "What is the last page to save [End of File] ? 3")
      .Put(9, 5, lines + "? ")
      .Cursor(9, After(5, lines))
      .ExpectTextIn(run.backend.ScreensAtQuestions()[4], 'W');
  Framed()
      .Put(15, 15, "           -------------=[ Finished ]=------------")
      .Cursor(16, 1)
      .ExpectTextIn(run.backend.ScreensAtTimedWaits()[0], 'W');
  EXPECT_EQ(Read("out.txt"), Numbered(1, 2) + kFormFeedLine + Numbered(3, 4) + kFormFeedLine + Numbered(5, 5));
  ASSERT_EQ(run.backend.Tones().size(), 3u);
  EXPECT_EQ(run.backend.Tones()[1].hertz, 400);
}

}  // namespace
}  // namespace folimatic
