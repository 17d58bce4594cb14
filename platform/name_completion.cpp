/*
 * Lists the folder that the typed text names, keeps the entries that begin with its last part, and
 * gives back their number and the text they agree on beyond it. Each entry is first turned into
 * its typed form, so names are compared and cut in the bytes the user types. A folder's slash is
 * added before the common start is taken, so it counts as part of the name. No state is kept
 * between calls.
 */
#include "platform/name_completion.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/cp437.h"
#include "platform/file_names.h"

namespace folimatic::name_completion {

namespace {

// The name of a folder's entry as it is typed, or nothing when it cannot be.
std::optional<std::string> TypedForm(const std::string& entry, bool utf8Names) {
  std::optional<std::string> typed = utf8Names ? Utf8ToCp437(entry) : std::optional<std::string>(entry);
  // Characters with more than one form (Greek beta for the sharp s) would
  // name another file when typed.
  if (!typed || (utf8Names && Cp437ToUtf8(*typed) != entry)) return std::nullopt;
  for (const char c : *typed) {
    if (file_names::IsRefused(static_cast<unsigned char>(c)) || c == ':' || c == '\\') return std::nullopt;
  }
  return typed;
}

bool IsFolder(const std::string& folder, const dirent& entry) {
  if (entry.d_type == DT_DIR) return true;
  // A link has to be followed to see whether it leads to a folder, and some file systems report no
  // type; only these two cases cost a stat.
  if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN) return false;
  struct stat info {};
  return ::stat((folder + '/' + entry.d_name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

std::string LongestCommonStart(const std::vector<std::string>& names) {
  if (names.empty()) return {};
  std::string_view start = names.front();
  for (const std::string& name : names) {
    const auto differ = std::mismatch(start.begin(), start.end(), name.begin(), name.end()).first;
    // After "report.txt" and "repair.txt" the start is "rep". It can only shrink, so the order of
    // the names does not matter.
    start = start.substr(0, static_cast<std::size_t>(differ - start.begin()));
  }
  return std::string(start);
}

Completion Complete(std::string_view typed, bool utf8Names) {
  // A `~` alone is the home folder, and completes as one.
  if (typed == "~") {
    if (file_names::HomeFolder().empty()) return {};
    return {"/", 1};
  }
  const std::size_t cut = typed.find_last_of("/\\") + 1;  // 0 without a folder
  const std::string_view part = typed.substr(cut);
  const std::string folder = cut == 0 ? std::string(".") : file_names::PathOf(typed.substr(0, cut), utf8Names);

  std::vector<std::string> fitting;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return {};
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (name.front() == '.' && !part.starts_with('.')) continue;
    std::optional<std::string> shown = TypedForm(name, utf8Names);
    if (!shown || !shown->starts_with(part)) continue;
    if (IsFolder(folder, *entry)) *shown += '/';
    fitting.push_back(std::move(*shown));
  }
  Completion completion;
  completion.matches = static_cast<int>(fitting.size());
  // Each match begins with `part`, so the common start is at least that long and substr stays in
  // range: typed "do" with "docs/" and "docs.txt" adds "cs".
  if (!fitting.empty()) completion.added = LongestCommonStart(fitting).substr(part.size());
  return completion;
}

}  // namespace folimatic::name_completion
