// The page rules: the form feeds that open pages, and their blanking and
// removal for the jobs that cut pages by a line count.
#include "jobs/page_rules.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace folimatic {
namespace {

TEST(PageRules, FormFeedsOpenOnePageEachLineAndBlankInPlace) {
  std::int64_t page = 1;
  for (const char* line : {"a", "\f", "x\f\fy", "", "b"}) ApplyPageRule(line, page);
  EXPECT_EQ(page, 3);
  page = 32767;
  ApplyPageRule("\f", page);
  EXPECT_EQ(page, 32768);  // past 16 bits without wrapping
  std::string line = "\fa\f\fb";
  EXPECT_EQ(BlankFormFeeds(line), 3);
  EXPECT_EQ(line, " a  b");
  line = "\fa\f\fb";
  RemoveFormFeeds(line);
  EXPECT_EQ(line, "ab");
}

}  // namespace
}  // namespace folimatic
