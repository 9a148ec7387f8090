#include "failure/run_error.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "testing/binary.h"

namespace {

// The report of a missing folder as README.md shows it: the state file's Fail raised 76.
TEST(RunErrorTest, ReportBytes) {
  EXPECT_EQ(ErrorReport(76, LocationText("Fail", 76)),
            "\r\nPath not found in module TAVISEL  at address 7297:A961\r\n");
}

// The location depends on the function and the number alone, so that it stays the same when
// lines move, and tells both apart.
TEST(RunErrorTest, LocationNamesTheFunctionAndTheNumber) {
  EXPECT_NE(LocationText("RecordOffset", 63), LocationText("RecordOffset", 52));
  EXPECT_NE(LocationText("RecordOffset", 63), LocationText("Fail", 63));
}

TEST(RunErrorTest, Messages) {
  struct {
    int number;
    const char* message;
  } cases[] = {{5, "Illegal function call"},   {6, "Overflow"},
               {13, "Type mismatch"},          {61, "Disk full"},
               {70, "Permission denied"},      {73, "Advanced feature unavailable"},
               {75, "Path/File access error"}, {1, "Unprintable error"},
               {255, "Unprintable error"}};
  for (const auto& c : cases) EXPECT_STREQ(MessageOf(c.number), c.message);
}

// The location is the calling function's, here the test's own body.
TEST(RunErrorTest, RaisesItsNumberDetailAndTheCallersLocation) {
  RunFailure failure;
  try {
    RunError(63, "record 0");
  } catch (const RunFailure& raised) {
    failure = raised;
  }
  EXPECT_EQ(failure.number, 63);
  EXPECT_EQ(failure.detail, "record 0");
  EXPECT_EQ(failure.location, LocationText("TestBody", 63));
}

// On a terminal the report is followed by the key prompt; keys typed before the prompt's pause
// is over are discarded, and the next key ends the program.
TEST(RunErrorTest, KeyPromptOnATerminal) {
  testing_support::TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("Tavisel.dat")));
  testing_support::RunResult result = testing_support::RunOnTerminal(
      dir.path, {}, {{"Hit any key to return to system", "ab", 0, 0}, {"", "x", 0, 500}});
  EXPECT_EQ(result.steps_taken, 2u);
  EXPECT_NE(result.output.find("Path/File access error in module TAVISEL  at address "),
            std::string::npos);
  // The terminal shows each line end of the report as CR CR LF, the plain line's as CR LF; the
  // prompt follows one empty line.
  EXPECT_NE(result.output.find("\r\r\ntavisel: Tavisel.dat: Is a directory\r\n\r\r\nHit any key "
                               "to return to system"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.status, 75);
}

TEST(RunErrorTest, NoPromptWhenInputIsNotATerminal) {
  testing_support::TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("Tavisel.dat")));
  testing_support::RunOptions options;
  options.stdin_path = "/dev/null";
  testing_support::RunResult result = testing_support::RunOnTerminal(dir.path, options);
  EXPECT_NE(result.output.find("Path/File access error in module "), std::string::npos);
  EXPECT_EQ(result.output.find("Hit any key"), std::string::npos);
  EXPECT_EQ(result.status, 75);
}

}  // namespace
