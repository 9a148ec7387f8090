#include "fake_platform.h"

#include <cstdio>
#include <cstdlib>

#include "driver/driver.h"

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

void CheckTransfer(int handle, int64_t offset) {
  if (handle != kFileHandle || !g_system.file_open) Misuse("transfer on a file that is not open");
  if (offset < 0 || offset > kLargestFile) Misuse("transfer far outside any record");
}

}  // namespace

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

bool StdoutIsTerminal() { return false; }

bool StdinIsTerminal() { return false; }

int TerminalWidth() { return 0; }

int WriteStdout(const char* data, size_t size) {
  g_system.out.append(data, size);
  return 0;
}

void OpenMissingStandardStreams() {}

void IgnoreBrokenPipe() {}

int OpenSharedFile(const char* /*name*/, int* handle) {
  if (g_system.file_open) fake_platform::Misuse("the file is opened twice");
  g_system.file_open = true;
  *handle = fake_platform::kFileHandle;
  return 0;
}

int ReadAt(int handle, int64_t offset, char* data, size_t size, size_t* got) {
  fake_platform::CheckTransfer(handle, offset);
  size_t start = static_cast<size_t>(offset);
  *got = start >= g_system.file.size() ? 0 : g_system.file.copy(data, size, start);
  return 0;
}

int WriteAt(int handle, int64_t offset, const char* data, size_t size, size_t* put) {
  fake_platform::CheckTransfer(handle, offset);
  size_t start = static_cast<size_t>(offset);
  // Bytes never written read as zero bytes, as a sparse file gives them.
  if (g_system.file.size() < start + size) g_system.file.resize(start + size, '\0');
  g_system.file.replace(start, size, data, size);
  g_system.writes.push_back({offset, std::string(data, size)});
  *put = size;
  return 0;
}

void CloseFile(int handle) {
  if (handle != fake_platform::kFileHandle) fake_platform::Misuse("close of an unknown handle");
  g_system.file_open = false;
}

void CloseAllFiles() { g_system.file_open = false; }

void WaitForKey() {}

int RunInterpreter(const std::string& command, int* exit_status) {
  g_system.commands.push_back(command);
  *exit_status = 0;
  return 0;
}

void ExitProcess(int status) { throw fake_platform::ProcessExit{status}; }

}  // namespace platform
