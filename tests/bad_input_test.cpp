// Bad input through the whole program, as a user types it: binary sources,
// a line too long, NUL and end-of-text bytes, names too long or with refused
// characters, folders and devices, a full disk, read-only and unreadable
// paths. The program runs on the scripted console with real files in a
// temporary folder; the files' bytes are compared before and after.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "app/folimatic.h"
#include "tests/support/scripted_console.h"
#include "tests/support/temp_folder.h"

namespace folimatic {
namespace {

namespace fs = std::filesystem;
using testing::ScreenText;
using testing::ScriptedConsole;
using testing::TempFolder;

class BadInputTest : public ::testing::Test {
 protected:
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder_.PathOf("locked"), fs::perms::owner_all, ignored);
  }
  void Write(const std::string& name, const std::string& bytes) const { folder_.Write(name, bytes); }
  std::string Read(const std::string& name) const { return folder_.Read(name); }
  // Runs the program on the keys; a fatal stop is answered after its pause.
  static ProgramEnd Run(ScriptedConsole& sc, const std::string& keys) {
    sc.backend.Type(keys);
    sc.backend.Wait(3);
    sc.backend.Type("z");
    return RunFolimatic(sc.console, ChannelSettings{});
  }
  // The text of every screen shown, one after another.
  static std::string AllShown(const ScriptedConsole& sc) {
    std::string text;
    for (const auto& shown : sc.backend.Shows()) text += ScreenText(shown.screen);
    return text;
  }

  TempFolder folder_{"folimatic-bad-input-", TempFolder::Cwd::Enter};
};

// What the format job must write for a source at 60 lines a page: its lines
// as the channels split them (NULs dropped, nothing after a 26), form feeds
// as blanks, a form-feed line after every 60th line.
std::string FormattedAt60(const std::string& source) {
  std::string text;
  for (const char c : source.substr(0, source.find('\x1a'))) {
    if (c != '\0') text += c;
  }
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    open = true;
    if (c == '\r' && (line.empty() || line.back() != '\n')) {
      lines.push_back(line);
      line.clear();
      open = false;
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      line += c == '\f' ? ' ' : c;
    }
  }
  if (open) lines.push_back(line);
  std::string out;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    out += lines[n] + "\r\n";
    if ((n + 1) % 60 == 0) out += "\f\r\n";
  }
  return out;
}

std::string BinaryBytes(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<char>((seed >> 16) & 0xff);
    if (byte == '\x1a') byte = '\x1b';  // the end of the text is placed by the test
  }
  return bytes;
}

TEST_F(BadInputTest, BinarySourcesArePagedAndCopiedLineByLine) {
  const std::string binary = BinaryBytes(200000, 7) + "\x1a" + BinaryBytes(1000, 8);
  Write("binary.bin", binary);
  {
    ScriptedConsole sc;
    const ProgramEnd end = Run(sc, "cbinary.bin\r q");
    EXPECT_TRUE(end.normalEnd) << ScreenText(sc.screen());
    EXPECT_NE(sc.backend.LastShownWith("Press any key to return to main menu"), nullptr);
  }
  ScriptedConsole sc;
  const ProgramEnd end = Run(sc, "ffbinary.bin\rcopy.txt\r\r\r\rqq");
  EXPECT_TRUE(end.normalEnd) << ScreenText(sc.screen());
  EXPECT_NE(sc.backend.LastShownWith("=[ Finished ]="), nullptr);
  EXPECT_EQ(Read("copy.txt"), FormattedAt60(binary));
  EXPECT_EQ(Read("binary.bin"), binary);
}

TEST_F(BadInputTest, NulAndEndOfTextBytesInTheJobs) {
  const std::string source = std::string("a\0b\r\n\0\0c\fd\r\ne\r", 14) + std::string("\x1a" "after\r\n");
  Write("src.txt", source);
  ScriptedConsole sc;
  const ProgramEnd end = Run(sc, "ffsrc.txt\rformat.txt\r\r\r\rq" "fpsrc.txt\rsave.txt\r\r\rqq");
  EXPECT_TRUE(end.normalEnd) << ScreenText(sc.screen());
  EXPECT_EQ(Read("format.txt"), "ab\r\nc d\r\ne\r\n");
  // pages by form feeds: the line with the form feed opens page 2
  EXPECT_EQ(Read("save.txt"), "ab\r\nc\fd\r\ne\r\n");
}

