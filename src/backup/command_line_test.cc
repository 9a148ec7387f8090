/*
 * Pins the 124-byte limit, the part COMSPEC plays in the start, and the status of a command ended
 * by a signal. The tests share the process's environment, so each sets or removes COMSPEC before
 * it runs a command.
 */
#include "backup/command_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>

#include "testing/failure.h"

namespace {

using testing_support::FailureNumberOf;

// The command's exit status, or minus the error number when the interpreter did not start.
int StatusOf(const std::string& command) {
  int status = 0;
  platform::Outcome started = RunCommandLine(command, &status);
  return started.error != 0 ? -started.error : status;
}

// A command of `length` bytes that exits with status 3.
std::string CommandOfLength(size_t length) {
  std::string command = "exit 3";
  // The length must be at least 6, the size of "exit 3"; a smaller one would wrap the unsigned
  // subtraction to a huge count.
  return command + std::string(length - command.size(), ' ');
}

TEST(CommandLineTest, CommandOf124BytesRuns) {
  unsetenv("COMSPEC");
  EXPECT_EQ(StatusOf(CommandOfLength(124)), 3);
}

TEST(CommandLineTest, CommandOf125BytesFailsBeforeAnythingStarts) {
  unsetenv("COMSPEC");
  // The 14 bytes of "touch started;" and 111 more make 125, one over the limit.
  EXPECT_EQ(FailureNumberOf([] { StatusOf("touch started;" + CommandOfLength(111)); }), 5);
  EXPECT_NE(access("started", F_OK), 0);
}

TEST(CommandLineTest, InterpreterThatCannotStartFails) {
  for (const char* comspec : {"/nonexistent/sh", "/tmp", "/etc/hostname", ""}) {
    setenv("COMSPEC", comspec, 1);
    EXPECT_EQ(StatusOf("true"), -5) << comspec;
  }
}

TEST(CommandLineTest, LowerCaseComspecIsNotTaken) {
  unsetenv("COMSPEC");
  setenv("comspec", "/nonexistent/sh", 1);
  EXPECT_EQ(StatusOf("exit 4"), 4);
  unsetenv("comspec");
}

TEST(CommandLineTest, SignalEndingTheCommandGivesItsNumberPlus128) {
  unsetenv("COMSPEC");
  EXPECT_EQ(StatusOf("kill -TERM $$"), 128 + 15);
}

}  // namespace
