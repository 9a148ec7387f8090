// platform/ owns every call of the operating system. This header: the contracts between the
// program and the system. One source per platform fulfils them (posix.cc, windows.cc), and the
// clock lives in a source of its own beside it, so that a test build can link a set clock
// instead. No other source calls the system.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

/// What a system call gave: 0 or the program's error number, and the system's reason.
struct Outcome {
  int error = 0;
  std::string reason;
};

/// The local date and time of day as the system clock shows them.
struct LocalTime {
  int year = 0;    ///< with all its digits
  int month = 0;   ///< 1 to 12
  int day = 0;     ///< 1 to 31
  int hour = 0;    ///< 0 to 23
  int minute = 0;  ///< 0 to 59
  int second = 0;  ///< 0 to 59 (60 in a leap second)
  long nanosecond = 0;
  int64_t epoch_seconds = 0;  ///< of a clock reading: the same moment, in seconds since 1970 UTC
};

/// Reads the local date and time of day from the system clock, with the moment it stands for.
LocalTime ReadLocalTime();

/// The moment of a local date and time (seconds and nanoseconds aside), in seconds since
/// 1970-01-01 00:00 UTC, by the system's time-zone rules. A time that the clock shows twice
/// counts as its first showing; one that it skips is moved as the system moves it. Gives false
/// when the system cannot tell.
bool SecondsOfLocalTime(const LocalTime& time, int64_t* seconds);

/// Readies the process before anything else runs: no file the program opens can take the place
/// of standard input, output or error; writes refused by a closed pipe or a size limit fail
/// instead of ending the process; and the signal settings the caller left are kept for the
/// command.
void PrepareProcess();

/// The command text that the program's arguments make from argument `first` on (1 is the first
/// after the program's name). POSIX rebuilds it from the words, quoting where needed; a platform
/// with a command line takes the line as typed.
std::string CommandText(int argc, char** argv, int first);

/// True when standard output is a terminal.
bool StdoutIsTerminal();

/// True when the program may prompt on the terminal and wait for a key there: standard input
/// and output are both the terminal, and the program is in its foreground.
bool CanPromptForKey();

/// True when standard error shows on the same terminal as standard output.
bool StderrSharesStdoutTerminal();

/// The terminal's width in columns, or 0 when standard output does not tell.
int TerminalWidth();

/// The terminal cursor's column at start, or 0 where it cannot be read without reading input.
int StartingColumn();

/// The columns that a character beyond the Basic Multilingual Plane takes on the terminal: two
/// on a console that keeps each UTF-16 unit in a cell of its own, one elsewhere.
int TerminalColumnsBeyondBmp();

/// Gathers bytes for standard output; they are sent before standard error is written, before
/// any call on a file, the interpreter or the key wait, and at the end. Bytes the system
/// refuses are lost; the result is 0, or the error number of a device failure met in a send so
/// far, which must end the program. They are the screen's, whose lines the program fits to the
/// terminal's width itself: a terminal that would wrap them again on its own does not.
int WriteStdout(const char* data, size_t size);

/// Gathers bytes for standard output as WriteStdout does, of text whose lines the program does
/// not fit to the terminal: a terminal that wraps long lines on its own wraps these.
int WritePlainStdout(const char* data, size_t size);

/// Sends the gathered bytes to standard output now; the result is as WriteStdout's.
int SendStdout();

/// The first refusal of the bytes sent to standard output so far (a full disk, a closed pipe, a
/// device failure): its error number and the system's reason; 0 where every byte went out.
Outcome StdoutRefusal();

/// Writes bytes to standard error at once, after the gathered output; bytes the system refuses
/// are lost.
void WriteStderr(std::string_view text);

/// Discards the keys typed so far, then waits for one key press without showing it. The
/// terminal is left as it was found, however the wait ends; the signals that would end the
/// program stay held after it, so that the run ends with its own status.
void WaitForKey();

/// An open file. Only the platform source looks inside.
struct FileHandle {
  intptr_t value = -1;
  int refusal = 0;            ///< why read-write access was refused, when a narrower one was taken
  bool created = false;       ///< the open made the file, which was missing
  bool through_link = false;  ///< the name was a link, which the open followed
  uint64_t device = 0;        ///< with `inode`, what file the open reached
  uint64_t inode = 0;
  intptr_t command_value = -1;  ///< the descriptor of a code's lock, which the command inherits
};

/// Opens a file of the current folder for reading and writing without any lock, creating it
/// empty when missing, falling back to write-only and then read-only access. Never blocks;
/// refuses anything but a regular file or a character device, a link that another user owns,
/// and, in a folder that others may write, a file that another user owns.
Outcome OpenSharedFile(const char* name, FileHandle* handle);

/// Opens a file for reading only, never creating it; `*missing` tells that it does not exist,
/// and the reason then says so in the system's words. Where its folder is gone, fails as opening
/// it would.
Outcome OpenFileForReading(const char* name, FileHandle* handle, bool* missing);

/// Opens a file as OpenSharedFile does, but never creates it: `*missing` tells that it does not
/// exist, and then nothing is open.
Outcome OpenSharedFileIfPresent(const char* name, FileHandle* handle, bool* missing);

/// What creating the missing file would give, with nothing created: the refusal of a folder that
/// is gone or may not be written.
Outcome ProbeCreate(const char* name);

/// What the first write to a file that OpenSharedFile opened would give where the system refuses
/// its writes, with nothing written.
Outcome ProbeWrite(FileHandle handle);

/// Reads up to `size` bytes at `offset`; `*got` tells how many came before the end of the file.
Outcome ReadAt(FileHandle handle, int64_t offset, char* data, size_t size, size_t* got);

/// Writes `size` bytes at `offset`; `*put` tells how many were stored.
Outcome WriteAt(FileHandle handle, int64_t offset, const char* data, size_t size, size_t* put);

/// The file's length in bytes.
Outcome FileLength(FileHandle handle, int64_t* length);

/// Cuts the file back to `length` bytes.
Outcome CutFile(FileHandle handle, int64_t length);

/// Puts what was written to the file on the disk before it returns.
Outcome SyncFile(FileHandle handle);

/// What a lock call found.
enum class LockState { kLocked, kHeldElsewhere, kUnsupported };

/// Takes the advisory lock of the file, waiting at most `wait_ms` for another holder to let it
/// go; `*state` tells what came of it. Programs that do not lock are never denied reading or
/// writing. Fails where the lock call fails for another reason than a holder or no locks.
Outcome LockFile(FileHandle handle, int wait_ms, LockState* state);

/// Lets the advisory lock of the file go.
void UnlockFile(FileHandle handle);

/// Takes, without waiting, the lock of one backup code (0 to 9) of the open file `name`, held
/// until the command and every process it started have let it go: a byte of its own far beyond
/// the records, locked through a read-only descriptor that the command inherits. Call it under
/// the file's lock; fails as LockFile does, and where `name` no longer names the open file.
Outcome LockCode(FileHandle* handle, const char* name, int code, LockState* state);

/// Tells in `*same` whether `name` still names the open file, and not another file or nothing;
/// fails where the system cannot tell.
Outcome IsSameFile(FileHandle handle, const char* name, bool* same);

/// Puts on the disk what was written to the file system that holds the file, which a copy made
/// there shares; where a system has no such call, every file system.
Outcome SyncFileSystem(FileHandle handle);

/// Closes a file.
void CloseFile(FileHandle handle);

/// The absolute path of the current folder, or "" where the system cannot tell.
std::string CurrentFolder();

/// Makes `path` the current folder, named as the program's arguments name it.
Outcome ChangeFolder(const std::string& path);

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
