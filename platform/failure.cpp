/*
 * Forms the two fixed-width texts that tell where a failure happened, both from the stored caller
 * and operation alone.
 */
#include "platform/failure.h"

#include <cctype>
#include <cstdio>
#include <string_view>

namespace folimatic {

std::string FailurePlace::ModuleName() const {
  std::string_view file = caller.file_name() ? caller.file_name() : "";
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) file.remove_prefix(slash + 1);
  // Cutting at the first dot drops every extension, so "platform/file_io.cpp" leaves file_io,
  // which ends as FILEIO and two blanks.
  if (auto dot = file.find('.'); dot != std::string_view::npos) file = file.substr(0, dot);
  std::string name;
  for (char c : file) {
    if (name.size() == 8) break;
    if (std::isalnum(static_cast<unsigned char>(c))) name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  name.resize(8, ' ');
  return name;
}

std::string FailurePlace::Address() const {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(operation) & 0xFFFFu,
                static_cast<unsigned>(caller.line()) & 0xFFFFu);
  return text;
}

}  // namespace folimatic
