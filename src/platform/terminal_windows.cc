#include "platform/flush.h"
#include "platform/terminal.h"
#include "platform/windows_support.h"

namespace platform {
namespace {

constexpr DWORD kKeyPauseMs = 150;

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

void WaitForKey() {
  SendBeforeSeen();
  HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
  DWORD saved = 0;
  if (!GetConsoleMode(in, &saved)) return;
  g_prompt_input = in;
  g_prompt_input_mode = saved;
  // Ctrl-Break ends the wait, whatever a command before it left.
  StopNotingInterrupts();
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

}  // namespace platform
