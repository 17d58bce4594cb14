// The main menu, from which every sub-menu, the help and the jobs are
// reached, and the farewell screen on the way out.
#pragma once

#include "platform/console.h"
#include "platform/devices.h"

namespace folimatic {

// Draws the main menu and runs what its keys name, for ever; Q ends the
// program through the farewell screen.
void MainMenu(Devices& devices);

void FarewellScreen(Console& console);

}  // namespace folimatic
