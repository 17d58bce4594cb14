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
  ++flushHolds_;
  struct Again {
    Console& console;
    DeferredDrawing* drawing;
    ~Again() {
      console.deferred_ = drawing;
      --console.flushHolds_;
    }
  } again{*this, drawing};
  drawing->CatchUp();
}

void Console::FlushIfDue() {
  if (flushHolds_ == 0 && backend_.Now() - lastFlush_ >= kFrameInterval) Flush();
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

namespace {

bool IsCharacter(const KeyEvent& key, std::uint8_t ch) { return key.special == SpecialKey::None && key.ch == ch; }

// The line editor's answer, edited in place from the cursor on, over as many
// rows as it needs up to the end of the text view.
class AnswerField {
 public:
  explicit AnswerField(Screen& screen);

  const std::string& Typed() const { return typed_; }
  std::size_t Position() const { return static_cast<std::size_t>(position_); }
  std::size_t Capacity() const { return static_cast<std::size_t>(capacity_); }

  // A key other than Enter: the moves, Insert, Delete, Backspace, Esc and
  // the characters typed; other keys do nothing.
  void Edit(const KeyEvent& key);
  // `text` put at the cursor, which moves past it.
  void InsertAtCursor(std::string_view text);
  // The answer and the cursor shown.
  void Show();
  // After Enter: the cursor at the start of the row after the answer's.
  void Leave();

 private:
  struct Place {
    int row;
    int column;
  };
  Place PlaceOf(int index) const {
    const int cell = (startColumn_ - 1) + index;
    return {startRow_ + cell / kColumns, cell % kColumns + 1};
  }
  int Size() const { return static_cast<int>(typed_.size()); }
  void Type(std::uint8_t ch);

  Screen& screen_;
  int startRow_ = 0;
  int startColumn_ = 0;
  int capacity_ = 1;
  std::string typed_;
  int position_ = 0;
  bool overwrite_ = false;
  int shown_ = 0;  // cells of the field written so far
};

AnswerField::AnswerField(Screen& screen) : screen_(screen) {
  if (screen_.WrapPending()) screen_.NewLine();
  startRow_ = screen_.Row();
  startColumn_ = screen_.Column();
  const int lastRow = std::max(startRow_, 24);
  const int room = (lastRow - startRow_) * kColumns + (kColumns - startColumn_ + 1);
  capacity_ = std::clamp(room, 1, kMaxAnswerLength);
}

void AnswerField::Edit(const KeyEvent& key) {
  switch (key.special) {
    case SpecialKey::Left:
      position_ = std::max(0, position_ - 1);
      break;
    case SpecialKey::Right:
      position_ = std::min(Size(), position_ + 1);
      break;
    case SpecialKey::Home:
      position_ = 0;
      break;
    case SpecialKey::End:
      position_ = Size();
      break;
    case SpecialKey::Insert:
      overwrite_ = !overwrite_;
      break;
    case SpecialKey::Delete:
      if (position_ < Size()) typed_.erase(Position(), 1);
      break;
    case SpecialKey::None:
      Type(key.ch);
      break;
    default:
      break;  // other keys without a character do nothing here
  }
}

void AnswerField::Type(std::uint8_t ch) {
  if (ch == 8) {
    if (position_ > 0) typed_.erase(static_cast<std::size_t>(--position_), 1);
  } else if (ch == 27) {
    typed_.clear();
    position_ = 0;
  } else if (ch >= 32 && ch != 127) {
    if (overwrite_ && position_ < Size()) {
      typed_[static_cast<std::size_t>(position_++)] = static_cast<char>(ch);
    } else if (Size() < capacity_) {
      typed_.insert(typed_.begin() + position_++, static_cast<char>(ch));
    }
  }
}

void AnswerField::InsertAtCursor(std::string_view text) {
  typed_.insert(Position(), text);
  position_ += static_cast<int>(text.size());
}

void AnswerField::Show() {
  const int upTo = std::max(shown_, Size());
  for (int i = 0; i < upTo; ++i) {
    const Place place = PlaceOf(i);
    const char shown = i < Size() ? typed_[static_cast<std::size_t>(i)] : ' ';
    screen_.PutGlyph(place.row, place.column, static_cast<std::uint8_t>(shown));
  }
  shown_ = Size();
  const Place cursor = PlaceOf(std::min(position_, capacity_ - 1));
  screen_.MoveCursor(cursor.row, cursor.column);
}

void AnswerField::Leave() {
  const int lastRow = typed_.empty() ? startRow_ : PlaceOf(Size() - 1).row;
  screen_.MoveCursor(lastRow, 1);
  screen_.NewLine();
}

// Tab at a name question: the name is what stands before the cursor, without
// the blanks and the double quote that may open the answer. A beep when no
// name or more than one fits, or when the completion would not fit.
void CompleteName(AnswerField& field, const name_completion::NameCompleter& names, ConsoleBackend& backend) {
  const std::string_view typed = field.Typed();
  const std::size_t end = field.Position();
  std::size_t start = 0;
  while (start < end && typed[start] == ' ') ++start;
  if (start < end && typed[start] == '"') ++start;
  const name_completion::Completion completion = names.Complete(typed.substr(start, end - start));
  const bool fits = typed.size() + completion.added.size() <= field.Capacity();
  if (completion.matches != 1 || !fits) backend.Beep();
  if (fits) field.InsertAtCursor(completion.added);
}

}  // namespace

// With `names`, Tab completes the name that ends at the cursor.
std::string Console::EditLine(const name_completion::NameCompleter* names) {
  AnswerField field(screen_);
  for (KeyEvent key = NextKey(); !IsCharacter(key, 13); key = NextKey()) {
    if (names != nullptr && IsCharacter(key, 9)) {
      CompleteName(field, *names, backend_);
    } else {
      field.Edit(key);
    }
    field.Show();
  }
  field.Leave();
  AfterWrite();
  return field.Typed();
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
