// HOME set to a folder for as long as one of these lives, and then put back.
#pragma once

#include <cstdlib>
#include <string>

namespace folimatic::testing {

class ScopedHome {
 public:
  explicit ScopedHome(const std::string& folder) {
    if (const char* home = std::getenv("HOME")) previous_ = home;
    setenv("HOME", folder.c_str(), 1);
  }
  ~ScopedHome() {
    if (previous_.empty()) {
      unsetenv("HOME");
    } else {
      setenv("HOME", previous_.c_str(), 1);
    }
  }
  ScopedHome(const ScopedHome&) = delete;
  ScopedHome& operator=(const ScopedHome&) = delete;

 private:
  std::string previous_;
};

}  // namespace folimatic::testing
