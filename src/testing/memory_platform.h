// An operating system in memory under the whole program, for the in-process tests and the fuzz
// harnesses: one file, a clock that stands still unless a test moves it, standard output and error
// in strings, and an interpreter that only takes note of the command. Every call on the file, its
// lock, the interpreter and the clock is logged in order, and so is where each write of the two
// streams fell among them (standard output is gathered and sent as on a real system), and any one
// of them can be made to fail or to end the run there, as if the process had been killed. Link it
// instead of the real platform.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "error_number.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/outcome.h"
#include "platform/process.h"

namespace memory_platform {

/// The platform calls that the log holds.
enum class CallKind {
  kOpen,            ///< OpenSharedFile
  kOpenForReading,  ///< OpenFileForReading
  kRead,            ///< ReadAt
  kWrite,           ///< WriteAt
  kLength,          ///< FileLength
  kCut,             ///< CutFile
  kSync,            ///< SyncFile
  kLock,            ///< LockFile
  kUnlock,          ///< UnlockFile
  kClose,           ///< CloseFile
  kInterpreter,     ///< RunInterpreter
  kClock,           ///< ReadLocalTime
  kLockCode,        ///< LockCode
  kSameFile,        ///< IsSameFile
  kSyncFileSystem,  ///< SyncFileSystem
};

/// One platform call, as the program made it.
struct Call {
  CallKind kind = CallKind::kOpen;
  int64_t offset = 0;  ///< kRead, kWrite: where in the file; kCut: the length cut to; kLockCode:
                       ///< the code; kLock: how long it may wait, in milliseconds
  std::string bytes;   ///< kWrite: the bytes stored (after a short write only those); kOpen,
                       ///< kOpenForReading: the name; kInterpreter: the command
};

/// How a chosen call goes wrong.
enum class FaultKind {
  kError,       ///< gives `error` and `reason` and does nothing; a lock gives `lock_state`, the
                ///< interpreter fails to start, and the name of the open file is another's
  kShortWrite,  ///< a write stores only its first `put` bytes and says so; elsewhere as kError
  kEndRun,      ///< the run ends at the call before it does anything, as if killed there
  kStatusLost,  ///< the interpreter runs the command, then gives `error` and `reason`
  kCallFails,   ///< a lock or the same-file check fails with `error` and `reason`
};

/// A call that goes wrong: the call at index `call` of the log (from 0). An unlock, a close and
/// a clock reading cannot fail; only kEndRun acts on them.
struct Fault {
  size_t call = 0;
  FaultKind kind = FaultKind::kError;
  int error = kDeviceIoError;
  std::string reason = "Input/output error";
  size_t put = 0;
  platform::LockState lock_state = platform::LockState::kHeldElsewhere;
};

/// The bytes the file holds just before the call at index `call` runs, as if another program
/// had written them meanwhile (for the interpreter: while the command ran).
struct FileChange {
  size_t call = 0;
  std::string file;
};

/// The clock that every reading gives from the call at index `call` on, as if time had passed
/// while that call waited.
struct ClockChange {
  size_t call = 0;
  platform::LocalTime clock;
};

/// One write that reached standard output or standard error, and where it fell among the calls.
struct StreamWrite {
  bool to_stderr = false;
  size_t calls_before = 0;  ///< how many calls the log held when it was made
  std::string bytes;
};

/// Everything the memory system holds; a test sets it up before a run and reads it after.
struct MemorySystem {
  std::string file;           ///< the bytes of the one file, whatever name is opened
  bool file_exists = true;    ///< false: opening for reading finds none; a shared open creates it
  platform::LocalTime clock;  ///< what every reading of the clock gives
  int command_status = 0;     ///< the exit status of every command the interpreter runs
  bool no_locks = false;      ///< every lock finds a file system without locks
  bool stdout_full = false;   ///< standard output refuses every byte, as a full disk does
  platform::Outcome command_folder_refusal;  ///< why no command can run in the current folder
  std::vector<Fault> faults;
  std::vector<FileChange> changes;
  std::vector<ClockChange> clock_changes;

  std::vector<Call> calls;                 ///< every logged call, in order
  std::string out;                         ///< everything sent to standard output
  std::string err;                         ///< everything written to standard error
  std::string gathered;                    ///< what standard output holds back until its next send
  std::vector<StreamWrite> stream_writes;  ///< every send to out and every write to err, in order
  bool file_open = false;                  ///< between a successful open and its close
  bool locked = false;  ///< between a lock taken and its unlock or the file's close
};

/// A clock for the tests: 22 December 2026 at 10:15:30, day 20080 and minute 615.
inline const platform::LocalTime kDecemberClock = {2026, 12, 22, 10, 15, 30, 0};

/// The stamp that a run at kDecemberClock writes.
inline const std::string kDecemberStamp = "20080 615 ";

/// The memory system that the platform functions work on.
extern MemorySystem g_system;

/// The handle value that the one file gets when it is opened.
constexpr intptr_t kFileHandle = 3;

/// What RunProgramToEnd gives for a run that a kEndRun fault ended.
constexpr int kRunEnded = -1;

/// The most words a run may be given.
constexpr size_t kMostWords = 16;

/// Runs the whole program on `words` (its name first) and gives the exit status it ended with,
/// or kRunEnded. A run that ends so leaves the file closed and unlocked, as a killed process.
int RunProgramToEnd(const std::vector<std::string>& words);

/// The logged calls of one kind, in order.
std::vector<Call> CallsOf(CallKind kind);

/// A call as one line: its name ("open", "open-read", "read", "write", "length", "cut", "sync",
/// "lock", "unlock", "close", "run", "clock", "lock-code", "same-file", "sync-fs"), then the
/// offset (the code) and the bytes where it has them.
std::string CallText(const Call& call);

/// The lines of the logged calls, in order, without the clock readings and the length queries,
/// which only serve the calls around them.
std::vector<std::string> CallTexts();

/// The index in the log of the first call whose line is `text`, or the log's size if none is.
size_t IndexOfCall(const std::string& text);

/// The lines of CallTexts with the writes of the two streams among them, each as "out [bytes]"
/// or "err [bytes]".
std::vector<std::string> CallAndStreamTexts();

}  // namespace memory_platform
