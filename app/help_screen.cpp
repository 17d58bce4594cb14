/*
 * Paints one page of help and holds it until a key arrives, then sets the colours back without
 * clearing, so the red page stays up until the main menu draws itself again.
 */
#include "app/help_screen.h"

#include <string_view>

namespace folimatic {

void HelpScreen(Console& console) {
  // The colour is set before the clear so that the whole screen turns red, not just the cells
  // under the text.
  console.SetColour(15, 4);
  console.ClearScreen();
  const auto line = [&console](std::string_view text) { console.WriteText(text, Ending::NewLine); };
  line("");
  line("      Basically you are using this program to pull out of a larger   ");
  line("      file , a group of pages to either print now or save to a file  ");
  line("      for later printing. You will be asked what file to read and where is it.  ");
  line("");
  line("      If the file is in the same directory as this program just type   ");
  // Three pieces stay on the same line and the path after them ends it, so the four make up one
  // row of the page.
  console.WriteText("      its name and extension. Example:", Ending::SameLine);
  console.WriteText("Readme.DOC", Ending::SameLine);
  console.WriteText("  or ", Ending::SameLine);
  line("A:\\doc\\readme.doc");
  line("   ");
  line("      You must also decide if you want to print now or save to another  ");
  line("      file. If to a file, enter its name. Example : Newfile.txt  ");
  line("   ");
  line("      Choose what pages to include. Example: Print from pages  ");
  line("      1 to 5. This will get only those pages from the input file.  ");
  line("   ");
  line("      You also have the option to print using the page breaks in the file  ");
  line("      or decide to break up the file into lines per page. You decide how  ");
  line("      many lines per page.   ");
  line(" ");
  line("      Most software .DOC files have Page Breaks CHR$(12)  embedded in them");
  line("      if not , then you would use the option to print a file based  ");
  line("      on how many lines per page you wanted.  ");
  line("   ");
  line("                         Press any key to quit");
  // An empty result means no key yet; which key ends the wait makes no difference.
  while (console.PollKey().empty()) {
  }
  // The main menu clears the screen before it sets a colour of its own, so it relies on this pair
  // being back in force.
  console.SetColour(15, 1);
}

}  // namespace folimatic
