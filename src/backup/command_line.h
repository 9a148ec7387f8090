#pragma once

#include <string>

/// Runs a finished command through the command interpreter, waits for it and gives its exit
/// status; a command too long or an interpreter that cannot start ends the run.
int RunCommandLine(const std::string& command);
