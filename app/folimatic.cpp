// The whole run of the program: the error trap armed, the main menu until the
// end, and every channel closed on the way out.
#include "app/folimatic.h"

#include "app/error_trap.h"
#include "app/main_menu.h"
#include "platform/devices.h"

namespace folimatic {

ProgramEnd RunFolimatic(Console& console, const ChannelSettings& settings) {
  // The trap is armed before anything is drawn and stays armed for the run.
  ErrorTrap trap(console);
  Channels channels(trap, settings);
  const name_completion::FileSystemNames names(settings.utf8Names);
  Devices devices{console, channels, names};

  try {
    console.ClearScreen();
    console.WriteText("", Ending::NewLine);
    console.SetColour(14, 1);
    console.ClearScreen();
    console.SetColour(15, 1);
    for (;;) {
      try {
        MainMenu(devices);
      } catch (const ResumeMainMenu&) {
        // Returning to the main menu closes every open file and the printer,
        // so the next job starts with free channels.
        channels.Abandon();
      }
    }
  } catch (const ProgramEnd& end) {
    channels.Abandon();
    return end;
  }
}

}  // namespace folimatic
