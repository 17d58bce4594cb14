#include "platform/line_reader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

#include "platform/byte_scan.h"
#include "platform/utf8_text.h"

namespace folimatic {

namespace {
constexpr char kEndOfText = 26;
// Room behind a block's bytes for the 0 put there and for looking at 64
// bytes at a time.
constexpr std::size_t kSlack = 64;
}  // namespace

namespace {

// Of 64 bytes, one bit each: the 10s, the 13s, and every byte below 32.
struct EndBits {
  std::uint64_t feeds = 0;
  std::uint64_t crs = 0;
  std::uint64_t controls = 0;
};

// Three looks at the same 64 bytes, which stay at hand.
EndBits EndBitsBy16(const char* at) { return {ByteBits64(at, 10), ByteBits64(at, 13), ControlBits64(at)}; }

#if defined(__SSE2__)
// The same 32 bytes at a time, where the processor can.
[[gnu::target("avx2")]] EndBits EndBitsBy32(const char* at) {
  const __m256i lf = _mm256_set1_epi8(10);
  const __m256i cr = _mm256_set1_epi8(13);
  const __m256i top = _mm256_set1_epi8(31);
  EndBits bits;
  for (int part = 0; part < 2; ++part) {
    const __m256i bytes = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32 * part));
    const int shift = 32 * part;
    // (a lambda here would not be built for the same processor)
    bits.feeds |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, lf)))}
                  << shift;
    bits.crs |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(bytes, cr)))}
                << shift;
    bits.controls |= std::uint64_t{static_cast<std::uint32_t>(
                         _mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_max_epu8(bytes, top), top)))}
                     << shift;
  }
  return bits;
}
#endif

// Of 64 bytes from `base`: the lines that hold one of the tabs `tabBits`
// (none before the open line, which starts at `lineStart`), each once, into
// `tabbed`: where it starts in the data, its index (`lines` end before
// these bytes, whose ends are `ends`), and its first tab. A line whose tab
// came in bytes before is there already.
[[gnu::always_inline]] inline void NoteTabbedLines(std::uint64_t tabBits, std::uint64_t ends, std::size_t base,
                                                   std::size_t lineStart, std::size_t lines,
                                                   std::vector<CountedTab>& tabbed) {
  while (tabBits != 0) {
    const int tab = __builtin_ctzll(tabBits);
    const std::uint64_t endsBefore = ends & ((std::uint64_t{1} << tab) - 1);
    const auto index = static_cast<std::uint32_t>(lines + static_cast<std::size_t>(__builtin_popcountll(endsBefore)));
    const std::size_t start =
        endsBefore != 0 ? base + 64 - static_cast<std::size_t>(__builtin_clzll(endsBefore)) : lineStart;
    if (tabbed.empty() || tabbed.back().line != index) {
      tabbed.push_back(CountedTab{static_cast<std::uint32_t>(start), index,
                                  static_cast<std::uint32_t>(base + static_cast<std::size_t>(tab) - start)});
    }
    // the line's other tabs are passed: the next tab is in a later line
    const std::uint64_t endsAfter = ends & ~endsBefore;
    if (endsAfter == 0) return;
    tabBits &= ~((std::uint64_t{2} << __builtin_ctzll(endsAfter)) - 1);  // (2 << 63 is 0: none left)
  }
}

