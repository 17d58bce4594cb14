// The four page jobs: each one's rules (which lines of the source go where),
// run by both faces, and each one's screen face, with its questions.
#pragma once

#include <cstdint>

#include "jobs/job_watch.h"
#include "platform/channels.h"
#include "platform/devices.h"

namespace folimatic {

// The channels every job reads and writes: the source, and the new file.
// The numbers matter beyond the jobs: the channels give the new file the
// line ends of channel 1's source and name a print job after it.
inline constexpr int kSourceChannel = 1;
inline constexpr int kNewFileChannel = 2;

// While one stands, `watch` is told before the runs of lines the source
// gave go, and once more as it goes: a face that keeps what it was shown of
// the runs past the next read takes what it needs then.
class KeptRuns {
 public:
  KeptRuns(Channels& channels, JobWatch& watch) : channels_(channels), watch_(watch) {
    channels_.KeepRuns(kSourceChannel, &watch_);
  }
  ~KeptRuns() {
    channels_.KeepRuns(kSourceChannel, nullptr);
    watch_.LettingGoOfRuns();
  }
  KeptRuns(const KeptRuns&) = delete;
  KeptRuns& operator=(const KeptRuns&) = delete;

 private:
  Channels& channels_;
  JobWatch& watch_;
};

// The rules. Each reads the source open on channel 1 and writes the new file
// open on channel 2 or the printer, line by line as `watch` looks on, and
// ends with every channel closed. `linesPerPage` is 1 or more on the command
// line; the screen's answers may give any number.

// The pages that the source's form feeds cut, to the printer, each line
// behind its print zone, and a closing form feed.
void SendSelectedPages(Channels& channels, PageRange pages, JobWatch& watch);
// Pages of `linesPerPage` lines, to the printer, a form feed after each page.
void SendPagesByLineCount(Channels& channels, PageRange pages, std::int64_t linesPerPage, JobWatch& watch);
// The pages that the source's form feeds cut, into the new file.
void WriteSelectedPages(Channels& channels, PageRange pages, JobWatch& watch);
// Pages of `linesPerPage` lines into the new file, a form-feed line after
// each completed page.
void WritePagesOfLines(Channels& channels, PageRange pages, std::int64_t linesPerPage, JobWatch& watch);

// The screen faces.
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
