// The call of the command interpreter: the finished command's length limit, the folder it can
// run in, and its hand-over to the interpreter.
#pragma once

#include <string>

#include "platform/outcome.h"
#include "platform/process.h"

/// Ends the run with error 5 when the command is longer than the interpreter is given.
void CheckCommandLength(const std::string& command);

/// Ends the run with error 5 where the interpreter cannot run a command in the current folder.
void CheckCommandFolder();

/// Runs a finished command through the command interpreter and waits for it: gives how it
/// ended, or the error that kept the interpreter from starting or its status from being had.
platform::Outcome RunCommandLine(const std::string& command, platform::CommandEnd* end);
