// The command-line face: each command's arguments, the job it runs on the
// rules the screen's jobs run, and what it leaves on standard output and
// standard error.
#include "app/command_line.h"

#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/error_trap.h"
#include "jobs/check_file.h"
#include "jobs/page_jobs.h"
#include "platform/channels.h"
#include "platform/error_numbers.h"
#include "platform/print_options.h"
#include "platform/progress_line.h"
#include "platform/signals.h"

namespace folimatic {

namespace {

constexpr const char* kCommandUsage =
    "Usage: folimatic check  [-q] [FILE...]\n"
    "       folimatic save   [-q] [-p RANGE] SOURCE [NEW]\n"
    "       folimatic format [-q] [-l N] [-p RANGE] SOURCE [NEW]\n"
    "       folimatic print  [-q] [-p RANGE] [-l N] [-d DEST] [-n COPIES] [-t TITLE]\n"
    "                        [-o NAME=VALUE]... SOURCE\n"
    "RANGE is A-B, A- (to the end), -B or A, pages counted from 1; SOURCE or NEW\n"
    "'-' (or NEW left out) is standard input or output. Try: folimatic --help\n";

// A closed standard output ends a filter as the signal would.
constexpr int kClosedOutputStatus = 128 + 13;

enum class Command { Check, Save, Format, Print };

struct Arguments {
  Command command = Command::Check;
  bool quiet = false;
  PageRange pages;
  // -l: pages of N lines (format always; print only when given).
  std::optional<std::int64_t> linesPerPage;
  PrintOptions print;
  std::vector<std::string> names;
};

struct UsageError {
  std::string message;
};

std::optional<Command> CommandNamed(std::string_view word) {
  if (word == "check") return Command::Check;
  if (word == "save") return Command::Save;
  if (word == "format") return Command::Format;
  if (word == "print") return Command::Print;
  return std::nullopt;
}

// A whole decimal number from 1 up, or nothing.
std::optional<std::int64_t> Counted(std::string_view text) {
  std::int64_t value = 0;
  const char* end = text.data() + text.size();
  if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end || value < 1) return std::nullopt;
  return value;
}

// A-B, A-, -B or A.
PageRange ParseRange(std::string_view text) {
  const UsageError bad{"invalid page range '" + std::string(text) + "' (A-B, A-, -B or A, pages from 1)"};
  PageRange range;
  const auto dash = text.find('-');
  const std::string_view first = dash == std::string_view::npos ? text : text.substr(0, dash);
  const std::string_view last = dash == std::string_view::npos ? text : text.substr(dash + 1);
  if (first.empty() && last.empty()) throw bad;
  if (!first.empty()) {
    const auto value = Counted(first);
    if (!value) throw bad;
    range.first = *value;
  }
  if (!last.empty()) {
    const auto value = Counted(last);
    if (!value) throw bad;
    range.last = *value;
  }
  if (range.first > range.last) {
    throw UsageError{"invalid page range '" + std::string(text) + "' (its first page is after its last)"};
  }
  return range;
}

Arguments Parse(int argc, char** argv) {
  Arguments args;
  args.command = *CommandNamed(argv[1]);
  std::string accepted = ":q";
  switch (args.command) {
    case Command::Check: break;
    case Command::Save: accepted += "p:"; break;
    case Command::Format: accepted += "p:l:"; break;
    case Command::Print: accepted += "p:l:d:n:t:o:"; break;
  }
  // The command's own words, from the one after the command's name; options
  // may stand among the names, and "--" ends them.
  std::vector<char*> words(argv + 1, argv + argc);
  words.push_back(nullptr);
  optind = 1;
  opterr = 0;
  for (int option; (option = ::getopt(argc - 1, words.data(), accepted.c_str())) != -1;) {
    const std::string value = optarg != nullptr ? optarg : "";
    switch (option) {
      case 'q': args.quiet = true; break;
      case 'p': args.pages = ParseRange(value); break;
      case 'l':
        args.linesPerPage = Counted(value);
        if (!args.linesPerPage) throw UsageError{"invalid lines a page '" + value + "' (a number from 1 up)"};
        break;
      case 'd':
        if (value.empty()) throw UsageError{"no destination given to -d"};
        args.print.destination = value;
        break;
      case 'n': {
        const auto copies = Counted(value);
        if (!copies || *copies > 9999) throw UsageError{"invalid copies '" + value + "' (1 to 9999)"};
        args.print.copies = static_cast<int>(*copies);
        break;
      }
      case 't': args.print.title = value; break;
      case 'o': {
        const auto equals = value.find('=');
        if (value.empty() || equals == 0) throw UsageError{"invalid option '" + value + "' (NAME=VALUE)"};
        if (equals == std::string::npos) {
          args.print.options.emplace_back(value, "");
        } else {
          args.print.options.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        }
        break;
      }
      case ':': throw UsageError{std::string("option -") + static_cast<char>(optopt) + " needs a value"};
      default: throw UsageError{std::string("unknown option -") + static_cast<char>(optopt)};
    }
  }
  args.names.assign(words.begin() + optind, words.end() - 1);
  const std::size_t count = args.names.size();
  switch (args.command) {
    case Command::Check:
      if (count == 0) args.names.emplace_back("-");
      break;
    case Command::Save:
    case Command::Format:
      if (count < 1) throw UsageError{"no SOURCE given"};
      if (count > 2) throw UsageError{"unexpected argument '" + args.names[2] + "'"};
      if (count == 1) args.names.emplace_back("-");
      break;
    case Command::Print:
      if (count < 1) throw UsageError{"no SOURCE given"};
      if (count > 1) throw UsageError{"unexpected argument '" + args.names[1] + "'"};
      break;
  }
  if (args.command == Command::Format && !args.linesPerPage) args.linesPerPage = 60;
  return args;
}

// A failure ends the command with its one line on standard error; there is
// no one to ask for a retry. A closed standard output ends it quietly.
class ScriptSink final : public ErrorSink {
 public:
  explicit ScriptSink(ProgressLine& progress) : progress_(progress) {}
  void Raise(int errorNumber, const FailurePlace& place) override {
    if (place.why.error == EPIPE) throw ProgramEnd{kClosedOutputStatus};
    progress_.Erase();
    std::fprintf(stderr, "%s\n", FailureLine(errorNumber, place.why).c_str());
    throw ProgramEnd{1};
  }