// One line of 32768 bytes: failure 5 and the fatal stop's report. What the
// jobs wrote before it is in the new file, and nothing of the long line.
TEST_F(BadInputTest, ALineOf32768BytesStopsWithFiveAndWritesNothingOfIt) {
  const std::string source = "first line\r\n" + std::string(32768, 'x') + "\r\nlast\r\n";
  Write("long.txt", source);
  struct Case {
    const char* name;
    std::string keys;
    const char* newFile;  // empty when the job writes none
    std::string written;
  };
  const std::vector<Case> cases = {
      {"census", "clong.txt\r", "", ""},
      {"save selected pages", "fplong.txt\rnew.txt\r\r\r", "new.txt", "first line\r\n"},
      {"format with page breaks", "fflong.txt\rnew.txt\r\r\r\r", "new.txt", "first line\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("new.txt", "what was there before\r\n");
    ScriptedConsole sc;
    const ProgramEnd end = Run(sc, c.keys);
    EXPECT_EQ(end.status, 1);
    EXPECT_FALSE(end.normalEnd);
    const std::string screen = ScreenText(sc.screen());
    EXPECT_NE(screen.find("Quit Program Selected !  Program will halt"), std::string::npos) << screen;
    EXPECT_NE(screen.find("Illegal function call in line 0 of module "), std::string::npos) << screen;
    EXPECT_NE(screen.find("Hit any key to return to system"), std::string::npos) << screen;
    if (*c.newFile != '\0') {
      EXPECT_EQ(Read(c.newFile), c.written);
    }
    EXPECT_EQ(Read("long.txt"), source);
  }
}

// Names typed at the source question (a census) and at the new-file
// question (a format job, whose source is fine): one table of every refused
// character and the names too long for the file system.
TEST_F(BadInputTest, RefusedAndOverlongNamesAsTyped) {
  Write("src.txt", "one\r\ntwo\r\n");
  struct Case {
    std::string typed;
    const char* message;
  };
  const char* invalid = "** ERROR - Invalid file name";
  const char* missing = "** ERROR - File or path not found";
  std::vector<Case> cases;
  for (const char* refused : {"*", "?", "+", ";", "<", ">", "=", "[", "]", "|"}) {
    cases.push_back({std::string("a") + refused + "b", invalid});
  }
  cases.push_back({"ab:c", invalid});      // a colon that follows no drive letter
  cases.push_back({"a\"b", invalid});      // a quote inside the name
  cases.push_back({"\"a,b\"", invalid});   // a comma, kept by the quotes
  cases.push_back({"\"a b:\"", invalid});  // a colon after a blank kept by the quotes
  cases.push_back({"A:name.txt", missing});       // a drive letter: no such drive here
  cases.push_back({"a:b", missing});
  cases.push_back({"nodir\\x.txt", missing});     // a folder that is not there
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    {
      ScriptedConsole sc;
      Run(sc, "c" + c.typed + "\rq");
      EXPECT_NE(sc.backend.LastShownWith(c.message), nullptr) << ScreenText(sc.screen());
    }
    ScriptedConsole sc;
    const ProgramEnd end = Run(sc, "ffsrc.txt\r" + c.typed + "\r\r\r\rq");
    EXPECT_TRUE(end.normalEnd) << ScreenText(sc.screen());
    EXPECT_NE(sc.backend.LastShownWith(c.message), nullptr) << ScreenText(sc.screen());
  }
  // A name longer than any answer: the line editor keeps 255 characters, a
  // name the file system can hold. As a source it is not there; as the new
  // file it is made.
  {
    ScriptedConsole sc;
    Run(sc, "c" + std::string(400, 'n') + "\rq");
    EXPECT_NE(sc.backend.LastShownWith(missing), nullptr) << ScreenText(sc.screen());
  }
  ScriptedConsole sc;
  Run(sc, "ffsrc.txt\r" + std::string(400, 'n') + "\r\r\r\rqq");
  EXPECT_EQ(Read(std::string(255, 'n')), "one\r\ntwo\r\n");
  // Only the files the test made are there.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) names.push_back(entry.path().filename().string());
  EXPECT_EQ(names.size(), 2u);
}

