// What a queue that lays text out on sheets gets of the printer stream: the
// same text, with no sheet that would stay empty. A form feed at the start,
// one with nothing but blanks and line ends since the last, and one after
// the last text make no sheet; the blanks and line ends after the last text
// of a sheet are left out, and the text after a form feed keeps the column
// it had on the line that held it.
#pragma once

#include <cstddef>
#include <string>

namespace folimatic {

class TextSheets {
 public:
  // Appends to `out` what `data` gives; blanks and line ends wait in here
  // until text follows them.
  void Feed(const char* data, std::size_t size, std::string& out);
  // Some text has gone out: the job has a sheet to print.
  bool Inked() const { return inked_; }

 private:
  std::string pending_;  // blanks and line ends since the last text
  int column_ = 0;       // on the line of the stream
  bool sheetInked_ = false;
  bool breakPending_ = false;  // the sheet ends at the next text
  bool breakLine_ = false;     // on a form feed's line, with no text behind it
  bool returnDropped_ = false;  // the 13 that ended it; a 10 after it goes too
  bool inked_ = false;
};

}  // namespace folimatic
