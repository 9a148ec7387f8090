#include "driver/command_text.h"

#include <cstring>

namespace {

// Bytes that no POSIX shell treats specially inside a word.
bool IsSafeByte(char byte) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return true;
  if (byte >= '0' && byte <= '9') return true;
  return byte != '\0' && strchr("@%+=:,./_-", byte) != nullptr;
}

char AsciiUpper(char byte) { return byte >= 'a' && byte <= 'z' ? byte - 'a' + 'A' : byte; }

}  // namespace

std::string QuoteWord(const std::string& word) {
  bool safe = !word.empty();
  for (char byte : word) safe = safe && IsSafeByte(byte);
  if (safe) return word;
  std::string quoted = "'";
  for (char byte : word) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

std::string CommandTextFromWords(const std::vector<std::string>& words) {
  std::string text;
  if (words.size() == 1) text = words[0];
  for (size_t i = 0; words.size() > 1 && i < words.size(); ++i) {
    if (i > 0) text += ' ';
    text += QuoteWord(words[i]);
  }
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
