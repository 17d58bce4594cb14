#pragma once

#include "platform/devices.h"

namespace folimatic {

// Main menu key P: the jobs that send pages to the printer, and help.
void PrintMenu(Devices& devices);
// Main menu key F: the jobs that write pages to a new file.
void OutputFileMenu(Devices& devices);

}  // namespace folimatic
