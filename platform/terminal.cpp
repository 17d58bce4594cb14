// The real terminal: raw mode, the key bytes decoded, the screen sent as the
// cells that changed, tones through the speaker, and the signals serviced.
#include "platform/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/cp437.h"
#include "platform/failure.h"
#include "platform/signals.h"
#include "platform/terminfo.h"

namespace folimatic {

namespace {

// How long a lone escape waits for the rest of a key sequence; past it the
// escape is the Escape key.
constexpr auto kEscapeWait = std::chrono::milliseconds(25);
// How long a control sequence or a control string that has begun waits for
// its next byte: a terminal's reply may come in parts, some way apart.
constexpr auto kSequenceWait = std::chrono::milliseconds(1000);
// How long closing waits for a terminal that takes no output.
constexpr int kCloseWaitMilliseconds = 200;

constexpr std::string_view kTooSmall =
    "Folimatic needs a terminal of at least 80 columns by 24 rows - please enlarge this window";

// PC colour order (blue first) to ANSI order (red first).
constexpr std::array<int, 8> kAnsiColour = {0, 4, 2, 6, 1, 5, 3, 7};

int MillisecondsUntil(Clock::time_point now, Clock::time_point until) {
  if (until <= now) return 0;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return static_cast<int>(std::min<long long>(wait, INT_MAX));
}

bool IsGoneError(int error) { return error == EIO || error == ENXIO || error == EPIPE || error == EBADF; }

}  // namespace

std::unique_ptr<Terminal> Terminal::Open(std::string& whyNot) {
  if (!isatty(kInput)) {
    whyNot = "standard input is not a terminal; run it in a terminal window";
    return nullptr;
  }
  if (!isatty(kOutput)) {
    whyNot = "standard output is not a terminal; run it in a terminal window";
    return nullptr;
  }
  TerminfoEntry entry = LookUpTerminal(kOutput);
  if (!entry.placesCursor) {
    const char* name = std::getenv("TERM");
    whyNot = std::string("terminal \"") + (name != nullptr ? name : "") +
             "\" cannot move its cursor: use a full-screen terminal";
    return nullptr;
  }
  termios original{};
  if (tcgetattr(kInput, &original) != 0) {
    whyNot = std::string("cannot read the terminal's settings: ") + std::strerror(errno);
    return nullptr;
  }
  // Only the character type matters here; numbers stay in the C locale.
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  auto terminal = std::unique_ptr<Terminal>(new Terminal(original, utf8, std::move(entry.keys)));
  signals::Install();
  terminal->EnterRawMode();
  signals::ArmSuspend(kInput, terminal->original_, terminal->raw_);
  signals::SetRedraw([](void* context) { static_cast<Terminal*>(context)->RedrawIfAsked(); }, terminal.get());
  terminal->UpdateLeaveBytes();
  terminal->QuerySize();
  return terminal;
}

Terminal::Terminal(const termios& original, bool utf8, std::vector<KeySequence> known)
    : original_(original),
      raw_(original),
      utf8_(utf8),
      decoder_(utf8, std::move(known)),
      tones_(std::make_unique<BellTones>(kOutput)) {
  raw_.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | IEXTEN);
  raw_.c_lflag |= ISIG;
  // Enter comes as 13; Ctrl-S and Ctrl-Q are keys, not a stop of the output.
  raw_.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP);
  raw_.c_cc[VMIN] = 1;  // reads follow poll, so they never wait
  raw_.c_cc[VTIME] = 0;

  for (int ch = 0; ch < 256; ++ch) {
    std::string glyph;
    if (utf8_) {
      AppendUtf8(glyph, Cp437ToUnicode(static_cast<std::uint8_t>(ch)));
    } else {
      glyph.push_back(AsciiStandIn(static_cast<std::uint8_t>(ch)));
    }
    std::copy(glyph.begin(), glyph.end(), glyphs_[ch].begin());
    glyphLengths_[ch] = static_cast<std::uint8_t>(glyph.size());
  }
  out_.reserve(64 * 1024);
}

Terminal::~Terminal() { Close(false); }

void Terminal::EnterRawMode() {
  const signals::TerminalHold hold;
  tcsetattr(kInput, TCSANOW, &raw_);
}

