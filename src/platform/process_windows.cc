#include <string>
#include <string_view>

#include "error_number.h"
#include "platform/files.h"
#include "platform/flush.h"
#include "platform/process.h"
#include "platform/windows_support.h"

namespace platform {

// A medium that is missing (a drive not ready) fails the call instead of asking on the screen,
// which no one may be there to answer. Only this thread's setting, so the command keeps the
// caller's. The other needs of POSIX have no counterpart: a file never takes a standard
// handle's place, and a closed pipe only fails the write.
void PrepareProcess() { SetThreadErrorMode(SEM_FAILCRITICALERRORS, nullptr); }

// The line as typed, in UTF-8: the command reaches the interpreter as the same UTF-16 text,
// whatever the code pages.
std::string CommandText(int, char**, int first) {
  return Narrow(TextAfterWords(GetCommandLineW(), first - 1));
}

namespace {

// Whether Ctrl-C or Ctrl-Break reached the console since the command was started.
volatile LONG g_interrupted = 0;

// The interrupt keys are for the command, not for the program waiting on it and ending its
// run: a handler, and not the ignoring of Ctrl-C, which the command would inherit. It notes
// the key, so that an interrupted command never counts as a complete copy.
BOOL WINAPI NoteInterrupt(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  InterlockedExchange(&g_interrupted, 1);
  return TRUE;
}

bool WasInterrupted() { return InterlockedCompareExchange(&g_interrupted, 0, 0) != 0; }

// How long a console run waits for the handler of an interrupt key that came during the command.
constexpr DWORD kLateInterruptMs = 250;

// What the system gives a process that an interrupt key ended.
constexpr DWORD kInterruptedStatus = 0xC000013A;  // STATUS_CONTROL_C_EXIT

}  // namespace

void StopNotingInterrupts() { SetConsoleCtrlHandler(NoteInterrupt, FALSE); }

namespace {

// COMSPEC in any case of its name, as Windows' names are; without it, or with an empty value,
// the system's cmd.exe.
std::wstring InterpreterPath() {
  DWORD size = GetEnvironmentVariableW(L"COMSPEC", nullptr, 0);
  if (size > 1) {
    std::wstring path(size, L'\0');
    path.resize(GetEnvironmentVariableW(L"COMSPEC", path.data(), size));
    if (!path.empty()) return path;
  }
  wchar_t folder[MAX_PATH] = {};
  UINT length = GetSystemWindowsDirectoryW(folder, MAX_PATH);
  return std::wstring(folder, length > MAX_PATH ? 0 : length) + L"\\System32\\cmd.exe";
}

// /S and one pair of quotes around the command: cmd takes off exactly that pair, so the
// command runs as typed, a leading quoted path included. /D: no AutoRun of the registry runs
// before it (doc/windows.md, "What differs from POSIX").
std::wstring InterpreterLine(const std::wstring& path, const std::string& command) {
  return L"\"" + path + L"\" /D /S /C \"" + Widen(command) + L"\"";
}

constexpr DWORD kLackOfMemory[] = {ERROR_NOT_ENOUGH_MEMORY, ERROR_OUTOFMEMORY,
                                   ERROR_COMMITMENT_LIMIT, ERROR_NO_SYSTEM_RESOURCES};

bool IsLackOfMemory(DWORD error) {
  for (DWORD code : kLackOfMemory) {
    if (code == error) return true;
  }
  return false;
}

}  // namespace

// cmd refuses a network path as its current folder: it says so and runs the command in the
// Windows folder instead, where the copy would go wrong.
std::string NetworkFolderRefusal(std::wstring_view folder) {
  auto is_separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
  if (folder.size() < 2 || !is_separator(folder[0]) || !is_separator(folder[1])) return "";
  std::wstring path(folder);
  for (wchar_t& c : path) c = is_separator(c) ? L'\\' : c;
  constexpr std::wstring_view kLongUnc = L"\\\\?\\UNC\\";
  if (path.substr(0, kLongUnc.size()) == kLongUnc) path = L"\\\\" + path.substr(kLongUnc.size());
  // The share is the server's name and the share's, after the two separators.
  size_t server_end = path.find(L'\\', 2);
  size_t share_end =
      server_end == std::wstring::npos ? server_end : path.find(L'\\', server_end + 1);
  std::string share = Narrow(path.substr(0, share_end));
  std::string named = Narrow(folder);
  return "cmd cannot run a command in " + named + ", a network path; map " + share +
         " to a drive letter (net use Z: " + share + ") and work there, or enter " + named +
         " with pushd, which maps one";
}

Outcome CommandFolderRefusal() {
  std::string refusal = NetworkFolderRefusal(Widen(CurrentFolder()));
  if (refusal.empty()) return {};
  return {kIllegalFunctionCall, refusal};
}

namespace {

// A job whose processes end when the last handle to it goes, as it goes when this program ends,
// however it ends: a command never writes a code's target on after the run that holds the code.
HANDLE JobThatEndsWithTheProgram() {
  HANDLE job = CreateJobObjectW(nullptr, nullptr);
  if (job == nullptr) return nullptr;
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
    return job;
  }
  CloseHandle(job);
  return nullptr;
}

// Once the command has ended, what it left running (a program it started apart) goes on after
// the run, as it would without the job.
void LetTheJobOutlive(HANDLE job) {
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
  CloseHandle(job);
}

}  // namespace

