// Leaving out the sheets a text job would leave empty.
#include "platform/text_sheets.h"

namespace folimatic {

void TextSheets::Feed(const char* data, std::size_t size, std::string& out) {
  for (std::size_t i = 0; i < size; ++i) {
    const char byte = data[i];
    switch (byte) {
      case ' ':
        pending_ += byte;
        ++column_;
        continue;
      case '\t':
        pending_ += byte;
        continue;
      case '\r':
      case '\n':
        column_ = 0;
        if (breakLine_ || (byte == '\n' && returnDropped_)) {
          // the end of the form feed's line: the next line is the sheet's first
          returnDropped_ = breakLine_ && byte == '\r';
          breakLine_ = false;
          pending_.clear();
          continue;
        }
        returnDropped_ = false;
        pending_ += byte;
        continue;
      case '\f':
        // The next sheet starts here, at this column; a sheet with nothing
        // on it yet is not ended.
        pending_.assign(static_cast<std::size_t>(column_), ' ');
        if (sheetInked_) {
          breakPending_ = true;
          sheetInked_ = false;
        }
        breakLine_ = true;
        returnDropped_ = false;
        continue;
      case '\b':
        if (column_ > 0) --column_;
        break;
      default:
        if (static_cast<unsigned char>(byte) >= 32) ++column_;
        break;
    }
    breakLine_ = returnDropped_ = false;
    if (breakPending_) {
      out += '\f';
      breakPending_ = false;
    }
    out += pending_;
    pending_.clear();
    out += byte;
    sheetInked_ = inked_ = true;
  }
}

}  // namespace folimatic
