/*
 * Makes a uniquely named folder, enters it if asked, reads and writes files by names joined to its
 * path, and undoes both steps on destruction.
 */
#include "tests/support/temp_folder.h"

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace folimatic::testing {

TempFolder::TempFolder(const std::string& prefix, Cwd cwd) {
  std::string pattern = "/tmp/" + prefix + "XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, null-ended copy.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a folder like " + pattern);
  path_ = name.data();
  if (cwd == Cwd::Enter) {
    std::error_code error;
    previous_ = std::filesystem::current_path(error).string();
    if (!error) std::filesystem::current_path(path_, error);
    if (error) {
      previous_.clear();
      // A constructor that throws gets no destructor call, so the folder is removed here.
      std::filesystem::remove_all(path_, error);
      throw std::runtime_error("cannot enter " + path_);
    }
  }
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Errors are ignored because a destructor must not throw; the old directory comes back before
  // the folder goes.
  if (!previous_.empty()) std::filesystem::current_path(previous_, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::PathOf(const std::string& name) const {
  return (std::filesystem::path(path_) / name).string();
}

std::string TempFolder::Write(const std::string& name, const std::string& bytes) const {
  const std::string file = PathOf(name);
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace folimatic::testing
