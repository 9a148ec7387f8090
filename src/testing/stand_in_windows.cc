// Stands in for a program that a documented template runs, in the test of the documented Windows
// examples (doc/windows_examples_test.sh): adds its name to the file that TAVISEL_STAND_IN_LOG
// names, and ends with the status that TAVISEL_STAND_IN_STATUS gives (0 without it), such as
// 0xC0000005, the status of a program that crashed. As a long copy, it may first wait the
// milliseconds that TAVISEL_STAND_IN_WAIT gives and then add "done" to the file.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::wstring Variable(const wchar_t* name) {
  wchar_t value[MAX_PATH] = {};
  DWORD length = GetEnvironmentVariableW(name, value, MAX_PATH);
  return length < MAX_PATH ? std::wstring(value, length) : std::wstring();
}

}  // namespace

int wmain(int, wchar_t** argv) {
  std::wstring log = Variable(L"TAVISEL_STAND_IN_LOG");
  if (!log.empty()) {
    if (FILE* file = _wfopen(log.c_str(), L"a")) {
      std::fwprintf(file, L"%ls\n", argv[0]);
      std::fclose(file);
    }
  }
  DWORD wait = std::wcstoul(Variable(L"TAVISEL_STAND_IN_WAIT").c_str(), nullptr, 0);
  if (wait > 0 && !log.empty()) {
    Sleep(wait);
    if (FILE* file = _wfopen(log.c_str(), L"a")) {
      std::fwprintf(file, L"done\n");
      std::fclose(file);
    }
  }
  ExitProcess(
      static_cast<UINT>(std::wcstoul(Variable(L"TAVISEL_STAND_IN_STATUS").c_str(), nullptr, 0)));
}
