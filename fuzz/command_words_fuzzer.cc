// Command-line words: the input split at zero bytes is the argv after the program's name. For
// two or more words, the command text that JoinShellWords rebuilds must split back, by the
// word rule of a POSIX shell, into the same words, with nothing left for the shell to expand.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/shell_words.h"

namespace {

// How a POSIX shell reads one line into words: blanks end a word outside quotes; single quotes
// keep everything up to the next one; double quotes keep everything but a backslash before
// $ ` " \ or a line end; a backslash outside quotes keeps the next byte.
struct ShellWords {
  std::vector<std::string> words;
  bool plain = true;  ///< false: something the shell would expand, run or reject
};

bool IsBlank(char byte) { return byte == ' ' || byte == '\t' || byte == '\n'; }

// Bytes that end, redirect or expand a word when they stand unquoted; "#" and "~" only count at
// the start of a word.
bool IsSpecialUnquoted(char byte, bool word_start) {
  if (byte != '\0' && std::string("|&;<>()$`*?[").find(byte) != std::string::npos) return true;
  return word_start && (byte == '#' || byte == '~');
}

// Reads a double-quoted part from just after its opening quote; gives the index after the
// closing one, or npos when the text ends first.
size_t ReadDoubleQuoted(const std::string& text, size_t i, std::string* word, bool* plain) {
  for (; i < text.size(); ++i) {
    char byte = text[i];
    if (byte == '"') return i + 1;
    if (byte == '$' || byte == '`') *plain = false;
    if (byte == '\\' && i + 1 < text.size() &&
        std::string("$`\"\\\n").find(text[i + 1]) != std::string::npos) {
      ++i;
      if (text[i] != '\n') word->push_back(text[i]);
      continue;
    }
    word->push_back(byte);
  }
  return std::string::npos;
}

ShellWords SplitLikeAShell(const std::string& text) {
  ShellWords result;
  std::string word;
  bool in_word = false;
  size_t i = 0;
  while (i < text.size()) {
    char byte = text[i];
    if (IsBlank(byte)) {
      if (in_word) result.words.push_back(word);
      word.clear();
      in_word = false;
      ++i;
      continue;
    }
    if (IsSpecialUnquoted(byte, !in_word)) result.plain = false;
    if (byte == '\'') {
      size_t end = text.find('\'', i + 1);
      if (end == std::string::npos) return result.plain = false, result;
      word.append(text, i + 1, end - i - 1);
      i = end + 1;
    } else if (byte == '"') {
      i = ReadDoubleQuoted(text, i + 1, &word, &result.plain);
      if (i == std::string::npos) return result.plain = false, result;
    } else if (byte == '\\') {
      if (i + 1 == text.size()) return result.plain = false, result;
      // A backslash before a line end joins the lines; before anything else it keeps the byte.
      bool joins_lines = text[i + 1] == '\n';
      if (!joins_lines) word.push_back(text[i + 1]);
      i += 2;
      if (joins_lines && !in_word) continue;
    } else {
      word.push_back(byte);
      ++i;
    }
    in_word = true;
  }
  if (in_word) result.words.push_back(word);
  return result;
}

std::vector<std::string> SplitAtZeroBytes(const uint8_t* data, size_t size) {
  std::vector<std::string> words(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.emplace_back();
    } else {
      words.back().push_back(static_cast<char>(data[i]));
    }
  }
  return words;
}

[[noreturn]] void Fail(const char* what, const std::string& text) {
  std::fprintf(stderr, "%s: [", what);
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fputs("]\n", stderr);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> words = SplitAtZeroBytes(data, size);
  if (words.size() < 2) return -1;
  for (const std::string& word : words) {
    if (word.find('\r') != std::string::npos) return -1;
  }
  // The words hold no zero byte, as the words of a command line cannot.
  std::vector<const char*> arguments;
  for (const std::string& word : words) arguments.push_back(word.c_str());
  std::string text = JoinShellWords(arguments.data(), arguments.size());
  ShellWords split = SplitLikeAShell(text);
  if (!split.plain) Fail("the shell would expand or reject the command", text);
  if (split.words != words) Fail("the shell reads other words", text);
  return 0;
}
