// The table of channels: which number is open and how, and the operations
// handed to the file channel or the printer.
#include "platform/channels.h"

#include <unistd.h>

#include <cstring>

#include "platform/cp437.h"
#include "platform/file_names.h"

namespace folimatic {

namespace {

// The order of the tests is the order of precedence: a destination beats a printerPath, and a
// printerPath beats systemPrinters. With none of the three set, the path port is made from an
// empty optional.
std::unique_ptr<PrinterPort> MakePort(const ChannelSettings& settings, std::shared_ptr<FileIo> io) {
  if (settings.printOptions.destination) return MakeCupsPrinterPort(settings.printOptions);
  if (settings.printerPath || !settings.systemPrinters) return MakePrinterPort(settings.printerPath, std::move(io));
  return MakeSystemPrinterPort(*settings.systemPrinters, settings.printOptions);
}

}  // namespace

// Members are built in the order the class declares them, so settings_ and io_ are ready when
// MakePort reads them for printer_, which comes last. Both callbacks hold `this`, so the object
// has to stay at one address.
Channels::Channels(ErrorSink& sink, ChannelSettings settings)
    : failures_(sink),
      settings_(std::move(settings)),
      io_(settings_.fileIo ? settings_.fileIo : SystemFileIo()),
      printer_(MakePort(settings_, io_), failures_,
               PrinterJobContext{.title = [this] { return SourceName(); },
                                 .isOpenFile = [this](dev_t d, ino_t i) { return IsOpenFile(d, i); }}) {}

// The body runs before any member is destroyed, so the tables and printer_ are still whole while
// Abandon works through them.
Channels::~Channels() { Abandon(); }

// Device and inode identify a file whatever path led to it, so a second name or a hard link for an
// open file is found too.
bool Channels::IsOpenFile(dev_t device, ino_t inode) const {
  for (std::size_t slot = 1; slot <= kMaxChannel; ++slot) {
    if (sources_[slot] && sources_[slot]->Holds(device, inode)) return true;
    if (newFiles_[slot] && newFiles_[slot]->Holds(device, inode)) return true;
  }
  return false;
}

// sourceName_ outlives the closing of channel 1 and is also set when that channel is opened for
// writing, so the reader decides whether there is a source to name.
std::string Channels::SourceName() const {
  return ReaderAt(kSourceChannel) ? ShownName(sourceName_, Use::Reading) : std::string();
}

std::string Channels::ShownName(std::string_view name, Use use) const {
  if (!settings_.namesAsGiven) return Cp437ToUtf8(name);
  if (name == "-") return use == Use::Reading ? "standard input" : "standard output";
  return std::string(name);
}

SourceProgress Channels::Progress() const {
  const SourceFile* source = sources_[kSourceChannel].get();
  return source ? SourceProgress{source->BytesRead(), source->Size()} : SourceProgress{};
}

// A failed attempt leaves the tables and sourceName_ as they were, which lets the raising loops
// call this again with the same arguments.
int Channels::TryOpen(std::string_view name, int channel, Use use, FailureWhy& why) {
  // Filled afresh on each attempt, because the raising loops move it away.
  why = FailureWhy{ShownName(name, use), {}};
  if (channel < 1 || channel > kMaxChannel) return kBadFileNameOrNumber;
  const auto slot = static_cast<std::size_t>(channel);
  if (sources_[slot] || newFiles_[slot]) return kFileAlreadyOpen;
  std::string path(name);
  if (!settings_.namesAsGiven) {
    const file_names::CheckedName checked = file_names::Check(name, settings_.utf8Names);
    if (checked.error) return checked.error;
    path = checked.path;
  } else if (name.empty()) {
    return kBadFileNameOrNumber;
  }
  const bool given = settings_.namesAsGiven && name == "-";
  int number = 0;
  int openErrno = 0;
  if (use == Use::Reading) {
    auto file = std::make_unique<SourceFile>(*io_, failures_, settings_.whileWaiting, why.subject);
    number = given ? file->Adopt(STDIN_FILENO) : file->Open(path);
    openErrno = file->OpenErrno();
    if (!number) {
      // Asked for before the reader enters readers_, so that no line can be read through the
      // channel first.
      if (settings_.utf8Sources) file->Reader()->LookForUtf8Text();
      // A borrowed pointer into the SourceFile: whoever empties the sources_ slot must null this
      // one too, or the quick paths would follow a dangling pointer.
      readers_[slot] = file->Reader();
      sources_[slot] = std::move(file);
    }
  } else {
    auto file = std::make_unique<NewFile>(*io_, failures_, settings_.whileWaiting, why.subject);
    // The file being opened is not in the tables yet, so this test cannot match it with itself.
    const auto isOpen = [this](dev_t d, ino_t i) { return IsOpenFile(d, i); };
    number = given ? file->Adopt(STDOUT_FILENO, isOpen) : file->Open(path, isOpen);
    // Copied out here because a file that failed to open is destroyed at the end of this block,
    // before the reason is put together.
    openErrno = file->OpenErrno();
    if (!number) newFiles_[slot] = std::move(file);
  }
  if (number) {
    if (number == kFileAlreadyOpen) {
      why.reason = "the same file as the source";
    } else if (openErrno != 0) {
      why.reason = std::strerror(openErrno);
      why.error = openErrno;
    }
    return number;
  }
  if (channel == kSourceChannel) sourceName_ = name;
  return 0;
}

void Channels::OpenForReading(std::string_view name, int channel, Here here) {
  FailureWhy why;
  while (const int number = TryOpen(name, channel, Use::Reading, why)) {
    failures_.Raise(number, Operation::OpenForReading, here, std::move(why));
  }
}

void Channels::OpenForWriting(std::string_view name, int channel, Here here) {
  FailureWhy why;
  while (const int number = TryOpen(name, channel, Use::Writing, why)) {
    failures_.Raise(number, Operation::OpenForWriting, here, std::move(why));
  }
}

int Channels::Misuse(int channel, Use use) const {
  // This has to come before the cast: a channel of -1 would become a huge index.
  if (channel < 1 || channel > kMaxChannel) return kBadFileNameOrNumber;
  const auto slot = static_cast<std::size_t>(channel);
  if (use == Use::Reading ? sources_[slot] != nullptr : newFiles_[slot] != nullptr) return 0;
  if (use == Use::Reading ? newFiles_[slot] != nullptr : sources_[slot] != nullptr) return kBadFileMode;
  return kBadFileNameOrNumber;
}

// The loop ends only when Misuse gives 0, so the number is in range and the slot is filled when it
// is dereferenced. The reference lasts until the channel is closed.
SourceFile& Channels::SourceAt(int channel, Operation op, const Here& here) {
  while (const int number = Misuse(channel, Use::Reading)) failures_.Raise(number, op, here);
  return *sources_[static_cast<std::size_t>(channel)];
}

NewFile& Channels::NewFileAt(int channel, Operation op, const Here& here) {
  while (const int number = Misuse(channel, Use::Writing)) failures_.Raise(number, op, here);
  return *newFiles_[static_cast<std::size_t>(channel)];
}

bool Channels::AtEndSlowly(int channel, const Here& here) {
  return SourceAt(channel, Operation::AtEnd, here).AtEnd(here);
}

void Channels::ReadLineSlowly(int channel, SourceLine& line, const Here& here) {
  SourceAt(channel, Operation::ReadLine, here).ReadLine(line, here);
}

// Takes the quick path first through the other overload, then copies the text, which would
// otherwise last only until the next read.
void Channels::ReadLine(int channel, std::string& line, Here here) {
  SourceLine read;
  ReadLine(channel, read, here);
  line.assign(read.text);
}

void Channels::WriteLine(int channel, std::string_view text, Here here) {
  NewFile& file = NewFileAt(channel, Operation::WriteLine, here);
  // The line end is looked up for every line, so channel 1's source must stay open while its copy
  // is written: without it, lines end in 13 10 even if earlier ones ended in a lone 10.
  file.WriteLine(text, NewFileLineEnd(), here);
}

std::size_t Channels::WriteRunQuietly(int channel, const LineRun& run) {
  // a channel that is not a new file is left to WriteLine, which says so
  if (channel < 1 || channel > kMaxChannel || !newFiles_[static_cast<std::size_t>(channel)]) return 0;
  return newFiles_[static_cast<std::size_t>(channel)]->WriteRunQuietly(run, NewFileLineEnd());
}

CountedLines Channels::CopyRunQuietly(int from, int to, CountLimits limits) {
  LineReader* const reader = ReaderAt(from);
  // the lines keep the ends they have: those of channel 1's source, which
  // the new file takes
  if (reader == nullptr || reader != ReaderAt(kSourceChannel) || to < 1 || to > kMaxChannel ||
      !newFiles_[static_cast<std::size_t>(to)]) {
    return {};
  }
  NewFile& file = *newFiles_[static_cast<std::size_t>(to)];
  // CountRun moves the reader past what it counts, so the room must limit it beforehand; lines
  // counted but not taken would be lost. With a limit of 1000 bytes and room for 300, it counts
  // within 300.
  limits.bytes = std::min(limits.bytes, file.Room());
  const CountedLines counted = reader->CountRun(limits);
  if (counted.lines > 0) file.WriteLinesQuietly(counted);
  return counted;
}

CountedLines Channels::PrinterCopyRunQuietly(int from, CountLimits limits) {
  LineReader* const reader = ReaderAt(from);
  // the printer ends each line with 13 10, and breaks one of 80 or more
  if (reader == nullptr || reader->LineFeedEndsLines()) return {};
  limits.bytes = std::min(limits.bytes, printer_.QuietRoom());
  // A line of kWidth is already broken by the printer, so the longest that goes out as it stands
  // is one shorter. A smaller limit from the caller is kept.
  limits.longest = std::min<std::size_t>(limits.longest, PrinterLayout::kWidth - 1);
  const CountedLines counted = reader->CountRun(limits);
  if (counted.lines > 0) printer_.WriteLinesQuietly(counted);
  return counted;
}

void Channels::CloseAll(Here here) {
  for (std::size_t slot = 1; slot <= kMaxChannel; ++slot) {
    if (sources_[slot]) {
      // Taken out of the table before Close, so if a failure there leaves by an exception, the
      // slot is already empty and the file is destroyed on the way out.
      const std::unique_ptr<SourceFile> file = std::move(sources_[slot]);
      readers_[slot] = nullptr;
      file->Close(here);
    } else if (newFiles_[slot]) {
      // What is pending goes out first; should that fail for good, the
      // channel stays open for Abandon.
      newFiles_[slot]->WriteOut(Operation::CloseAll, here);
      // Once the pending bytes are out, the slot is emptied first, so a failing Close does not
      // leave the channel open.
      const std::unique_ptr<NewFile> file = std::move(newFiles_[slot]);
      file->Close(here);
    }
  }
  // Reached only when every file channel has closed; an exception from one of them leaves the
  // printer to Abandon.
  printer_.Close(here);
}

// May run again after CloseAll or an earlier Abandon, as the destructor does: empty slots are
// passed over, but printer_.Abandon() is called each time.
void Channels::Abandon() noexcept {
  for (std::size_t slot = 1; slot <= kMaxChannel; ++slot) {
    if (sources_[slot]) sources_[slot]->Abandon();
    if (newFiles_[slot]) newFiles_[slot]->Abandon();
    sources_[slot].reset();
    newFiles_[slot].reset();
    readers_[slot] = nullptr;
  }
  printer_.Abandon();
}

}  // namespace folimatic
