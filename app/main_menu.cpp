// The main menu and the farewell screen.
#include "app/main_menu.h"

#include "app/help_screen.h"
#include "app/menu.h"
#include "app/sub_menus.h"
#include "jobs/check_file.h"
#include "jobs/frame.h"

namespace folimatic {

namespace {
// Margin and opening bracket shared by the items; the key and a text starting with ")" complete
// it, as in "(P)rint".
constexpr std::string_view kLeadIn = "                       (";

// The items flow down from the title by new lines alone, so a line added above moves them all. The
// frame is drawn after them because it leaves the cursor on row 24, where the prompt is then
// written.
void DrawMainMenu(Console& console) {
  console.ClearScreen();
  console.WriteText("", Ending::NewLine);
  console.SetColour(14, 1);
  console.WriteText("  Folimatic 1.3", Ending::NewLine);
  for (int row = 3; row <= 6; ++row) console.WriteText("", Ending::NewLine);
  MenuItem(console, kLeadIn, 'P', ")rint directly to printer ");
  MenuItem(console, kLeadIn, 'F', ")ile generated instead of printing ");
  MenuItem(console, kLeadIn, 'C', ")heck file for page breaks and page Qnty ");
  MenuItem(console, kLeadIn, 'H', ")elp ");
  MenuItem(console, kLeadIn, 'Q', ")uit program and return to DOS ");
  DrawFrame(console);
  console.WriteText("                       Type your choice (P,F,H,C  or Q) here: ", Ending::SameLine);
}

// Leaves by exception, through the endless menu loop, to RunFolimatic, which gives up the channels
// and returns the end. The true marks a normal end, for which main closes the terminal cleared.
[[noreturn]] void Quit(Console& console) {
  FarewellScreen(console);
  console.Pause(1);
  console.SetColour(7, 0);
  console.ClearScreen();
  throw ProgramEnd{0, true};
}
}  // namespace

void MainMenu(Devices& devices) {
  Console& console = devices.console;
  for (;;) {
    DrawMainMenu(console);
    // The string holds the same five keys as the cases below; a new item needs both, and its row
    // in DrawMainMenu.
    switch (ReadMenuKey(console, "PHFQC")) {
      case 'P':
        PrintMenu(devices);
        break;
      case 'F':
        OutputFileMenu(devices);
        break;
      case 'H':
        HelpScreen(console);
        break;
      case 'C':
        CheckFile(devices);
        break;
      case 'Q':
        Quit(console);
    }
  }
}

void FarewellScreen(Console& console) {
  console.ClearScreen();
  console.MoveCursor(10, 1);
  console.WriteText("     ------------=[ Thanks for using Quenvel Software ]=------------", Ending::NewLine);
  console.PlayTone(500, 2);
  console.PlayTone(1000, 2);
  console.PlayTone(1500, 2);
  console.Pause(2);
}

}  // namespace folimatic
