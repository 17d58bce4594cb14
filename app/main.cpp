// Start-up: the command line, the terminal, and the run.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "app/command_line.h"
#include "app/folimatic.h"
#include "platform/channels.h"
#include "platform/console.h"
#include "platform/signals.h"
#include "platform/terminal.h"

namespace {

constexpr const char* kUsage =
    "Usage: folimatic\n"
    "       folimatic check  [-q] [FILE...]\n"
    "       folimatic save   [-q] [-p RANGE] SOURCE [NEW]\n"
    "       folimatic format [-q] [-l N] [-p RANGE] SOURCE [NEW]\n"
    "       folimatic print  [-q] [-p RANGE] [-l N] [-d DEST] [-n COPIES] [-t TITLE]\n"
    "                        [-o NAME=VALUE]... SOURCE\n"
    "Pages plain-text documents: counts their pages and sends a range of pages\n"
    "to the printer or into a new file. Without a command it is the full-screen\n"
    "program, where everything is chosen in its menus; with one it runs that job\n"
    "without the screen:\n"
    "\n"
    "  check   the page breaks, the lines and the pages at 50, 55 and 60 lines a\n"
    "          page of each FILE (standard input without one), a line for each\n"
    "  save    the pages that the source's form feeds cut, into NEW\n"
    "  format  a copy of the source with a form feed after every N lines (-l,\n"
    "          60 by default)\n"
    "  print   to the printer: the pages by form feeds, or with -l of N lines\n"
    "\n"
    "  -p RANGE  the pages to take: A-B, A- (to the end), -B or A; all without it\n"
    "  -l N      lines a page, from 1 up\n"
    "  -d DEST   the CUPS destination to print to\n"
    "  -n COPIES, -t TITLE, -o NAME=VALUE   the print job's copies, title (the\n"
    "            source's name without it) and options, as lp takes them\n"
    "  -q        no progress line on standard error\n"
    "  SOURCE or NEW '-' (or NEW left out): standard input or output.\n"
    "\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "Exit status: 0 done, 1 a failure (said on standard error), 2 a usage error,\n"
    "128+N ended by signal N. More in the manual page: man folimatic\n"
    "\n"
    "FOLIMATIC_PRINTER=FILE  append everything printed to FILE (or a device);\n"
    "                        without it: /dev/lp0, else CUPS's destination (LPDEST,\n"
    "                        PRINTER, lpoptions -d, the scheduler's; CUPS_SERVER).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && folimatic::IsCommand(argv[1])) return folimatic::RunCommand(argc, argv);
  if (argc > 1) {
    if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
      std::printf("Folimatic %s\n", folimatic::kVersion);
      return 0;
    }
    std::fprintf(stderr, "folimatic: unexpected argument '%s'\n%s", argv[1],
                 folimatic::CommandUsage());
    return 2;
  }

  std::string whyNot;
  auto terminal = folimatic::Terminal::Open(whyNot);
  if (!terminal) {
    std::fprintf(stderr, "folimatic: %s\n", whyNot.c_str());
    return 2;
  }

  folimatic::ChannelSettings settings;
  if (const char* printer = std::getenv("FOLIMATIC_PRINTER"); printer != nullptr && *printer != '\0') {
    settings.printerPath = printer;
  }
  settings.utf8Names = terminal->Utf8();
  settings.utf8Sources = terminal->Utf8();
  settings.systemPrinters = folimatic::SystemPrinters{};
  terminal->SetToneOutput(folimatic::ChooseToneOutputAtFirstTone(terminal->OutputDescriptor()));

  folimatic::Console console(*terminal, terminal->Utf8());
  // The screen shows before a source or a new file may keep the program
  // waiting, and goes on showing while a read runs long.
  settings.whileWaiting = [&console](bool now) { console.FlushWhileWaiting(now); };
  folimatic::ProgramEnd end;
  try {
    end = folimatic::RunFolimatic(console, settings);
  } catch (const folimatic::ProgramEnd& late) {
    end = late;
  } catch (const std::exception& failure) {
    // Nothing should get here; if something does, the files have been closed
    // on the way out and the terminal is given back before saying what.
    terminal->Close(false);
    std::fprintf(stderr, "folimatic: internal failure: %s\n", failure.what());
    return 70;
  }
  // The quit of the main menu and an end asked for by a signal leave the
  // terminal cleared; the other ends (the error trap's) leave their screen.
  terminal->Close(end.normalEnd || folimatic::signals::PendingEnd() != 0);
  if (!end.report.empty()) std::fprintf(stderr, "%s\n", end.report.c_str());
  return end.status;
}
