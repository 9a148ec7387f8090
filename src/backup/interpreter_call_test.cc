/*
 * Runs real commands through RunCommandLine to pin the length limit, the effect of COMSPEC and the
 * reported exit status. StatusOf folds both kinds of result into one number, so a test can compare
 * a failed start and a finished command alike.
 */
#include "backup/interpreter_call.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>

#include "platform/outcome.h"
#include "platform/process.h"
#include "testing/failure.h"
#include "testing/process.h"

namespace {

using testing_support::FailureNumberOf;
using testing_support::RemoveVariable;
using testing_support::SetVariable;

// The command's exit status, or minus the error number when the interpreter did not start.
int StatusOf(const std::string& command) {
  platform::CommandEnd end;
  platform::Outcome started = RunCommandLine(command, &end);
  // Negating the error keeps a failed start apart from an exit status: error 5 gives -5, while
  // "exit 4" gives 4.
  return started.error != 0 ? -started.error : end.exit_status;
}

// A command of `length` bytes that exits with status 3.
std::string CommandOfLength(size_t length) {
  std::string command = "exit 3";
  return command + std::string(length - command.size(), ' ');
}

TEST(InterpreterCallTest, CommandOf124BytesRuns) {
  RemoveVariable("COMSPEC");
  EXPECT_EQ(StatusOf(CommandOfLength(124)), 3);
}

TEST(InterpreterCallTest, CommandOf125BytesFailsBeforeAnythingStarts) {
  RemoveVariable("COMSPEC");
  // The touch stands first in the command, so a started interpreter would leave the file behind
  // even though the padding follows.
  EXPECT_EQ(FailureNumberOf([] { StatusOf("touch started;" + CommandOfLength(111)); }), 5);
  EXPECT_FALSE(std::filesystem::exists("started"));
}

TEST(InterpreterCallTest, InterpreterThatCannotStartFails) {
  // The last pass leaves COMSPEC set but empty, which also has to fail, so later tests must remove
  // the variable.
  for (const char* comspec : {"/nonexistent/sh", "/tmp", "/etc/hostname", ""}) {
    SetVariable("COMSPEC", comspec);
    EXPECT_EQ(StatusOf("true"), -5) << comspec;
  }
}

TEST(InterpreterCallTest, LowerCaseComspecIsNotTaken) {
  RemoveVariable("COMSPEC");
  SetVariable("comspec", "/nonexistent/sh");
  EXPECT_EQ(StatusOf("exit 4"), 4);
  RemoveVariable("comspec");
}

TEST(InterpreterCallTest, SignalEndingTheCommandGivesItsNumberPlus128) {
  RemoveVariable("COMSPEC");
  EXPECT_EQ(StatusOf("kill -TERM $$"), 128 + 15);
}

}  // namespace
