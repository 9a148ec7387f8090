#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "error_number.h"
#include "platform/platform.h"
#include "platform/windows_text.h"

namespace platform {
namespace {

// Whether a failed call was opening (or creating) the file or moving bytes, and whether to a
// disk or a character device, decides the error number of some system errors.
enum Action { kOpen, kTransfer, kCharDeviceTransfer };

// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD kDiskQuotaExceeded = 1295;

struct SystemErrorMapping {
  DWORD error;
  ErrorNumber on_open;
  ErrorNumber on_transfer;
  bool device_failure;     // also ends the program when it refuses a write to standard output
  int on_char_device = 0;  // on a character device, when it differs from a disk
};

// The one table from the system's error codes to the program's error numbers (documented in
// doc/windows.md).
constexpr SystemErrorMapping kSystemErrorMappings[] = {
    {ERROR_FILE_NOT_FOUND, kPathNotFound, kPathFileAccessError, false},
    {ERROR_PATH_NOT_FOUND, kPathNotFound, kPathFileAccessError, false},
    {ERROR_INVALID_DRIVE, kPathNotFound, kPathFileAccessError, false},
    {ERROR_DIRECTORY, kPathNotFound, kPathFileAccessError, false},
    {ERROR_ACCESS_DENIED, kPathFileAccessError, kPathFileAccessError, false},
    {ERROR_INVALID_HANDLE, kPathFileAccessError, kPathFileAccessError, false},
    {ERROR_INVALID_NAME, kBadFileNameOrNumber, kBadFileNameOrNumber, false},
    {ERROR_SHARING_VIOLATION, kPermissionDenied, kPermissionDenied, true},
    {ERROR_LOCK_VIOLATION, kPermissionDenied, kPermissionDenied, true},
    {ERROR_WRITE_PROTECT, kPermissionDenied, kPermissionDenied, true},
    {ERROR_TOO_MANY_OPEN_FILES, kTooManyFiles, kTooManyFiles, false},
    {ERROR_DISK_FULL, kTooManyFiles, kDiskFull, false},
    {ERROR_HANDLE_DISK_FULL, kTooManyFiles, kDiskFull, false},
    {kDiskQuotaExceeded, kTooManyFiles, kDiskFull, false},
    {ERROR_FILE_TOO_LARGE, kPathFileAccessError, kDiskFull, false},
    // The device failures, the system's codes of the critical errors of a drive or printer.
    {ERROR_BAD_UNIT, kDeviceUnavailable, kDeviceUnavailable, true},
    {ERROR_NOT_READY, kDiskNotReady, kDiskNotReady, true, kDeviceTimeout},
    {ERROR_NOT_DOS_DISK, kDiskMediaError, kDiskMediaError, true, kDeviceIoError},
    {ERROR_OUT_OF_PAPER, kOutOfPaper, kOutOfPaper, true},
    {ERROR_WRITE_FAULT, kDeviceFault, kDeviceFault, true},
    {ERROR_BAD_COMMAND, kDeviceIoError, kDeviceIoError, true},
    {ERROR_CRC, kDeviceIoError, kDeviceIoError, true},
    {ERROR_BAD_LENGTH, kDeviceIoError, kDeviceIoError, true},
    {ERROR_SEEK, kDeviceIoError, kDeviceIoError, true},
    {ERROR_SECTOR_NOT_FOUND, kDeviceIoError, kDeviceIoError, true},
    {ERROR_READ_FAULT, kDeviceIoError, kDeviceIoError, true},
    {ERROR_GEN_FAILURE, kDeviceIoError, kDeviceIoError, true},
    {ERROR_SEM_TIMEOUT, kDeviceTimeout, kDeviceTimeout, true},
    {ERROR_DEV_NOT_EXIST, kDeviceUnavailable, kDeviceUnavailable, false},
    {ERROR_BAD_NETPATH, kDeviceUnavailable, kDeviceUnavailable, false},
    {ERROR_BAD_NET_NAME, kDeviceUnavailable, kDeviceUnavailable, false},
    {ERROR_NETNAME_DELETED, kDeviceUnavailable, kDeviceUnavailable, false},
    {ERROR_NOT_ENOUGH_MEMORY, kOutOfMemory, kOutOfMemory, false},
    {ERROR_OUTOFMEMORY, kOutOfMemory, kOutOfMemory, false},
};

constexpr ErrorNumber kUnmappedError = kPathFileAccessError;
constexpr DWORD kKeyPauseMs = 150;
constexpr DWORD kLockPollMs = 10;

// The advisory lock is one byte far beyond the records, so that locking denies no program,
// this one included, any read or write of them; the codes' locks are the ten bytes after it.
constexpr DWORD kLockOffsetHigh = 0x100;   // byte 2^40
constexpr DWORD kFirstCodeLockOffset = 1;  // byte 2^40 + 1

const SystemErrorMapping* MappingOf(DWORD error) {
  for (const SystemErrorMapping& row : kSystemErrorMappings) {
    if (row.error == error) return &row;
  }
  return nullptr;
}

int ErrorNumberFor(DWORD error, Action action) {
  const SystemErrorMapping* row = MappingOf(error);
  if (row == nullptr) return kUnmappedError;
  if (action == kCharDeviceTransfer && row->on_char_device != 0) return row->on_char_device;
  return action == kOpen ? row->on_open : row->on_transfer;
}

Action TransferOn(HANDLE handle) {
  return GetFileType(handle) == FILE_TYPE_CHAR ? kCharDeviceTransfer : kTransfer;
}

// The system's own text of an error, without its closing period and line end.
std::string SystemMessage(DWORD error) {
  wchar_t* text = nullptr;
  DWORD size = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring message(text == nullptr ? L"" : text, size);
  LocalFree(text);
  while (!message.empty() && (message.back() == L'\r' || message.back() == L'\n' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  if (message.empty()) return "system error " + std::to_string(error);
  return Narrow(message);
}

Outcome Failed(DWORD error, Action action) {
  return {ErrorNumberFor(error, action), SystemMessage(error)};
}

// Refusals of an access, after which a narrower one is tried: a missing file or folder is
// none, a holder's share or lock is one.
bool IsAccessRefusal(DWORD error) {
  return error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ||
         error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION;
}

HANDLE Handle(FileHandle handle) { return reinterpret_cast<HANDLE>(handle.value); }

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

HANDLE Stdout() { return GetStdHandle(STD_OUTPUT_HANDLE); }

// Writes bytes to a file or pipe; gives 0 or the system's error code.
DWORD WriteBytes(HANDLE handle, const char* data, size_t size) {
  while (size > 0) {
    DWORD chunk = size > 0x10000000 ? 0x10000000 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteFile(handle, data, chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    data += written;
    size -= written;
  }
  return 0;
}

// The text in the bytes of a code page.
std::string Encode(std::wstring_view wide, UINT code_page) {
  if (wide.empty()) return {};
  int size = static_cast<int>(wide.size());
  int length = WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

// A file or pipe gets the text in the console's output code page, as the commands' own output
// does, or in the OEM code page without a console; a character the code page lacks becomes
// what the system's conversion makes of it, as in cmd's own output (a close letter or "?").
std::string InStreamCodePage(std::string_view utf8) {
  bool ascii = true;
  for (char byte : utf8) ascii = ascii && static_cast<unsigned char>(byte) < 0x80;
  UINT code_page = GetConsoleOutputCP();
  if (code_page == 0) code_page = GetOEMCP();
  if (ascii || code_page == CP_UTF8) return std::string(utf8);
  return Encode(Widen(utf8), code_page);
}

// Writes the text to the console and empties it.
void WriteWide(HANDLE console, std::wstring* text) {
  const wchar_t* data = text->data();
  size_t size = text->size();
  while (size > 0) {
    DWORD chunk = size > 8192 ? 8192 : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!WriteConsoleW(console, data, chunk, &written, nullptr) || written == 0) break;
    data += written;
    size -= written;
  }
  text->clear();
}

void WriteConsoleText(HANDLE console, std::string_view bytes) {
  std::wstring text = Widen(bytes);
  WriteWide(console, &text);
}

// The moves of the screen that the console writer sends as terminal sequences, done here with
// the console's own calls.
enum class ScreenControl { kHome, kClear, kUp, kDown, kRight, kLeft };

struct ScreenSequence {
  std::string_view bytes;
  ScreenControl control;
};

constexpr ScreenSequence kScreenSequences[] = {
    {"\x1b[H", ScreenControl::kHome},  {"\x1b[2J", ScreenControl::kClear},
    {"\x1b[A", ScreenControl::kUp},    {"\x1b[B", ScreenControl::kDown},
    {"\x1b[C", ScreenControl::kRight}, {"\x1b[D", ScreenControl::kLeft},
};

SHORT Clamp(int value, SHORT low, SHORT high) {
  return static_cast<SHORT>(value < low ? low : value > high ? high : value);
}

// The output area is the console's window, the part of the buffer on the display.
void DoScreenControl(HANDLE console, ScreenControl control) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(console, &info)) return;
  COORD at = info.dwCursorPosition;
  const SMALL_RECT& window = info.srWindow;
  switch (control) {
    case ScreenControl::kClear: {
      COORD top = {0, window.Top};
      DWORD cells = static_cast<DWORD>(info.dwSize.X) * (window.Bottom - window.Top + 1);
      DWORD done = 0;
      FillConsoleOutputCharacterW(console, L' ', cells, top, &done);
      FillConsoleOutputAttribute(console, info.wAttributes, cells, top, &done);
      at = top;
      break;
    }
    case ScreenControl::kHome:
      at = {0, window.Top};
      break;
    case ScreenControl::kUp:
      at.Y = Clamp(at.Y - 1, window.Top, window.Bottom);
      break;
    case ScreenControl::kDown:
      at.Y = Clamp(at.Y + 1, window.Top, window.Bottom);
      break;
    case ScreenControl::kRight:
      at.X = Clamp(at.X + 1, 0, static_cast<SHORT>(info.dwSize.X - 1));
      break;
    case ScreenControl::kLeft:
      at.X = Clamp(at.X - 1, 0, static_cast<SHORT>(info.dwSize.X - 1));
      break;
  }
  SetConsoleCursorPosition(console, at);
}

// The sequence that starts the bytes, or null.
const ScreenSequence* SequenceAt(std::string_view bytes) {
  for (const ScreenSequence& sequence : kScreenSequences) {
    if (bytes.substr(0, sequence.bytes.size()) == sequence.bytes) return &sequence;
  }
  return nullptr;
}

// Text for the console, and whether the console writer fitted its lines to the console's width.
struct ConsoleItem {
  std::string bytes;
  bool fitted;
};

// The screen's text between two moves of the screen goes to the console in one call.
void WriteScreenText(HANDLE console, std::string_view bytes, std::wstring* text) {
  size_t start = 0;
  while (start < bytes.size()) {
    size_t escape = bytes.find('\x1b', start);
    if (escape == std::string_view::npos) escape = bytes.size();
    *text += Widen(bytes.substr(start, escape - start));
    if (escape == bytes.size()) break;
    const ScreenSequence* sequence = SequenceAt(bytes.substr(escape));
    if (sequence == nullptr) {
      *text += L'\x1b';
      start = escape + 1;
    } else {
      WriteWide(console, text);
      DoScreenControl(console, sequence->control);
      start = escape + sequence->bytes.size();
    }
  }
}

// The console writer wraps its lines itself, after the last column and not at it, so the
// console's own wrap is off while it writes them; bell, backspace, CR and LF are the console's
// processed output. Other text keeps the console's mode, its own wrap among it, and its bytes
// as they are. The mode is put back for the command and for other programs. Each item is
// turned to UTF-16 on its own, as it was written.
void WriteToConsole(HANDLE console, const std::vector<ConsoleItem>& items) {
  DWORD saved = 0;
  GetConsoleMode(console, &saved);
  std::wstring text;
  bool fitted = false;
  for (const ConsoleItem& item : items) {
    if (item.fitted != fitted) {
      WriteWide(console, &text);
      SetConsoleMode(console, item.fitted ? ENABLE_PROCESSED_OUTPUT : saved);
      fitted = item.fitted;
    }
    if (fitted) {
      WriteScreenText(console, item.bytes, &text);
    } else {
      text += Widen(item.bytes);
    }
  }
  WriteWide(console, &text);
  if (fitted) SetConsoleMode(console, saved);
}

// Where the program's name ends on the command line: at its closing quote when it begins with
// one, otherwise at the first blank or tab; a backslash is an ordinary character in it.
size_t EndOfProgramName(std::wstring_view line) {
  if (!line.empty() && line[0] == L'"') {
    size_t close = line.find(L'"', 1);
    return close == std::wstring_view::npos ? line.size() : close + 1;
  }
  size_t end = line.find_first_of(L" \t");
  return end == std::wstring_view::npos ? line.size() : end;
}

// Where the argument that starts at `at` ends, as the C runtime splits the line into argv: 2n
// backslashes and a quote open or close a quoted part, 2n+1 and a quote give a quote; in a
// quoted part blanks belong to the word, and "" gives a quote without closing the part.
size_t EndOfWord(std::wstring_view line, size_t at) {
  bool quoted = false;
  while (at < line.size()) {
    wchar_t c = line[at];
    if (!quoted && (c == L' ' || c == L'\t')) break;
    if (c == L'\\') {
      size_t run_end = line.find_first_not_of(L'\\', at);
      if (run_end == std::wstring_view::npos) return line.size();
      bool literal_quote = line[run_end] == L'"' && (run_end - at) % 2 == 1;
      at = literal_quote ? run_end + 1 : run_end;
      continue;
    }
    if (c == L'"' && quoted && at + 1 < line.size() && line[at + 1] == L'"') {
      at += 2;
      continue;
    }
    if (c == L'"') quoted = !quoted;
    ++at;
  }
  return at;
}

}  // namespace

// Standard output is gathered here and sent before anything that another program or the user
// could see or wait for: standard error, the file's calls, the command, the key wait and the
// end. Each item is converted as it comes, so the bytes are those of one write per item. A
// device failure met in a send is kept for the next WriteStdout or SendStdout to give.
namespace {

constexpr size_t kGatherLimit = 4096;

struct GatheredOutput {
  std::vector<ConsoleItem> console_items;
  std::string stream;  // in the stream's code page
  size_t size = 0;
  int failure = 0;
  DWORD refusal = 0;  // the first refused write, whatever its cause
};

GatheredOutput g_gathered;

void Send() {
  if (g_gathered.size == 0) return;
  HANDLE out = Stdout();
  if (!g_gathered.console_items.empty()) WriteToConsole(out, g_gathered.console_items);
  if (!g_gathered.stream.empty()) {
    DWORD error = WriteBytes(out, g_gathered.stream.data(), g_gathered.stream.size());
    if (g_gathered.refusal == 0) g_gathered.refusal = error;
    int failure = DeviceFailureNumber(error, TransferOn(out) == kCharDeviceTransfer);
    if (g_gathered.failure == 0) g_gathered.failure = failure;
  }
  g_gathered.console_items.clear();
  g_gathered.stream.clear();
  g_gathered.size = 0;
}

int TakeOutputFailure() {
  int failure = g_gathered.failure;
  g_gathered.failure = 0;
  return failure;
}

}  // namespace

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  int size = static_cast<int>(utf8.size());
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view wide) { return Encode(wide, CP_UTF8); }

std::wstring TextAfterWords(std::wstring_view line, int words) {
  size_t at = EndOfProgramName(line);
  for (int i = 0; i < words; ++i) {
    at = line.find_first_not_of(L" \t", at);
    if (at == std::wstring_view::npos) return {};
    at = EndOfWord(line, at);
  }
  return std::wstring(line.substr(at));
}

// A device failure ends the program; a full disk or a closed pipe only loses the bytes.
int DeviceFailureNumber(unsigned long error, bool char_device) {
  const SystemErrorMapping* row = MappingOf(error);
  if (row == nullptr || !row->device_failure) return 0;
  return ErrorNumberFor(error, char_device ? kCharDeviceTransfer : kTransfer);
}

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

bool StdoutIsTerminal() { return IsConsole(Stdout()); }

namespace {

// The flags of the process's window station. Its calls are user32's, loaded only here, so that
// the program imports no more than the kernel's and the C runtime's libraries, and every other
// run loads none of them.
bool ReadStationFlags(unsigned long* flags) {
  HMODULE user32 = LoadLibraryW(L"user32.dll");
  if (user32 == nullptr) return false;
  using StationCall = HWINSTA(WINAPI*)();
  using InformationCall = BOOL(WINAPI*)(HANDLE, int, void*, DWORD, DWORD*);
  auto station = reinterpret_cast<StationCall>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetProcessWindowStation")));
  auto information = reinterpret_cast<InformationCall>(
      reinterpret_cast<void*>(GetProcAddress(user32, "GetUserObjectInformationW")));
  USEROBJECTFLAGS object{};
  DWORD size = 0;
  HWINSTA handle = station == nullptr ? nullptr : station();
  bool told = handle != nullptr && information != nullptr &&
              information(handle, UOI_FLAGS, &object, sizeof object, &size);
  FreeLibrary(user32);
  if (told) *flags = static_cast<unsigned long>(object.dwFlags);
  return told;
}

}  // namespace

// Where the station could not be asked, no prompt: a run that cannot be seen must end.
bool CanPromptWith(bool consoles, const unsigned long* station_flags) {
  return consoles && station_flags != nullptr && (*station_flags & WSF_VISIBLE) != 0;
}

// A console knows no background jobs to tell apart (a "start /b" aside), so both handles being
// the console and a station that shows them are enough.
bool CanPromptForKey() {
  bool consoles = IsConsole(GetStdHandle(STD_INPUT_HANDLE)) && StdoutIsTerminal();
  unsigned long flags = 0;
  return CanPromptWith(consoles, consoles && ReadStationFlags(&flags) ? &flags : nullptr);
}

// A process has one console, so two console handles show on the same one.
bool StderrSharesStdoutTerminal() {
  return StdoutIsTerminal() && IsConsole(GetStdHandle(STD_ERROR_HANDLE));
}

// The buffer's width, where the console's lines end.
int TerminalWidth() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(Stdout(), &info)) return 0;
  return info.dwSize.X;
}

