// The console on its backend: writes into the screen, flushes at a bounded
// rate and whenever the program waits, keys, tones, and the line editor.
#include "platform/console.h"

#include <algorithm>

#include "platform/answers.h"

namespace folimatic {

namespace {
// The terminal is brought up to date at most this often while the program
// writes, and always when it waits.
constexpr auto kFrameInterval = std::chrono::milliseconds(16);
// How long PollKey idles when no key waits.
constexpr auto kPollIdle = std::chrono::milliseconds(10);
constexpr int kMaxAnswerLength = 255;

Clock::duration TicksToDuration(double ticks) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ticks / kTicksPerSecond));
}
}  // namespace

Console::Console(ConsoleBackend& backend, bool utf8) : backend_(backend), utf8_(utf8) {}

void Console::AfterWriteSlow() {
  if (screen_.BeepsPending()) {
    for (int beeps = screen_.TakeBeeps(); beeps > 0; --beeps) backend_.Beep();
  }
  if (writesSinceClockCheck_ < kWritesPerClockCheck) return;
  writesSinceClockCheck_ = 0;
  FlushIfDue();
}

void Console::CatchUpNow() {
  // the drawing writes through the console, which defers nothing meanwhile
  DeferredDrawing* const drawing = deferred_;
  deferred_ = nullptr;
  struct Again {
    Console& console;
    DeferredDrawing* drawing;
    ~Again() { console.deferred_ = drawing; }
  } again{*this, drawing};
  drawing->CatchUp();
}

void Console::FlushIfDue() {
  if (backend_.Now() - lastFlush_ >= kFrameInterval) Flush();
}

void Console::Flush() {
  CatchUp();
  lastFlush_ = backend_.Now();
  if (!screen_.Dirty()) return;
  backend_.Present(screen_);
  screen_.ClearDirty();
}

void Console::ClearScreen() {
  CatchUp();
  screen_.Clear();
  AfterWrite();
}

void Console::SetColour(int foreground, int background) {
  CatchUp();
  screen_.SetColour(foreground, background);
}

void Console::TabTo(int column) {
  CatchUp();
  screen_.TabTo(column);
  AfterWrite();
}

KeyEvent Console::NextKey() {
  Flush();
  return *backend_.WaitKey(std::nullopt);
}

char Console::ReadKey() {
  const KeyEvent key = NextKey();
  return key.special == SpecialKey::None ? static_cast<char>(key.ch) : '\0';
}

std::string Console::PollKey() {
  Flush();
  const std::optional<KeyEvent> key = backend_.WaitKey(backend_.Now() + kPollIdle);
  if (!key) return {};
  return std::string(1, key->special == SpecialKey::None ? static_cast<char>(key->ch) : '\0');
}

void Console::PlayTone(int hertz, double ticks) {
  Flush();
  if (backend_.Now() < toneEnds_) backend_.SleepUntil(toneEnds_);
  const Clock::duration length = TicksToDuration(ticks);
  backend_.Sound(hertz, length);
  toneEnds_ = backend_.Now() + length;
}

void Console::Pause(int seconds) {
  Flush();
  if (seconds > 0) backend_.WaitUntilKeyWaits(backend_.Now() + std::chrono::seconds(seconds));
}

void Console::DiscardTypeAhead() { backend_.DiscardTypeAhead(); }

