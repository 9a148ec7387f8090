#include "driver/command_text.h"

#include "ascii.h"

// On purpose the letters are not upper-cased: POSIX names are case-sensitive (doc/design.md).
std::string FormCommandText(std::string text) {
  size_t start = text.find_first_not_of(' ');
  text.erase(0, start == std::string::npos ? text.size() : start);
  size_t end = text.find_first_of(std::string("\r\0", 2));
  if (end != std::string::npos) text.erase(end);
  return text;
}

// Blanks after it are what a shell leaves before a redirection or a pipe (cmd passes the blank
// of "/HISTORY >file" on), and a request for the report must never run as a command.
bool IsHistoryCommand(const std::string& command_text) {
  constexpr size_t kLength = sizeof kHistoryCommand - 1;
  if (command_text.size() < kLength ||
      command_text.find_first_not_of(" \t", kLength) != std::string::npos) {
    return false;
  }
  for (size_t i = 0; i < kLength; ++i) {
    if (AsciiUpper(command_text[i]) != kHistoryCommand[i]) return false;
  }
  return true;
}

bool AreBlankWords(int argc, char** argv, int first) {
  for (int at = first; at < argc; ++at) {
    if (std::string(argv[at]).find_first_not_of(' ') != std::string::npos) return false;
  }
  return true;
}