// The lines counted from `start` in `data` as CountRun counts them, 64
// bytes at a time, none longer than `longest` (64 or more); `start` moves
// past them. Into `counted`: how many form feeds they hold, how many of
// the lines hold one or more, and whether one may hold a tab; into
// `tabbed`, the lines that hold one (their starts in `data`). (TakeLines
// finds its lines' ends and stops in the same masks.)
template <EndBits (*Bits)(const char*)>
[[gnu::always_inline]] inline std::size_t CountLines(const char* data, std::size_t& startOut, bool linuxText,
                                                     std::size_t longest, CountLimits limits,
                                                     CountedLines& counted, std::vector<CountedTab>& tabbed) {
  if (limits.lines == 0) return 0;
  // (in a register: a byte of the data might be the caller's, as far as the
  // compiler knows, so that a start moved through the reference would be
  // stored at every 64 bytes)
  std::size_t start = startOut;
  const std::size_t endSize = linuxText ? 1 : 2;
  // no end at or past this byte is taken
  const std::size_t byteEnd = limits.bytes > SIZE_MAX - start ? SIZE_MAX : start + limits.bytes;
  std::size_t lines = 0;
  std::size_t base = start & ~std::size_t{63};
  std::uint64_t from = ~std::uint64_t{0} << (start & 63);  // the bits at and after start
  std::uint64_t crBefore = 0;  // the 13 in the byte before base, at bit 0
  std::size_t feedsPassed = 0;  // the form feeds gone over
  std::size_t feedsAfter = 0;   // those of them in the line not yet ended
  for (;;) {
    const EndBits bits = Bits(data + base);
    std::uint64_t other = bits.controls & ~bits.feeds;
    std::uint64_t passed = 0;  // the form feeds of these 64 bytes gone over
    std::uint64_t lost = 0;  // a 10 without its 13, or a 13 without its 10
    std::uint64_t crs = 0;
    if (!linuxText) {
      crs = bits.crs & from;
      other &= ~crs;
      lost = bits.feeds ^ ((crs << 1) | crBefore);
    }
    // (the text ends at a byte below 32: a 0 or a 26)
    if (other != 0) {
      // tabs are counted over (told as may be: one may lie in a line that
      // the count then stops before)
      const std::uint64_t tabBits = ByteBits64(data + base, '\t') & from;
      if (tabBits != 0) {
        counted.tabs = true;
        // (bytes that the loop below broke off at are looked at again here:
        // the lines after the open one that it noted are not yet counted)
        while (!tabbed.empty() && tabbed.back().line > lines) tabbed.pop_back();
        NoteTabbedLines(tabBits, bits.feeds & from, base, start, lines, tabbed);
      }
      other &= ~tabBits;
    }
    if (other != 0 && limits.formFeeds > feedsPassed) {
      // the form feeds gone over; one past them stops the count
      std::uint64_t feeds = ByteBits64(data + base, '\f') & other & from;
      auto over = static_cast<std::size_t>(__builtin_popcountll(feeds));
      if (over > limits.formFeeds - feedsPassed) {
        over = limits.formFeeds - feedsPassed;
        std::uint64_t first = 0;
        for (std::size_t i = 0; i < over; ++i, feeds &= feeds - 1) first |= feeds & (~feeds + 1);
        feeds = first;
      }
      other &= ~feeds;
      feedsPassed += over;
      passed = feeds;
    }
    std::uint64_t stops = (other | lost) & from;
    if (byteEnd - base < 64) stops |= std::uint64_t{1} << (byteEnd - base);
    // the ends before the first byte that stops the count
    std::uint64_t ends = bits.feeds & from;
    if (stops != 0) ends &= (std::uint64_t{1} << __builtin_ctzll(stops)) - 1;
    auto count = static_cast<std::size_t>(__builtin_popcountll(ends));
    if (count >= limits.lines - lines) {
      // the last lines wanted: the ends after them are dropped
      for (; count > limits.lines - lines; --count) ends &= ~(std::uint64_t{1} << (63 - __builtin_clzll(ends)));
      stops = 1;
    }
    if (ends != 0) {
      // only the first line of the 64 bytes can be longer than 64
      const std::size_t firstEnd = base + static_cast<std::size_t>(__builtin_ctzll(ends));
      if (firstEnd + 1 - endSize - start > longest) break;
      lines += count;
      start = base + 64 - static_cast<std::size_t>(__builtin_clzll(ends));
      // the form feeds before `start` are in lines counted
      const std::uint64_t before = start - base == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (start - base)) - 1;
      counted.formFeeds += feedsAfter + static_cast<std::size_t>(__builtin_popcountll(passed & before));
      if (passed != 0 || feedsAfter > 0) {
        // An end whose line holds a form feed of these bytes: the borrow
        // from each form feed runs up to the next end and clears it.
        std::uint64_t feedEnds = ends & ~(ends - (passed & before));
        if (feedsAfter > 0) feedEnds |= ends & (~ends + 1);  // the line they were in ends first
        counted.formFeedLines += static_cast<std::size_t>(__builtin_popcountll(feedEnds));
      }
      feedsAfter = static_cast<std::size_t>(__builtin_popcountll(passed & ~before));
    } else {
      feedsAfter += static_cast<std::size_t>(__builtin_popcountll(passed));
    }
    if (stops != 0) break;
    crBefore = crs >> 63;
    base += 64;
    from = ~std::uint64_t{0};
    // Then, while 64 bytes hold nothing that stops the count, their ends
    // are counted (tabs among them, their lines noted); a line is measured
    // only when it may be too long. (A line with form feeds is ended above,
    // where they are counted.)
    for (; feedsAfter == 0 && byteEnd - base >= 64; base += 64) {
      const EndBits whole = Bits(data + base);
      std::uint64_t odd = whole.controls & ~whole.feeds;
      std::uint64_t lost = 0;
      if (!linuxText) {
        odd &= ~whole.crs;
        lost = whole.feeds ^ ((whole.crs << 1) | crBefore);
      }
      if (odd != 0) {
        // (tabs are counted over; a lost end's bit may fall on a tab)
        const std::uint64_t tabBits = ByteBits64(data + base, '\t');
        if ((odd & ~tabBits) != 0) break;
        counted.tabs = true;
        NoteTabbedLines(tabBits, whole.feeds, base, start, lines, tabbed);
      }
      const auto wholeCount = static_cast<std::size_t>(__builtin_popcountll(whole.feeds));
      if (lost != 0 || wholeCount >= limits.lines - lines) break;
      if (base + 63 - start > longest && whole.feeds != 0 &&
          base + static_cast<std::size_t>(__builtin_ctzll(whole.feeds)) + 1 - endSize - start > longest) {
        break;
      }
      lines += wholeCount;
      if (whole.feeds != 0) start = base + 64 - static_cast<std::size_t>(__builtin_clzll(whole.feeds));
      crBefore = whole.crs >> 63;
    }
  }
  // (a line that the count stopped in is not counted)
  while (!tabbed.empty() && tabbed.back().line >= lines) tabbed.pop_back();
  startOut = start;
  return lines;
}

