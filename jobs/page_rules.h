// What the four page jobs share: the questions of their dialogues, the rule
// by which form feeds open pages, the page range test, the blanking of form
// feeds for the jobs that cut pages by a line count, and the finish tones.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/console.h"

namespace folimatic {

inline constexpr int kQuestionColumn = 5;
inline constexpr std::int16_t kDefaultFirstPage = 1;
inline constexpr std::int16_t kDefaultLinesPerPage = 60;

// Asks a text question at `row`, column 5.
std::string AskTextAt(Console& console, int row, std::string_view prompt);
// Asks a number question at `row`, column 5; an answer of 0 (an empty answer
// gives 0) becomes `ifZero`.
std::int16_t AskNumberAt(Console& console, int row, std::string_view prompt, std::int16_t ifZero);

// A line that holds a form feed, anywhere and however many, opens the next
// page, and belongs to the page it opens.
void ApplyPageRule(std::string_view line, std::int16_t& page);

// A page is chosen when it lies from `firstPage` to `lastPage` (signed).
constexpr bool InRange(std::int16_t page, std::int16_t firstPage, std::int16_t lastPage) {
  return firstPage <= page && page <= lastPage;
}

// Overwrites every form feed of `line` with a blank and says how many there
// were; the line keeps its length.
int BlankFormFeeds(std::string& line);

// Removes every form feed of `line`.
void RemoveFormFeeds(std::string& line);

// The finish tones, one after the other, each `ticks` long.
void PlayTones(Console& console, std::initializer_list<int> hertz, double ticks);

// The same number one higher; like every page and line number it wraps
// instead of overflowing.
constexpr std::int16_t OneMore(std::int16_t number) { return static_cast<std::int16_t>(number + 1); }

}  // namespace folimatic
