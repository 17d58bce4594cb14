// The real terminal on standard input and output: the 80 by 25 screen drawn
// at the top left of the terminal's own screen with ANSI sequences, the keys
// it sends, its bell, and the steady clock.
#pragma once

#include <termios.h>

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_backend.h"
#include "platform/key_decoder.h"
#include "platform/screen.h"
#include "platform/tones.h"

namespace folimatic {

class Terminal : public ConsoleBackend {
 public:
  // Takes over the terminal (keys unechoed and one by one, Ctrl-C and Ctrl-Z
  // still signals) and installs the signal handlers. Empty, with the reason
  // in whyNot, when standard input or output is not a terminal or the
  // terminal cannot place its cursor; nothing has been sent to it then.
  static std::unique_ptr<Terminal> Open(std::string& whyNot);
  ~Terminal() override;
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void Present(const Screen& screen) override;
  std::optional<KeyEvent> WaitKey(std::optional<Clock::time_point> deadline) override;
  bool WaitUntilKeyWaits(Clock::time_point deadline) override;
  Clock::time_point Now() override;
  void SleepUntil(Clock::time_point until) override;
  void Sound(int hertz, Clock::duration length) override;
  void Beep() override;
  void DiscardTypeAhead() override;

  // Gives the terminal back as it was found, without dropping keys typed
  // ahead. With clearScreen it is left cleared in its own colours with the
  // cursor at the top; otherwise what was shown stays, and the rows below
  // it, from where the cursor goes, are cleared in the terminal's own
  // colours. Later calls do nothing.
  void Close(bool clearScreen);

  // The terminal shows UTF-8 (otherwise glyphs are drawn as ASCII stand-ins
  // and key bytes are taken as they come).
  bool Utf8() const { return utf8_; }
  // Tones go there from now on (the bell by default).
  void SetToneOutput(std::unique_ptr<ToneOutput> tones);
  int OutputDescriptor() const { return kOutput; }

 private:
  static constexpr int kInput = 0;
  static constexpr int kOutput = 1;

  Terminal(const termios& original, bool utf8, std::vector<KeySequence> known);

  // What of the signals' requests a wait acts on: nothing (while closing),
  // the end requests alone (while the screen is sent, or the notice of a
  // terminal too small stands), or everything.
  enum class Acts { Nothing, Ends, Everything };

  void EnterRawMode();
  void QuerySize();
  bool LargeEnough() const { return columns_ >= kColumns && rows_ >= kRows - 1; }
  // The one wait of the terminal: until `fd` is ready for `events` (-1: no
  // descriptor), a signal comes (unless it acts on nothing) or `deadline`
  // passes (none: no limit). Before and after it, it acts on the signals as
  // `acts` says. The descriptor's poll events, 0 when it is not ready.
  short Wait(int fd, short events, std::optional<Clock::time_point> deadline, Acts acts);
  void Act(Acts acts);
  // Acts on the signals that came: ends, suspends, redraws.
  void ServiceSignals();
  // After a resize or a resumption: the screen drawn afresh.
  void RedrawIfAsked();
  void Suspend();
  void WaitUntilLargeEnough();
  // The terminal cleared and drawn afresh from sent_.
  void PaintAll();
  // Sends the cells of `screen`'s `rows` (a bit per row) that differ from
  // what was sent.
  void PaintChanges(const Screen& screen, std::uint32_t rows);
  void AppendCell(int row, int column, const Cell& cell);
  // Ends a paint: the cursor placed, and out_ sent.
  void SendPaint();
  void AppendCursorTo(int row, int column);
  void AppendAttribute(std::uint8_t attribute);
  void AppendNumber(int number);
  // Sends out_ whole; throws ProgramEnd when the terminal is gone or an end
  // was asked for while the write was blocked.
  void WriteAll(const std::string& bytes);
  // Sends what it can without ever blocking for long or throwing.
  void WriteBestEffort(const std::string& bytes);
  [[noreturn]] void Gone();
  // What leaves the screen as it stands for the shell: the terminal's own
  // colours, the cursor at the start of a row below everything shown, and
  // that row and those below it cleared.
  void AppendLeaveBelow(std::string& out) const;
  // Hands the bytes that Ctrl-Z writes before the shell has the terminal.
  void UpdateLeaveBytes();
  // Reads one byte: keys typed ahead of the one wanted stay in the
  // terminal, so that they reach the shell when the program ends.
  void ReadInput();

  termios original_{};
  termios raw_{};
  bool utf8_ = true;
  bool closed_ = false;
  bool gone_ = false;
  int rows_ = kRows;
  int columns_ = kColumns;

  KeyDecoder decoder_;
  Clock::time_point heldSince_{};
  std::unique_ptr<ToneOutput> tones_;

  // The screen as sent: what the terminal shows, and, when it shows one row
  // less, the last row as handed over, which a larger terminal draws. Whether
  // the terminal must be cleared and drawn afresh from it.
  std::array<Cell, kRows * kColumns> sent_{};
  Cell& SentAt(int row, int column) { return sent_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))]; }
  const Cell& SentAt(int row, int column) const {
    return sent_[static_cast<std::size_t>((row - 1) * kColumns + (column - 1))];
  }
  int wantedRow_ = 1;
  int wantedColumn_ = 1;
  bool presented_ = false;
  bool needFull_ = true;
  int rowsDrawn_ = 0;  // rows of the screen the terminal shows

  // The terminal's colour and cursor as the bytes sent leave them (0 when
  // not known).
  int sentAttribute_ = -1;
  int cursorRow_ = 0;
  int cursorColumn_ = 0;

  // UTF-8 (or stand-in) of each byte's glyph.
  std::array<std::array<char, 4>, 256> glyphs_{};
  std::array<std::uint8_t, 256> glyphLengths_{};
  std::string out_;
  std::string leave_;
};

}  // namespace folimatic
