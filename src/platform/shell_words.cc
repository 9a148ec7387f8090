#include "platform/shell_words.h"

#include <cstring>

#include "ascii.h"

namespace {

// Bytes that no POSIX shell treats specially inside a word.
bool IsSafeByte(char byte) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return true;
  if (IsDigit(byte)) return true;
  return byte != '\0' && strchr("@%+=:,./_-", byte) != nullptr;
}

// As it stands when it holds only safe bytes, else in single quotes.
std::string QuoteWord(const std::string& word) {
  bool safe = !word.empty();
  for (char byte : word) safe = safe && IsSafeByte(byte);
  if (safe) return word;
  std::string quoted = "'";
  for (char byte : word) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

}  // namespace

// Several words are cut at the first carriage return before they are quoted, so that the cut
// can never fall inside a quote.
std::string JoinShellWords(const std::vector<std::string>& words) {
  if (words.size() == 1) return words[0];
  std::string text;
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) text += ' ';
    size_t cut = words[i].find('\r');
    text += QuoteWord(words[i].substr(0, cut));
    if (cut != std::string::npos) break;
  }
  return text;
}
