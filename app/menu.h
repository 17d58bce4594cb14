// What every menu shares: a menu item on its row and the reading of a menu
// key.
#pragma once

#include <string_view>

#include "platform/console.h"

namespace folimatic {

// A menu item on its row: the lead-in and the rest in bright white, the key
// letter in yellow, ended by a new line and an empty row.
void MenuItem(Console& console, std::string_view leadIn, char key, std::string_view rest);

// Letters a to z become A to Z; nothing else changes.
constexpr char UpperCase(char key) { return key >= 'a' && key <= 'z' ? static_cast<char>(key - 'a' + 'A') : key; }

// Reads keys until one, turned to upper case, is among `keys`.
char ReadMenuKey(Console& console, std::string_view keys);

}  // namespace folimatic
