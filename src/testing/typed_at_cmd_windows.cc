// Runs one line as if typed at a Command Prompt in a folder: cmd /d /s /c and the line in one
// pair of quotes, which cmd takes off, so that the line reaches cmd's parser exactly. The line
// is the first line of a UTF-8 file, so that no argv quoting stands between it and cmd. For the
// test of the documented Windows examples (doc/windows_examples_test.sh).
// Usage: typed_at_cmd FOLDER LINE_FILE; ends with cmd's exit status.
#include <fstream>
#include <string>

#include "platform/windows_support.h"
#include "testing/launcher_windows.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) return 2;
  std::ifstream file(argv[2], std::ios::binary);
  std::string line;
  std::getline(file, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  std::wstring command = L"cmd /d /s /c \"" + platform::Widen(line) + L"\"";
  return static_cast<int>(testing_support::RunAndWait(command, argv[1]));
}