int StartingColumn() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(Stdout(), &info)) return 0;
  return info.dwCursorPosition.X;
}

// Such a character is two UTF-16 units, and the console gives each a cell.
int TerminalColumnsBeyondBmp() { return 2; }

namespace {

int Gather(std::string_view bytes, bool fitted) {
  if (IsConsole(Stdout())) {
    g_gathered.console_items.push_back({std::string(bytes), fitted});
  } else {
    g_gathered.stream += InStreamCodePage(bytes);
  }
  g_gathered.size += bytes.size();
  if (g_gathered.size >= kGatherLimit) Send();
  return TakeOutputFailure();
}

}  // namespace

int WriteStdout(const char* data, size_t size) { return Gather({data, size}, true); }

int WritePlainStdout(const char* data, size_t size) { return Gather({data, size}, false); }

int SendStdout() {
  Send();
  return TakeOutputFailure();
}

Outcome StdoutRefusal() {
  if (g_gathered.refusal == 0) return {};
  return Failed(g_gathered.refusal, kTransfer);
}

void WriteStderr(std::string_view text) {
  Send();
  HANDLE err = GetStdHandle(STD_ERROR_HANDLE);
  if (IsConsole(err)) {
    WriteConsoleText(err, text);
  } else {
    std::string bytes = InStreamCodePage(text);
    WriteBytes(err, bytes.data(), bytes.size());
  }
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

// The console input as the key prompt found it, for the handler that puts it back.
HANDLE g_prompt_input = nullptr;
DWORD g_prompt_input_mode = 0;

// Ctrl-Break or a closed window ends the wait and the program: the input is put back first.
BOOL WINAPI RestoreInputAtEnd(DWORD) {
  SetConsoleMode(g_prompt_input, g_prompt_input_mode);
  return FALSE;
}

constexpr WORD kModifierKeys[] = {VK_SHIFT,   VK_CONTROL, VK_MENU, VK_CAPITAL,
                                  VK_NUMLOCK, VK_SCROLL,  VK_LWIN, VK_RWIN};

// A key pressed down, not a modifier held alone; a key that types several characters is one
// event.
bool IsKeyPress(const INPUT_RECORD& record) {
  if (record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) return false;
  for (WORD modifier : kModifierKeys) {
    if (record.Event.KeyEvent.wVirtualKeyCode == modifier) return false;
  }
  return true;
}

}  // namespace