std::size_t CountLinesBy16(const char* data, std::size_t& start, bool linuxText, std::size_t longest,
                           CountLimits limits, CountedLines& counted, std::vector<CountedTab>& tabbed) {
  // (each kind of end in a copy of its own, which looks at no 13 in Linux text)
  return linuxText ? CountLines<EndBitsBy16>(data, start, true, longest, limits, counted, tabbed)
                   : CountLines<EndBitsBy16>(data, start, false, longest, limits, counted, tabbed);
}

#if defined(__SSE2__)
[[gnu::target("avx2")]] std::size_t CountLinesBy32(const char* data, std::size_t& start, bool linuxText,
                                                    std::size_t longest, CountLimits limits,
                                                    CountedLines& counted, std::vector<CountedTab>& tabbed) {
  return linuxText ? CountLines<EndBitsBy32>(data, start, true, longest, limits, counted, tabbed)
                   : CountLines<EndBitsBy32>(data, start, false, longest, limits, counted, tabbed);
}
bool Has32ByteCompares() { return __builtin_cpu_supports("avx2"); }
#else
std::size_t CountLinesBy32(const char* data, std::size_t& start, bool linuxText, std::size_t longest,
                           CountLimits limits, CountedLines& counted, std::vector<CountedTab>& tabbed) {
  return CountLinesBy16(data, start, linuxText, longest, limits, counted, tabbed);
}
bool Has32ByteCompares() { return false; }
#endif