 private:
  ProgressLine& progress_;
};

// How far the job has come, on the progress line while it runs long.
class ScriptWatch final : public JobWatch {
 public:
  ScriptWatch(ProgressLine& progress, const Channels& channels, std::string name)
      : progress_(progress), channels_(channels), name_(std::move(name)) {}
  void Read(const SourceLine&, std::int64_t page) override {
    page_ = page;
    if (progress_.Due()) Show();
  }
  void ReadRun(const LineRun& run, std::int64_t page, RunHooks) override { Went(run.lines, page); }
  bool TakesCounts() const override { return true; }
  std::size_t FormFeedsCountedOver(std::int64_t) const override { return SIZE_MAX; }
  // (the census's counted lines may go on over its breaks: the page shown
  // is the one they start on)
  void ReadCount(const CountedLines& counted, std::int64_t page) override { Went(counted.lines, page); }

 private:
  void Went(std::size_t lines, std::int64_t page) {
    page_ = page;
    if (progress_.Due(lines)) Show();
  }
  void Show() {
    const SourceProgress read = channels_.Progress();
    std::string text = "folimatic: " + name_ + ": ";
    if (read.size > 0) {
      text += std::to_string(read.read >= read.size ? 100 : read.read * 100 / read.size) + "% read, ";
    }
    text += "page " + std::to_string(page_);
    progress_.Show(text);
  }

