#include "platform/channels.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/file_names.h"
#include "platform/line_reader.h"
#include "platform/printer.h"
#include "platform/signals.h"
#include "platform/write_behind.h"

namespace folimatic {

namespace {

constexpr std::size_t kWriteBlockSize = 1024 * 1024;
constexpr std::size_t kPrinterBlockSize = 256 * 1024;
// Interrupted calls while closing down quietly are tried again this often.
constexpr int kQuietAttempts = 100;

// The channel of the source, whose line ends a new file keeps.
constexpr int kSourceChannel = 1;

}  // namespace

struct Channels::State {
  enum class Mode { Closed, Reading, Writing };

  struct Channel {
    Mode mode = Mode::Closed;
    int fd = -1;
    dev_t device = 0;
    ino_t inode = 0;
    std::unique_ptr<LineReader> reader;
    // Output not yet written: [written, used) of `out`.
    std::unique_ptr<char[]> out;
    std::size_t used = 0;
    std::size_t written = 0;
    // A regular file's full blocks go out on the writer's thread while the
    // next one fills in `spare`'s place.
    std::unique_ptr<WriteBehind> behind;
    std::unique_ptr<char[]> spare;
  };

  // Reads a channel's blocks for its line reader: each failed read is handed
  // to the sink and, when the sink returns, made again, so that nothing of
  // the line being assembled is lost.
  class Source final : public ByteSource {
   public:
    Source(State& state, int fd, Operation operation, const Here& here)
        : state_(state), fd_(fd), operation_(operation), here_(here) {}
    std::size_t Read(char* into, std::size_t size) override {
      signals::ThrowIfEnding();
      for (;;) {
        const ssize_t count = state_.io->Read(fd_, into, size);
        if (count >= 0) return static_cast<std::size_t>(count);
        const int error = errno;
        if (error == EINTR) {
          signals::ThrowIfEnding();
          continue;
        }
        state_.Fail(ErrorNumberForErrno(error, operation_), operation_, here_);
      }
    }

   private:
    State& state_;
    int fd_;
    Operation operation_;
    const Here& here_;
  };

  State(Channels& owner, ChannelSettings settings)
      : owner(owner),
        settings(std::move(settings)),
        io(this->settings.fileIo ? this->settings.fileIo : SystemFileIo()),
        printer(this->settings.printerPath || !this->settings.systemPrinters
                    ? MakePrinterPort(this->settings.printerPath, io)
                    : MakeSystemPrinterPort(*this->settings.systemPrinters)) {}

  Channels& owner;
  ChannelSettings settings;
  std::shared_ptr<FileIo> io;
  std::array<Channel, kMaxChannel + 1> channels;  // 0 is not used
  std::unique_ptr<PrinterPort> printer;
  bool printerOpen = false;
  PrinterLayout layout;
  PrinterBytes printerOut;  // not yet sent: from printerWritten on
  std::size_t printerWritten = 0;

  // Hands a failure to the sink; returns when the sink asks for a retry.
  void Fail(int number, Operation operation, const Here& here) {
    owner.errorNumber_ = number;
    owner.sink_.Raise(number, FailurePlace{operation, here});
  }

  // The channel, or the number of why it cannot be used as `mode`.
  int Usable(int channel, Mode mode) const {
    if (channel < 1 || channel > kMaxChannel) return kBadFileNameOrNumber;
    const Mode actual = channels[static_cast<std::size_t>(channel)].mode;
    if (actual == Mode::Closed) return kBadFileNameOrNumber;
    return actual == mode ? 0 : kBadFileMode;
  }
  Channel& At(int channel) { return channels[static_cast<std::size_t>(channel)]; }

  int Free(int channel) const {
    if (channel < 1 || channel > kMaxChannel) return kBadFileNameOrNumber;
    return channels[static_cast<std::size_t>(channel)].mode == Mode::Closed ? 0 : kFileAlreadyOpen;
  }

  bool IsOpenFile(dev_t device, ino_t inode) const {
    return std::any_of(channels.begin(), channels.end(), [&](const Channel& c) {
      return c.mode != Mode::Closed && c.device == device && c.inode == inode;
    });
  }

  // fstat: 0 or an errno.
  int Stat(int fd, struct stat& info) const { return io->FileStat(fd, info) == 0 ? 0 : errno; }

