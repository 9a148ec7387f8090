/*
 * Runs a child process to its end and gives back its exit status, in one of two ways. The fuller
 * way hands the child an exact environment block and sends its two output streams to temporary
 * files, which are read back and deleted once the child has ended. The plain way lets the child
 * use this process's handles and environment. Both end in the same wait, which also closes the
 * process handles. The remaining functions prepare arguments for such a start: a program path and
 * a filtered environment.
 */
#include "testing/launcher_windows.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fstream>
#include <sstream>

namespace testing_support {

namespace {

// Four tries have three pauses between them, so a lasting refusal costs about 750 ms of sleep.
constexpr int kStartAttempts = 4;
constexpr DWORD kStartRetryMs = 250;

// A file of its own for each collected stream, so that no pipe can fill and stall the child.
struct Collector {
  std::wstring path;
  HANDLE handle = INVALID_HANDLE_VALUE;
};

// GetTempFileNameW with 0 creates an empty file to reserve a unique name, so CREATE_ALWAYS reopens
// that file. The handle must be inheritable, or the child could not write to it.
Collector StartCollecting(const wchar_t* prefix) {
  wchar_t folder[MAX_PATH] = {};
  wchar_t name[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, folder);
  GetTempFileNameW(folder, prefix, 0, name);
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  Collector collector{name};
  collector.handle = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                 &inherited, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  return collector;
}

std::string FinishCollecting(const Collector& collector) {
  CloseHandle(collector.handle);
  std::string content;
  {
    // Binary mode keeps CR LF pairs as the child wrote them. The inner scope closes the stream
    // before the file is deleted.
    std::ifstream in(collector.path.c_str(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    content = bytes.str();
  }
  DeleteFileW(collector.path.c_str());
  return content;
}

// The '=' must stand right after the name: "Path" matches "PATH=x" but not "PATHEXT=x", whose
// fifth character is 'E'.
bool SameName(const std::wstring& entry, const std::wstring& name) {
  return entry.size() > name.size() && entry[name.size()] == L'=' &&
         CompareStringOrdinal(entry.c_str(), static_cast<int>(name.size()), name.c_str(),
                              static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
}

// Each entry ends in a null and one more ends the block: A=1 and B=2 become "A=1\0B=2\0\0".
std::wstring Block(const std::vector<std::wstring>& entries) {
  std::wstring block;
  for (const std::wstring& entry : entries) block += entry + L'\0';
  block += L'\0';
  return block;
}

// Waits for a started process, lets it go and gives its exit status.
DWORD EndOf(const PROCESS_INFORMATION& process) {
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 0;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return status;
}

}  // namespace

Launched LaunchAndWait(const Launch& launch) {
  SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);
  Collector output = StartCollecting(L"out");
  Collector errors = StartCollecting(L"err");
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output.handle;
  startup.hStdError = errors.handle;
  // CreateProcessW may write into the command line, so it gets a copy.
  std::wstring line = launch.command_line;
  std::wstring environment = Block(launch.environment);
  PROCESS_INFORMATION process{};
  Launched result;
  // Wine has refused a start once in a loaded run, and never when tried again here: a refusal
  // is retried a few times, and the last one's error number kept for the failure message.
  for (int attempt = 0; attempt < kStartAttempts && !result.started; ++attempt) {
    if (attempt > 0) Sleep(kStartRetryMs);
    result.started = CreateProcessW(launch.program.c_str(), line.data(), nullptr, nullptr, TRUE,
                                    CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW,
                                    environment.data(), launch.folder.c_str(), &startup, &process);
    if (!result.started) result.refusal = GetLastError();
  }
  if (result.started && !launch.kill_when.empty()) {
    // The 10 ms wait paces the polling and also ends the loop if the child exits before the file
    // appears.
    while (GetFileAttributesW(launch.kill_when.c_str()) == INVALID_FILE_ATTRIBUTES &&
           WaitForSingleObject(process.hProcess, 10) == WAIT_TIMEOUT) {
    }
    TerminateProcess(process.hProcess, 1);
  }
  if (result.started) result.status = EndOf(process);
  CloseHandle(input);
  // Read only after the child has ended, when its output is complete; after a refused start this
  // still removes the files.
  result.output = FinishCollecting(output);
  result.errors = FinishCollecting(errors);
  return result;
}

unsigned long RunAndWait(std::wstring command_line, const wchar_t* folder) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr, folder,
                      &startup, &process)) {
    return kNotStarted;
  }
  return EndOf(process);
}

std::wstring ProgramBeside(const std::wstring& name) {
  wchar_t self[MAX_PATH] = {};
  DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring path(self, length);
  // Keeps the last separator; without one, npos + 1 wraps to 0 and the name stands alone.
  return path.substr(0, path.find_last_of(L"\\/") + 1) + name;
}

std::vector<std::wstring> EnvironmentWithout(const std::vector<std::wstring>& names) {
  std::vector<std::wstring> entries;
  wchar_t* block = GetEnvironmentStringsW();
  // Steps over each entry and its null until the empty entry that ends the block.
  for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
    bool dropped = false;
    for (const std::wstring& name : names) dropped = dropped || SameName(entry, name);
    if (!dropped) entries.emplace_back(entry);
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

}  // namespace testing_support
