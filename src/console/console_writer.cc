#include "console/console_writer.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "failure/run_error.h"
#include "number/number_format.h"
#include "platform/output.h"
#include "platform/terminal.h"

namespace {

constexpr int kPrintZoneWidth = 14;
constexpr int kTabWidth = 8;
constexpr int kDefaultWidth = 80;

struct Console {
  ConsoleMode mode = ConsoleMode::kStream;
  int width = kDefaultWidth;
  int column = 0;
  int beyond_bmp_columns = 1;  // on the screen, for a UTF-8 sequence of four bytes
};

Console g_console;

// The bytes below 32 that the screen or the stream treats as controls: 7 to 13 and 28 to 31.
constexpr uint32_t kControlBytes = 0xF0003F80u;

void Emit(std::string_view bytes) { platform::WriteStdout(bytes.data(), bytes.size()); }

void LineEnd(std::string* out) {
  *out += "\r\n";
  g_console.column = 0;
}

void EmitLineEnd() {
  Emit("\r\n");
  g_console.column = 0;
}

// The length of the well-formed UTF-8 sequence of two to four bytes that starts the text, or 0.
// Such a sequence is one character: one column, never split by a wrap.
size_t Utf8SequenceAt(std::string_view text) {
  auto byte = [&text](size_t i) { return static_cast<unsigned char>(text[i]); };
  if (text.size() < 2 || byte(0) < 0xC2 || byte(0) > 0xF4) return 0;
  size_t length = byte(0) < 0xE0 ? 2 : byte(0) < 0xF0 ? 3 : 4;
  if (text.size() < length) return 0;
  // The second byte's range excludes overlong forms, surrogates and values past U+10FFFF.
  unsigned low = byte(0) == 0xE0 ? 0xA0 : byte(0) == 0xF0 ? 0x90 : 0x80;
  unsigned high = byte(0) == 0xED ? 0x9F : byte(0) == 0xF4 ? 0x8F : 0xBF;
  if (byte(1) < low || byte(1) > high) return 0;
  for (size_t i = 2; i < length; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
  }
  return length;
}

// The columns of a character on the screen: one, or more for one beyond the Basic
// Multilingual Plane where the screen gives it more.
int ScreenColumns(std::string_view character) {
  return character.size() == 4 ? g_console.beyond_bmp_columns : 1;
}

// A character shown on the screen (a byte, or a UTF-8 sequence), wrapping first when the line
// has no room for it, so that no character is split at the line's end.
void PutShown(std::string_view character, std::string* out) {
  int columns = ScreenColumns(character);
  int column = g_console.column;
  if (column >= g_console.width || (column > 0 && column + columns > g_console.width)) {
    LineEnd(out);
  }
  out->append(character);
  g_console.column += columns;
}

void PutShown(char byte, std::string* out) { PutShown(std::string_view(&byte, 1), out); }

// Blanks to the next tab stop, wrapping as any byte does, so that a tab at a line's end goes on
// to the stop on the next line. A line narrower than a tab stop has none: the tab ends at the
// line's end.
void PutTab(std::string* out) {
  int& column = g_console.column;
  bool narrow = g_console.width < kTabWidth;
  do PutShown(' ', out);
  while (column % kTabWidth != 0 && !(narrow && column >= g_console.width));
}

// The bytes below 32 that are no control of the screen, and 127. On purpose they are shown as
// ^ and a letter, taking two columns, instead of reaching the terminal, whose own controls they
// could be (doc/design.md).
bool IsStandInByte(char byte) {
  auto code = static_cast<unsigned char>(byte);
  return code == 127 || (code < 32 && ((kControlBytes >> code) & 1) == 0);
}

void PutStandIn(char byte, std::string* out) {
  PutShown('^', out);
  PutShown(static_cast<char>(static_cast<unsigned char>(byte) ^ 0x40), out);
}

// The control bytes of the screen, done with the terminal's own controls.
void PutScreenByte(char byte, std::string* out) {
  int& column = g_console.column;
  switch (byte) {
    case 7:
      out->push_back('\a');
      break;
    case 8:
      if (column > 0) {
        *out += "\b \b";
        --column;
      }
      break;
    case 9:
      PutTab(out);
      break;
    case 10:
    case 13:
      LineEnd(out);
      break;
    case 11:
      *out += "\x1b[H";
      column = 0;
      break;
    case 12:
      *out += "\x1b[H\x1b[2J";
      column = 0;
      break;
    case 28:
      // Right of the last column is the start of the next line; after a byte in the last
      // column, the line wraps first, as before any byte.
      if (column >= g_console.width) LineEnd(out);
      if (column + 1 < g_console.width) {
        *out += "\x1b[C";
        ++column;
      } else {
        LineEnd(out);
      }
      break;
    case 29:
      if (column > 0) {
        *out += "\x1b[D";
        --column;
      }
      break;
    case 30:
      *out += "\x1b[A";
      break;
    case 31:
      *out += "\x1b[B";
      break;
    default:
      if (IsStandInByte(byte)) return PutStandIn(byte, out);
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

// Bytes that do not go out as they stand: controls, and on the screen the stand-in bytes.
bool HasSpecialByte(std::string_view item) {
  bool screen = g_console.mode == ConsoleMode::kScreen;
  for (char byte : item) {
    auto code = static_cast<unsigned char>(byte);
    // Most bytes are printable: one comparison tells them apart.
    if (code - 32u < 95u) continue;
    if (screen ? code < 32 || code == 127 : code < 32 && ((kControlBytes >> code) & 1) != 0) {
      return true;
    }
  }
  return false;
}

// The columns an item takes for the fit rule: one for a UTF-8 sequence, one for any other byte,
// and on the screen two for a stand-in and those of the screen for a character beyond the
// Basic Multilingual Plane.
long ItemColumns(std::string_view item) {
  bool screen = g_console.mode == ConsoleMode::kScreen;
  long columns = 0;
  for (size_t at = 0; at < item.size();) {
    size_t sequence = Utf8SequenceAt(item.substr(at));
    if (screen && sequence != 0) {
      columns += ScreenColumns(item.substr(at, sequence));
    } else {
      columns += screen && IsStandInByte(item[at]) ? 2 : 1;
    }
    at += sequence == 0 ? 1 : sequence;
  }
  return columns;
}

// Whether a word of bytes holds one outside printable ASCII: below 32 (the borrow of the
// subtraction reaches its high bit), or 127 and above (its high bit, or that of one more).
// Carries between bytes start only at bytes already found.
template <typename Word>
bool HasOtherByte(Word word) {
  constexpr Word kOnes = static_cast<Word>(0x0101010101010101u);
  constexpr Word kHighBits = static_cast<Word>(0x8080808080808080u);
  return ((((word - 32 * kOnes) & ~word) | (word + kOnes) | word) & kHighBits) != 0;
}

template <typename Word>
Word WordAt(const char* at) {
  Word word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// Most items are printable ASCII: a column a byte, and nothing to change. Looked at a word at a
// time, the last word overlapping the one before, since the items are short; below eight bytes
// the first and last four (or the first, middle and last byte) make one word.
bool IsPrintableAscii(std::string_view item) {
  const char* at = item.data();
  size_t size = item.size();
  if (size >= 8) {
    for (size_t i = 0; i + 8 < size; i += 8) {
      if (HasOtherByte(WordAt<uint64_t>(at + i))) return false;
    }
    return !HasOtherByte(WordAt<uint64_t>(at + size - 8));
  }
  if (size >= 4) {
    uint64_t last = WordAt<uint32_t>(at + size - 4);
    return !HasOtherByte(WordAt<uint32_t>(at) | last << 32);
  }
  if (size == 0) return true;
  auto byte = [at](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(at[i])); };
  return !HasOtherByte(byte(0) | byte(size / 2) << 8 | byte(size - 1) << 16 | 0x20000000u);
}

// Where an item goes and how, decided once for the whole item.
struct Placement {
  bool line_end_first;  // it does not fit in the rest of the line, which is not empty
  bool as_it_stands;    // its bytes go out unchanged, as they would one by one
  long columns;         // the columns it takes
};

// An item longer than a whole line is never cut; the screen wraps it, the stream lets it run
// on. Text with a control byte goes byte by byte.
Placement PlaceItem(std::string_view item) {
  bool printable = IsPrintableAscii(item);
  long size = printable ? static_cast<long>(item.size()) : ItemColumns(item);
  bool line_end_first = size > g_console.width - g_console.column && g_console.column != 0;
  long room = line_end_first ? g_console.width : g_console.width - g_console.column;
  bool wraps = g_console.mode == ConsoleMode::kScreen && size > room;
  return {line_end_first, !wraps && (printable || !HasSpecialByte(item)), size};
}

void PutBytes(std::string_view item, std::string* out) {
  for (size_t at = 0; at < item.size();) {
    size_t sequence = Utf8SequenceAt(item.substr(at));
    if (sequence != 0 && g_console.mode == ConsoleMode::kScreen) {
      PutShown(item.substr(at, sequence), out);
    } else if (sequence != 0) {
      out->append(item.substr(at, sequence));
      ++g_console.column;
    } else if (g_console.mode == ConsoleMode::kScreen) {
      PutScreenByte(item[at], out);
    } else {
      PutStreamByte(item[at], out);
    }
    at += sequence == 0 ? 1 : sequence;
  }
}

void MoveToZone() {
  static constexpr std::string_view kBlanks = "              ";
  static_assert(kBlanks.size() == kPrintZoneWidth);
  int column = g_console.column;
  int pad = kPrintZoneWidth - column % kPrintZoneWidth;
  if (pad + kPrintZoneWidth <= g_console.width - column) {
    // The pad ends before the line does, so no byte of it wraps.
    Emit(kBlanks.substr(0, static_cast<size_t>(pad)));
    g_console.column += pad;
  } else if (column != 0) {
    EmitLineEnd();
  }
}

// An item that needs its placement worked out: a line end first, a wrap, or its bytes one by one.
void WritePlaced(std::string_view text) {
  Placement placement = PlaceItem(text);
  if (placement.line_end_first) EmitLineEnd();
  if (placement.as_it_stands) {
    Emit(text);
    g_console.column += static_cast<int>(placement.columns);
  } else {
    std::string out;
    PutBytes(text, &out);
    Emit(out);
  }
}

// Where the next item goes after this one.
enum class Ending { kNone, kZone, kLine };

bool HasRoomFor(std::string_view text) {
  return static_cast<long>(text.size()) <= g_console.width - g_console.column;
}

// The common item, printable with room for it in the line, goes out as it stands.
void PutAsItStands(std::string_view text) {
  g_console.column += static_cast<int>(text.size());
  if (!text.empty()) Emit(text);
}

// One item and its ending. Each piece goes to the platform's gathered output, which sends it
// before anything a user or another program could see or wait for.
void WriteItem(std::string_view text, Ending ending) {
  if (HasRoomFor(text) && IsPrintableAscii(text)) {
    PutAsItStands(text);
  } else {
    WritePlaced(text);
  }
  if (ending == Ending::kZone) MoveToZone();
  if (ending == Ending::kLine) EmitLineEnd();
}

}  // namespace

void StartConsole() {
  if (!platform::StdoutIsTerminal()) return StartConsole(ConsoleMode::kStream, kDefaultWidth);
  int width = platform::TerminalWidth();
  StartConsole(ConsoleMode::kScreen, width > 0 ? width : kDefaultWidth,
               platform::TerminalColumnsBeyondBmp());
  g_console.column = platform::StartingColumn();
}

void StartConsole(ConsoleMode mode, int width, int beyond_bmp_columns) {
  g_console = Console{mode, width, 0, beyond_bmp_columns};
}

void Write(std::string_view text) { WriteItem(text, Ending::kNone); }

// A number item is its number text and one blank, all printable ASCII.
void Write(float number) {
  char text[kWholeNumberTextSize + 1];
  char* end = text + kWholeNumberTextSize;
  char* start = PutWholeNumberText(number, end);
  if (start == nullptr) return WriteItem(FormatNumber(number) + ' ', Ending::kNone);
  *end = ' ';
  std::string_view item(start, static_cast<size_t>(end + 1 - start));
  if (HasRoomFor(item)) return PutAsItStands(item);
  WritePlaced(item);
}

void WriteToZone(std::string_view text) { WriteItem(text, Ending::kZone); }

void WriteLine(std::string_view text) { WriteItem(text, Ending::kLine); }

void WritePlainText(std::string_view text) { platform::WritePlainStdout(text.data(), text.size()); }