Outcome RunInterpreter(const std::string& command, CommandEnd* end) {
  *end = CommandEnd{};
  SendBeforeSeen();
  Outcome failure = TakeDeviceFailure();
  if (failure.error != 0) return failure;
  std::wstring path = InterpreterPath();
  std::wstring line = InterpreterLine(path, command);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  InterlockedExchange(&g_interrupted, 0);
  SetConsoleCtrlHandler(NoteInterrupt, TRUE);
  HANDLE job = JobThatEndsWithTheProgram();
  // The path is not looked up: the command gets the program's handles, environment and folder.
  // It starts suspended, so that it runs no step outside the job.
  BOOL started =
      CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, TRUE,
                     job != nullptr ? CREATE_SUSPENDED : 0, nullptr, nullptr, &startup, &process);
  DWORD error = started ? 0 : GetLastError();
  if (started && job != nullptr) {
    // Where the system refuses a job within the program's own, the command runs without one.
    AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
  }
  end->started = started != 0;
  if (!started) {
    SetConsoleCtrlHandler(NoteInterrupt, FALSE);
    if (job != nullptr) CloseHandle(job);
    return {IsLackOfMemory(error) ? kOutOfMemory : kIllegalFunctionCall,
            "cannot start the interpreter " + Narrow(path) + ": " + SystemMessage(error)};
  }
  DWORD status = 0;
  // Without the status nothing tells that the copy is whole.
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &status)) {
    error = GetLastError();
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  if (job != nullptr) LetTheJobOutlive(job);
  // An interrupted command may still end with 0 (a cmd that read the key as the end of its
  // input): it made no complete copy. The system runs the handler in a thread of its own, which
  // may come after the command has ended: where keys can be typed, it is given a moment.
  if (status == 0 && !WasInterrupted() && IsConsole(GetStdHandle(STD_INPUT_HANDLE))) {
    Sleep(kLateInterruptMs);
  }
  if (status == 0 && WasInterrupted()) status = kInterruptedStatus;
  end->exit_status = static_cast<int>(status);
  // The handler stays to the end of the run (the key prompt takes it off): the system runs it
  // in a thread of its own, which may come after the command has ended, and the default
  // handler would then end the program while it writes the code's stamp.
  if (error == 0) return {};
  return {kIllegalFunctionCall, "cannot collect the status of the interpreter " + Narrow(path) +
                                    ": " + SystemMessage(error)};
}

void ExitProcess(int status) {
  SendBeforeSeen();
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace platform
