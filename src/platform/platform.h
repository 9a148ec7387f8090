// Every call of the operating system goes through these functions; posix.cc implements them
// today, and a Windows source can implement them beside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace platform {

/// The local date and time of day as the system clock shows them.
struct LocalTime {
  int year = 0;    ///< with all its digits
  int month = 0;   ///< 1 to 12
  int day = 0;     ///< 1 to 31
  int hour = 0;    ///< 0 to 23
  int minute = 0;  ///< 0 to 59
  int second = 0;  ///< 0 to 59 (60 in a leap second)
  long nanosecond = 0;
};

/// Reads the local date and time of day from the system clock.
LocalTime ReadLocalTime();

/// True when standard output is a terminal.
bool StdoutIsTerminal();

/// True when standard input is a terminal.
bool StdinIsTerminal();

/// The terminal's width in columns, or 0 when standard output does not tell.
int TerminalWidth();

/// Writes bytes to standard output at once. Bytes the system refuses are lost; the result is
/// 0, or the error number of a device failure that must end the program.
int WriteStdout(const char* data, size_t size);

/// Opens /dev/null on standard input, output or error where the program was started without
/// them, so that no file the program opens takes their place.
void OpenMissingStandardStreams();

/// Makes a write to a closed pipe fail with an error instead of ending the process.
void IgnoreBrokenPipe();

/// Opens a file of the current folder for reading and writing without any lock, creating it
/// empty when missing, falling back to write-only and then read-only access. Gives 0 and the
/// handle, or an error number.
int OpenSharedFile(const char* name, int* handle);

/// Reads up to `size` bytes at `offset`; `*got` tells how many came before the end of the file.
/// Gives 0 or an error number.
int ReadAt(int handle, int64_t offset, char* data, size_t size, size_t* got);

/// Writes `size` bytes at `offset`; `*put` tells how many were stored. Gives 0 or an error
/// number.
int WriteAt(int handle, int64_t offset, const char* data, size_t size, size_t* put);

/// Closes a handle from OpenSharedFile.
void CloseFile(int handle);

/// Closes every file that OpenSharedFile opened and that is still open.
void CloseAllFiles();

/// Discards the keys typed so far, then waits for one key press without showing it.
void WaitForKey();

/// Runs `command` through the command interpreter named by COMSPEC (default /bin/sh) as
/// `interpreter -c command` and waits for it. Gives 0 and the command's exit status (128 plus
/// the signal number when a signal ended it), or an error number when it could not start.
int RunInterpreter(const std::string& command, int* exit_status);

/// Ends the process with the given exit status.
[[noreturn]] void ExitProcess(int status);

}  // namespace platform
