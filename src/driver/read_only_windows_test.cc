// A state file with the read-only attribute, end to end. Wine keeps the attribute as the file's
// write permission, which root passes, so this test runs as another user
// (cmake/as_other_user.sh) and fails where the attribute does not hold.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "platform/windows_support.h"
#include "testing/binary.h"
#include "testing/launcher_windows.h"

namespace {

using platform::Widen;
using testing_support::TempDir;

testing_support::Launched RunIn(const TempDir& dir, const std::wstring& arguments) {
  testing_support::Launch launch;
  launch.program = testing_support::ProgramBeside(L"tavisel.exe");
  launch.command_line = L"tavisel" + arguments;
  launch.environment = testing_support::EnvironmentWithout({});
  launch.folder = Widen(dir.path);
  return testing_support::LaunchAndWait(launch);
}

// It opens for reading: the usage screen and the history report work, and a backup run's first
// write fails with 75 before the command runs.
TEST(WindowsReadOnlyTest, ReadOnlyStateFileServesTheReadingModes) {
  TempDir dir;
  const std::string kState = "v1.1  3   ";
  testing_support::WriteFile(dir.File("Tavisel.dat"), kState);
  std::wstring path = Widen(dir.File("Tavisel.dat"));
  ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
  HANDLE writer = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "the read-only attribute does not hold (root?)";
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);

  testing_support::Launched usage = RunIn(dir, L"");
  EXPECT_EQ(usage.status, 0u) << usage.output << usage.errors;
  testing_support::Launched run = RunIn(dir, L" type nul> ran.txt & rem @");
  EXPECT_EQ(run.status, 75u) << run.output;
  EXPECT_NE(run.output.find("\r\nPath/File access error in module TAVISEL  at "), std::string::npos)
      << run.output;
  EXPECT_FALSE(testing_support::Exists(dir.File("ran.txt")));
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
  EXPECT_EQ(testing_support::ReadFile(dir.File("Tavisel.dat")), kState);
}

}  // namespace
