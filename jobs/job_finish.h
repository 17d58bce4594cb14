// The end of a page job once its channels are closed: the finish tones, the
// finish text and the pause, the same for all four but for a small table.
#pragma once

#include <array>
#include <string_view>

#include "platform/console.h"

namespace folimatic {

struct JobFinish {
  // The job screen stays for two seconds and takes the tones before it is
  // cleared (the save); otherwise the screen is cleared and framed first.
  bool jobScreenStays;
  int row;
  int column;
  std::array<int, 3> tones;  // hertz, one after the other
  double ticks;                      // each tone's length
  // The text's blanks are part of where it stands: each job's text starts
  // at the column its own screen has always drawn it from.
  std::string_view text;
};

inline constexpr JobFinish kPrintSelectedFinish{false, 15, 15, {500, 1000, 1500}, 2,
                                                "          -----------=[ Done ]=----------"};
inline constexpr JobFinish kPrintByLineCountFinish{false, 15, 15, {500, 1000, 1500}, 1,
                                                   "-------------=[ Finished ]=------------"};
inline constexpr JobFinish kSaveSelectedFinish{true, 10, 20, {500, 1000, 1500}, 2,
                                               " ----------===[ Done ]=-------------"};
inline constexpr JobFinish kFormatFinish{false, 15, 15, {500, 400, 500}, 1,
                                         "           -------------=[ Finished ]=------------"};

void FinishJob(Console& console, const JobFinish& finish);

}  // namespace folimatic
