// The printer as the jobs write it: where its 80-column line stands, the
// bytes not yet sent, and the port they go out through, opened at first use.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>

#include "platform/ending.h"
#include "platform/failure.h"
#include "platform/printer.h"
#include "platform/source_line.h"

namespace folimatic {

// What the printer channel asks of the table of channels as its port opens.
struct PrinterJobContext {
  // The job's title: the source's name, empty when no source is open.
  std::function<std::string()> title;
  // Whether the file of that device and inode is open on a channel.
  std::function<bool(dev_t, ino_t)> isOpenFile;
};

class PrinterChannel {
 public:
  using Here = std::source_location;

  PrinterChannel(std::unique_ptr<PrinterPort> port, FailureRelay& failures, PrinterJobContext context)
      : port_(std::move(port)), failures_(failures), context_(std::move(context)) {}
  // Abandons the printer when it is still open.
  ~PrinterChannel() { Abandon(); }
  PrinterChannel(const PrinterChannel&) = delete;
  PrinterChannel& operator=(const PrinterChannel&) = delete;

  // `plain`: the text is known to hold no byte below 32. `utf8`: its
  // columns are counted by its UTF-8 characters (such a text is not plain).
  void Write(std::string_view text, Ending ending, bool plain, bool utf8, const Here& here) {
    if (open_ && (plain || text.empty()) && layout_.PutQuickly(text, ending, out_)) {
      if (SendsNow(ending)) Send(Operation::PrinterWrite, here);
      return;
    }
    WriteSlowly(text, ending, plain, utf8, here);
  }
  // The first lines of the run, each as Write("", before) and then
  // Write(line, NewLine) would lay it out (with `before` SameLine, the line
  // alone), for as long as that sends nothing; how many. The others are for
  // Write, one by one.
  std::size_t WriteRunQuietly(const LineRun& run, Ending before);
  // How many bytes of lines, each shorter than a printer's line and ended
  // with 13 10, may go in as they stand, as Write(line, NewLine) would lay
  // them out, for as long as that sends nothing: 0 when none may.
  std::size_t QuietRoom() const {
    if (!open_ || through_ || layout_.Column() != 0 || out_.size() + 1 >= kBlockSize) return 0;
    return kBlockSize - 1 - out_.size();
  }
  // Such lines, within the room, their form feeds made blanks.
  void WriteLinesQuietly(const CountedLines& lines) {
    out_.Reserve(lines.bytes.size());
    out_.Append(lines.bytes.data(), lines.bytes.size());
    if (lines.formFeeds > 0) out_.FormFeedsToBlanks(lines.bytes.size());
  }
  // Sends what is pending, waits until the port has let it all go and
  // closes the port; nothing is done when the printer was not used.
  void Close(const Here& here);
  // Sends what it can and lets go of the port, never raising: for the
  // return to the main menu and every end of the program.
  void Abandon() noexcept;

 private:
  static constexpr std::size_t kBlockSize = 256 * 1024;

  void Open(const Here& here);
  // A failure of the port to the relay. A port that gave up because the
  // program is asked to end (a scheduler is not waited for then) ends it
  // instead.
  // The port says what it met.
  void Raise(int number, Operation op, const Here& here);
  void Raise(int number, Operation op, const Here& here, FailureWhy why);
  // One attempt at opening the port: 0 or the number of its failure. A
  // printer that is a file open on a channel (the source itself) is not
  // written to at all.
  int TryOpen();
  // A full buffer is sent; a device's at every line end as well.
  bool SendsNow(Ending ending) const {
    return out_.size() >= kBlockSize || (through_ && ending == Ending::NewLine);
  }
  void WriteSlowly(std::string_view text, Ending ending, bool plain, bool utf8, const Here& here);
  // Hands the pending bytes to the port; each failure goes to the relay
  // and the rest is handed again when it returns.
  void Send(Operation op, const Here& here);

  std::unique_ptr<PrinterPort> port_;
  FailureRelay& failures_;
  PrinterJobContext context_;
  bool open_ = false;
  bool through_ = false;  // a device: its bytes are sent at every line end
  PrinterLayout layout_;
  PrinterBytes out_;  // not yet sent: from sent_ on
  std::size_t sent_ = 0;
};

}  // namespace folimatic