  ProgressLine& progress_;
  const Channels& channels_;
  std::string name_;
  std::int64_t page_ = 1;
};

// What a closed or failing standard output does to a command that writes
// its report there.
void FlushStandardOutput(ProgressLine& progress) {
  if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return;
  const int error = errno;
  if (error == EPIPE) throw ProgramEnd{kClosedOutputStatus};
  progress.Erase();
  const FailureWhy why{"standard output", std::strerror(error), error};
  std::fprintf(stderr, "%s\n", FailureLine(ErrorNumberForErrno(error, Operation::WriteLine), why).c_str());
  throw ProgramEnd{1};
}

// One line per file, as wc has it: the page breaks, the lines, the pages at
// 50, 55 and 60 lines, the name. A file that fails is told of and the next
// one is counted; the status says that one failed.
int Check(const Arguments& args, const ChannelSettings& settings) {
  ProgressLine progress(!args.quiet);
  ScriptSink sink(progress);
  Channels channels(sink, settings);
  int status = 0;
  for (const std::string& name : args.names) {
    try {
      channels.OpenForReading(name, kSourceChannel);
      const std::string shown = channels.SourceName();
      ScriptWatch watch(progress, channels, shown);
      const Census census = CountPageBreaks(channels, watch);
      channels.CloseAll();
      progress.Erase();
      std::printf("%7lld %7lld", static_cast<long long>(census.breakCount),
                  static_cast<long long>(census.lineCount));
      for (const std::int64_t size : kCensusPageSizes) {
        std::printf(" %7lld", static_cast<long long>(PagesFor(census.lineCount, size)));
      }
      std::printf(name == "-" ? "\n" : " %s\n", name.c_str());
      FlushStandardOutput(progress);
      if (census.breakCount > 0 && LooksSuspicious(census)) {
        std::fprintf(stderr, "folimatic: %s: a suspicious quantity of page breaks: it may not be formatted properly\n",
                     shown.c_str());
      }
    } catch (const ProgramEnd& end) {
      if (end.status != 1) throw;
      channels.Abandon();
      status = 1;
    }
  }
  return status;
}

int RunJob(const Arguments& args, const ChannelSettings& settings) {
  ProgressLine progress(!args.quiet);
  ScriptSink sink(progress);
  Channels channels(sink, settings);
  const std::string& source = args.names[0];
  channels.OpenForReading(source, kSourceChannel);
  // a new file that is the source is refused here, before it is emptied
  if (args.command == Command::Save || args.command == Command::Format) {
    channels.OpenForWriting(args.names[1], kNewFileChannel);
  }
  ScriptWatch watch(progress, channels, channels.SourceName());
  switch (args.command) {
    case Command::Save: WriteSelectedPages(channels, args.pages, watch); break;
    case Command::Format: WritePagesOfLines(channels, args.pages, *args.linesPerPage, watch); break;
    case Command::Print:
      if (args.linesPerPage) {
        SendPagesByLineCount(channels, args.pages, *args.linesPerPage, watch);
      } else {
        SendSelectedPages(channels, args.pages, watch);
      }
      break;
    case Command::Check: break;
  }
  return 0;
}

}  // namespace

const char* CommandUsage() { return kCommandUsage; }

bool IsCommand(const char* word) { return CommandNamed(word).has_value(); }

int RunCommand(int argc, char** argv) {
  Arguments args;
  try {
    args = Parse(argc, argv);
  } catch (const UsageError& error) {
    std::fprintf(stderr, "folimatic %s: %s\n%s", argv[1], error.message.c_str(), kCommandUsage);
    return 2;
  }

  // The end requests end the job with whole lines written; a write to a
  // closed pipe fails with EPIPE instead of ending the program unseen.
  signals::Install();
  ChannelSettings settings;
  settings.namesAsGiven = true;
  if (const char* printer = std::getenv("FOLIMATIC_PRINTER"); printer != nullptr && *printer != '\0') {
    settings.printerPath = printer;
  }
  settings.systemPrinters = SystemPrinters{};
  settings.printOptions = args.print;
  try {
    return args.command == Command::Check ? Check(args, settings) : RunJob(args, settings);
  } catch (const ProgramEnd& end) {
    // every channel was given up on the way here: whole lines stay
    return end.status;
  }
}

}  // namespace folimatic
