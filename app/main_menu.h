#pragma once

#include "platform/console.h"
#include "platform/devices.h"

namespace folimatic {

// Draws the main menu and runs what its keys name, for ever; Q ends the
// program through the farewell screen.
void MainMenu(Devices& devices);

void FarewellScreen(Console& console);

// A menu item on its row: the lead-in and the rest in bright white, the key
// letter in yellow, ended by a new line and an empty row.
void MenuItem(Console& console, std::string_view leadIn, char key, std::string_view rest);

// Letters a to z become A to Z; nothing else changes.
constexpr char UpperCase(char key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key; }

// Reads keys until one, turned to upper case, is among `keys`.
char ReadMenuKey(Console& console, std::string_view keys);

}  // namespace folimatic
