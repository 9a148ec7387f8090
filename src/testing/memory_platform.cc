#include "testing/memory_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"
#include "platform/shell_words.h"

namespace memory_platform {

// Shared by the tests and the platform functions; nothing here resets it between runs, so logs,
// file and flags carry over until a test replaces them.
MemorySystem g_system;

namespace {

// What platform::ExitProcess throws, so that a run's end and its status reach RunProgramToEnd.
struct ProcessExit {
  // The status passed to ExitProcess, which RunProgramToEnd returns.
  int status;
};

// What a kEndRun fault throws: nothing of the program runs after it.
struct RunEnd {};

// Far more than the twelve records the program uses; a write beyond it is a fault to show.
constexpr int64_t kLargestFile = 1 << 20;

// The program's own checks must keep it from these; reaching one is a finding.
[[noreturn]] void Misuse(const char* what) {
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

// Aborts rather than returning an error, so that the program cannot handle the misuse and go on.
void CheckOpen(platform::FileHandle handle) {
  if (handle.value != kFileHandle || !g_system.file_open) Misuse("use of a file that is not open");
}

void CheckTransfer(platform::FileHandle handle, int64_t offset) {
  CheckOpen(handle);
  // Only the offset is checked, not the size; an offset of exactly 1048576 still passes.
  if (offset < 0 || offset > kLargestFile) Misuse("transfer far outside any record");
}

void SendGathered() {
  if (g_system.gathered.empty()) return;
  g_system.stream_writes.push_back({false, g_system.calls.size(), g_system.gathered});
  if (!g_system.stdout_full) g_system.out += g_system.gathered;
  g_system.gathered.clear();
}

// Logs the call, lets another program change the file or time pass first where a test says so,
// and gives the fault chosen for the call, if any; a fault that ends the run ends it here.
const Fault* Enter(CallKind kind, int64_t offset = 0, std::string bytes = "") {
  // As the real platforms do, what is gathered goes out before the command.
  if (kind == CallKind::kInterpreter) SendGathered();
  size_t index = g_system.calls.size();
  g_system.calls.push_back({kind, offset, std::move(bytes)});
  for (const FileChange& change : g_system.changes) {
    if (change.call == index) g_system.file = change.file;
  }
  for (const ClockChange& change : g_system.clock_changes) {
    if (change.call == index) g_system.clock = change.clock;
  }
  for (const Fault& fault : g_system.faults) {
    if (fault.call != index) continue;
    if (fault.kind == FaultKind::kEndRun) throw RunEnd{};
    return &fault;
  }
  return nullptr;
}

platform::Outcome Failed(const Fault& fault) { return {fault.error, fault.reason}; }

// A fault returns before any state changes, so a failed open neither creates the file nor marks it
// open. A second open without a close aborts, as there is only one file and one handle value.
platform::Outcome Open(CallKind kind, const char* name, platform::FileHandle* handle) {
  if (const Fault* fault = Enter(kind, 0, name)) return Failed(*fault);
  if (g_system.file_open) Misuse("the file is opened twice");
  g_system.file_exists = true;
  g_system.file_open = true;
  handle->value = kFileHandle;
  return {};
}

}  // namespace

int RunProgramToEnd(const std::vector<std::string>& words) {
  // Nothing here takes memory, so that a test that counts the run's allocations counts only the
  // program's and the platform's.
  char* argv[kMostWords + 1] = {};
  size_t count = std::min(words.size(), kMostWords);
  for (size_t i = 0; i < count; ++i) argv[i] = const_cast<char*>(words[i].c_str());
  try {
    RunProgram(static_cast<int>(count), argv);
  } catch (const ProcessExit& end) {
    return end.status;
  } catch (const RunEnd&) {
    g_system.file_open = false;
    g_system.locked = false;
  }
  return kRunEnded;
}

std::vector<Call> CallsOf(CallKind kind) {
  std::vector<Call> calls;
  for (const Call& call : g_system.calls) {
    if (call.kind == kind) calls.push_back(call);
  }
  return calls;
}

std::string CallText(const Call& call) {
  static const char* const kNames[] = {"open", "open-read", "read",      "write",     "length",
                                       "cut",  "sync",      "lock",      "unlock",    "close",
                                       "run",  "clock",     "lock-code", "same-file", "sync-fs"};
  std::string text = kNames[static_cast<int>(call.kind)];
  switch (call.kind) {
    case CallKind::kRead:
    case CallKind::kCut:
    case CallKind::kLockCode:
      return text + " " + std::to_string(call.offset);
    case CallKind::kWrite:
      return text + " " + std::to_string(call.offset) + " [" + call.bytes + "]";
    case CallKind::kOpen:
    case CallKind::kOpenForReading:
    case CallKind::kInterpreter:
      return text + " " + call.bytes;
    default:
      return text;
  }
}

// Clock and length calls are left out, so a position in this list is not the index that faults and
// changes use; IndexOfCall gives that one.
std::vector<std::string> CallTexts() {
  std::vector<std::string> texts;
  for (const Call& call : g_system.calls) {
    if (call.kind != CallKind::kClock && call.kind != CallKind::kLength) {
      texts.push_back(CallText(call));
    }
  }
  return texts;
}

// Merges the two logs by the call count stored with each write: one made after two calls comes out
// before the call of index 2.
std::vector<std::string> CallAndStreamTexts() {
  std::vector<std::string> texts;
  size_t next_write = 0;
  // `next_write` only moves forward, so each write is added once, in the order it was made.
  auto add_writes_before = [&texts, &next_write](size_t call) {
    const std::vector<StreamWrite>& writes = g_system.stream_writes;
    for (; next_write < writes.size() && writes[next_write].calls_before <= call; ++next_write) {
      texts.push_back((writes[next_write].to_stderr ? "err [" : "out [") +
                      writes[next_write].bytes + "]");
    }
  };
  for (size_t i = 0; i < g_system.calls.size(); ++i) {
    add_writes_before(i);
    const Call& call = g_system.calls[i];
    if (call.kind != CallKind::kClock && call.kind != CallKind::kLength) {
      texts.push_back(CallText(call));
    }
  }
  // Writes made after the last call are still waiting here.
  add_writes_before(g_system.calls.size());
  return texts;
}

// Counts every logged call, clock and length included. Without a match it gives the number of
// calls, so callers must check before using it as an index.
size_t IndexOfCall(const std::string& text) {
  size_t index = 0;
  while (index < g_system.calls.size() && CallText(g_system.calls[index]) != text) ++index;
  return index;
}

}  // namespace memory_platform

namespace platform {

using memory_platform::CallKind;
using memory_platform::Enter;
using memory_platform::Fault;
using memory_platform::g_system;

// The local time is UTC here: days from 1970 by the civil calendar, so that ages across months
// and years come out as on a real system without zone changes.
bool SecondsOfLocalTime(const LocalTime& time, int64_t* seconds) {
  // The year is counted from March, which puts the leap day at its end. 1970-01-01 becomes year
  // 1969, era 4, year of era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080 -
  // 719468 is 0.
  int64_t year = time.year - (time.month <= 2 ? 1 : 0);
  // Division truncates toward zero, so 399 is taken off first to round negative years down to
  // their era.
  int64_t era = (year >= 0 ? year : year - 399) / 400;
  int64_t year_of_era = year - era * 400;
  int64_t day_of_year = (153 * (time.month + (time.month > 2 ? -3 : 9)) + 2) / 5 + time.day - 1;
  int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  int64_t days = era * 146097 + day_of_era - 719468;
  *seconds = (days * 1440 + time.hour * 60 + time.minute) * 60;
  return true;
}

LocalTime ReadLocalTime() {
  Enter(CallKind::kClock);
  LocalTime reading = g_system.clock;
  SecondsOfLocalTime(reading, &reading.epoch_seconds);
  // SecondsOfLocalTime stops at the minute, so the seconds are added here.
  reading.epoch_seconds += reading.second;
  return reading;
}

void PrepareProcess() {}

// Joins the words from `first` to the end: with argc 5 and first 2, argv[2] to argv[4].
std::string CommandText(int argc, char** argv, int first) {
  return JoinShellWords(argv + first, static_cast<size_t>(argc - first));
}

// The streams are never a terminal here, and the width and column are given as 0.
bool StdoutIsTerminal() { return false; }

bool CanPromptForKey() { return false; }

bool StderrSharesStdoutTerminal() { return false; }

int TerminalWidth() { return 0; }

int StartingColumn() { return 0; }

int TerminalColumnsBeyondBmp() { return 1; }

void WriteStdout(const char* data, size_t size) { g_system.gathered.append(data, size); }

void WritePlainStdout(const char* data, size_t size) { WriteStdout(data, size); }

Outcome EndOutput() {
  memory_platform::SendGathered();
  return {};
}

Outcome StdoutRefusal() {
  if (!g_system.stdout_full || g_system.stream_writes.empty()) return {};
  return {kDiskFull, "standard output: No space left on device"};
}

Outcome WriteStderr(std::string_view text) {
  memory_platform::SendGathered();
  g_system.stream_writes.push_back({true, g_system.calls.size(), std::string(text)});
  g_system.err += text;
  return {};
}

// No key is awaited; the call returns once the gathered output is sent.
void WaitForKey() { memory_platform::SendGathered(); }

Outcome OpenSharedFile(const char* name, FileHandle* handle) {
  // Must be read before Open, which marks the file as existing.
  bool existed = g_system.file_exists;
  Outcome outcome = memory_platform::Open(CallKind::kOpen, name, handle);
  handle->created = !existed && outcome.error == 0;
  return outcome;
}

// Logged as the shared open it stands in for; a missing file is left missing.
Outcome OpenSharedFileIfPresent(const char* name, FileHandle* handle, bool* missing) {
  *missing = !g_system.file_exists;
  if (*missing) {
    // Logged although nothing opens, so that the indexes of later calls count it.
    Enter(CallKind::kOpen, 0, name);
    return {};
  }
  return memory_platform::Open(CallKind::kOpen, name, handle);
}

// The one folder may always be written.
Outcome ProbeCreate(const char* /*name*/) { return {}; }

Outcome ProbeWrite(FileHandle handle) {
  memory_platform::CheckOpen(handle);
  return {};
}

Outcome OpenFileForReading(const char* name, FileHandle* handle, bool* missing) {
  *missing = !g_system.file_exists;
  if (*missing) {
    Enter(CallKind::kOpenForReading, 0, name);
    return {};
  }
  return memory_platform::Open(CallKind::kOpenForReading, name, handle);
}

Outcome ReadAt(FileHandle handle, int64_t offset, char* data, size_t size, size_t* got) {
  *got = 0;
  if (const Fault* fault = Enter(CallKind::kRead, offset)) return memory_platform::Failed(*fault);
  memory_platform::CheckTransfer(handle, offset);
  // string::copy throws for a start past the end, hence the check against the size. It copies what
  // is there: 20 bytes asked at offset 90 of a 100-byte file give 10.
  size_t start = static_cast<size_t>(offset);
  *got = start >= g_system.file.size() ? 0 : g_system.file.copy(data, size, start);
  return {};
}

Outcome WriteAt(FileHandle handle, int64_t offset, const char* data, size_t size, size_t* put) {
  *put = 0;
  // The full text is logged first and trimmed below, so the log holds only bytes that reached the
  // file.
  const Fault* fault = Enter(CallKind::kWrite, offset, std::string(data, size));
  if (fault && fault->kind == memory_platform::FaultKind::kError) {
    g_system.calls.back().bytes.clear();
    return memory_platform::Failed(*fault);
  }
  memory_platform::CheckTransfer(handle, offset);
  // Any other fault that returns makes a short write that still reports success: with `put` 4, a
  // write of 10 bytes stores 4 and gives 4 as the count.
  if (fault && fault->put < size) size = fault->put;
  g_system.calls.back().bytes.resize(size);
  size_t start = static_cast<size_t>(offset);
  // Bytes never written read as zero bytes, as a sparse file gives them.
  if (g_system.file.size() < start + size) g_system.file.resize(start + size, '\0');
  g_system.file.replace(start, size, data, size);
  *put = size;
  return {};
}

Outcome FileLength(FileHandle handle, int64_t* length) {
  if (const Fault* fault = Enter(CallKind::kLength)) return memory_platform::Failed(*fault);
  memory_platform::CheckOpen(handle);
  *length = static_cast<int64_t>(g_system.file.size());
  return {};
}

Outcome CutFile(FileHandle handle, int64_t length) {
  if (const Fault* fault = Enter(CallKind::kCut, length)) return memory_platform::Failed(*fault);
  memory_platform::CheckOpen(handle);
  // A length beyond the end grows the file with zero bytes.
  g_system.file.resize(static_cast<size_t>(length), '\0');
  return {};
}

Outcome SyncFile(FileHandle handle) {
  if (const Fault* fault = Enter(CallKind::kSync)) return memory_platform::Failed(*fault);
  memory_platform::CheckOpen(handle);
  return {};
}

Outcome LockFile(FileHandle handle, int wait_ms, LockState* state) {
  *state = LockState::kLocked;
  if (const Fault* fault = Enter(CallKind::kLock, wait_ms)) {
    if (fault->kind == memory_platform::FaultKind::kCallFails)
      return memory_platform::Failed(*fault);
    *state = fault->lock_state;
    // A lock held elsewhere is waited for, and what is gathered goes out first.
    if (*state == LockState::kHeldElsewhere && wait_ms > 0) memory_platform::SendGathered();
    return {};
  }
  memory_platform::CheckOpen(handle);
  if (g_system.no_locks) {
    *state = LockState::kUnsupported;
    return {};
  }
  g_system.locked = true;
  return {};
}

void UnlockFile(FileHandle handle) {
  Enter(CallKind::kUnlock);
  memory_platform::CheckOpen(handle);
  g_system.locked = false;
}

Outcome LockCode(FileHandle* handle, const char* /*name*/, int code, LockState* state) {
  *state = LockState::kLocked;
  if (const Fault* fault = Enter(CallKind::kLockCode, code)) {
    if (fault->kind == memory_platform::FaultKind::kCallFails)
      return memory_platform::Failed(*fault);
    *state = fault->lock_state;
    return {};
  }
  memory_platform::CheckOpen(*handle);
  if (g_system.no_locks) *state = LockState::kUnsupported;
  return {};
}

Outcome IsSameFile(FileHandle handle, const char* /*name*/, bool* same) {
  *same = false;
  if (const Fault* fault = Enter(CallKind::kSameFile)) {
    if (fault->kind == memory_platform::FaultKind::kCallFails)
      return memory_platform::Failed(*fault);
    return {};
  }
  memory_platform::CheckOpen(handle);
  *same = true;
  return {};
}

Outcome SyncFileSystem(FileHandle handle) {
  if (const Fault* fault = Enter(CallKind::kSyncFileSystem)) return memory_platform::Failed(*fault);
  memory_platform::CheckOpen(handle);
  return {};
}

void CloseFile(FileHandle handle) {
  Enter(CallKind::kClose);
  memory_platform::CheckOpen(handle);
  g_system.file_open = false;
  // Closing also drops the lock, so a close without an unlock leaves none behind.
  g_system.locked = false;
}

// The memory system has one folder, which every name stands for.
std::string CurrentFolder() { return ""; }

Outcome ChangeFolder(const std::string& /*path*/) { return {}; }

Outcome CommandFolderRefusal() { return g_system.command_folder_refusal; }

Outcome RunInterpreter(const std::string& command, CommandEnd* end) {
  *end = CommandEnd{};
  const Fault* fault = Enter(CallKind::kInterpreter, 0, command);
  // kStatusLost is the case where the command did start: `started` and the status are filled in
  // and the failure is returned as well. Other faults return with the end as just reset.
  if (fault != nullptr && fault->kind != memory_platform::FaultKind::kStatusLost) {
    return memory_platform::Failed(*fault);
  }
  end->started = true;
  end->exit_status = g_system.command_status;
  return fault != nullptr ? memory_platform::Failed(*fault) : Outcome{};
}

// As a real process's end, the end closes the file and lets its lock go.
void ExitProcess(int status) {
  memory_platform::SendGathered();
  g_system.file_open = false;
  g_system.locked = false;
  throw memory_platform::ProcessExit{status};
}

}  // namespace platform