// The whole lines from `start` in `data` with the new file's ends (a lone 10
// in a Linux text file, else a 13 with its 10 right after it), no byte
// below 32 but tabs and none longer than `longest`, up to `most`, looked at
// 64 bytes at a time: each one's start (from where it began) and length,
// as TakeRun gives them; how many. `start` moves past them. `tabs`: whether
// the bytes looked at held a tab, in those lines or after them.
template <EndBits (*Bits)(const char*)>
[[gnu::always_inline]] inline std::size_t TakeLines(const char* data, std::size_t& start, bool linuxText,
                                                    std::size_t longest, std::size_t most, std::uint32_t* starts,
                                                    std::uint32_t* lengths, bool& tabs) {
  const std::size_t first = start;
  std::size_t pos = start;  // (kept in a register)
  const std::size_t endSize = linuxText ? 1 : 2;
  std::size_t lines = 0;
  std::size_t base = pos & ~std::size_t{63};
  std::uint64_t from = ~std::uint64_t{0} << (pos & 63);  // the bits at and after pos
  std::uint64_t crBefore = 0;  // the 13 in the byte before base, at bit 0
  for (;;) {
    const EndBits bits = Bits(data + base);
    // as CountLines: each end at its 10, and every other byte below 32 but
    // a tab, a 10 without its 13 and a 13 without its 10 ends the lines
    std::uint64_t other = bits.controls & ~bits.feeds;
    std::uint64_t lost = 0;
    std::uint64_t crs = 0;
    if (!linuxText) {
      crs = bits.crs & from;
      other &= ~crs;
      lost = bits.feeds ^ ((crs << 1) | crBefore);
    }
    if (other != 0) {
      const std::uint64_t tabBits = ByteBits64(data + base, '\t');
      tabs = tabs || (tabBits & from) != 0;
      other &= ~tabBits;
    }
    const std::uint64_t stops = (other | lost) & from;
    std::uint64_t ends = bits.feeds & from;
    if (stops != 0) ends &= (stops & (~stops + 1)) - 1;
    for (; ends != 0; ends &= ends - 1) {
      const std::size_t end = base + static_cast<std::size_t>(__builtin_ctzll(ends));
      const std::size_t length = end + 1 - endSize - pos;
      if (length > longest || lines == most) break;
      starts[lines] = static_cast<std::uint32_t>(pos - first);
      lengths[lines] = static_cast<std::uint32_t>(length);
      ++lines;
      pos = end + 1;
    }
    if (stops != 0 || ends != 0) break;
    crBefore = crs >> 63;
    base += 64;
    from = ~std::uint64_t{0};
  }
  start = pos;
  return lines;
}

std::size_t TakeLinesBy16(const char* data, std::size_t& pos, bool linuxText, std::size_t longest, std::size_t most,
                          std::uint32_t* starts, std::uint32_t* lengths, bool& tabs) {
  return linuxText ? TakeLines<EndBitsBy16>(data, pos, true, longest, most, starts, lengths, tabs)
                   : TakeLines<EndBitsBy16>(data, pos, false, longest, most, starts, lengths, tabs);
}

#if defined(__SSE2__)
[[gnu::target("avx2")]] std::size_t TakeLinesBy32(const char* data, std::size_t& pos, bool linuxText,
                                                   std::size_t longest, std::size_t most, std::uint32_t* starts,
                                                   std::uint32_t* lengths, bool& tabs) {
  return linuxText ? TakeLines<EndBitsBy32>(data, pos, true, longest, most, starts, lengths, tabs)
                   : TakeLines<EndBitsBy32>(data, pos, false, longest, most, starts, lengths, tabs);
}
#else
std::size_t TakeLinesBy32(const char* data, std::size_t& pos, bool linuxText, std::size_t longest, std::size_t most,
                          std::uint32_t* starts, std::uint32_t* lengths, bool& tabs) {
  return TakeLinesBy16(data, pos, linuxText, longest, most, starts, lengths, tabs);
}
#endif

}  // namespace

LineReader::LineReader(std::size_t maxLength, std::size_t blockSize, std::size_t lookSize, bool wide)
    : maxLength_(maxLength),
      blockSize_(blockSize == 0 ? 1 : blockSize),
      wide_(wide && Has32ByteCompares()),
      lookLimit_(lookSize == 0 ? 1 : lookSize) {
  for (auto& block : blocks_) block = std::make_unique<char[]>(blockSize_ + kSlack);
  data_ = blocks_[0].get();
}

LineReader::~LineReader() { LetRunsGo(); }

std::size_t LineReader::NextControlFurther(std::size_t from) {
  std::size_t base = from & ~std::size_t{63};
  if (base != maskBase_) {
    maskBase_ = base;
    mask_ = ControlBits64(data_ + base);
  }
  std::uint64_t bits = mask_ & (~std::uint64_t{0} << (from & 63));
  while (bits == 0) {
    base += 64;
    maskBase_ = base;
    mask_ = ControlBits64(data_ + base);
    bits = mask_;
  }
  return base + static_cast<std::size_t>(__builtin_ctzll(bits));
}