// Control characters cannot be typed into a name: the line editor takes no
// key below 32 and no 127 into the answer.
TEST_F(BadInputTest, ControlKeysNeverReachAName) {
  Write("ab.txt", "x\r\n");
  ScriptedConsole sc;
  Run(sc, std::string("ca\x01\x7f\x1f" "b.txt\r q"));
  EXPECT_NE(sc.backend.LastShownWith("Press any key to return to main menu"), nullptr) << ScreenText(sc.screen());
}

// Folders and devices as the source or the new file.
TEST_F(BadInputTest, FoldersAndDevices) {
  Write("src.txt", "one\r\ntwo\r\n");
  fs::create_directory("folder");
  struct Case {
    const char* name;
    std::string keys;
    int status;
    const char* shown;
  };
  const std::vector<Case> cases = {
      {"a folder as the source", "cfolder\r", 1, "Path/File access error in line 0 of module "},
      {"a folder as the new file", "ffsrc.txt\rfolder\r\r\r\r", 1, "Path/File access error in line 0 of module "},
      {"the current folder as the new file", "fpsrc.txt\r.\r\r\r", 1, "Path/File access error in line 0 of module "},
      {"/dev/null as the source", "c/dev/null\r q", 0, "Press any key to return to main menu"},
      {"/dev/null as the new file", "ffsrc.txt\r/dev/null\r\r\r\rqq", 0, "=[ Finished ]="},
      {"/dev/full as the new file of the save job", "fpsrc.txt\r/dev/full\r\r\r", 1,
       "Disk full in line 0 of module "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedConsole sc;
    const ProgramEnd end = Run(sc, c.keys);
    EXPECT_EQ(end.status, c.status);
    EXPECT_NE(AllShown(sc).find(c.shown), std::string::npos) << ScreenText(sc.screen());
    EXPECT_TRUE(fs::is_directory("folder"));
    EXPECT_EQ(Read("src.txt"), "one\r\ntwo\r\n");
  }
}

// A source in a folder nobody may write to, itself read-only, reads as any
// other; a new file cannot be made there without the right to write.
TEST_F(BadInputTest, ASourceOnAReadOnlyPath) {
  fs::create_directory("locked");
  Write("locked/src.txt", "one\r\ntwo\r\n");
  fs::permissions("locked/src.txt", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::permissions("locked", fs::perms::owner_read | fs::perms::owner_exec);
  ScriptedConsole sc;
  const ProgramEnd end = Run(sc, "fflocked/src.txt\rcopy.txt\r\r\r\rqq");
  EXPECT_TRUE(end.normalEnd) << ScreenText(sc.screen());
  EXPECT_EQ(Read("copy.txt"), "one\r\ntwo\r\n");
  if (geteuid() == 0) GTEST_SKIP() << "root may write into a read-only folder";
  ScriptedConsole writing;
  const ProgramEnd refused = Run(writing, "ffcopy.txt\rlocked/new.txt\r\r\r\r");
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(ScreenText(writing.screen()).find("Path/File access error in line 0"), std::string::npos);
}

// A file that may not be read cannot be opened: "File or path not found"
// and back to the main menu, as for a missing file. As root no permission
// bits stop a read, but the kernel's own write-only settings do, so those
// are used then.
TEST_F(BadInputTest, AnUnreadableFileIsNotFound) {
  std::string name = "secret.txt";
  if (geteuid() == 0) {
    name = "/proc/sys/vm/compact_memory";
    if (access(name.c_str(), F_OK) != 0 || access(name.c_str(), R_OK) == 0) {
      GTEST_SKIP() << "running as root and no file here refuses root's reads";
    }
  } else {
    Write(name, "hidden\r\n");
    fs::permissions(name, fs::perms::owner_write);
  }
  ScriptedConsole sc;
  const ProgramEnd end = Run(sc, "c" + name + "\rq");
  EXPECT_TRUE(end.normalEnd) << ScreenText(sc.screen());
  EXPECT_NE(sc.backend.LastShownWith("** ERROR - File or path not found"), nullptr) << AllShown(sc);
  EXPECT_EQ(AllShown(sc).find("Quit Program Selected"), std::string::npos) << AllShown(sc);
}

}  // namespace
}  // namespace folimatic
