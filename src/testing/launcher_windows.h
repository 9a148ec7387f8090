// Starts a Windows program with an exact command line and environment block, for the tests:
// wine makes a command line of its own from a Unix argv, so only CreateProcess gives one as
// typed.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

/// How to start the program.
struct Launch {
  std::wstring program;                   ///< its path, not looked up
  std::wstring command_line;              ///< the whole line it gets, its own name first
  std::vector<std::wstring> environment;  ///< NAME=VALUE entries, exactly these
  std::wstring folder;                    ///< the folder it starts in
  std::wstring kill_when;  ///< a file whose appearance ends the program at once, as a kill does
};

/// What a launched program left behind.
struct Launched {
  bool started = false;       ///< false when CreateProcess refused
  unsigned long refusal = 0;  ///< then, its error number
  std::string output;         ///< everything written to standard output
  std::string errors;         ///< everything written to standard error
  unsigned long status = 0;
};

/// Starts the program with standard input on NUL and its output collected, and waits for it.
Launched LaunchAndWait(const Launch& launch);

/// What RunAndWait gives when the program could not start.
constexpr unsigned long kNotStarted = 0xFFFFFFFFu;

/// Starts a command line (its program looked up as the system looks it up) in `folder` (null:
/// this process's), with this process's handles and environment, and gives its exit status.
unsigned long RunAndWait(std::wstring command_line, const wchar_t* folder);

/// The path of a program that was built beside the running test binary.
std::wstring ProgramBeside(const std::wstring& name);

/// The test process's own environment, less the entries whose names (in any case) are listed.
std::vector<std::wstring> EnvironmentWithout(const std::vector<std::wstring>& names);

}  // namespace testing_support
