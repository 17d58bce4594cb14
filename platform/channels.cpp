// The table of channels: which number is open and how, and the operations
// handed to the file channel or the printer.
#include "platform/channels.h"

#include <unistd.h>

#include <cstring>

#include "platform/cp437.h"
#include "platform/file_names.h"

namespace folimatic {

namespace {

std::unique_ptr<PrinterPort> MakePort(const ChannelSettings& settings, std::shared_ptr<FileIo> io) {
  if (settings.printOptions.destination) return MakeCupsPrinterPort(settings.printOptions);
  if (settings.printerPath || !settings.systemPrinters) return MakePrinterPort(settings.printerPath, std::move(io));
  return MakeSystemPrinterPort(*settings.systemPrinters, settings.printOptions);
}

}  // namespace

Channels::Channels(ErrorSink& sink, ChannelSettings settings)
    : failures_(sink),
      settings_(std::move(settings)),
      io_(settings_.fileIo ? settings_.fileIo : SystemFileIo()),
      printer_(MakePort(settings_, io_), failures_,
               PrinterJobContext{.title = [this] { return SourceName(); },
                                 .isOpenFile = [this](dev_t d, ino_t i) { return IsOpenFile(d, i); }}) {}

Channels::~Channels() { Abandon(); }

bool Channels::IsOpenFile(dev_t device, ino_t inode) const {
  for (const auto& file : files_) {
    if (file && file->Holds(device, inode)) return true;
  }
  return false;
}

std::string Channels::SourceName() const {
  return ReaderAt(kSourceChannel) ? ShownName(sourceName_, Use::Reading) : std::string();
}

std::string Channels::ShownName(std::string_view name, Use use) const {
  if (!settings_.namesAsGiven) return Cp437ToUtf8(name);
  if (name == "-") return use == Use::Reading ? "standard input" : "standard output";
  return std::string(name);
}

SourceProgress Channels::Progress() const {
  const FileChannel* source = files_[kSourceChannel].get();
  return source && !source->Writing() ? SourceProgress{source->BytesRead(), source->Size()} : SourceProgress{};
}

int Channels::TryOpen(std::string_view name, int channel, Use use, FailureWhy& why) {
  why = FailureWhy{ShownName(name, use), {}};
  if (channel < 1 || channel > kMaxChannel) return kBadFileNameOrNumber;
  const auto slot = static_cast<std::size_t>(channel);
  if (files_[slot]) return kFileAlreadyOpen;
  std::string path(name);
  if (!settings_.namesAsGiven) {
    const file_names::CheckedName checked = file_names::Check(name, settings_.utf8Names);
    if (checked.error) return checked.error;
    path = checked.path;
  } else if (name.empty()) {
    return kBadFileNameOrNumber;
  }
  auto file = std::make_unique<FileChannel>(*io_, failures_, settings_.whileWaiting, why.subject);
  const auto isOpen = [this](dev_t d, ino_t i) { return IsOpenFile(d, i); };
  const bool given = settings_.namesAsGiven && name == "-";
  int number = 0;
  if (use == Use::Reading) {
    number = given ? file->AdoptForReading(STDIN_FILENO) : file->OpenForReading(path);
  } else {
    number = given ? file->AdoptForWriting(STDOUT_FILENO, isOpen) : file->OpenForWriting(path, isOpen);
  }
  if (number) {
    if (number == kFileAlreadyOpen) {
      why.reason = "the same file as the source";
    } else if (file->OpenErrno() != 0) {
      why.reason = std::strerror(file->OpenErrno());
      why.error = file->OpenErrno();
    }
    return number;
  }
  if (use == Use::Reading && settings_.utf8Sources) file->Reader()->LookForUtf8Text();
  readers_[slot] = file->Reader();
  files_[slot] = std::move(file);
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

FileChannel& Channels::Usable(int channel, Use use, Operation op, const Here& here) {
  for (;;) {
    if (channel >= 1 && channel <= kMaxChannel) {
      if (FileChannel* file = files_[static_cast<std::size_t>(channel)].get()) {
        if (file->Writing() == (use == Use::Writing)) return *file;
        failures_.Raise(kBadFileMode, op, here);
        continue;
      }
    }
    failures_.Raise(kBadFileNameOrNumber, op, here);
  }
}

bool Channels::AtEndSlowly(int channel, const Here& here) {
  return Usable(channel, Use::Reading, Operation::AtEnd, here).AtEnd(here);
}

void Channels::ReadLineSlowly(int channel, SourceLine& line, const Here& here) {
  Usable(channel, Use::Reading, Operation::ReadLine, here).ReadLine(line, here);
}

void Channels::ReadLine(int channel, std::string& line, Here here) {
  SourceLine read;
  ReadLine(channel, read, here);
  line.assign(read.text);
}

void Channels::WriteLine(int channel, std::string_view text, Here here) {
  FileChannel& file = Usable(channel, Use::Writing, Operation::WriteLine, here);
  // The lines end as those of the source: a Linux text file's in a lone 10.
  const LineReader* source = ReaderAt(kSourceChannel);
  file.WriteLine(text, source && source->LineFeedEndsLines() ? LineEnd::Lf : LineEnd::CrLf, here);
}

void Channels::CloseAll(Here here) {
  for (std::size_t slot = 1; slot < files_.size(); ++slot) {
    if (!files_[slot]) continue;
    // What is pending goes out first; should that fail for good, the
    // channel stays open for Abandon.
    files_[slot]->WriteOut(Operation::CloseAll, here);
    const std::unique_ptr<FileChannel> file = std::move(files_[slot]);
    readers_[slot] = nullptr;
    file->Close(here);
  }
  printer_.Close(here);
}

void Channels::Abandon() noexcept {
  for (std::size_t slot = 0; slot < files_.size(); ++slot) {
    if (!files_[slot]) continue;
    files_[slot]->Abandon();
    files_[slot].reset();
    readers_[slot] = nullptr;
  }
  printer_.Abandon();
}

}  // namespace folimatic
