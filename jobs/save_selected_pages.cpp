// Output-file menu key P: the pages that the file's own form feeds cut, from
// a first to a last page, into a new file.
#include <cstdint>
#include <string>

#include "jobs/frame.h"
#include "jobs/job_screen.h"
#include "jobs/loop_screen.h"
#include "jobs/page_jobs.h"
#include "jobs/page_rules.h"

namespace folimatic {

void SaveSelectedPages(Devices& devices, std::int16_t& previewRow) {
  Console& console = devices.console;
  Channels& channels = devices.channels;
  std::int64_t currentPage = 1;
  bool firstSelectedLineMet = false;
  SourceLine currentLine;

  const std::string sourceName = AskAndOpenSource(console, channels, 5);
  const std::string newFileName = AskNameAt(console, 6, "What is the name and path of the new file to write ");
  const std::int64_t firstPage = AskNumberAt(console, 7, "What is the first page to save   [1]  ", kDefaultFirstPage);
  const std::int16_t lastPage =
      AskNumberAt(console, 8, "What is the last page to save   [End Of File] ", END_OF_FILE_PAGE);
  const std::int64_t lastReached = LastPageReached(lastPage);
  console.MoveCursor(2, 5);
  RangeLine(console, "Checking   ", sourceName, firstPage, lastPage);
  // an existing file is replaced; the source itself is refused by the opening
  channels.OpenForWriting(newFileName, 2);
  console.MoveCursor(4, 5);
  console.WriteText("Writing    FileName  ", Ending::SameLine);
  console.WriteText(newFileName, Ending::NewLine);
  DrawPreviewFrame(console);  // the questions stay on the screen

  // the frame and the range line stand as drawn; the preview row goes on
  // from where the previous save of this menu visit left it
  LoopScreen screen(console);
  while (!channels.AtEnd(1) && currentPage <= lastReached) {
    channels.ReadLine(1, currentLine);
    PreviewPanel(console, currentLine, 70, PanelVariant::RepeatAtWrap, previewRow);
    // the counter shows every line's page before its form feed raises it
    screen.PageCounter(currentPage);
    ApplyPageRule(currentLine, currentPage);
    if (!InRange(currentPage, firstPage, lastReached)) continue;
    if (!firstSelectedLineMet) {
      firstSelectedLineMet = true;
      // the line that opens the first chosen page gives up its form feeds, so
      // the new file starts with that page's text and no page break
      if (firstPage > 1 && currentPage == firstPage && HoldsFormFeed(currentLine)) {
        RemoveFormFeeds(currentLine);
        if (currentLine.text.empty()) continue;
      }
    }
    channels.WriteLine(2, currentLine.text);
  }

  channels.CloseAll();
  console.Pause(2);  // the job screen still shows
  PlayTones(console, {500, 1000, 1500}, 2);
  console.ClearScreen();
  console.MoveCursor(10, 20);
  console.WriteText(" ----------===[ Done ]=-------------", Ending::NewLine);
  console.Pause(2);
}

}  // namespace folimatic
