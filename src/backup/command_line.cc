/*
 * Lets the interpreter start only once the command's length has passed, and turns a failed start
 * into a run error, so a returned status comes from a started interpreter.
 */
#include "backup/command_line.h"

#include "console/run_error.h"
#include "platform/platform.h"

namespace {

// The longest command that the interpreter is given.
constexpr size_t kMaxCommandLength = 124;

}  // namespace

int RunCommandLine(const std::string& command) {
  if (command.size() > kMaxCommandLength) RunError(kIllegalFunctionCall);
  int exit_status = 0;
  platform::Outcome outcome = platform::RunInterpreter(command, &exit_status);
  if (outcome.error != 0) RunError(outcome.error, outcome.reason);
  return exit_status;
}
