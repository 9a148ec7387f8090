#pragma once

#include <string>

/// The longest command that the interpreter is given.
constexpr size_t kMaxCommandLength = 124;

/// Runs a finished command through the command interpreter, waits for it and gives its exit
/// status; a command too long or an interpreter that cannot start ends the program.
int RunCommandLine(const std::string& command);