bool LineReader::Refill(ByteSource& source) {
  if (textOver_) return false;
  if (textEnd_ < end_) {
    // The block holds a 26 at textEnd_: the text is over.
    textOver_ = true;
    return false;
  }
  if (dataOver_) return false;
  if (!looked_) Look(source);
  LetRunsGo();
  if (current_ == lineBlock_) current_ ^= 1;
  data_ = blocks_[current_].get();
  pos_ = end_ = textEnd_ = 0;
  maskBase_ = SIZE_MAX;
  const std::size_t count = Take(source, data_, blockSize_);
  if (count == 0) {
    dataOver_ = true;
    data_[0] = 0;
    return false;
  }
  end_ = count;
  data_[end_] = 0;
  const void* sub = std::memchr(data_, kEndOfText, end_);
  textEnd_ = sub ? static_cast<std::size_t>(static_cast<const char*>(sub) - data_) : end_;
  if (textEnd_ == 0) {
    textOver_ = true;
    return false;
  }
  return true;
}

void LineReader::Look(ByteSource& source) {
  if (!look_) look_ = std::make_unique_for_overwrite<char[]>(lookLimit_);
  // A 13 decides at once; without one the whole start is needed.
  while (lookSize_ < lookLimit_) {
    const std::size_t count = source.Read(look_.get() + lookSize_, lookLimit_ - lookSize_);
    if (count == 0) {
      lookReachedEnd_ = true;
      break;
    }
    const bool carriageReturn = std::memchr(look_.get() + lookSize_, kCr, count) != nullptr;
    lookSize_ += count;
    if (carriageReturn) break;
  }
  const bool linuxText = std::memchr(look_.get(), kCr, lookSize_) == nullptr &&
                         std::memchr(look_.get(), kLf, lookSize_) != nullptr;
  quickEnd_ = linuxText ? kLf : kCr;
  if (lookForUtf8_) {
    // Nothing after a 26 is ever given; a look that took all it may take
    // may have cut a character off.
    const void* const sub = std::memchr(look_.get(), kEndOfText, lookSize_);
    const std::size_t text = sub ? static_cast<std::size_t>(static_cast<const char*>(sub) - look_.get()) : lookSize_;
    utf8Text_ = IsUtf8Text(std::string_view(look_.get(), text), !sub && lookSize_ == lookLimit_);
  }
  looked_ = true;
  if (lookSize_ == 0) look_.reset();
}

std::size_t LineReader::Take(ByteSource& source, char* into, std::size_t size) {
  if (lookTaken_ < lookSize_) {
    const std::size_t count = std::min(size, lookSize_ - lookTaken_);
    std::memcpy(into, look_.get() + lookTaken_, count);
    lookTaken_ += count;
    if (lookTaken_ == lookSize_) look_.reset();  // all handed out
    return count;
  }
  return lookReachedEnd_ ? 0 : source.Read(into, size);
}

bool LineReader::ReadQuicklyToLineFeed(SourceLine& line, std::size_t c) {
  if (data_[c] != quickEnd_ || c - pos_ > maxLength_) return false;
  GiveLine(line, c);
  TakeLineEnd(c, kLf);
  return true;
}

bool LineReader::AtEndAfterSkipping(ByteSource& source) {
  for (;;) {
    if (pos_ >= textEnd_ && !Refill(source)) return true;
    if (data_[pos_] == 0) {
      ++pos_;
      continue;
    }
    if (dropTen_) {
      dropTen_ = false;
      if (data_[pos_] == kLf) {
        ++pos_;
        continue;
      }
    }
    return false;
  }
}

