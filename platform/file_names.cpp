// Typed file names checked and turned into paths for the file system.
//
// Names refused before the file system sees them: an empty name 52; a
// control character, * ?, a colon that does not follow a leading drive
// letter, or one of " + , ; < > = [ ] | gives 64; a leading drive letter and
// colon names a drive this system does not have, 76. A name that begins with
// ~/ is taken from the home folder, as a shell takes it; the checks are made
// on the name as typed.
#include "platform/file_names.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/cp437.h"
#include "platform/error_numbers.h"

namespace folimatic::file_names {

namespace {

bool IsAsciiLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

}  // namespace

bool IsRefused(unsigned char c) {
  if (c < 32 || c == 127) return true;
  return std::strchr("*?\"+,;<>=[]|", c) != nullptr;
}

std::string HomeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* user = getpwuid(getuid()); user != nullptr && user->pw_dir != nullptr) return user->pw_dir;
  return {};
}

std::string PathOf(std::string_view typed, bool utf8Names) {
  std::string path;
  if (!typed.empty() && typed[0] == '~' && (typed.size() == 1 || IsSeparator(typed[1]))) {
    path = HomeFolder();
    if (!path.empty()) typed.remove_prefix(1);
  }
  path.reserve(path.size() + typed.size() * (utf8Names ? 3 : 1));
  for (char byte : typed) {
    const auto c = static_cast<unsigned char>(byte);
    if (c == '\\') {
      path += '/';
    } else if (c >= 128 && utf8Names) {
      AppendUtf8(path, Cp437ToUnicode(c));
    } else {
      path += byte;
    }
  }
  return path;
}

CheckedName Check(std::string_view typed, bool utf8Names) {
  CheckedName result;
  if (typed.empty()) {
    result.error = kBadFileNameOrNumber;
    return result;
  }
  const bool drive = typed.size() >= 2 && typed[1] == ':' && IsAsciiLetter(static_cast<unsigned char>(typed[0]));
  for (std::size_t i = 0; i < typed.size(); ++i) {
    const auto c = static_cast<unsigned char>(typed[i]);
    if (IsRefused(c) || (c == ':' && !(drive && i == 1))) {
      result.error = kBadFileName;
      return result;
    }
  }
  // There are no drive letters here: whatever drive is named is missing.
  if (drive) {
    result.error = kPathNotFound;
    return result;
  }
  result.path = PathOf(typed, utf8Names);
  return result;
}

int OpenFailureNumber(int error, Operation operation, const std::string& path) {
  if (error == ENOENT && operation == Operation::OpenForReading) {
    const auto slash = path.find_last_of('/');
    if (slash != std::string::npos) {
      const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
      struct stat info {};
      if (stat(parent.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return kPathNotFound;
    }
    return kFileNotFound;
  }
  return ErrorNumberForErrno(error, operation);
}

}  // namespace folimatic::file_names
