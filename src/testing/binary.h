// testing/ owns what only the tests use: the real binary run in a folder, the operating system
// in memory, fixtures and process helpers. This unit: runs the real tavisel binary in a folder
// of its own.
#pragma once

#include <string>
#include <vector>

#include "testing/records.h"

namespace testing_support {

/// A fresh folder under the system's temporary folder, removed with everything in it.
struct TempDir {
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  /// The path of `name` inside the folder.
  std::string File(const std::string& name) const;
  std::string path;
};

/// What a run of the binary left behind.
struct RunResult {
  std::string output;      ///< everything written to standard output
  std::string errors;      ///< everything written to standard error
  int status = -1;         ///< the exit status, or -1 when a signal ended it
  size_t steps_taken = 0;  ///< on a terminal: the steps that found the program still running
};

/// Where the program's standard output goes.
struct StdoutTarget {
  enum Kind {
    kCollected,     ///< a pipe, read into RunResult::output
    kFile,          ///< the file or device at `path`
    kClosedPipe,    ///< a pipe whose reading end is already closed
    kNone,          ///< nowhere: the program starts without a standard output
    kGoneTerminal,  ///< a terminal whose other side is closed: every write fails with EIO
  };
  Kind kind = kCollected;
  std::string path;
};

/// How to run the binary.
struct RunOptions {
  std::vector<std::string> args;  ///< the words after the program's name
  std::vector<std::string> env;   ///< NAME=VALUE entries set or replaced
  std::string
      clock;  ///< "YYYY-MM-DD hh:mm:ss": run the build whose clock stands there; "": the real one
  std::string stdin_path;      ///< what standard input reads ("": /dev/null, or the terminal)
  std::string program;         ///< another binary to run instead of tavisel
  std::string interrupt_when;  ///< a file whose appearance in the folder sends SIGINT to the group
  std::string kill_when;       ///< a file whose appearance kills the program alone, then its group
  std::string signal_when;     ///< a file whose appearance sends `signal` to the program alone
  int signal = 0;
  int then_signal = 0;      ///< a second signal sent right after `signal`
  int uid = -1;             ///< when running as root, the user to run as (so that permissions hold)
  bool remove_dir = false;  ///< the folder is removed once the child is in it, before the start
  StdoutTarget stdout_to;   ///< where standard output goes
  std::vector<int> ignored_signals;  ///< signals the program starts with ignored
  std::vector<int> blocked_signals;  ///< signals the program starts with blocked
  long file_size_limit = -1;         ///< a limit on the size of files it writes, in bytes
  long memory_limit = -1;            ///< a limit on the memory it may map, in bytes
  bool status_lost = false;  ///< its waits for a child fail with ECHILD, as for one not its own
  bool background = false;   ///< on a terminal: in a process group that is not its foreground
};

/// One step of a session on a terminal: wait for a text (if any), let the pause pass, then,
/// unless the program has ended, send a signal to the session's process group, put the
/// terminal in the modes a shell keeps when `shell_modes`, and type keys.
struct TerminalStep {
  std::string wait_for;
  std::string keys;
  int signal = 0;
  int pause_ms = 400;
  bool shell_modes = false;  ///< line editing, echo and signal keys on, as bash puts them back
  bool hang_up = false;      ///< the terminal's other side closes, as when its window closes
};

/// Runs the binary in `dir` (TZ=UTC unless `options.env` sets TZ) and collects its output and exit
/// status.
RunResult RunTavisel(const std::string& dir, const RunOptions& options);

/// Holds the advisory lock of a file, as another program of the same kind would, while it lives;
/// `read_only`: through an open for reading, as a reader of the file may.
struct HeldLock {
  explicit HeldLock(const std::string& path, bool read_only = false);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  int fd;
};

/// True when something of that name exists (a dangling link counts).
bool Exists(const std::string& path);

/// Runs the binary in `dir` on a pseudo-terminal 80 columns wide through the steps, then
/// collects the rest of the output.
RunResult RunOnTerminal(const std::string& dir, const RunOptions& options,
                        const std::vector<TerminalStep>& steps = {});

/// Makes a FIFO.
void MakeFifo(const std::string& path, int mode);

/// Makes a symbolic link and gives it to the user `owner` (when running as root).
void MakeLink(const std::string& target, const std::string& path, int owner);

/// Gives a file to the user `owner` (when running as root).
void ChangeOwner(const std::string& path, int owner);

/// True when the tests run as root, and so may give files to other users.
bool RunningAsRoot();

/// The whole content of a file ("" when it cannot be read).
std::string ReadFile(const std::string& path);

/// Replaces the content of a file.
void WriteFile(const std::string& path, const std::string& bytes);

/// The output with the location of a failure report, when it is four and four hexadecimal
/// digits, written as XXXX:XXXX; the location's value is the program's own choice.
std::string WithoutLocation(std::string output);

/// The text with every mention of the folder `dir`, by its real path, written as "DIR".
std::string FolderAsDir(std::string text, const std::string& dir);

/// The warning of a backup run in a folder without a state file, for the folder written DIR.
inline const std::string kNewRotation =
    "tavisel: no Tavisel.dat in DIR; a new rotation starts here\n";

}  // namespace testing_support