void Terminal::QuerySize() {
  winsize size{};
  if (ioctl(kOutput, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    columns_ = size.ws_col;
  } else {
    rows_ = kRows;  // a terminal that does not tell is taken as large enough
    columns_ = kColumns;
  }
}

void Terminal::SetToneOutput(std::unique_ptr<ToneOutput> tones) {
  if (tones) tones_ = std::move(tones);
}

Clock::time_point Terminal::Now() { return Clock::now(); }

short Terminal::Wait(int fd, short events, std::optional<Clock::time_point> deadline, Acts acts) {
  Act(acts);
  const int timeout = deadline ? MillisecondsUntil(Now(), *deadline) : -1;
  const bool woken = acts != Acts::Nothing;
  pollfd fds[2] = {{fd, events, 0}, {woken ? signals::WakeDescriptor() : -1, POLLIN, 0}};
  const int ready = poll(fds, 2, woken ? signals::WaitLimit(timeout) : timeout);
  if (fds[1].revents != 0) signals::DrainWake();
  Act(acts);
  return ready > 0 ? fds[0].revents : 0;
}

void Terminal::Act(Acts acts) {
  if (acts == Acts::Nothing) return;
  if (signals::PendingEnd() != 0) {
    needFull_ = true;  // what the terminal shows is no longer known
    signals::ThrowIfEnding();
  }
  if (acts == Acts::Everything) ServiceSignals();
}

void Terminal::ServiceSignals() {
  signals::ThrowIfEnding();
  if (signals::TakeSuspend()) Suspend();
  RedrawIfAsked();
}

void Terminal::RedrawIfAsked() {
  if (!signals::TakeRedraw()) return;
  QuerySize();
  needFull_ = true;
  if (presented_) PaintAll();
}

// A Ctrl-Z that came while the terminal was being written or set: answered
// now as its handler answers the others.
void Terminal::Suspend() {
  signals::StopWithTerminalGivenBack();
  // Continued: the terminal may have been used for anything meanwhile.
  signals::ThrowIfEnding();
  RedrawIfAsked();
}

void Terminal::WaitUntilLargeEnough() {
  while (!LargeEnough()) {
    out_.clear();
    out_ += "\x1b[0m\x1b[2J\x1b[H";
    out_ += kTooSmall;
    {
      const signals::TerminalHold hold;
      WriteAll(out_);
      // Only the notice stands: Ctrl-Z leaves the row below it.
      signals::SetLeaveBytes("\x1b[0m\r\n\x1b[J");
    }
    bool resized = false;
    while (!resized) {
      // Only an end is acted on there: a redraw asked for now is this loop's.
      Wait(-1, 0, std::nullopt, Acts::Ends);
      if (signals::TakeSuspend()) {
        signals::StopWithTerminalGivenBack();
        resized = true;
      }
      if (signals::TakeRedraw()) resized = true;
    }
    QuerySize();
  }
  needFull_ = true;
}

namespace {
// The rows of the screen (bits 1 to kRows) among `rows`, one by one.
template <typename Each>
void ForEachRow(std::uint32_t rows, Each each) {
  for (rows &= ((1U << kRows) - 1) << 1; rows != 0; rows &= rows - 1) each(__builtin_ctz(rows));
}
}  // namespace

void Terminal::Present(const Screen& screen) {
  ServiceSignals();
  wantedRow_ = screen.Row();
  wantedColumn_ = screen.Column();
  presented_ = true;
  // only the rows written since the last time can differ from what was sent
  if (needFull_) {
    ForEachRow(screen.DirtyRows(), [&](int row) {
      for (int column = 1; column <= kColumns; ++column) SentAt(row, column) = screen.At(row, column);
    });
    PaintAll();
  } else {
    PaintChanges(screen, screen.DirtyRows());
  }
  // A Ctrl-Z that came while the screen was sent is answered before the
  // program goes on to what may wait for long.
  if (signals::TakeSuspend()) Suspend();
}

void Terminal::PaintAll() {
  if (!LargeEnough()) WaitUntilLargeEnough();
  out_.clear();
  out_ += "\x1b[0m\x1b[2J";
  sentAttribute_ = -1;
  cursorRow_ = 0;
  cursorColumn_ = 0;
  rowsDrawn_ = rows_ >= kRows ? kRows : kRows - 1;
  for (int row = 1; row <= rowsDrawn_; ++row) {
    for (int column = 1; column <= kColumns; ++column) AppendCell(row, column, SentAt(row, column));
  }
  SendPaint();
}

void Terminal::PaintChanges(const Screen& screen, std::uint32_t rows) {
  out_.clear();
  ForEachRow(rows, [&](int row) {
    for (int column = 1; column <= kColumns; ++column) {
      const Cell cell = screen.At(row, column);
      Cell& sent = SentAt(row, column);
      if (cell == sent) continue;
      sent = cell;
      // a row the terminal does not show is kept for when it does
      if (row <= rowsDrawn_) AppendCell(row, column, cell);
    }
  });
  SendPaint();
}

void Terminal::AppendCell(int row, int column, const Cell& cell) {
  // the right half of a two-cell character came with its left half
  if (cell.character == kRightHalf && utf8_) return;
  if (cursorRow_ != row || cursorColumn_ != column) AppendCursorTo(row, column);
  if (cell.attribute != sentAttribute_) AppendAttribute(cell.attribute);
  if (cell.character == 0 || !utf8_) {
    out_.append(glyphs_[cell.ch].data(), glyphLengths_[cell.ch]);
    // After column 80 the terminal's cursor may wait at the edge or
    // stand beyond it; either way the next cell is addressed afresh.
    cursorColumn_ = column < kColumns ? column + 1 : 0;
  } else {
    AppendUtf8(out_, cell.character);
    // Whatever width the terminal gives a character beyond the code
    // page, the next cell is addressed afresh, so that the rest of the
    // row stands where it should.
    cursorColumn_ = 0;
  }
}

void Terminal::SendPaint() {
  const int row = std::min(wantedRow_, rowsDrawn_);
  if (cursorRow_ != row || cursorColumn_ != wantedColumn_) AppendCursorTo(row, wantedColumn_);
  needFull_ = false;
  const signals::TerminalHold hold;
  if (!out_.empty()) WriteAll(out_);
  UpdateLeaveBytes();
}

void Terminal::AppendNumber(int number) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  while (count > 0) out_.push_back(digits[--count]);
}

