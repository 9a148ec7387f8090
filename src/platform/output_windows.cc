#include <string>
#include <string_view>
#include <vector>

#include "platform/flush.h"
#include "platform/output.h"
#include "platform/windows_support.h"

namespace platform {
namespace {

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

}  // namespace

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

HANDLE Stdout() { return GetStdHandle(STD_OUTPUT_HANDLE); }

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

Outcome SendBeforeSeen() {
  Send();
  return {};
}

}  // namespace platform
