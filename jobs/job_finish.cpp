/*
 * Ends a job on screen as its JobFinish entry says, playing the tones either over the job's own
 * screen or inside a fresh frame.
 */
#include "jobs/job_finish.h"

#include "jobs/frame.h"

namespace folimatic {

namespace {

void PlayTones(Console& console, const JobFinish& finish) {
  for (const int hertz : finish.tones) console.PlayTone(hertz, finish.ticks);
}

}  // namespace

void FinishJob(Console& console, const JobFinish& finish) {
  if (finish.jobScreenStays) {
    console.Pause(2);
    PlayTones(console, finish);
    console.ClearScreen();
  } else {
    console.ClearScreen();
    DrawFrame(console);
  }
  // This has to follow the clearing and DrawFrame, which leaves the cursor at row 24.
  console.MoveCursor(finish.row, finish.column);
  if (!finish.jobScreenStays) PlayTones(console, finish);
  console.WriteText(finish.text, Ending::NewLine);
  console.Pause(2);
}

}  // namespace folimatic
