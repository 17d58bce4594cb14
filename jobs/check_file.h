#pragma once

#include "platform/devices.h"

namespace folimatic {

// Main menu key C: counts a file's page breaks and lines and reports how
// many pages it holds.
void CheckFile(Devices& devices);

}  // namespace folimatic