void WaitForKey() {
  Send();
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (!GetConsoleMode(in, &saved)) return;
  g_prompt_input = in;
  g_prompt_input_mode = saved;
  // Ctrl-Break ends the wait, whatever a command before it left.
  SetConsoleCtrlHandler(NoteInterrupt, FALSE);
  SetConsoleCtrlHandler(RestoreInputAtEnd, TRUE);
  // Without processed input, Ctrl-C is a key like any other.
  SetConsoleMode(in, saved & ~static_cast<DWORD>(ENABLE_PROCESSED_INPUT | ENABLE_LINE_INPUT |
                                                 ENABLE_ECHO_INPUT));
  Sleep(kKeyPauseMs);
  // Keys typed before the prompt was seen must not answer it.
  FlushConsoleInputBuffer(in);
  INPUT_RECORD record{};
  DWORD got = 0;
  while (ReadConsoleInputW(in, &record, 1, &got) && got == 1 && !IsKeyPress(record)) {
  }
  SetConsoleMode(in, saved);
  SetConsoleCtrlHandler(RestoreInputAtEnd, FALSE);
}

namespace {

// The handle stays open while the command runs, so others may also remove or rename the file.
// Without security attributes the handle is not inherited by the command.
HANDLE OpenName(const char* name, DWORD access, DWORD disposition) {
  return CreateFileW(Widen(name).c_str(), access,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, disposition,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// A file on a disk, or a device that the user named: nothing that could block or mislead a
// record's read or write, as a named pipe could.
Outcome Adopt(HANDLE file, DWORD refusal, FileHandle* handle) {
  DWORD type = GetFileType(file);
  if (type != FILE_TYPE_DISK && type != FILE_TYPE_CHAR) {
    CloseHandle(file);
    return {kPathFileAccessError, "not a regular file"};
  }
  handle->value = reinterpret_cast<intptr_t>(file);
  handle->refusal = static_cast<int>(refusal);
  return {};
}

bool IsDiskFile(FileHandle handle) { return GetFileType(Handle(handle)) == FILE_TYPE_DISK; }

OVERLAPPED At(int64_t offset) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(static_cast<uint64_t>(offset) & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(static_cast<uint64_t>(offset) >> 32);
  return at;
}

}  // namespace

namespace {

// After the read-write open of `file` failed with `error`: a narrower access where that one was
// refused, and the file adopted.
Outcome OpenNarrower(const char* name, HANDLE file, DWORD error, FileHandle* handle) {
  DWORD refusal = 0;
  for (DWORD access : {static_cast<DWORD>(GENERIC_WRITE), static_cast<DWORD>(GENERIC_READ)}) {
    if (file != INVALID_HANDLE_VALUE || !IsAccessRefusal(error)) break;
    if (refusal == 0) refusal = error;
    file = OpenName(name, access, OPEN_EXISTING);
    error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  }
  if (file == INVALID_HANDLE_VALUE) return Failed(error, kOpen);
  return Adopt(file, refusal, handle);
}

// The folder part of a name, "." for a name without one.
std::string FolderOf(const char* name) {
  std::string text = name;
  size_t slash = text.find_last_of("\\/");
  if (slash == std::string::npos) return ".";
  return slash == 0 ? text.substr(0, 1) : text.substr(0, slash);
}

}  // namespace

Outcome OpenSharedFile(const char* name, FileHandle* handle) {
  Send();
  HANDLE file = OpenName(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  bool created = false;
  if (error == ERROR_FILE_NOT_FOUND) {
    file = OpenName(name, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    if (file == INVALID_HANDLE_VALUE) return Failed(GetLastError(), kOpen);
    // Another run may have made it in between.
    created = GetLastError() != ERROR_ALREADY_EXISTS;
    error = 0;
  }
  Outcome outcome = OpenNarrower(name, file, error, handle);
  handle->created = created && outcome.error == 0;
  return outcome;
}

Outcome OpenSharedFileIfPresent(const char* name, FileHandle* handle, bool* missing) {
  Send();
  HANDLE file = OpenName(name, GENERIC_READ | GENERIC_WRITE, OPEN_EXISTING);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  *missing = error == ERROR_FILE_NOT_FOUND;
  if (*missing) return {};
  return OpenNarrower(name, file, error, handle);
}

// The folder opened for adding a file checks the right that creating one needs.
Outcome ProbeCreate(const char* name) {
  Send();
  HANDLE folder = CreateFileW(Widen(FolderOf(name)).c_str(), FILE_ADD_FILE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return Failed(GetLastError(), kOpen);
  CloseHandle(folder);
  return {};
}

Outcome ProbeWrite(FileHandle handle) {
  Send();
  if (handle.refusal != 0) return Failed(static_cast<DWORD>(handle.refusal), kTransfer);
  return {};
}

Outcome OpenFileForReading(const char* name, FileHandle* handle, bool* missing) {
  Send();
  HANDLE file = OpenName(name, GENERIC_READ, OPEN_EXISTING);
  DWORD error = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
  *missing = error == ERROR_FILE_NOT_FOUND;
  if (*missing) return {0, SystemMessage(error)};
  if (file == INVALID_HANDLE_VALUE) return Failed(error, kOpen);
  return Adopt(file, 0, handle);
}

std::string CurrentFolder() {
  DWORD length = GetCurrentDirectoryW(0, nullptr);
  if (length == 0) return "";
  std::wstring path(length, L'\0');
  length = GetCurrentDirectoryW(length, path.data());
  path.resize(length);
  return Narrow(path);
}

// The word comes from the C runtime's argv, in the system's code page.
Outcome ChangeFolder(const std::string& path) {
  if (!SetCurrentDirectoryA(path.c_str())) return Failed(GetLastError(), kOpen);
  return {};
}

Outcome ReadAt(FileHandle handle, int64_t offset, char* data, size_t size, size_t* got) {
  Send();
  *got = 0;
  while (*got < size) {
    OVERLAPPED at = At(offset + static_cast<int64_t>(*got));
    DWORD n = 0;
    if (!ReadFile(Handle(handle), data + *got, static_cast<DWORD>(size - *got), &n, &at)) {
      DWORD error = GetLastError();
      if (error == ERROR_HANDLE_EOF) break;
      return Failed(error, TransferOn(Handle(handle)));
    }
    if (n == 0) break;
    *got += n;
  }
  return {};
}

Outcome WriteAt(FileHandle handle, int64_t offset, const char* data, size_t size, size_t* put) {
  Send();
  OVERLAPPED at = At(offset);
  DWORD n = 0;
  BOOL written = WriteFile(Handle(handle), data, static_cast<DWORD>(size), &n, &at);
  *put = written ? n : 0;
  if (written) return {};
  DWORD error = GetLastError();
  // A file opened with a narrower access fails its writes as its read-write open was refused.
  if (error == ERROR_ACCESS_DENIED && handle.refusal != 0) {
    return Failed(static_cast<DWORD>(handle.refusal), kTransfer);
  }
  return Failed(error, TransferOn(Handle(handle)));
}

// A device keeps no length of its own; it reads as empty.
Outcome FileLength(FileHandle handle, int64_t* length) {
  Send();
  *length = 0;
  if (!IsDiskFile(handle)) return {};
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(Handle(handle), &size)) return Failed(GetLastError(), kTransfer);
  *length = size.QuadPart;
  return {};
}

Outcome CutFile(FileHandle handle, int64_t length) {
  Send();
  LARGE_INTEGER at{};
  at.QuadPart = length;
  if (!SetFilePointerEx(Handle(handle), at, nullptr, FILE_BEGIN) || !SetEndOfFile(Handle(handle))) {
    return Failed(GetLastError(), kTransfer);
  }
  return {};
}

// A device that keeps no data of its own (NUL, a console) has nothing to put on disk.
Outcome SyncFile(FileHandle handle) {
  Send();
  if (!IsDiskFile(handle) || FlushFileBuffers(Handle(handle))) return {};
  return Failed(GetLastError(), kTransfer);
}

namespace {

OVERLAPPED LockByte(DWORD offset) {
  OVERLAPPED at{};
  at.Offset = offset;
  at.OffsetHigh = kLockOffsetHigh;
  return at;
}

// Any failure of the lock call but a range that another handle holds, or a file system without
// locks, is the system's, to fail the run with.
Outcome TryLockByte(FileHandle handle, DWORD offset, LockState* state) {
  OVERLAPPED at = LockByte(offset);
  *state = LockState::kLocked;
  // A device (NUL, a console) knows no lock.
  if (!IsDiskFile(handle)) {
    *state = LockState::kUnsupported;
    return {};
  }
  if (LockFileEx(Handle(handle), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                 &at)) {
    return {};
  }
  DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION) {
    *state = LockState::kHeldElsewhere;
    return {};
  }
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
    *state = LockState::kUnsupported;
    return {};
  }
  return Failed(error, kTransfer);
}

}  // namespace

// A lock belongs to this one open of the file, as on POSIX; it is polled so that the wait has
// a limit, measured by the clock since a Sleep may last longer than asked.
Outcome LockFile(FileHandle handle, int wait_ms, LockState* state) {
  Send();
  ULONGLONG start = GetTickCount64();
  for (;;) {
    Outcome outcome = TryLockByte(handle, 0, state);
    if (outcome.error != 0 || *state != LockState::kHeldElsewhere) return outcome;
    if (GetTickCount64() - start >= static_cast<ULONGLONG>(wait_ms)) return {};
    Sleep(kLockPollMs);
  }
}

void UnlockFile(FileHandle handle) {
  Send();
  OVERLAPPED at = LockByte(0);
  UnlockFileEx(Handle(handle), 0, 1, 0, &at);
}

Outcome LockCode(FileHandle* handle, const char* /*name*/, int code, LockState* state) {
  Send();
  return TryLockByte(*handle, kFirstCodeLockOffset + static_cast<DWORD>(code), state);
}

// The volume and the file's index name a file, whatever its name.
Outcome IsSameFile(FileHandle handle, const char* name, bool* same) {
  Send();
  *same = false;
  HANDLE named = CreateFileW(Widen(name).c_str(), FILE_READ_ATTRIBUTES,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (named == INVALID_HANDLE_VALUE) {
    // Only a name that names nothing, or nothing the program may look at, is another file.
    DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
        error == ERROR_ACCESS_DENIED) {
      return {};
    }
    return Failed(error, kTransfer);
  }
  BY_HANDLE_FILE_INFORMATION open_file{};
  BY_HANDLE_FILE_INFORMATION by_name{};
  bool read = GetFileInformationByHandle(Handle(handle), &open_file) &&
              GetFileInformationByHandle(named, &by_name);
  DWORD error = GetLastError();
  CloseHandle(named);
  if (!read) return Failed(error, kTransfer);
  *same = open_file.dwVolumeSerialNumber == by_name.dwVolumeSerialNumber &&
          open_file.nFileIndexHigh == by_name.nFileIndexHigh &&
          open_file.nFileIndexLow == by_name.nFileIndexLow;
  return {};
}

// Only an administrator may flush a whole volume; a copy is its own program's to make durable.
Outcome SyncFileSystem(FileHandle /*handle*/) { return {}; }

void CloseFile(FileHandle handle) {
  Send();
  CloseHandle(Handle(handle));
}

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
  Send();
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
  *end = CommandEnd{};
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

namespace {

// 100-nanosecond ticks from 1601, where FILETIME counts, to 1970.
constexpr int64_t kTicksBefore1970 = 116444736000000000;
constexpr int64_t kTicksPerSecond = 10000000;

bool SecondsOfSystemTime(const SYSTEMTIME& utc, int64_t* seconds) {
  FILETIME ticks{};
  if (!SystemTimeToFileTime(&utc, &ticks)) return false;
  int64_t count = (static_cast<int64_t>(ticks.dwHighDateTime) << 32) | ticks.dwLowDateTime;
  *seconds = (count - kTicksBefore1970) / kTicksPerSecond;
  return true;
}

// True when the local clock shows the minute of `time` at the moment `seconds`.
bool ShowsAt(int64_t seconds, const SYSTEMTIME& time) {
  int64_t count = seconds * kTicksPerSecond + kTicksBefore1970;
  FILETIME ticks{static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  return FileTimeToSystemTime(&ticks, &utc) &&
         SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) && local.wYear == time.wYear &&
         local.wMonth == time.wMonth && local.wDay == time.wDay && local.wHour == time.wHour &&
         local.wMinute == time.wMinute;
}

}  // namespace

bool SecondsOfLocalTime(const LocalTime& time, int64_t* seconds) {
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(time.year);
  local.wMonth = static_cast<WORD>(time.month);
  local.wDay = static_cast<WORD>(time.day);
  local.wHour = static_cast<WORD>(time.hour);
  local.wMinute = static_cast<WORD>(time.minute);
  SYSTEMTIME utc{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
      !SecondsOfSystemTime(utc, seconds)) {
    return false;
  }
  // A minute shown twice, when summer time ends, counts as its first showing, one summer-time
  // shift earlier, whichever showing the call chose.
  TIME_ZONE_INFORMATION zone{};
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID || zone.DaylightBias == 0) return true;
  int64_t shift =
      60 * static_cast<int64_t>(zone.DaylightBias < 0 ? -zone.DaylightBias : zone.DaylightBias);
  if (ShowsAt(*seconds - shift, local)) *seconds -= shift;
  return true;
}

void ExitProcess(int status) {
  Send();
  ::ExitProcess(static_cast<UINT>(status));
}

}  // namespace platform
