// A line as it comes from a source file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace folimatic {

// The text is where the reader keeps it: it stays as it is until the next
// line is read from the same channel (asking whether the text is at its end
// leaves it alone). A job that changes a line changes its own copy.
struct SourceLine {
  std::string_view text;
  // True when the text's bytes may be shown and counted one by one: none is
  // below 32 (no form feed, nothing that acts on a screen or a printer) and
  // the line is not UTF-8 text. False says only that there may be such a
  // byte, or that the line is UTF-8 text.
  bool plain = true;
  // The line comes from a source of UTF-8 text (see LineReader::Utf8Text):
  // it is shown, and laid out on the printer, by its characters. Such a
  // line is never plain.
  bool utf8 = false;
  // The job's own copy, once it has taken one.
  std::string copy;

  // Copies the text into `copy` (once) so that the job may change it.
  std::string& Own() {
    if (text.data() != copy.data() || text.size() != copy.size()) {
      copy.assign(text);
      text = copy;
    }
    return copy;
  }
  // After a change of `copy`.
  void Changed() {
    text = copy;
    plain = false;
  }
};

// Whole lines at hand, one after the other in a block, each of bytes from 32
// up and tabs (no form feed, nothing else that acts on a screen or a
// printer) and ended as the source ends its lines: line i is text.substr(starts[i], lengths[i]),
// and its end runs to starts[i + 1] (there is one start more than lines).
// The views stay as long as a SourceLine's would.
struct LineRun {
  std::string_view text;
  const std::uint32_t* starts = nullptr;
  const std::uint32_t* lengths = nullptr;
  std::size_t lines = 0;
  // Every line ends in the bytes a new file ends its lines with (10 in a
  // Linux text file, 13 10 otherwise), so that the run's bytes are those
  // lines as a new file takes them.
  bool newFileEnds = false;
  // Some line holds a tab: the lines are not plain.
  bool tabs = false;
  // The source is UTF-8 text (see SourceLine::utf8): the lines are not
  // plain.
  bool utf8 = false;

  std::string_view Line(std::size_t i) const { return text.substr(starts[i], lengths[i]); }
  // Line i as ReadLine gives it.
  SourceLine At(std::size_t i) const { return SourceLine{Line(i), !tabs && !utf8, utf8, {}}; }
  // The lines with their ends, as they stand in the block.
  std::string_view Bytes() const { return lines == 0 ? std::string_view{} : text.substr(starts[0], starts[lines] - starts[0]); }
  // The first `count` lines, and the lines after them.
  LineRun First(std::size_t count) const { return {text, starts, lengths, count, newFileEnds, tabs, utf8}; }
  LineRun After(std::size_t count) const {
    return {text, starts + count, lengths + count, lines - count, newFileEnds, tabs, utf8};
  }
};

// A counted line that holds a tab: where it starts in the counted bytes, its
// index among the lines, and where its first tab stands in it.
struct CountedTab {
  std::uint32_t start;
  std::uint32_t line;
  std::uint32_t firstTab;
};

// Whole lines counted in one go, of bytes from 32 up, tabs and the form
// feeds that CountLimits lets through: their bytes with their ends, as a new
// file takes them (each ends in a 10, in a file of 13 10 ends after its 13).
// The view stays as long as a run's would.
struct CountedLines {
  std::string_view bytes;
  std::size_t lines = 0;
  // The source is UTF-8 text: the lines are shown by their characters.
  bool utf8 = false;
  // Some line may hold a tab (none does when false): such a line is not
  // plain (a tab shows as the blanks up to the next tab stop).
  bool tabs = false;
  // How many form feeds they hold: each a blank to whoever writes or shows
  // them (see CountLimits); and how many of the lines hold one or more.
  std::size_t formFeeds = 0;
  std::size_t formFeedLines = 0;
  // The lines that hold a tab, in their order (the reader's, until it
  // counts again; none when `tabs` is false).
  const CountedTab* tabbed = nullptr;
  std::size_t tabbedCount = 0;
};

// Whoever keeps views into the runs a reader gave past the next read: told
// before the reader reuses the bytes and the lines' starts that they point
// into, or lets them go.
class RunKeeper {
 public:
  virtual void LettingGoOfRuns() = 0;

 protected:
  ~RunKeeper() = default;
};

}  // namespace folimatic
