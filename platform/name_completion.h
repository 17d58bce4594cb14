// Completing a typed file name from the file system, as a shell does: to the
// one name that fits, or as far as all that fit agree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace folimatic::name_completion {

// The longest start that all of the names share (empty for no names).
std::string LongestCommonStart(const std::vector<std::string>& names);

struct Completion {
  std::string added;  // the text to put after what was typed
  int matches = 0;    // how many names of the folder fit
};

// Completes the last part of `typed`, a name as typed at a name question
// (code page 437 text), from the names in the folder its other parts name.
// Only names that can be typed are offered: with `utf8Names` the file
// system's names are UTF-8 and each must be the UTF-8 of code page 437
// text; a name with a character no typed name may hold is left out. A
// folder's name ends in '/'. Names that begin with a dot are offered only
// when the part typed begins with one.
Completion Complete(std::string_view typed, bool utf8Names);

// What a name question completes a typed name from: handed to the question
// by whoever asks it.
class NameCompleter {
 public:
  virtual Completion Complete(std::string_view typed) const = 0;

 protected:
  ~NameCompleter() = default;
};

// The names of the file system, as Complete offers them.
class FileSystemNames final : public NameCompleter {
 public:
  explicit FileSystemNames(bool utf8Names) : utf8Names_(utf8Names) {}
  Completion Complete(std::string_view typed) const override {
    return name_completion::Complete(typed, utf8Names_);
  }

 private:
  bool utf8Names_;
};

}  // namespace folimatic::name_completion