// The line editor: the answer is edited in place from the cursor on, over
// as many rows as it needs up to the end of the text view. With
// `names`, Tab completes the name that ends at the cursor.
std::string Console::EditLine(const name_completion::NameCompleter* names) {
  if (screen_.WrapPending()) screen_.NewLine();
  const int startRow = screen_.Row();
  const int startColumn = screen_.Column();
  const int lastRow = std::max(startRow, 24);
  const int room = (lastRow - startRow) * kColumns + (kColumns - startColumn + 1);
  const int capacity = std::clamp(room, 1, kMaxAnswerLength);
  const auto place = [&](int index, int& row, int& column) {
    const int cell = (startColumn - 1) + index;
    row = startRow + cell / kColumns;
    column = cell % kColumns + 1;
  };

  std::string typed;
  int position = 0;
  bool overwrite = false;
  int shown = 0;  // cells of the field written so far
  const auto show = [&] {
    const int upTo = std::max<int>(shown, static_cast<int>(typed.size()));
    for (int i = 0; i < upTo; ++i) {
      int row = 0;
      int column = 0;
      place(i, row, column);
      screen_.PutGlyph(row, column, i < static_cast<int>(typed.size()) ? static_cast<std::uint8_t>(typed[i]) : ' ');
    }
    shown = static_cast<int>(typed.size());
    int row = 0;
    int column = 0;
    place(std::min(position, capacity - 1), row, column);
    screen_.MoveCursor(row, column);
  };

  // The name is what stands before the cursor, without the blanks and the
  // double quote that may open the answer.
  const auto complete = [&] {
    std::size_t start = 0;
    while (start < static_cast<std::size_t>(position) && typed[start] == ' ') ++start;
    if (start < static_cast<std::size_t>(position) && typed[start] == '"') ++start;
    const std::string_view name = std::string_view(typed).substr(start, static_cast<std::size_t>(position) - start);
    const name_completion::Completion completion = names->Complete(name);
    const bool fits = static_cast<int>(typed.size() + completion.added.size()) <= capacity;
    if (completion.matches != 1 || !fits) backend_.Beep();
    if (!fits) return;
    typed.insert(static_cast<std::size_t>(position), completion.added);
    position += static_cast<int>(completion.added.size());
  };

  for (;;) {
    const KeyEvent key = NextKey();
    switch (key.special) {
      case SpecialKey::Left:
        position = std::max(0, position - 1);
        break;
      case SpecialKey::Right:
        position = std::min<int>(static_cast<int>(typed.size()), position + 1);
        break;
      case SpecialKey::Home:
        position = 0;
        break;
      case SpecialKey::End:
        position = static_cast<int>(typed.size());
        break;
      case SpecialKey::Insert:
        overwrite = !overwrite;
        break;
      case SpecialKey::Delete:
        if (position < static_cast<int>(typed.size())) typed.erase(static_cast<std::size_t>(position), 1);
        break;
      case SpecialKey::None:
        if (key.ch == 13) {
          int row = startRow;
          int column = 0;
          if (!typed.empty()) place(static_cast<int>(typed.size()) - 1, row, column);
          screen_.MoveCursor(row, 1);
          screen_.NewLine();
          AfterWrite();
          return typed;
        }
        if (key.ch == 8) {
          if (position > 0) typed.erase(static_cast<std::size_t>(--position), 1);
        } else if (key.ch == 27) {
          typed.clear();
          position = 0;
        } else if (key.ch == 9 && names != nullptr) {
          complete();
        } else if (key.ch >= 32 && key.ch != 127) {
          const char ch = static_cast<char>(key.ch);
          if (overwrite && position < static_cast<int>(typed.size())) {
            typed[static_cast<std::size_t>(position++)] = ch;
          } else if (static_cast<int>(typed.size()) < capacity) {
            typed.insert(typed.begin() + position++, ch);
          }
        }
        break;
      default:
        break;  // other keys without a character do nothing here
    }
    show();
  }
}

std::string Console::AskText(std::string_view prompt) { return AskTextAnswer(prompt, nullptr); }

std::string Console::AskName(std::string_view prompt, const name_completion::NameCompleter& names) {
  return AskTextAnswer(prompt, &names);
}

std::string Console::AskTextAnswer(std::string_view prompt, const name_completion::NameCompleter* names) {
  for (;;) {
    WriteText(prompt, Ending::SameLine);
    WriteText("? ", Ending::SameLine);
    const answers::TextAnswer answer = answers::ParseText(EditLine(names));
    if (answer.verdict == answers::Verdict::Accepted) return answer.text;
    WriteText("", Ending::NewLine);
    WriteText("Redo from start", Ending::NewLine);
  }
}

std::int16_t Console::AskNumber(std::string_view prompt) {
  for (;;) {
    WriteText(prompt, Ending::SameLine);
    WriteText("? ", Ending::SameLine);
    const answers::NumberAnswer answer = answers::ParseNumber(EditLine());
    if (answer.verdict == answers::Verdict::Accepted) return answer.value;
    WriteText(answer.verdict == answers::Verdict::Overflow ? "Overflow" : "", Ending::NewLine);
    WriteText("Redo from start", Ending::NewLine);
  }
}

}  // namespace folimatic
