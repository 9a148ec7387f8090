#include "driver/argument_text.h"

#include "ascii.h"

// On purpose the letters are not upper-cased: POSIX names are case-sensitive (doc/design.md).
std::string FormCommandText(std::string text) {
  size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  size_t end = start;
  while (end < text.size() && text[end] != '\r' && text[end] != '\0') ++end;
  if (end < text.size()) text.erase(end);
  if (start > 0) text.erase(0, start);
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
