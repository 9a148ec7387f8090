// The help of the platform the test was built for.
#include "driver/help.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// A console of 80 columns that wraps on its own moves to the next line once a character fills
// the last column, so a line of 80 would show an empty line after it.
TEST(HelpTest, EveryLineFitsSeventyNineColumns) {
  std::istringstream lines(HelpText());
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_LE(line.size(), 79u) << line;
    for (char byte : line) EXPECT_TRUE(byte >= 32 && byte < 127) << line;
  }
  EXPECT_GT(count, 20);
}

}  // namespace
