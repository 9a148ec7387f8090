#include "failure/run_error.h"

#include <cstdint>
#include <cstring>
#include <utility>

#include "failure/memory_reserve.h"
#include "platform/output.h"

namespace {

const char kHexDigits[] = "0123456789ABCDEF";

void AppendHex16(std::string* text, uint32_t value) {
  for (int shift = 12; shift >= 0; shift -= 4) text->push_back(kHexDigits[(value >> shift) & 15]);
}

// One step of FNV-1a.
uint32_t MixByte(uint32_t hash, char byte) {
  return (hash ^ static_cast<unsigned char>(byte)) * 16777619u;
}

// The report is not fitted to the screen's lines.
void WriteText(const std::string& text) { platform::WritePlainStdout(text.data(), text.size()); }

}  // namespace

// A hash of the raising function's name and the number: line numbers would change whenever code
// moves, and a source file's name would bring the build's path into the binary. Two raises of
// one number in one function share their location.
std::string LocationText(const char* function, int number) {
  uint32_t hash = 2166136261u;
  for (const char* p = function; *p != '\0'; ++p) hash = MixByte(hash, *p);
  hash = MixByte(MixByte(hash, '\0'), static_cast<char>(number));
  std::string text;
  AppendHex16(&text, hash >> 16);
  text.push_back(':');
  AppendHex16(&text, hash & 0xFFFF);
  return text;
}

// The memory set aside goes back first: the failure may be for want of it, and its end needs
// room.
void RunError(int number, std::string detail, const char* function) {
  ReleaseReservedMemory();
  throw RunFailure{number, std::move(detail), LocationText(function, number)};
}

std::string ErrorReport(int number, const std::string& location) {
  std::string report = "\r\n";
  report += MessageOf(number);
  report += " in module TAVISEL  at address ";
  report += location;
  report += "\r\n";
  return report;
}

void WriteReportWithoutMemory(int number, const char* function) {
  std::string location = LocationText(function, number);
  for (const char* piece :
       {"\r\n", MessageOf(number), " in module TAVISEL  at address ", location.c_str(), "\r\n"}) {
    platform::WriteStdout(piece, std::strlen(piece));
  }
  for (const char* piece : {"tavisel: ", MessageOf(number), "\n"}) {
    platform::WriteStderr(piece);
  }
}

// The report goes out with the run's end; a device failure of standard output loses it, as it
// loses any other bytes.
void WriteFailureReport(const RunFailure& failure) {
  WriteText(ErrorReport(failure.number, failure.location));
}
