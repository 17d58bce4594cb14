// What the command line asks of a CUPS job. Left as constructed, the
// printer is the one the program finds itself and the job goes out as the
// destination's own options say.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace folimatic {

struct PrintOptions {
  // The CUPS destination to print to, before a printer file, the parallel
  // port and CUPS's own choice.
  std::optional<std::string> destination;
  int copies = 1;
  // The job's name; none: the source's name.
  std::optional<std::string> title;
  // name=value options sent with the job, over the destination's own.
  std::vector<std::pair<std::string, std::string>> options;
};

}  // namespace folimatic
