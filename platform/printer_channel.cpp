// Laying out, sending and closing the printer's bytes.
#include "platform/printer_channel.h"

#include "platform/error_numbers.h"
#include "platform/signals.h"

namespace folimatic {

namespace {
// A busy port is tried again this often while closing down quietly.
constexpr int kQuietAttempts = 100;
}  // namespace

void PrinterChannel::Open(const Here& here) {
  while (!open_) {
    if (const int number = TryOpen()) {
      // The source itself as the printer: the file is named, with no reason
      // from the system.
      FailureWhy why = port_->Why();
      if (number == kFileAlreadyOpen) why.reason.clear();
      Raise(number, Operation::PrinterWrite, here, std::move(why));
      continue;
    }
    open_ = true;
    through_ = port_->WritesThrough();
    out_.Reserve(kBlockSize + 256);
  }
}

void PrinterChannel::Raise(int number, Operation op, const Here& here) { Raise(number, op, here, port_->Why()); }

void PrinterChannel::Raise(int number, Operation op, const Here& here, FailureWhy why) {
  signals::ThrowIfEnding();
  failures_.Raise(number, op, here, std::move(why));
}

int PrinterChannel::TryOpen() {
  port_->TitleJob(context_.title());
  if (const int number = port_->Open()) return number;
  if (const auto file = port_->File(); file && context_.isOpenFile(file->device, file->inode)) {
    port_->Close();
    return kFileAlreadyOpen;
  }
  return 0;
}

void PrinterChannel::WriteSlowly(std::string_view text, Ending ending, bool plain, bool utf8, const Here& here) {
  if (!open_) Open(here);
  layout_.Put(text, ending, out_, plain, utf8);
  if (SendsNow(ending)) Send(Operation::PrinterWrite, here);
}

std::size_t PrinterChannel::WriteRunQuietly(const LineRun& run, Ending before) {
  // a device's lines are sent one by one
  if (!open_ || through_) return 0;
  // each laid out as Write lays it out, the quick way where it may
  const bool plain = !run.tabs && !run.utf8;
  const bool utf8 = run.utf8;
  const auto put = [this, plain, utf8](std::string_view text, Ending ending) {
    if (!(plain || text.empty()) || !layout_.PutQuickly(text, ending, out_)) layout_.Put(text, ending, out_, plain, utf8);
  };
  const bool quick = before == Ending::NextZone || before == Ending::SameLine;
  std::size_t lines = 0;
  while (lines < run.lines) {
    // most often the lines are shorter than a printer's line
    if (quick) {
      lines += layout_.PutLinesQuickly(run.After(lines), before == Ending::NextZone, out_, kBlockSize);
      if (lines == run.lines) break;
    }
    const PrinterLayout layout = layout_;
    const std::size_t size = out_.size();
    if (before != Ending::SameLine) put({}, before);
    put(run.Line(lines), Ending::NewLine);
    // a line after which the buffer is sent goes out on its own
    if (SendsNow(Ending::NewLine)) {
      layout_ = layout;
      out_.Cut(size);
      break;
    }
    ++lines;
  }
  return lines;
}

void PrinterChannel::Send(Operation op, const Here& here) {
  signals::ThrowIfEnding();
  while (sent_ < out_.size()) {
    std::size_t count = 0;
    const int number = port_->Write(out_.data() + sent_, out_.size() - sent_, count);
    sent_ += count;
    if (number) {
      Raise(number, op, here);
    } else if (count == 0) {
      signals::ThrowIfEnding();
    }
  }
  out_.clear();
  sent_ = 0;
}

void PrinterChannel::Close(const Here& here) {
  constexpr Operation op = Operation::CloseAll;
  if (!open_) return;
  Send(op, here);
  while (const int number = port_->Drain()) Raise(number, op, here);
  open_ = false;
  if (const int number = port_->Close()) Raise(number, op, here);
}

void PrinterChannel::Abandon() noexcept {
  // A job the port can take back is dropped, so that nothing of it prints;
  // what is pending for any other port is sent as far as it goes.
  if (open_ && port_->Cancel()) open_ = false;
  if (open_) {
    int busy = 0;
    while (sent_ < out_.size()) {
      std::size_t count = 0;
      const int number = port_->Write(out_.data() + sent_, out_.size() - sent_, count);
      sent_ += count;
      if (number != 0 || (count == 0 && ++busy >= kQuietAttempts)) break;
    }
    port_->Close();
    open_ = false;
  }
  out_.clear();
  sent_ = 0;
}

}  // namespace folimatic
