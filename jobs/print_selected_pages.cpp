// Printer menu key P: the pages that the file's own form feeds cut, from a
// first to a last page, to the printer.
#include <cstdint>
#include <string>

#include "jobs/frame.h"
#include "jobs/job_screen.h"
#include "jobs/loop_screen.h"
#include "jobs/page_jobs.h"
#include "jobs/page_rules.h"

namespace folimatic {

void PrintSelectedPages(Devices& devices) {
  Console& console = devices.console;
  Channels& channels = devices.channels;
  std::int64_t currentPage = 1;
  std::int16_t previewRow = kFirstPreviewRow;
  bool firstLineSent = false;
  SourceLine currentLine;

  const std::string sourceName = AskAndOpenSource(console, channels, 4);
  const std::int64_t firstPage = AskNumberAt(console, 5, "What is the first page to print  [1]   ", kDefaultFirstPage);
  const std::int16_t lastPage =
      AskNumberAt(console, 6, "What is the last page to print  [End of File]  ", END_OF_FILE_PAGE);
  const std::int64_t lastReached = LastPageReached(lastPage);
  // the same prefix in both forms of the range line
  console.MoveCursor(3, 5);
  RangeLine(console, "Checking  ", sourceName, firstPage, lastPage);
  DrawPreviewFrame(console);  // the questions stay on the screen

  LoopScreen screen(console, RangeText{3, "Checking  ", sourceName, firstPage, lastPage});
  while (!channels.AtEnd(1) && currentPage <= lastReached) {
    screen.Frame();  // drawn again for every line, over the panel's corners
    channels.ReadLine(1, currentLine);
    screen.RangeLine();
    PreviewPanel(console, currentLine, 70, PanelVariant::RepeatAtWrap, previewRow);
    ApplyPageRule(currentLine, currentPage);
    if (!InRange(currentPage, firstPage, lastReached)) continue;  // the counter stays as it is
    // the first line sent goes from where the panel left the cursor
    if (firstLineSent) console.MoveCursor(15, 5);
    channels.PrinterWrite("", Ending::NextZone);
    channels.PrinterWrite(currentLine, Ending::NewLine);
    firstLineSent = true;
    screen.RangeLine();
    screen.PageCounter(currentPage);
  }

  // The closing form feed goes to the printer on every run; it and every
  // line are printed, or their failure reported, before the job says it is
  // done.
  channels.PrinterWrite(std::string_view(&FORM_FEED, 1), Ending::NewLine);
  channels.CloseAll();
  console.ClearScreen();
  DrawFrame(console);
  console.MoveCursor(15, 15);
  PlayTones(console, {500, 1000, 1500}, 2);
  console.WriteText("          -----------=[ Done ]=----------", Ending::NewLine);
  console.Pause(2);
}

}  // namespace folimatic
