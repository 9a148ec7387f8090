// The file helpers of binary.h and process.h that the tests shared with POSIX use, for
// Windows. Running the binary goes through the launcher (launcher_windows.h) instead.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/output.h"
#include "platform/windows_support.h"
#include "testing/binary.h"
#include "testing/process.h"

namespace testing_support {

// A name of its own from the process and a count, so that parallel tests never share one.
TempDir::TempDir() {
  static unsigned count = 0;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    std::wstring name = L"tavisel-test-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(++count) + L"-" + std::to_wstring(GetTickCount64());
    std::filesystem::path candidate = base / name;
    if (CreateDirectoryW(candidate.c_str(), nullptr)) {
      path = platform::Narrow(candidate.wstring());
      return;
    }
    if (GetLastError() != ERROR_ALREADY_EXISTS) return;
  }
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(std::filesystem::path(platform::Widen(path)), ignored);
}

std::string TempDir::File(const std::string& name) const { return path + "\\" + name; }

bool Exists(const std::string& path) {
  return GetFileAttributesW(platform::Widen(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(std::filesystem::path(platform::Widen(path)), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::path(platform::Widen(path)),
                    std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// The C runtime's descriptor 1 and the process's standard output handle move together.
OutputToFile::OutputToFile(const std::string& path)
    : file(_wopen(platform::Widen(path).c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY,
                  _S_IREAD | _S_IWRITE)),
      saved(_dup(1)) {
  platform::SendStdout();
  _dup2(file, 1);
}

// The program gathers its output: what it holds goes to the file before the file goes.
OutputToFile::~OutputToFile() {
  platform::SendStdout();
  _dup2(saved, 1);
  _close(saved);
  _close(file);
}

}  // namespace testing_support
