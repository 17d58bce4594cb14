// The page jobs' shared questions and page rules.
#include "jobs/page_rules.h"

#include <algorithm>
#include <cstring>

#include "jobs/frame.h"
#include "jobs/job_screen.h"

namespace folimatic {

std::string AskAndOpenSource(Devices& devices, int row, Channels::Here here) {
  devices.console.ClearScreen();
  DrawFrame(devices.console);
  std::string sourceName = AskNameAt(devices, row, "What is the file name and path to Read  ");
  // Channel 1 must stay equal to kSourceChannel, which the page rules read from.
  devices.channels.OpenForReading(sourceName, 1, here);
  return sourceName;
}

std::string AskNameAt(Devices& devices, int row, std::string_view prompt) {
  devices.console.MoveCursor(row, kQuestionColumn);
  return devices.console.AskName(prompt, devices.names);
}

std::int16_t AskNumberAt(Console& console, int row, std::string_view prompt, std::int16_t ifZero) {
  console.MoveCursor(row, kQuestionColumn);
  const std::int16_t answer = console.AskNumber(prompt);
  // Only 0 is replaced: a negative answer goes back as typed, so callers must cope with it.
  return answer == 0 ? ifZero : answer;
}

void ApplyPageRule(std::string_view line, std::int64_t& page) {
  if (HoldsFormFeed(line)) ++page;
}

int BlankFormFeeds(std::string& line) { return FormFeedsToBlanks(line.data(), line.size()); }

int BlankFormFeeds(SourceLine& line) {
  // A line without form feeds returns here, before Own and Changed are called.
  if (!HoldsFormFeed(line)) return 0;
  const int count = BlankFormFeeds(line.Own());
  // Changed comes after the edit made through Own's reference.
  line.Changed();
  return count;
}

// Shortens the line, unlike blanking: a line of two form feeds alone ends up empty, which
// WriteSelectedPages tests for to skip writing it.
void RemoveFormFeeds(std::string& line) { line.erase(std::remove(line.begin(), line.end(), FORM_FEED), line.end()); }

void RemoveFormFeeds(SourceLine& line) {
  if (!HoldsFormFeed(line)) return;
  RemoveFormFeeds(line.Own());
  line.Changed();
}

}  // namespace folimatic
