// The state file: any 0 to 200 bytes as Tavisel.dat, then a backup run and a history report on
// what the run left. Each run ends normally or with the report of an error that has a message,
// and every record written is ten bytes of two well-formed fields at a record of the file. The
// modes that work out ages from the stamps (the dry run, --check, --list, --pick by age and by
// date) then run on the same bytes: each ends with one of its statuses, writes nothing, and
// writes its lines in their form.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "ascii.h"
#include "failure/run_error.h"
#include "number/number_format.h"
#include "number/number_read.h"
#include "number/number_value.h"
#include "testing/memory_platform.h"
#include "testing/records.h"

namespace {

using memory_platform::Call;
using memory_platform::CallKind;
using memory_platform::CallsOf;
using memory_platform::g_system;
using memory_platform::MemorySystem;
using testing_support::kVersionField;

constexpr size_t kLargestInput = 200;
constexpr int64_t kRecordCount = 12;
const platform::LocalTime kClock = {2026, 12, 22, 10, 15, 30, 0};
const char kResetRecord[] = "    0    0";

[[noreturn]] void Fail(const char* what, const std::string& bytes) {
  std::fprintf(stderr, "%s: [", what);
  std::fwrite(bytes.data(), 1, bytes.size(), stderr);
  std::fputs("]\n", stderr);
  std::abort();
}

bool IsHexDigit(char byte) { return IsDigit(byte) || (byte >= 'A' && byte <= 'F'); }

// A number text or its first bytes: a sign position (or none, for five digits), digits with at
// most one point, then perhaps "E", a sign and digits.
bool IsNumberTextPrefix(const std::string& text) {
  size_t i = text[0] == ' ' || text[0] == '-' ? 1 : 0;
  bool point = false;
  bool digit = false;
  for (; i < text.size() && (IsDigit(text[i]) || (text[i] == '.' && !point)); ++i) {
    point = point || text[i] == '.';
    digit = digit || IsDigit(text[i]);
  }
  if (i == text.size() || !digit) return digit && i == text.size();
  if (text[i++] != 'E') return false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i == text.size();
}

// The five bytes the program stores for a number: its text, without the sign blank when that
// makes a five-digit number fit, cut or padded with blanks to five bytes.
std::string FieldTextOf(float value) {
  std::string text = FormatNumber(value);
  if (text.size() == 6 && text[0] == ' ') text.erase(0, 1);
  text.resize(5, ' ');
  return text;
}

// A field as the program writes one: the version field, "    0", or a number text left-aligned and
// padded with blanks that reads back as the number it shows. A text of five bytes may be one cut
// short.
bool IsWellFormedField(const std::string& field) {
  if (field == kVersionField || field == "    0") return true;
  size_t end = field.find_last_not_of(' ');
  if (end == std::string::npos || !IsNumberTextPrefix(field.substr(0, end + 1))) return false;
  try {
    if (FieldTextOf(ToSingle(ParseNumber(field))) == field) return true;
  } catch (const RunFailure&) {
    return false;
  }
  return end == 4;
}

void CheckWrites() {
  for (const Call& write : CallsOf(CallKind::kWrite)) {
    if (write.bytes.size() != 10 || write.offset % 10 != 0) Fail("not a record", write.bytes);
    if (write.offset / 10 >= kRecordCount) Fail("a record beyond the twelfth", write.bytes);
    if (!IsWellFormedField(write.bytes.substr(0, 5)) ||
        !IsWellFormedField(write.bytes.substr(5, 5))) {
      Fail("a malformed field", write.bytes);
    }
  }
}

// A failure's report is the last thing written: a line end, the message, the module, the
// location as four and four hexadecimal digits, a line end.
void CheckEnd(int status) {
  if (status == 0) return;
  std::string message = MessageOf(status);
  if (message == "Unprintable error") Fail("an error without a message", g_system.out);
  std::string head = "\r\n" + message + " in module TAVISEL  at address ";
  const std::string& out = g_system.out;
  size_t start = out.size() < head.size() + 11 ? 0 : out.size() - head.size() - 11;
  if (out.compare(start, head.size(), head) != 0) Fail("no report at the end", out);
  std::string location = out.substr(start + head.size(), 9);
  for (size_t i = 0; i < location.size(); ++i) {
    if (i == 4 ? location[i] != ':' : !IsHexDigit(location[i])) Fail("bad location", out);
  }
  if (out.compare(out.size() - 2, 2, "\r\n") != 0) Fail("no line end after the report", out);
}

// A backup run that ends well wrote the control record and the last-run stamp, marked the
// code's record as holding no copy, ran the command with the code in place of "@", and then
// gave the code's record the last-run stamp.
void CheckBackup(int status) {
  if (status != 0) {
    if (!CallsOf(CallKind::kInterpreter).empty())
      Fail("a command ran before a failure", g_system.out);
    return;
  }
  const std::vector<Call> commands = CallsOf(CallKind::kInterpreter);
  if (commands.size() != 1) Fail("not one command", g_system.out);
  const std::string& command = commands[0].bytes;
  if (command.size() != 6 || command.compare(0, 5, "true ") != 0 || !IsDigit(command[5])) {
    Fail("the command is not the template with a code", command);
  }
  const std::string echo = "Command is \"" + command + "\"\r\n";
  const std::string& out = g_system.out;
  if (out.size() < echo.size() || out.compare(out.size() - echo.size(), echo.size(), echo) != 0) {
    Fail("the echo is not the last line", out);
  }
  const std::vector<Call> writes = CallsOf(CallKind::kWrite);
  int64_t code_offset = (command[5] - '0' + 2) * 10;
  if (writes.size() != 4 || writes[0].offset != 0 || writes[1].offset != 10 ||
      writes[2].offset != code_offset || writes[2].bytes != kResetRecord ||
      writes[3].offset != code_offset || writes[1].bytes != writes[3].bytes ||
      writes[0].bytes.compare(0, 5, kVersionField) != 0) {
    Fail("the records of a run are not the three it writes", out);
  }
}

// The report writes nothing but resets of code records.
void CheckHistory() {
  for (const Call& write : CallsOf(CallKind::kWrite)) {
    if (write.offset < 20 || write.bytes != kResetRecord) {
      Fail("a write that is no reset", write.bytes);
    }
  }
}

// Takes the file by value: a harness starts the report on the bytes that the run left.
void Start(std::string file) {
  g_system = MemorySystem{};
  g_system.file = std::move(file);
  g_system.clock = kClock;
}

bool IsOneOf(int status, std::initializer_list<int> statuses) {
  for (int each : statuses) {
    if (status == each) return true;
  }
  return false;
}

// "CODE\tYYYY-MM-DDThh:mm\tMINUTES", the minutes perhaps negative.
bool IsListLine(const std::string& line) {
  if (line.size() < 20 || !IsDigit(line[0]) || line[1] != '\t' || line[18] != '\t') return false;
  for (size_t i = 2; i < 18; ++i) {
    bool digit = i != 6 && i != 9 && i != 12 && i != 15;
    if (digit ? !IsDigit(line[i]) : line[i] != "--T:"[(i - 6) / 3]) return false;
  }
  size_t first = line[19] == '-' ? 20 : 19;
  if (first == line.size()) return false;
  for (size_t i = first; i < line.size(); ++i) {
    if (!IsDigit(line[i])) return false;
  }
  return true;
}

// What each mode that reads ages may write to standard output, after its status.
void CheckReadingMode(const std::string& mode, int status) {
  const std::string& out = g_system.out;
  if (!CallsOf(CallKind::kWrite).empty()) Fail("a reading mode wrote", mode);
  if (!CallsOf(CallKind::kInterpreter).empty()) Fail("a reading mode ran a command", mode);
  if (mode == "--check") {
    if (!IsOneOf(status, {0, 1, 3})) Fail("--check ended otherwise", out);
    const char* word = status == 0 ? "OK: " : status == 1 ? "STALE: " : "UNKNOWN: ";
    if (out.compare(0, std::strlen(word), word) != 0 || out.find('\n') != out.size() - 1) {
      Fail("--check wrote no line of its own", out);
    }
  } else if (mode == "--list") {
    if (!IsOneOf(status, {0, 1, 3})) Fail("--list ended otherwise", out);
    size_t start = 0;
    for (size_t end; (end = out.find('\n', start)) != std::string::npos; start = end + 1) {
      if (!IsListLine(out.substr(start, end - start))) Fail("a list line out of form", out);
    }
    if (start != out.size() || (status == 0) == out.empty()) Fail("a list out of form", out);
  } else if (mode == "--pick") {
    if (!IsOneOf(status, {0, 1, 3})) Fail("--pick ended otherwise", out);
    bool code = out.size() == 2 && IsDigit(out[0]) && out[1] == '\n';
    if (status == 0 ? !code : !out.empty()) Fail("--pick wrote more than a code", out);
  } else {
    CheckEnd(status);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kLargestInput) return -1;
  Start(std::string(reinterpret_cast<const char*>(data), size));
  int status = memory_platform::RunProgramToEnd({"tavisel", "true @"});
  CheckEnd(status);
  CheckWrites();
  CheckBackup(status);

  Start(g_system.file);
  status = memory_platform::RunProgramToEnd({"tavisel", "/HISTORY"});
  CheckEnd(status);
  CheckWrites();
  CheckHistory();

  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::vector<std::string>> kReadingModes = {
      {"tavisel", "-n", "true @"},
      {"tavisel", "--check", "36h"},
      {"tavisel", "--list"},
      {"tavisel", "--pick", "2w"},
      {"tavisel", "--pick", "2026-12-20"},
      {"tavisel", "--pick", "2071-12-31"},
  };
  for (const std::vector<std::string>& words : kReadingModes) {
    Start(input);
    status = memory_platform::RunProgramToEnd(words);
    CheckReadingMode(words[1], status);
    if (g_system.file != input) Fail("a reading mode changed the file", g_system.file);
  }
  return 0;
}
