// Runs one job in-process on a scripted console (no terminal), for profiling
// the work a job does per line: bench_jobs JOB SOURCE [NEWFILE]
// (the print jobs print into NEWFILE when it is given, otherwise to /dev/null)
//   JOB: census | print-selected | save-selected | print-lines | format
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/folimatic.h"
#include "tests/support/scripted_console.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: bench_jobs JOB SOURCE [NEWFILE]\n");
    return 2;
  }
  const std::string job = argv[1];
  // Run in the source's folder with its short name, as a user would, so
  // that the range line fits on its row.
  const std::filesystem::path sourcePath = std::filesystem::absolute(argv[2]);
  const std::string source = sourcePath.filename().string();
  const std::string target = argc > 3 ? std::filesystem::absolute(argv[3]).string() : "/dev/null";
  std::filesystem::current_path(sourcePath.parent_path());
  std::string keys;
  if (job == "census") keys = "c" + source + "\r q";
  // every page to the end of the file; 200 lines a page by line count
  else if (job == "print-selected") keys = "pp" + source + "\r\r\rqq";
  else if (job == "save-selected") keys = "fp" + source + "\r" + target + "\r\r\rqq";
  else if (job == "print-lines") keys = "pf" + source + "\r\r\r200\rqq";
  else if (job == "format") keys = "ff" + source + "\r" + target + "\r\r\r200\rqq";
  else {
    std::fprintf(stderr, "unknown job %s\n", job.c_str());
    return 2;
  }
  folimatic::testing::ScriptedConsole sc;
  sc.backend.Type(keys);
  folimatic::ChannelSettings settings;
  settings.printerPath = target;
  // the screen shown while the channels may wait, as the program does
  settings.whileWaiting = [&sc](bool now) { sc.console.FlushWhileWaiting(now); };
  const auto start = std::chrono::steady_clock::now();
  const folimatic::ProgramEnd end = folimatic::RunFolimatic(sc.console, settings);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%s %.3f s (status %d)\n", job.c_str(), seconds, end.status);
  return end.status;
}