void Terminal::AppendCursorTo(int row, int column) {
  out_ += "\x1b[";
  AppendNumber(row);
  out_.push_back(';');
  AppendNumber(column);
  out_.push_back('H');
  cursorRow_ = row;
  cursorColumn_ = column;
}

void Terminal::AppendAttribute(std::uint8_t attribute) {
  const int foreground = ForegroundOf(attribute);
  out_ += BlinksOf(attribute) ? "\x1b[0;5;" : "\x1b[0;";
  AppendNumber(foreground < 8 ? 30 + kAnsiColour[foreground] : 90 + kAnsiColour[foreground - 8]);
  out_.push_back(';');
  AppendNumber(40 + kAnsiColour[BackgroundOf(attribute)]);
  out_.push_back('m');
  sentAttribute_ = attribute;
}

void Terminal::Gone() {
  gone_ = true;
  needFull_ = true;
  throw ProgramEnd{128 + SIGHUP};
}

void Terminal::WriteAll(const std::string& bytes) {
  if (gone_) Gone();
  const signals::TerminalHold hold;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t written = write(kOutput, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
      // A write cut short by an end request: the rest could block again.
      if (done < bytes.size()) Act(Acts::Ends);
      continue;
    }
    if (written < 0 && errno == EINTR) {
      Act(Acts::Ends);
      continue;
    }
    if (written < 0 && errno == EAGAIN) {
      Wait(kOutput, POLLOUT, std::nullopt, Acts::Ends);
      continue;
    }
    Gone();  // EIO, ENXIO, EPIPE or nothing written: nobody reads any more
  }
}

void Terminal::WriteBestEffort(const std::string& bytes) {
  if (gone_) return;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const auto until = Now() + std::chrono::milliseconds(kCloseWaitMilliseconds);
    const short ready = Wait(kOutput, POLLOUT, until, Acts::Nothing);
    if (ready == 0 || (ready & (POLLERR | POLLHUP | POLLNVAL)) != 0) return;
    const ssize_t written = write(kOutput, bytes.data() + done, bytes.size() - done);
    if (written > 0) {
      done += static_cast<std::size_t>(written);
    } else if (written < 0 && (errno == EINTR || errno == EAGAIN)) {
      continue;
    } else {
      if (written < 0 && IsGoneError(errno)) gone_ = true;
      return;
    }
  }
}

