/*
 * Backs the platform functions with the single global g_system, so that a run of the program
 * touches memory only. RunProgramToEnd starts the program; its platform calls read and change
 * g_system, and ExitProcess throws to bring control back with the status. File calls first check
 * the handle and the open flag, and a broken rule aborts the process instead of returning an
 * error. A run that ends with the file open leaves that flag set, so g_system must be reset before
 * the next run opens it.
 */
#include "fake_platform.h"

#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"
#include "platform/shell_words.h"

namespace fake_platform {

FakeSystem g_system;

namespace {

// Far more than the twelve records the program uses; a write beyond it is a fault to show.
constexpr int64_t kLargestFile = 1 << 20;

// The program's own checks must keep it from these; reaching one is a finding.
[[noreturn]] void Misuse(const char* what) {
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::abort();
}

void CheckOpen(platform::FileHandle handle) {
  if (handle.value != kFileHandle || !g_system.file_open) Misuse("use of a file that is not open");
}

// Bounds only the start of a transfer: offset 1048576 passes, 1048577 aborts.
void CheckTransfer(platform::FileHandle handle, int64_t offset) {
  CheckOpen(handle);
  if (offset < 0 || offset > kLargestFile) Misuse("transfer far outside any record");
}

platform::Outcome Open(platform::FileHandle* handle) {
  if (g_system.file_open) Misuse("the file is opened twice");
  g_system.file_open = true;
  handle->value = kFileHandle;
  return {};
}

}  // namespace

// Takes the words by value because argv points into their own writable buffers, which must outlive
// the run. The closing null pointer is not counted in argc.
int RunProgramToEnd(std::vector<std::string> words) {
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  try {
    RunProgram(static_cast<int>(words.size()), argv.data());
  } catch (const ProcessExit& end) {
    return end.status;
  }
}

}  // namespace fake_platform

namespace platform {

using fake_platform::g_system;

LocalTime ReadLocalTime() { return g_system.clock; }

void PrepareProcess() {}

std::string CommandText(int argc, char** argv, int first) {
  return JoinShellWords(std::vector<std::string>(argv + first, argv + argc));
}

bool StdoutIsTerminal() { return false; }

bool CanPromptForKey() { return false; }

bool StderrSharesStdoutTerminal() { return false; }

int TerminalWidth() { return 0; }

int StartingColumn() { return 0; }

int WriteStdout(const char* data, size_t size) {
  g_system.out.append(data, size);
  return 0;
}

void WriteStderr(const std::string& text) { g_system.err += text; }

void WaitForKey() {}

Outcome OpenSharedFile(const char* /*name*/, FileHandle* handle) {
  return fake_platform::Open(handle);
}

Outcome OpenFileForReading(const char* /*name*/, FileHandle* handle, bool* missing) {
  *missing = false;
  return fake_platform::Open(handle);
}

// Reads short at the end, without an error: with 25 bytes in the file, 10 bytes asked at offset 20
// give 5, and at offset 30 give 0. The size test comes first because string::copy throws for a
// start past the end.
Outcome ReadAt(FileHandle handle, int64_t offset, char* data, size_t size, size_t* got) {
  fake_platform::CheckTransfer(handle, offset);
  size_t start = static_cast<size_t>(offset);
  *got = start >= g_system.file.size() ? 0 : g_system.file.copy(data, size, start);
  return {};
}

Outcome WriteAt(FileHandle handle, int64_t offset, const char* data, size_t size, size_t* put) {
  fake_platform::CheckTransfer(handle, offset);
  size_t start = static_cast<size_t>(offset);
  // Bytes never written read as zero bytes, as a sparse file gives them.
  if (g_system.file.size() < start + size) g_system.file.resize(start + size, '\0');
  // The resize above must come first, since replace throws when start lies past the end.
  g_system.file.replace(start, size, data, size);
  g_system.writes.push_back({offset, std::string(data, size)});
  *put = size;
  return {};
}

Outcome FileLength(FileHandle handle, int64_t* length) {
  fake_platform::CheckOpen(handle);
  *length = static_cast<int64_t>(g_system.file.size());
  return {};
}

Outcome CutFile(FileHandle handle, int64_t length) {
  fake_platform::CheckOpen(handle);
  // A length beyond the present end grows the file with zero bytes.
  g_system.file.resize(static_cast<size_t>(length), '\0');
  return {};
}

Outcome SyncFile(FileHandle handle) {
  fake_platform::CheckOpen(handle);
  return {};
}

// Grants the lock at once, so a caller's path for a refused lock is not reached here.
LockState LockFile(FileHandle handle, int /*wait_ms*/) {
  fake_platform::CheckOpen(handle);
  return LockState::kLocked;
}

void UnlockFile(FileHandle handle) { fake_platform::CheckOpen(handle); }

LockState LockCode(FileHandle handle, int /*code*/) {
  fake_platform::CheckOpen(handle);
  return LockState::kLocked;
}

bool IsSameFile(FileHandle handle, const char* /*name*/) {
  fake_platform::CheckOpen(handle);
  return true;
}

void CloseFile(FileHandle handle) {
  fake_platform::CheckOpen(handle);
  g_system.file_open = false;
}

Outcome RunInterpreter(const std::string& command, int* exit_status) {
  g_system.commands.push_back(command);
  *exit_status = 0;
  return {};
}

// The throw unwinds the program's frames, running their destructors, up to the catch in
// RunProgramToEnd; a noexcept function in between would terminate the process.
void ExitProcess(int status) { throw fake_platform::ProcessExit{status}; }

}  // namespace platform