LineReader::Result LineReader::ReadLineSlowly(ByteSource& source, SourceLine& line) {
  const bool atEnd = AtEnd(source);
  line.utf8 = utf8Text_;  // known now that the start has been looked at
  if (atEnd) {
    line.text = {};
    line.plain = !utf8Text_;
    return Result::NoLine;
  }
  lineBlock_ = -1;  // the line before is given up
  bool spilled = false;  // the line so far is in spill_, up to seg
  bool plain = true;
  std::size_t seg = pos_;  // where the line's bytes in this block begin
  // Takes the bytes of this block from seg up to `to` into the line; false
  // when the line would become too long, after cutting it at the longest.
  const auto fits = [&](std::size_t to) {
    const std::size_t have = spilled ? spill_.size() : 0;
    if (have + (to - seg) <= maxLength_) return true;
    const std::size_t cut = seg + (maxLength_ - have);
    if (!spilled) spill_.clear();
    spill_.append(data_ + seg, cut - seg);
    pos_ = cut;
    return false;
  };
  const auto spill = [&](std::size_t to) {
    if (!spilled) spill_.clear();
    spill_.append(data_ + seg, to - seg);
    spilled = true;
  };
  for (;;) {
    const std::size_t c = NextControl(pos_);
    if (c == textEnd_) {
      // The block's text ends inside the line: the line goes on in the next
      // block, or ends with the text.
      if (!fits(c)) break;
      spill(c);
      pos_ = c;
      if (!Refill(source)) {
        line.text = spill_;
        line.plain = plain && !utf8Text_;
        return Result::Line;
      }
      seg = 0;
      continue;
    }
    const char byte = data_[c];
    if (byte == kCr || (byte == kLf && quickEnd_ == kLf)) {
      // (In a Linux text file no 10 stays in a line, so no 13 follows one.)
      const bool followsTen =
          byte == kCr && (c > seg ? data_[c - 1] == kLf : spilled && !spill_.empty() && spill_.back() == kLf);
      if (!followsTen) {
        if (!fits(c)) break;
        if (spilled) {
          spill(c);
          line.text = spill_;
        } else {
          line.text = std::string_view(data_ + seg, c - seg);
          lineBlock_ = current_;
        }
        line.plain = plain && !utf8Text_;
        TakeLineEnd(c, byte);
        return Result::Line;
      }
      plain = false;
    } else if (byte == 0) {
      if (!fits(c)) break;
      spill(c);
      seg = c + 1;
    } else {
      plain = false;
    }
    pos_ = c + 1;
  }
  // Too long: the line's first part is in spill_.
  line.text = spill_;
  line.plain = false;
  return Result::TooLong;
}

