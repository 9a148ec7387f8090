// The real binary: banner, usage screen and the choice of mode.
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "testing/binary.h"
#include "testing/failing_allocation.h"

namespace {

using testing_support::ControlRecord;
using testing_support::kBanner;
using testing_support::ReadFile;
using testing_support::RunOnTerminal;
using testing_support::RunTavisel;
using testing_support::TempDir;

const std::string k14(14, ' ');
const std::string kUsage = k14 + "TAVISEL <DOS COMMAND>\r\n" + k14 + "TAVISEL /HISTORY\r\n" +
                           "\r\nExample:\r\n\r\n" + k14 +
                           "TAVISEL COPY *.DAT C:\\BACKUP\\DAY-@\r\n" + k14 +
                           "TAVISEL PKZIP \\ARCHIVE\\BACKUP-@ *.DAT\r\n";

std::string WithoutCarriageReturns(std::string text) {
  std::string result;
  for (char byte : text) {
    if (byte != '\r') result += byte;
  }
  return result;
}

TEST(DriverTest, UsageScreenToAFile) {
  TempDir dir;
  testing_support::RunResult result = RunTavisel(dir.path, {});
  EXPECT_EQ(result.output, kBanner + kUsage);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), "");
  EXPECT_TRUE(std::ifstream(dir.File("Tavisel.dat")).good());
}

TEST(DriverTest, BlankCommandLineShowsUsage) {
  TempDir dir;
  testing_support::RunOptions options;
  options.args = {"   "};
  EXPECT_EQ(RunTavisel(dir.path, options).output, kBanner + kUsage);
}

TEST(DriverTest, UsageScreenOnATerminalShowsTheSameRows) {
  TempDir dir;
  testing_support::RunResult result = RunOnTerminal(dir.path, {});
  EXPECT_EQ(WithoutCarriageReturns(result.output), WithoutCarriageReturns(kBanner + kUsage));
  EXPECT_EQ(result.status, 0);
}

// The build with the set clock ends with status 125 at a clock reading when no time is set.
TEST(DriverTest, ModesThatShowNoTimeReadNoClock) {
  const std::vector<std::vector<std::string>> arguments = {
      {}, {"--help"}, {"--version"}, {"--dry-run", "echo @"}, {"--no-such-option"}};
  for (const std::vector<std::string>& args : arguments) {
    TempDir dir;
    testing_support::RunOptions options;
    options.program = TAVISEL_FIXED_CLOCK_BINARY;
    options.args = args;
    testing_support::RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.errors.find("test clock"), std::string::npos) << result.errors;
    EXPECT_NE(result.status, 125) << (args.empty() ? "" : args[0]);
  }
}

// A character of two UTF-8 bytes in the last column stays whole, and the next one goes on to
// the next row, as a UTF-8 terminal shows them.
TEST(DriverTest, WrapOnATerminalKeepsAUtf8CharacterWhole) {
  TempDir dir;
  testing_support::RunOptions options;
  options.args = {"-n", "rem " + std::string(75, 'x') + "\xC3\xA9\xC3\xA9"};
  testing_support::RunResult result = RunOnTerminal(dir.path, options);
  EXPECT_NE(WithoutCarriageReturns(result.output)
                .find("Command is \"\nrem " + std::string(75, 'x') + "\xC3\xA9\n\xC3\xA9\"\n"),
            std::string::npos)
      << result.output;
  EXPECT_EQ(result.status, 0);
}

TEST(DriverTest, HistoryArgumentInAnyCase) {
  for (const char* argument : {"/history", " /HiStOrY", "/HISTORY", "/HISTORY  "}) {
    TempDir dir;
    testing_support::RunOptions options;
    options.args = {argument};
    testing_support::RunResult result = RunTavisel(dir.path, options);
    EXPECT_NE(result.output.find("Last Code was at 00:00 on 01/01/72\r\n\r\n"), std::string::npos)
        << argument;
    EXPECT_EQ(result.output.find("Command is"), std::string::npos) << argument;
    EXPECT_EQ(result.status, 0);
  }
}

// The state file shows what ran: the report resets the never-used codes and moves no cursor.
TEST(DriverTest, HistoryWithTrailingBlanksIsTheReportNotACommand) {
  TempDir dir;
  testing_support::RunOptions options;
  options.args = {"/HISTORY "};
  options.env = {"COMSPEC=/bin/true"};
  testing_support::RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.output.find("Command is"), std::string::npos) << result.output;
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(0, 20), std::string(20, '\0'));
  EXPECT_EQ(result.status, 0);
}

TEST(DriverTest, StateFileThatCannotBeOpenedGivesOnlyTheReport) {
  TempDir dir;
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("Tavisel.dat")));
  testing_support::RunResult result = RunTavisel(dir.path, {});
  EXPECT_EQ(result.output.substr(0, 47), "\r\nPath/File access error in module TAVISEL  at ");
  EXPECT_EQ(result.output.find("Tavisel Backups"), std::string::npos);
  EXPECT_EQ(result.status, 75);
}

// Past the memory there is, the run ends with the report of error 7, not with an abort.
TEST(DriverTest, OutOfMemoryEndsWithItsReport) {
  TempDir dir;
  std::string word(10 << 20, 'x');
  auto run_out_of_memory = [&] {
    std::filesystem::current_path(dir.path);
    if (std::freopen("out", "w", stdout) == nullptr) std::_Exit(99);
    // Two words of 10 MiB make a command text of 20 MiB.
    testing_support::FailAllocationsAbove(16 << 20);
    char program[] = "tavisel";
    char* argv[] = {program, word.data(), word.data(), nullptr};
    RunProgram(3, argv);
  };
  EXPECT_EXIT(run_out_of_memory(), ::testing::ExitedWithCode(7), "");
  EXPECT_EQ(ReadFile(dir.File("out")).substr(0, 38), "\r\nOut of memory in module TAVISEL  at ");
}

}  // namespace
