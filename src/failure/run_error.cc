#include "failure/run_error.h"

#include <cstdint>
#include <utility>

#include "platform/platform.h"

namespace {

struct ErrorText {
  int number;
  const char* message;
};

constexpr ErrorText kErrorTexts[] = {
    {kIllegalFunctionCall, "Illegal function call"},
    {kOverflow, "Overflow"},
    {kOutOfMemory, "Out of memory"},
    {kDivisionByZero, "Division by zero"},
    {kTypeMismatch, "Type mismatch"},
    {kOutOfStringSpace, "Out of string space"},
    {kDeviceTimeout, "Device timeout"},
    {kDeviceFault, "Device fault"},
    {kOutOfPaper, "Out of paper"},
    {kBadFileNameOrNumber, "Bad file name or number"},
    {kFileNotFound, "File not found"},
    {kDeviceIoError, "Device I/O error"},
    {kDiskFull, "Disk full"},
    {kBadRecordNumber, "Bad record number"},
    {kTooManyFiles, "Too many files"},
    {kDeviceUnavailable, "Device unavailable"},
    {kPermissionDenied, "Permission denied"},
    {kDiskNotReady, "Disk not ready"},
    {kDiskMediaError, "Disk-media error"},
    {kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
    {kPathFileAccessError, "Path/File access error"},
    {kPathNotFound, "Path not found"},
};

const char kHexDigits[] = "0123456789ABCDEF";

void AppendHex16(std::string* text, uint32_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) text->push_back(kHexDigits[(value >> shift) & 15]);
}

void WriteText(const std::string& text) { platform::WriteStdout(text.data(), text.size()); }

}  // namespace

// The location names the raising source file (by a hash of its base name, so that it does not
// depend on where the tree was built) and the line within it.
std::string LocationText(const char* file, int line) {
  const char* base = file;
  for (const char* p = file; *p != '\0'; ++p) {
    if (*p == '/' || *p == '\\') base = p + 1;
  }
  uint32_t hash = 2166136261u;
  for (const char* p = base; *p != '\0'; ++p) {
    hash = (hash ^ static_cast<unsigned char>(*p)) * 16777619u;
  }
  std::string text;
  AppendHex16(&text, (hash ^ (hash >> 16)) & 0xFFFF);
  text.push_back(':');
  AppendHex16(&text, static_cast<uint32_t>(line) & 0xFFFF);
  return text;
}

void RunError(int number, std::string detail, const char* file, int line) {
  throw RunFailure{number, std::move(detail), LocationText(file, line)};
}

const char* ErrorMessage(int number) {
  for (const ErrorText& entry : kErrorTexts) {
    if (entry.number == number) return entry.message;
  }
  return "Unprintable error";
}

std::string ErrorReport(int number, const std::string& location) {
  std::string report = "\r\n";
  report += ErrorMessage(number);
  report += " in module TAVISEL  at address ";
  report += location;
  report += "\r\n";
  return report;
}

void WriteFailureReport(const RunFailure& failure) {
  WriteText(ErrorReport(failure.number, failure.location));
}
