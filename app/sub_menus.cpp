// The printer menu and the output-file menu, each leading to its two jobs.
#include "app/sub_menus.h"

#include <cstdint>

#include "app/help_screen.h"
#include "app/menu.h"
#include "jobs/frame.h"
#include "jobs/job_screen.h"
#include "jobs/page_jobs.h"

namespace folimatic {

namespace {
constexpr std::string_view kLeadIn = "             (";

struct Item {
  char key;
  std::string_view rest;
};

// Rows 1 to 6 empty, the three items from row 7, the frame and the prompt.
void DrawSubMenu(Console& console, const Item (&items)[3], std::string_view prompt) {
  console.ClearScreen();
  for (int row = 1; row <= 6; ++row) console.WriteText("", Ending::NewLine);
  for (const Item& item : items) MenuItem(console, kLeadIn, item.key, item.rest);
  DrawFrame(console);
  console.WriteText(prompt, Ending::SameLine);
}
}  // namespace

void PrintMenu(Devices& devices) {
  static constexpr Item kItems[3] = {
      {'P', ")rint selected pages  "},
      {'F', ")ile pages printed using lines per page. "},
      {'Q', ")uit program and return to Main Menu "},
  };
  for (;;) {
    DrawSubMenu(devices.console, kItems, "                       Type your choice (P,F,H  or Q) here: ");
    switch (ReadMenuKey(devices.console, "PFHQ")) {
      case 'P':
        PrintSelectedPages(devices);
        break;
      case 'F':
        PrintPagesByLineCount(devices);
        break;
      case 'H':
        HelpScreen(devices.console);
        break;
      case 'Q':
        return;
    }
  }
}

void OutputFileMenu(Devices& devices) {
  static constexpr Item kItems[3] = {
      {'P', ")rint selected pages to a text file "},
      {'F', ")ormat text to a file with Page Breaks added "},
      {'Q', ")uit program and return to Main Menu "},
  };
  // The save job's preview row lives as long as this visit of the menu.
  std::int16_t previewRow = kFirstPreviewRow;
  for (;;) {
    DrawSubMenu(devices.console, kItems, "                       Type your choice (P,F, or Q) here: ");
    switch (ReadMenuKey(devices.console, "PFQ")) {
      case 'P':
        SaveSelectedPages(devices, previewRow);
        break;
      case 'F':
        FormatWithPageBreaks(devices);
        break;
      case 'Q':
        return;
    }
  }
}

}  // namespace folimatic
