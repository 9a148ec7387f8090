/*
 * Turns an error number and a source location into a report and ends the program with that number
 * as exit status. RunError writes the report first, then closes the files, and only then may wait
 * for a key, so no file stays open during the wait. Without a terminal on both sides it exits at
 * once.
 */
#include "console/run_error.h"

#include <cstdint>

#include "platform/platform.h"

namespace {

struct ErrorText {
  int number;
  const char* message;
};

// ErrorMessage searches from the top and takes the first match, so numbers must not repeat; their
// order does not matter.
constexpr ErrorText kErrorTexts[] = {
    {5, "Illegal function call"},
    {6, "Overflow"},
    {7, "Out of memory"},
    {11, "Division by zero"},
    {13, "Type mismatch"},
    {14, "Out of string space"},
    {24, "Device timeout"},
    {25, "Device fault"},
    {27, "Out of paper"},
    {52, "Bad file name or number"},
    {53, "File not found"},
    {57, "Device I/O error"},
    {61, "Disk full"},
    {63, "Bad record number"},
    {67, "Too many files"},
    {68, "Device unavailable"},
    {70, "Permission denied"},
    {71, "Disk not ready"},
    {72, "Disk-media error"},
    {73, "Advanced feature unavailable"},
    {75, "Path/File access error"},
    {76, "Path not found"},
};

const char kHexDigits[] = "0123456789ABCDEF";

// Writes exactly four digits, highest first, with leading zeros: 31 gives "001F".
void AppendHex16(std::string* text, uint32_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) text->push_back(kHexDigits[(value >> shift) & 15]);
}

// The location names the raising source file (by a hash of its base name, so that it does not
// depend on where the tree was built) and the line within it.
std::string LocationText(const char* file, int line) {
  const char* base = file;
  for (const char* p = file; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  // Unsigned, so that the multiplications wrap at 32 bits.
  uint32_t hash = 2166136261u;
  for (const char* p = base; *p != '\0'; ++p)
    hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
  std::string text;
  // Folding the upper half into the lower lets all 32 bits affect the four digits shown.
  AppendHex16(&text, (hash ^ (hash >> 16)) & 0xFFFF);
  text.push_back(':');
  AppendHex16(&text, static_cast<uint32_t>(line) & 0xFFFF);
  return text;
}

void WriteText(const std::string& text) { platform::WriteStdout(text.data(), text.size()); }

}  // namespace

const char* ErrorMessage(int number) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.number == number) return entry.message;
  }
  return "Unprintable error";
}

std::string ErrorReport(int number, const char* file, int line) {
  std::string report = "\r\n";
  report += ErrorMessage(number);
  report += " in module TAVISEL  at address ";
  report += LocationText(file, line);
  report += "\r\n";
  return report;
}

void RunError(int number, const char* file, int line) {
  WriteText(ErrorReport(number, file, line));
  platform::CloseAllFiles();
  if (platform::StdinIsTerminal() && platform::StdoutIsTerminal()) {
    WriteText("\r\nHit any key to return to system");
    platform::WaitForKey();
    WriteText("\r\n");
  }
  platform::ExitProcess(number);
}
