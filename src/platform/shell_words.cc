#include "platform/shell_words.h"

#include <cstring>
#include <string_view>

#include "ascii.h"

namespace {

// Bytes that no POSIX shell treats specially inside a word.
bool IsSafeByte(char byte) {
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) return true;
  if (IsDigit(byte)) return true;
  return byte != '\0' && strchr("@%+=:,./_-", byte) != nullptr;
}

// As it stands when it holds only safe bytes, else in single quotes.
std::string QuoteWord(std::string_view word) {
  bool safe = !word.empty();
  for (char byte : word) safe = safe && IsSafeByte(byte);
  if (safe) return std::string(word);
  std::string quoted = "'";
  for (char byte : word) quoted += byte == '\'' ? std::string("'\\''") : std::string(1, byte);
  return quoted + "'";
}

}  // namespace

// Several words are cut at the first carriage return before they are quoted, so that the cut
// can never fall inside a quote.
std::string JoinShellWords(const char* const* words, size_t count) {
  if (count == 1) return words[0];
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) text += ' ';
    std::string_view word = words[i];
    size_t cut = word.find('\r');
    text += QuoteWord(word.substr(0, cut));
    if (cut != std::string_view::npos) break;
  }
  return text;
}
