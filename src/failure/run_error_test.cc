#include "failure/run_error.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "testing/binary.h"

namespace {

TEST(RunErrorTest, ReportBytes) {
  std::string report = ErrorReport(76, LocationText("src/state/state_file.cc", 42));
  ASSERT_EQ(report.size(), 2 + 14 + 31 + 9 + 2);
  EXPECT_EQ(report.substr(0, 47), "\r\nPath not found in module TAVISEL  at address ");
  EXPECT_EQ(report.substr(51, 7), ":002A\r\n");
  for (size_t i : {47, 48, 49, 50}) {
    EXPECT_NE(std::string("0123456789ABCDEF").find(report[i]), std::string::npos);
  }
}

TEST(RunErrorTest, LocationIsStableAndNamesTheSite) {
  EXPECT_EQ(LocationText("/a/b/rotation.cc", 10), LocationText("/c/rotation.cc", 10));
  EXPECT_NE(LocationText("rotation.cc", 10), LocationText("rotation.cc", 11));
  EXPECT_NE(LocationText("rotation.cc", 10), LocationText("history.cc", 10));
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
  for (const auto& c : cases) EXPECT_STREQ(ErrorMessage(c.number), c.message);
}

TEST(RunErrorTest, RaisesItsNumberDetailAndTheCallersLocation) {
  RunFailure failure;
  try {
    RunError(63, "record 0", "src/state/state_file.cc", 42);
  } catch (const RunFailure& raised) {
    failure = raised;
  }
  EXPECT_EQ(failure.number, 63);
  EXPECT_EQ(failure.detail, "record 0");
  EXPECT_EQ(failure.location, LocationText("state_file.cc", 42));
}

// On a terminal the report is followed by the key prompt; keys typed before the prompt's pause
// is over are discarded, and the next key ends the program.
TEST(RunErrorTest, KeyPromptOnATerminal) {
  testing_support::TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("Tavisel.dat")));
  bool ended_early = true;
  testing_support::RunResult result = testing_support::RunTaviselOnTerminal(
      dir.path, {}, "Hit any key to return to system", "ab", "x", &ended_early);
  EXPECT_FALSE(ended_early);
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
  testing_support::RunResult result = testing_support::RunTaviselOnTerminal(dir.path, options);
  EXPECT_NE(result.output.find("Path/File access error in module "), std::string::npos);
  EXPECT_EQ(result.output.find("Hit any key"), std::string::npos);
  EXPECT_EQ(result.status, 75);
}

}  // namespace
