// The gathered standard output of the POSIX platform, in process: what reaches the file that
// standard output is.
#include <gtest/gtest.h>

#include <string>

#include "platform/output.h"
#include "testing/binary.h"
#include "testing/process.h"

namespace {

// Pieces that reach, fill and cross the 4 KiB that are gathered before a send go out whole and
// in order: the small pieces that are copied at once as the larger ones.
TEST(OutputTest, PiecesAcrossTheGatherLimitGoOutWhole) {
  for (size_t before : {4079u, 4080u, 4086u, 4090u, 4095u, 4096u, 4100u}) {
    SCOPED_TRACE(before);
    testing_support::TempDir dir;
    std::string expected(before, 'a');
    {
      testing_support::OutputToFile out(dir.File("out"));
      platform::WriteStdout(expected.data(), expected.size());
      for (char byte : {'b', 'c', 'd'}) {
        for (size_t size : {16u, 1u, 9u}) {
          std::string piece(size, byte);
          platform::WriteStdout(piece.data(), piece.size());
          expected += piece;
        }
      }
    }
    EXPECT_EQ(testing_support::ReadFile(dir.File("out")), expected);
  }
}

}  // namespace
