// The menu item and the menu key, as every menu draws and reads them.
#include "app/menu.h"

namespace folimatic {

void MenuItem(Console& console, std::string_view leadIn, char key, std::string_view rest) {
  console.SetColour(15, 1);
  console.WriteText(leadIn, Ending::SameLine);
  console.SetColour(14, 1);
  console.WriteText(std::string_view(&key, 1), Ending::SameLine);
  console.SetColour(15, 1);
  console.WriteText(rest, Ending::NewLine);
  console.WriteText("", Ending::NewLine);
}

char ReadMenuKey(Console& console, std::string_view keys) {
  for (;;) {
    const char key = UpperCase(console.ReadKey());
    if (key != '\0' && keys.find(key) != std::string_view::npos) return key;
  }
}

}  // namespace folimatic
