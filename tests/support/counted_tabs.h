// The lines that hold a tab among counted lines, as the reader tells them.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/source_line.h"

namespace folimatic::testing {

// Of `bytes`, lines each ended by a 10: those that hold a tab, in order.
inline std::vector<CountedTab> CountedTabsOf(std::string_view bytes) {
  std::vector<CountedTab> tabbed;
  std::uint32_t line = 0;
  for (std::size_t start = 0; start < bytes.size(); ++line) {
    const std::size_t end = bytes.find('\n', start);
    const std::string_view text = bytes.substr(start, end - start);
    if (const std::size_t tab = text.find('\t'); tab != std::string_view::npos) {
      tabbed.push_back(CountedTab{static_cast<std::uint32_t>(start), line, static_cast<std::uint32_t>(tab)});
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return tabbed;
}

// The counted lines with their tabbed lines from `tabbed`, which stays.
inline CountedLines WithTabbed(CountedLines counted, const std::vector<CountedTab>& tabbed) {
  counted.tabbed = tabbed.data();
  counted.tabbedCount = tabbed.size();
  return counted;
}

}  // namespace folimatic::testing
