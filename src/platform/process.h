// platform/: the program's process and the command it runs: start-up, the command text from
// the arguments, the command interpreter with its signals or console keys, and the end.
#pragma once

#include <string>

#include "platform/outcome.h"

namespace platform {

/// Readies the process before anything else runs: no file the program opens can take the place
/// of standard input, output or error; writes refused by a closed pipe or a size limit fail
/// instead of ending the process; and the signal settings the caller left are kept for the
/// command.
void PrepareProcess();

/// The command text that the program's arguments make from argument `first` on (1 is the first
/// after the program's name). POSIX rebuilds it from the words, quoting where needed; a platform
/// with a command line takes the line as typed.
std::string CommandText(int argc, char** argv, int first);

/// How a run of the command interpreter went.
struct CommandEnd {
  bool started = false;  ///< the interpreter was started, so the command may have run
  int exit_status = 0;   ///< 128 plus the signal number when a signal ended the command
  int passed_on = 0;     ///< a signal to end the program that went on to the command instead
};

/// Why the command interpreter cannot run a command in the current folder, as error 5 with what
/// to do instead, or nothing where it can.
Outcome CommandFolderRefusal();

/// Runs `command` through the command interpreter that COMSPEC names (or the platform's own
/// shell) and waits for it; a signal to end the program goes on to the command. Gives the
/// error number and reason when the interpreter could not start or its status not be had.
Outcome RunInterpreter(const std::string& command, CommandEnd* end);

/// Ends the process with the given exit status.
[[noreturn]] void ExitProcess(int status);

}  // namespace platform
