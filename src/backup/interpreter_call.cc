/*
 * Holds the checks made before the interpreter is called and the call itself. A refused length or
 * folder ends the run through RunError, while a failed start goes back to the caller as an
 * Outcome. RunCommandLine repeats the length check but not the folder check.
 */
#include "backup/interpreter_call.h"

#include "failure/run_error.h"

namespace {

// The longest command that the interpreter is given.
constexpr size_t kMaxCommandLength = 124;

}  // namespace

void CheckCommandLength(const std::string& command) {
  if (command.size() <= kMaxCommandLength) return;
  RunError(kIllegalFunctionCall, "the command is " + std::to_string(command.size()) +
                                     " bytes; at most " + std::to_string(kMaxCommandLength) +
                                     " fit");
}

void CheckCommandFolder() {
  platform::Outcome refusal = platform::CommandFolderRefusal();
  if (refusal.error != 0) RunError(refusal.error, refusal.reason);
}

platform::Outcome RunCommandLine(const std::string& command, platform::CommandEnd* end) {
  CheckCommandLength(command);
  return platform::RunInterpreter(command, end);
}
