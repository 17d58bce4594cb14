// A fresh folder under /tmp for one test, removed with everything in it when
// the test is done. It can also be the working directory for that time, so
// that file names are typed short, as a user types them on the screens.
#pragma once

#include <string>

namespace folimatic::testing {

class TempFolder {
 public:
  enum class Cwd { Keep, Enter };

  // Makes /tmp/<prefix>XXXXXX; with Cwd::Enter it becomes the working
  // directory until the folder goes away. Throws std::runtime_error when the
  // folder cannot be made or entered.
  explicit TempFolder(const std::string& prefix, Cwd cwd = Cwd::Keep);
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& Path() const { return path_; }
  // A name inside the folder; an absolute name is left as it is.
  std::string PathOf(const std::string& name) const;
  // Writes the bytes to the named file in the folder; its full name.
  std::string Write(const std::string& name, const std::string& bytes) const;
  // The bytes of the named file in the folder; empty if there is none.
  std::string Read(const std::string& name) const;

 private:
  std::string path_;
  std::string previous_;  // the working directory to go back to, if entered
};

}  // namespace folimatic::testing