  // Opens `path`: the descriptor, or -errno.
  int Open(const std::string& path, int flags) const {
    for (;;) {
      const int fd = io->Open(path, flags);
      if (fd >= 0) return fd;
      if (errno != EINTR) return -errno;
      signals::ThrowIfEnding();
    }
  }

  // One attempt at opening; 0 or the number of its failure, with nothing
  // left open.
  int TryOpenForReading(std::string_view name, int channel) {
    constexpr Operation op = Operation::OpenForReading;
    if (const int number = Free(channel)) return number;
    const file_names::CheckedName checked = file_names::Check(name, settings.utf8Names);
    if (checked.error) return checked.error;
    const int fd = Open(checked.path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return file_names::OpenFailureNumber(-fd, op, checked.path);
    struct stat info {};
    int number = 0;
    if (const int error = Stat(fd, info)) {
      number = ErrorNumberForErrno(error, op);
    } else if (S_ISDIR(info.st_mode)) {
      number = kPathFileAccessError;
    }
    if (number) {
      io->Close(fd);
      return number;
    }
    Channel& c = At(channel);
    c.reader = std::make_unique<LineReader>(kMaxLineLength);
    owner.readers_[static_cast<std::size_t>(channel)] = c.reader.get();
    c.fd = fd;
    c.device = info.st_dev;
    c.inode = info.st_ino;
    c.mode = Mode::Reading;
    return 0;
  }

  int TryOpenForWriting(std::string_view name, int channel) {
    constexpr Operation op = Operation::OpenForWriting;
    if (const int number = Free(channel)) return number;
    const file_names::CheckedName checked = file_names::Check(name, settings.utf8Names);
    if (checked.error) return checked.error;
    // A file that is open on another channel is neither created nor emptied.
    struct stat info {};
    if (io->Stat(checked.path, info) == 0 && IsOpenFile(info.st_dev, info.st_ino)) return kFileAlreadyOpen;
    const int fd = Open(checked.path, O_WRONLY | O_CREAT | O_CLOEXEC);
    if (fd < 0) return file_names::OpenFailureNumber(-fd, op, checked.path);
    int number = 0;
    if (const int error = Stat(fd, info)) {
      number = ErrorNumberForErrno(error, op);
    } else if (IsOpenFile(info.st_dev, info.st_ino)) {
      // It became one of ours between the look and the open.
      number = kFileAlreadyOpen;
    } else if (S_ISREG(info.st_mode) && info.st_size > 0) {
      // An empty file is left alone: cutting it to nothing would change
      // nothing, yet the file system takes a truncated file for one being
      // replaced and writes it out in full when it is closed.
      if (io->Truncate(fd) != 0) number = ErrorNumberForErrno(errno, op);
    }
    if (number) {
      io->Close(fd);
      return number;
    }
    Channel& c = At(channel);
    c.out = std::make_unique<char[]>(kWriteBlockSize);
    c.used = c.written = 0;
    if (S_ISREG(info.st_mode) && (c.behind = WriteBehind::Start(*io, fd))) {
      c.spare = std::make_unique<char[]>(kWriteBlockSize);
    }
    c.fd = fd;
    c.device = info.st_dev;
    c.inode = info.st_ino;
    c.mode = Mode::Writing;
    return 0;
  }

  // Writes [done, size) of `data`; each failed write goes to the sink and is
  // made again when it returns. `done` always tells what went out.
  void WriteAll(int fd, const char* data, std::size_t size, std::size_t& done, Operation op, const Here& here) {
    while (done < size) {
      const ssize_t count = io->Write(fd, data + done, size - done);
      if (count >= 0) {
        done += static_cast<std::size_t>(count);
        continue;
      }
      const int error = errno;
      if (error == EINTR) {
        signals::ThrowIfEnding();
        continue;
      }
      Fail(ErrorNumberForErrno(error, op), op, here);
    }
  }

  // The same without the sink: false when the bytes cannot be written.
  bool WriteQuietly(int fd, const char* data, std::size_t size, std::size_t& done) {
    int interrupted = 0;
    while (done < size) {
      const ssize_t count = io->Write(fd, data + done, size - done);
      if (count > 0) {
        done += static_cast<std::size_t>(count);
      } else if (count < 0 && errno == EINTR && ++interrupted < kQuietAttempts) {
        continue;
      } else {
        return false;
      }
    }
    return true;
  }

  // Sends the block that is filling on its way: to the writer's thread when
  // the channel has one, otherwise written here and now.
  void Flush(Channel& c, Operation op, const Here& here) {
    signals::ThrowIfEnding();
    if (!c.behind) {
      WriteAll(c.fd, c.out.get(), c.used, c.written, op, here);
      c.used = c.written = 0;
      return;
    }
    Settle(c, op, here);
    if (c.written == c.used) return;
    std::swap(c.out, c.spare);
    c.behind->Hand(c.spare.get() + c.written, c.used - c.written);
    c.used = c.written = 0;
  }

  // Waits for the block in the writer's hand. A failed write goes to the
  // sink, and the rest of the block is written here, before anything else.
  void Settle(Channel& c, Operation op, const Here& here) {
    WriteBehind& behind = *c.behind;
    if (const int error = behind.Wait()) Fail(ErrorNumberForErrno(error, op), op, here);
    WriteAll(c.fd, behind.Block(), behind.Size(), behind.Done(), op, here);
  }

  // Everything pending written here, in order, before the call returns.
  void WriteOut(Channel& c, Operation op, const Here& here) {
    signals::ThrowIfEnding();
    if (c.behind) Settle(c, op, here);
    WriteAll(c.fd, c.out.get(), c.used, c.written, op, here);
    c.used = c.written = 0;
  }

  // The same without the sink: false when the bytes cannot be written.
  bool WriteOutQuietly(Channel& c) {
    if (WriteBehind* const behind = c.behind.get()) {
      behind->Wait();
      // Nothing after a block that would not go out, so no gap opens.
      if (!WriteQuietly(c.fd, behind->Block(), behind->Size(), behind->Done())) return false;
    }
    return WriteQuietly(c.fd, c.out.get(), c.used, c.written);
  }

  void Append(Channel& c, const char* data, std::size_t size) {
    if (size == 0) return;  // an empty text may have no storage at all
    std::memcpy(c.out.get() + c.used, data, size);
    c.used += size;
  }

  void Forget(Channel& c) {
    owner.readers_[static_cast<std::size_t>(&c - channels.data())] = nullptr;
    c.mode = Mode::Closed;
    c.fd = -1;
    c.device = 0;
    c.inode = 0;
    c.reader.reset();
    c.behind.reset();  // first: its thread may still hold a block
    c.out.reset();
    c.spare.reset();
    c.used = c.written = 0;
  }

  void OpenPrinter(const Here& here) {
    constexpr Operation op = Operation::PrinterWrite;
    while (!printerOpen) {
      const int number = printer->Open();
      if (number == 0) {
        printerOpen = true;
        printerOut.Reserve(kPrinterBlockSize + 256);
      } else {
        Fail(number, op, here);
      }
    }
  }

  void FlushPrinter(Operation op, const Here& here) {
    signals::ThrowIfEnding();
    while (printerWritten < printerOut.size()) {
      std::size_t count = 0;
      const int number =
          printer->Write(printerOut.data() + printerWritten, printerOut.size() - printerWritten, count);
      printerWritten += count;
      if (number) {
        Fail(number, op, here);
      } else if (count == 0) {
        signals::ThrowIfEnding();
      }
    }
    printerOut.clear();
    printerWritten = 0;
  }

  void Print(std::string_view text, Ending ending, bool plain, const Here& here) {
    if (printerOpen && (plain || text.empty()) && layout.PutQuickly(text, ending, printerOut)) {
      if (printerOut.size() >= kPrinterBlockSize) FlushPrinter(Operation::PrinterWrite, here);
      return;
    }
    PrintSlowly(text, ending, plain, here);
  }

  [[gnu::noinline]] void PrintSlowly(std::string_view text, Ending ending, bool plain, const Here& here) {
    if (!printerOpen) OpenPrinter(here);
    layout.Put(text, ending, printerOut, plain);
    if (printerOut.size() >= kPrinterBlockSize) FlushPrinter(Operation::PrinterWrite, here);
  }

  void ClosePrinter(const Here& here) {
    constexpr Operation op = Operation::CloseAll;
    FlushPrinter(op, here);
    while (const int number = printer->Drain()) Fail(number, op, here);
    printerOpen = false;
    if (const int number = printer->Close()) Fail(number, op, here);
  }

  void CloseChannel(Channel& c, const Here& here) {
    constexpr Operation op = Operation::CloseAll;
    if (c.mode == Mode::Writing) WriteOut(c, op, here);
    const int fd = c.fd;
    Forget(c);
    // The descriptor is gone whatever close answers.
    if (io->Close(fd) != 0 && errno != EINTR) Fail(ErrorNumberForErrno(errno, op), op, here);
  }

  void Abandon() noexcept {
    for (Channel& c : channels) {
      if (c.mode == Mode::Closed) continue;
      if (c.mode == Mode::Writing) WriteOutQuietly(c);
      const int fd = c.fd;
      Forget(c);
      io->Close(fd);
    }
    if (printerOpen) {
      int interrupted = 0;
      while (printerWritten < printerOut.size()) {
        std::size_t count = 0;
        const int number =
            printer->Write(printerOut.data() + printerWritten, printerOut.size() - printerWritten, count);
        printerWritten += count;
        if (number != 0 || (count == 0 && ++interrupted >= kQuietAttempts)) break;
      }
      printer->Close();
      printerOpen = false;
    }
    printerOut.clear();
    printerWritten = 0;
  }
};

Channels::Channels(ErrorSink& sink, ChannelSettings settings)
    : sink_(sink), state_(std::make_unique<State>(*this, std::move(settings))) {}

Channels::~Channels() { Abandon(); }

void Channels::OpenForReading(std::string_view name, int channel, Here here) {
  while (const int number = state_->TryOpenForReading(name, channel)) {
    state_->Fail(number, Operation::OpenForReading, here);
  }
}

void Channels::OpenForWriting(std::string_view name, int channel, Here here) {
  while (const int number = state_->TryOpenForWriting(name, channel)) {
    state_->Fail(number, Operation::OpenForWriting, here);
  }
}

bool Channels::AtEndSlowly(int channel, const Here& here) {
  constexpr Operation op = Operation::AtEnd;
  while (const int number = state_->Usable(channel, State::Mode::Reading)) state_->Fail(number, op, here);
  State::Channel& c = state_->At(channel);
  State::Source source(*state_, c.fd, op, here);
  return c.reader->AtEnd(source);
}

void Channels::ReadLineSlowly(int channel, SourceLine& line, const Here& here) {
  constexpr Operation op = Operation::ReadLine;
  for (;;) {
    if (const int number = state_->Usable(channel, State::Mode::Reading)) {
      state_->Fail(number, op, here);
      continue;
    }
    State::Channel& c = state_->At(channel);
    State::Source source(*state_, c.fd, op, here);
    switch (c.reader->ReadLine(source, line)) {
      case LineReader::Result::Line:
        return;
      case LineReader::Result::TooLong:
        // Carrying on takes the line's first part; the rest is the next line.
        state_->Fail(kIllegalFunctionCall, op, here);
        return;
      case LineReader::Result::NoLine:
        state_->Fail(kInputPastEnd, op, here);
        break;
    }
  }
}

void Channels::ReadLine(int channel, std::string& line, Here here) {
  SourceLine read;
  ReadLine(channel, read, here);
  line.assign(read.text);
}

void Channels::WriteLine(int channel, std::string_view text, Here here) {
  constexpr Operation op = Operation::WriteLine;
  while (const int number = state_->Usable(channel, State::Mode::Writing)) state_->Fail(number, op, here);
  State::Channel& c = state_->At(channel);
  if (c.used + text.size() + 2 > kWriteBlockSize) {
    if (text.size() + 2 > kWriteBlockSize) {
      // A line longer than the buffer goes out straight away, after what
      // came before it.
      state_->WriteOut(c, op, here);
      std::size_t done = 0;
      state_->WriteAll(c.fd, text.data(), text.size(), done, op, here);
      text = {};
    } else {
      state_->Flush(c, op, here);
    }
  }
  state_->Append(c, text.data(), text.size());
  // The lines end as those of the source: a Linux text file's in a lone 10.
  if (const LineReader* source = ReaderAt(kSourceChannel); source && source->LineFeedEndsLines()) {
    state_->Append(c, "\n", 1);
  } else {
    state_->Append(c, "\r\n", 2);
  }
}

void Channels::PrinterWrite(std::string_view text, Ending ending, Here here) {
  state_->Print(text, ending, false, here);
}

void Channels::PrinterWrite(const SourceLine& line, Ending ending, Here here) {
  state_->Print(line.text, ending, line.plain, here);
}

void Channels::CloseAll(Here here) {
  for (State::Channel& c : state_->channels) {
    if (c.mode != State::Mode::Closed) state_->CloseChannel(c, here);
  }
  if (state_->printerOpen) state_->ClosePrinter(here);
}

void Channels::Abandon() noexcept { state_->Abandon(); }

}  // namespace folimatic
