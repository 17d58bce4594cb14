#pragma once

#include <cstdint>

#include "platform/devices.h"

namespace folimatic {

// Printer menu key P: pages cut by the file's own form feeds, to the printer.
void PrintSelectedPages(Devices& devices);
// Printer menu key F: pages of N lines, to the printer.
void PrintPagesByLineCount(Devices& devices);
// Output-file menu key P: pages cut by form feeds, into a new file. The
// preview row belongs to the menu's visit and carries over between runs.
void SaveSelectedPages(Devices& devices, std::int16_t& previewRow);
// Output-file menu key F: pages of N lines into a new file, with a
// form-feed line after each page.
void FormatWithPageBreaks(Devices& devices);

}  // namespace folimatic