void Terminal::AppendLeaveBelow(std::string& out) const {
  out += "\x1b[0m";
  if (!presented_) return;
  // Below what the screen shows: below its last row that holds any
  // character, and at least below the screen's cursor. A line feed on the
  // last row scrolls the terminal, so the row below always exists.
  const int drawn = rowsDrawn_ > 0 ? rowsDrawn_ : kRows - 1;
  int row = std::min(wantedRow_, drawn);
  for (int r = drawn; r > row; --r) {
    bool shows = false;
    for (int column = 1; column <= kColumns && !shows; ++column) {
      const std::uint8_t ch = SentAt(r, column).ch;
      shows = ch != ' ' && ch != 0;
    }
    if (shows) {
      row = r;
      break;
    }
  }
  out += "\x1b[";
  out += std::to_string(row);
  out += ";1H\r\n\x1b[J";
}

void Terminal::UpdateLeaveBytes() {
  leave_.clear();
  AppendLeaveBelow(leave_);
  const signals::TerminalHold hold;
  signals::SetLeaveBytes(leave_);
}

void Terminal::Close(bool clearScreen) {
  if (closed_) return;
  closed_ = true;
  const signals::TerminalHold hold;
  signals::DisarmSuspend();
  signals::SetRedraw(nullptr, nullptr);
  std::string last;
  if (clearScreen) {
    last = "\x1b[0m\x1b[2J\x1b[H";
  } else {
    AppendLeaveBelow(last);
  }
  WriteBestEffort(last);
  // TCSANOW: keys typed ahead are left for the shell.
  tcsetattr(kInput, TCSANOW, &original_);
}

void Terminal::ReadInput() {
  char byte = 0;
  const ssize_t got = read(kInput, &byte, 1);
  if (got > 0) {
    decoder_.Feed(std::string_view(&byte, 1));
    if (decoder_.Holding()) heldSince_ = Now();
    return;
  }
  if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
  // End of input or a read error: the terminal has hung up.
  Gone();
}

std::optional<KeyEvent> Terminal::WaitKey(std::optional<Clock::time_point> deadline) {
  bool looked = false;
  for (;;) {
    if (auto key = decoder_.Next()) return key;
    const Clock::time_point now = Now();
    const Clock::time_point heldUntil = heldSince_ + (decoder_.HoldingSequence() ? kSequenceWait : kEscapeWait);
    if (decoder_.Holding() && now >= heldUntil) {
      decoder_.Flush();
      continue;
    }
    if (deadline && now >= *deadline && looked) return std::nullopt;
    std::optional<Clock::time_point> wakeAt = deadline;
    if (decoder_.Holding() && (!wakeAt || heldUntil < *wakeAt)) wakeAt = heldUntil;
    const short ready = Wait(kInput, POLLIN, wakeAt, Acts::Everything);
    looked = true;
    if ((ready & POLLIN) != 0) {
      ReadInput();
    } else if ((ready & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      Gone();
    }
  }
}

bool Terminal::WaitUntilKeyWaits(Clock::time_point deadline) {
  for (;;) {
    // A key decoded, or one begun; a reply that has begun is no key.
    if (decoder_.HasKey() || (decoder_.Holding() && !decoder_.HoldingSequence())) return true;
    if (Now() >= deadline) return false;
    // Only looked at: the key stays in the terminal for whoever reads next,
    // the shell included.
    const short ready = Wait(kInput, POLLIN, deadline, Acts::Everything);
    if ((ready & POLLIN) != 0) return true;
    if ((ready & (POLLHUP | POLLERR | POLLNVAL)) != 0) Gone();
  }
}

void Terminal::SleepUntil(Clock::time_point until) {
  while (Now() < until) Wait(-1, 0, until, Acts::Everything);
}

void Terminal::Sound(int hertz, Clock::duration length) { tones_->Play(hertz, length); }

void Terminal::Beep() { WriteAll(std::string(1, '\a')); }

void Terminal::DiscardTypeAhead() {
  tcflush(kInput, TCIFLUSH);
  decoder_.Clear();
}

}  // namespace folimatic