bool LineReader::TakeRun(LineRun& run, std::size_t most) {
  if (!TextAhead()) return false;
  if (!runStarts_) {
    // A run lies in one block, and in a block with ends of two bytes each
    // run, with its start more, takes no more than its bytes; with ends of
    // one byte, once the room is taken the lines go one by one. (Only the
    // room the runs take is ever touched.)
    runRoom_ = blockSize_ + 1;
    runStarts_ = std::make_unique_for_overwrite<std::uint32_t[]>(runRoom_);
    runLengths_ = std::make_unique_for_overwrite<std::uint32_t[]>(runRoom_);
  }
  if (runRoomTaken_ + 2 > runRoom_) return false;
  most = std::min(most, runRoom_ - runRoomTaken_ - 1);
  // A line that holds what no run may goes one by one: seen at once.
  std::size_t next = NextControl(pos_);
  if (data_[next] != quickEnd_ && data_[next] != '\t') return false;
  // Most often the lines have the new file's ends, and are taken 64 bytes
  // at a time.
  {
    std::uint32_t* const starts = runStarts_.get() + runRoomTaken_;
    std::uint32_t* const lengths = runLengths_.get() + runRoomTaken_;
    const std::size_t first = pos_;
    bool tabs = false;
    const bool linuxText = quickEnd_ == kLf;
    if (const std::size_t lines =
            wide_ ? TakeLinesBy32(data_, pos_, linuxText, maxLength_, most, starts, lengths, tabs)
                  : TakeLinesBy16(data_, pos_, linuxText, maxLength_, most, starts, lengths, tabs)) {
      maskBase_ = SIZE_MAX;
      GiveRun(run, first, lines, true,
              tabs && std::string_view(data_ + first, pos_ - first).find('\t') != std::string_view::npos);
      return true;
    }
  }
  // What is left for the loop: lines ended by a 13 alone (a line that ends
  // otherwise, or holds what a run may not, is taken by neither).
  if (quickEnd_ == kLf) return false;
  while (data_[next] == '\t') next = NextControl(next + 1);
  if (data_[next] != kCr || data_[next + 1] == kLf) return false;
  // As ReadQuickly line by line, on copies of the reader's place that stay
  // in registers.
  const char* const data = data_;
  const std::size_t textEnd = textEnd_;
  const std::size_t first = pos_;
  std::size_t pos = pos_;
  std::size_t base = maskBase_;
  std::uint64_t mask = mask_;
  std::uint32_t* const starts = runStarts_.get() + runRoomTaken_;
  std::uint32_t* const lengths = runLengths_.get() + runRoomTaken_;
  std::size_t lines = 0;
  bool tabs = false;
  // the first byte below 32 from `from` (there is one at textEnd)
  const auto nextControl = [&](std::size_t from) {
    if ((from & ~std::size_t{63}) != base) {
      base = from & ~std::size_t{63};
      mask = ControlBits64(data + base);
    }
    std::uint64_t bits = mask & (~std::uint64_t{0} << (from & 63));
    while (bits == 0) {
      base += 64;
      mask = ControlBits64(data + base);
      bits = mask;
    }
    return base + static_cast<std::size_t>(__builtin_ctzll(bits));
  };
  while (lines < most) {
    std::size_t c = nextControl(pos);
    // a tab stays in the line (the byte at textEnd is none)
    bool lineTabs = false;
    while (data[c] == '\t') {
      lineTabs = true;
      c = nextControl(c + 1);
    }
    // (a 13 with its 10 ends the run: such lines go 64 bytes at a time)
    if (c >= textEnd || data[c] != kCr || c - pos > maxLength_ || (c + 1 < textEnd && data[c + 1] == kLf)) break;
    starts[lines] = static_cast<std::uint32_t>(pos - first);
    lengths[lines] = static_cast<std::uint32_t>(c - pos);
    ++lines;
    tabs = tabs || lineTabs;
    // past the end: a 10 that may come after it in the next block is
    // dropped by the next look at the text
    pos = c + 1;
    if (pos >= textEnd || data[pos] == 0) {
      dropTen_ = true;
      break;
    }
    // (a 0 next, or the end of the text, is a byte below 32 that ends the
    // run at the next look)
  }
  pos_ = pos;
  maskBase_ = base;
  mask_ = mask;
  if (lines == 0) return false;
  GiveRun(run, first, lines, false, tabs);
  return true;
}

void LineReader::GiveRun(LineRun& run, std::size_t first, std::size_t lines, bool newFileEnds, bool tabs) {
  std::uint32_t* const starts = runStarts_.get() + runRoomTaken_;
  starts[lines] = static_cast<std::uint32_t>(pos_ - first);
  run.text = std::string_view(data_ + first, pos_ - first);
  run.starts = starts;
  run.lengths = runLengths_.get() + runRoomTaken_;
  run.lines = lines;
  run.newFileEnds = newFileEnds;
  run.tabs = tabs;
  run.utf8 = utf8Text_;
  runRoomTaken_ += lines + 1;
  lineBlock_ = current_;
}

CountedLines LineReader::CountRun(CountLimits limits) {
  // Each end counts at its 10: a lone 10 in a Linux text file, else a 13
  // with a 10 right after it (the 13 is then the line's last byte). Lines
  // shorter than 64 bytes are never too long.
  const std::size_t longest = std::min(maxLength_, limits.longest);
  if (!TextAhead() || longest < 64) return {};
  const bool linuxText = quickEnd_ == kLf;
  const std::size_t first = pos_;
  CountedLines counted;
  counted.utf8 = utf8Text_;
  tabbed_.clear();
  counted.lines = wide_ ? CountLinesBy32(data_, pos_, linuxText, longest, limits, counted, tabbed_)
                        : CountLinesBy16(data_, pos_, linuxText, longest, limits, counted, tabbed_);
  counted.bytes = std::string_view(data_ + first, pos_ - first);
  // (the lines' starts from the counted bytes' start)
  for (CountedTab& tabbed : tabbed_) tabbed.start -= static_cast<std::uint32_t>(first);
  counted.tabbed = tabbed_.data();
  counted.tabbedCount = tabbed_.size();
  return counted;
}

LineReader::Result LineReader::ReadLine(ByteSource& source, std::string& line) {
  SourceLine read;
  const Result result = ReadLine(source, read);
  line.assign(read.text);
  return result;
}

}  // namespace folimatic
