#include <string>
#include <string_view>

#include "platform/windows_support.h"

namespace platform {
namespace {

// Where the program's name ends on the command line: at its closing quote when it begins with
// one, otherwise at the first blank or tab; a backslash is an ordinary character in it.
size_t EndOfProgramName(std::wstring_view line) {
  if (!line.empty() && line[0] == L'"') {
    size_t close = line.find(L'"', 1);
    return close == std::wstring_view::npos ? line.size() : close + 1;
  }
  size_t end = line.find_first_of(L" \t");
  return end == std::wstring_view::npos ? line.size() : end;
}

// Where the argument that starts at `at` ends, as the C runtime splits the line into argv: 2n
// backslashes and a quote open or close a quoted part, 2n+1 and a quote give a quote; in a
// quoted part blanks belong to the word, and "" gives a quote without closing the part.
size_t EndOfWord(std::wstring_view line, size_t at) {
  bool quoted = false;
  while (at < line.size()) {
    wchar_t c = line[at];
    if (!quoted && (c == L' ' || c == L'\t')) break;
    if (c == L'\\') {
      size_t run_end = line.find_first_not_of(L'\\', at);
      if (run_end == std::wstring_view::npos) return line.size();
      bool literal_quote = line[run_end] == L'"' && (run_end - at) % 2 == 1;
      at = literal_quote ? run_end + 1 : run_end;
      continue;
    }
    if (c == L'"' && quoted && at + 1 < line.size() && line[at + 1] == L'"') {
      at += 2;
      continue;
    }
    if (c == L'"') quoted = !quoted;
    ++at;
  }
  return at;
}

}  // namespace

std::string Encode(std::wstring_view wide, UINT code_page) {
  if (wide.empty()) return {};
  int size = static_cast<int>(wide.size());
  int length = WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(code_page, 0, wide.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

std::wstring Widen(std::string_view utf8) {
  if (utf8.empty()) return {};
  int size = static_cast<int>(utf8.size());
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view wide) { return Encode(wide, CP_UTF8); }

std::wstring TextAfterWords(std::wstring_view line, int words) {
  size_t at = EndOfProgramName(line);
  for (int i = 0; i < words; ++i) {
    at = line.find_first_not_of(L" \t", at);
    if (at == std::wstring_view::npos) return {};
    at = EndOfWord(line, at);
  }
  return std::wstring(line.substr(at));
}

}  // namespace platform
