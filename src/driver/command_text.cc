#include "driver/command_text.h"

namespace {

char AsciiUpper(char byte) { return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte; }

}  // namespace

// On purpose the letters are not upper-cased: POSIX names are case-sensitive (README, "Platform
// notes").
std::string FormCommandText(std::string text) {
  size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  size_t end = text.find_first_of(std::string("\r\0", 2));
  if (end != std::string::npos) text.erase(end);
  return text;
}

bool IsHistoryCommand(const std::string& command_text) {
  static const char kHistory[] = "/HISTORY";
  if (command_text.size() != sizeof kHistory - 1) return false;
  for (size_t i = 0; i < command_text.size(); ++i) {
    if (AsciiUpper(command_text[i]) != kHistory[i]) return false;
  }
  return true;
}

bool AreBlankWords(int argc, char** argv, int first) {
  for (int at = first; at < argc; ++at) {
    if (std::string(argv[at]).find_first_not_of(' ') != std::string::npos) return false;
  }
  return true;
}
