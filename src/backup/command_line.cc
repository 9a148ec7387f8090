#include "backup/command_line.h"

#include "console/run_error.h"
#include "platform/platform.h"

int RunCommandLine(const std::string& command) {
  if (command.size() > kMaxCommandLength) RunError(kIllegalFunctionCall);
  int exit_status = 0;
  int error = platform::RunInterpreter(command, &exit_status);
  if (error != 0) RunError(error);
  return exit_status;
}
