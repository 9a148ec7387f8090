// Stands in for schtasks in the test of the documented Windows examples: shows each argument
// it received, as the C runtime splits its command line, then runs the task's command (the
// value of /tr) at once, as Task Scheduler would, and ends with its exit status, the task's
// last result.
#include <cstdio>
#include <string>

#include "platform/windows_support.h"
#include "testing/launcher_windows.h"

int wmain(int argc, wchar_t** argv) {
  std::wstring task;
  for (int i = 1; i < argc; ++i) {
    std::printf("argument %d: %s\n", i, platform::Narrow(argv[i]).c_str());
    if (i + 1 < argc && std::wstring(argv[i]) == L"/tr") task = argv[i + 1];
  }
  std::fflush(stdout);
  if (task.empty()) return 2;
  unsigned long status = testing_support::RunAndWait(task, nullptr);
  std::printf("last result: %lu\n", status);
  return static_cast<int>(status);
}
