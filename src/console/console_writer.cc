#include "console/console_writer.h"

#include <cstdint>
#include <string>
#include <string_view>

#include "console/number_text.h"
#include "console/run_error.h"
#include "platform/platform.h"

namespace {

constexpr int kPrintZoneWidth = 14;
constexpr int kTabWidth = 8;
constexpr int kDefaultWidth = 80;

struct Console {
  ConsoleMode mode = ConsoleMode::kStream;
  int width = kDefaultWidth;
  int column = 0;
};

Console g_console;

void Emit(std::string_view bytes) {
  int error = platform::WriteStdout(bytes.data(), bytes.size());
  if (error != 0) RunError(error);
}

void LineEnd(std::string* out) {
  *out += "\r\n";
  g_console.column = 0;
}

// A byte shown on the screen, wrapping first when the line is full.
void PutShown(char byte, std::string* out) {
  if (g_console.column >= g_console.width) LineEnd(out);
  out->push_back(byte);
  ++g_console.column;
}

// The control bytes of the screen, done with the terminal's own controls.
void PutScreenByte(char byte, std::string* out) {
  int& column = g_console.column;
  switch (byte) {
    case 7:
      out->push_back('\a');
      break;
    case 8:
      if (column > 0) *out += "\b \b", --column;
      break;
    case 9:
      // A tab stops at the end of the line, which a line narrower than a tab stop reaches
      // before any stop.
      do PutShown(' ', out);
      while (column % kTabWidth != 0 && column < g_console.width);
      break;
    case 10:
    case 13:
      LineEnd(out);
      break;
    case 11:
      *out += "\x1b[H", column = 0;
      break;
    case 12:
      *out += "\x1b[H\x1b[2J", column = 0;
      break;
    case 28:
      if (column + 1 < g_console.width) *out += "\x1b[C", ++column;
      break;
    case 29:
      if (column > 0) *out += "\x1b[D", --column;
      break;
    case 30:
      *out += "\x1b[A";
      break;
    case 31:
      *out += "\x1b[B";
      break;
    default:
      PutShown(byte, out);
  }
}

void PutStreamByte(char byte, std::string* out) {
  int& column = g_console.column;
  if (byte == 10 || byte == 13) {
    *out += "\r\n";
  } else {
    out->push_back(byte);
  }
  if (byte >= 10 && byte <= 13) {
    column = 0;
  } else if (byte == 9) {
    column = ((column + 1) / kTabWidth + 1) * kTabWidth;
  } else {
    ++column;
  }
}

// The bytes below 32 that the screen or the stream treats as controls: 7 to 13 and 28 to 31.
constexpr uint32_t kControlBytes = 0xF0003F80u;

bool HasControlByte(std::string_view item) {
  for (char byte : item) {
    auto code = static_cast<unsigned char>(byte);
    if (code < 32 && ((kControlBytes >> code) & 1) != 0) return true;
  }
  return false;
}

// Text without control bytes that needs neither a line break nor a wrap goes out as it stands,
// as its bytes one by one would.
bool GoesOutAsItStands(std::string_view item) {
  long room = g_console.width - g_console.column;
  bool too_long = static_cast<long>(item.size()) > room;
  if (too_long && (g_console.column != 0 || g_console.mode == ConsoleMode::kScreen)) return false;
  return !HasControlByte(item);
}

// The fit rule and the item's bytes; an item longer than a whole line is never cut.
void PutItem(std::string_view item, std::string* out) {
  int room = g_console.width - g_console.column;
  if (static_cast<long>(item.size()) > room && g_console.column != 0) LineEnd(out);
  if (GoesOutAsItStands(item)) {
    out->append(item);
    g_console.column += static_cast<int>(item.size());
    return;
  }
  for (char byte : item) {
    if (g_console.mode == ConsoleMode::kScreen) {
      PutScreenByte(byte, out);
    } else {
      PutStreamByte(byte, out);
    }
  }
}

void MoveToZone(std::string* out) {
  int column = g_console.column;
  int pad = kPrintZoneWidth - column % kPrintZoneWidth;
  if (pad + kPrintZoneWidth <= g_console.width - column) {
    // The pad ends before the line does, so no byte of it wraps.
    out->append(static_cast<size_t>(pad), ' ');
    g_console.column += pad;
  } else if (column != 0) {
    LineEnd(out);
  }
}

std::string NumberItem(float number) {
  std::string item = FormatNumber(number);
  item.push_back(' ');
  return item;
}

}  // namespace

void StartConsole() {
  if (!platform::StdoutIsTerminal()) return StartConsole(ConsoleMode::kStream, kDefaultWidth);
  int width = platform::TerminalWidth();
  StartConsole(ConsoleMode::kScreen, width > 0 ? width : kDefaultWidth);
}

void StartConsole(ConsoleMode mode, int width) { g_console = Console{mode, width, 0}; }

int ConsoleColumn() { return g_console.column; }

void Write(std::string_view text) {
  // The common item is written from where it stands, without a copy.
  if (GoesOutAsItStands(text)) {
    g_console.column += static_cast<int>(text.size());
    return Emit(text);
  }
  std::string out;
  PutItem(text, &out);
  Emit(out);
}

void Write(float number) { Write(NumberItem(number)); }

void WriteToZone(std::string_view text) {
  std::string out;
  PutItem(text, &out);
  MoveToZone(&out);
  Emit(out);
}

void WriteLine(std::string_view text) {
  std::string out;
  PutItem(text, &out);
  LineEnd(&out);
  Emit(out);
}

void WritePlainText(std::string_view text) { Emit(text); }
