// The Windows platform layer in the test's own process: the command line's words, the text
// conversions, and the state file's calls, errors and lock. Cases that wine cannot stage for a
// child (a deleted folder, a refused access) are here too.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "error_number.h"
#include "platform/files.h"
#include "platform/outcome.h"
#include "platform/windows_support.h"
#include "testing/binary.h"

namespace {

using testing_support::ControlRecord;
using testing_support::ReadFile;
using testing_support::TempDir;
using testing_support::WriteFile;

TEST(WindowsCommandLineTest, TextAfterTheProgramAndItsOptionWordsIsAsTyped) {
  struct {
    const wchar_t* line;
    int words;
    const wchar_t* rest;
  } cases[] = {
      {L"tavisel copy a  b ", 0, L" copy a  b "},
      {L"\"C:\\Program Files\\tavisel.exe\"  echo \"a  b\"", 0, L"  echo \"a  b\""},
      {L"C:\\tools\\tavisel.exe\t/HISTORY", 0, L"\t/HISTORY"},
      {L"tavisel", 0, L""},
      {L"tavisel -n  echo  @", 1, L"  echo  @"},
      {L"tavisel --check 36h", 2, L""},
      {L"tavisel -n", 1, L""},
      {L"tavisel -n   ", 1, L"   "},
      {L"tavisel -n    ", 2, L""},
      {L"tavisel \"-n\"x y", 1, L" y"},
      // A quote after an odd run of backslashes is part of the word; after an even run it
      // opens a quoted part, in which "" is a quote.
      {L"tavisel \"a\\\" b\" c", 1, L" c"},
      {L"tavisel a\\\\\"b c\" d", 1, L" d"},
      {L"tavisel \"a\"\"b c\" d", 1, L" d"},
      {L"tavisel a\\b c", 1, L" c"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::TextAfterWords(c.line, c.words), c.rest) << c.line << " " << c.words;
  }
}

// cmd cannot take a network path as its current folder: such a folder is refused with what to
// do instead, the share named as net use takes it; a folder of a drive letter is not.
TEST(WindowsCommandFolderTest, NetworkPathsAreRefusedWithTheShareToMap) {
  auto refusal = [](const std::string& folder, const std::string& share) {
    return "cmd cannot run a command in " + folder + ", a network path; map " + share +
           " to a drive letter (net use Z: " + share + ") and work there, or enter " + folder +
           " with pushd, which maps one";
  };
  struct {
    const wchar_t* folder;
    std::string refusal;
  } cases[] = {
      {L"C:\\backup", ""},
      {L"D:\\", ""},
      {L"Z:\\tmp\\job", ""},
      {L"\\\\server\\share\\job\\docs",
       refusal("\\\\server\\share\\job\\docs", "\\\\server\\share")},
      {L"\\\\server\\share", refusal("\\\\server\\share", "\\\\server\\share")},
      {L"//server/share/job", refusal("//server/share/job", "\\\\server\\share")},
      {L"\\\\?\\UNC\\server\\share\\job",
       refusal("\\\\?\\UNC\\server\\share\\job", "\\\\server\\share")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::NetworkFolderRefusal(c.folder), c.refusal) << platform::Narrow(c.folder);
  }
}

// The key prompt waits only where someone can answer it: on the console, in a window station
// that shows its desktop. A scheduled task's hidden station, or one that could not be asked,
// gets none, so that the run ends.
TEST(WindowsKeyPromptTest, PromptOnlyWhereTheStationShowsTheConsole) {
  const unsigned long kVisible = WSF_VISIBLE;
  const unsigned long kHidden = 0;
  const unsigned long kOtherFlagsOnly = ~static_cast<unsigned long>(WSF_VISIBLE);
  struct {
    bool consoles;
    const unsigned long* flags;
    bool prompt;
  } cases[] = {
      {true, &kVisible, true}, {true, &kHidden, false},   {true, &kOtherFlagsOnly, false},
      {true, nullptr, false},  {false, &kVisible, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::CanPromptWith(c.consoles, c.flags), c.prompt)
        << c.consoles << " " << (c.flags == nullptr ? -1L : static_cast<long>(*c.flags));
  }
}

TEST(WindowsTextTest, Utf8AndUtf16RoundTrip) {
  const std::string utf8 = "caf\xC3\xA9 \xD0\xB4\xD0\xBE\xD0\xBC \xE2\x82\xAC";
  EXPECT_EQ(platform::Widen(utf8), L"caf\u00E9 \u0434\u043E\u043C \u20AC");
  EXPECT_EQ(platform::Narrow(platform::Widen(utf8)), utf8);
  EXPECT_EQ(platform::Widen("a\xFF"
                            "b"),
            L"a\uFFFDb");
}

// The device failures that end the program when a write to standard output meets them, on a
// disk and on a character device; the other refusals only lose the bytes.
TEST(WindowsDeviceFailureTest, SystemErrorsGiveTheDeviceFailureTable) {
  struct {
    DWORD error;
    int disk;
    int char_device;
  } cases[] = {
      {ERROR_SHARING_VIOLATION, kPermissionDenied, kPermissionDenied},
      {ERROR_LOCK_VIOLATION, kPermissionDenied, kPermissionDenied},
      {ERROR_WRITE_PROTECT, kPermissionDenied, kPermissionDenied},
      {ERROR_BAD_UNIT, kDeviceUnavailable, kDeviceUnavailable},
      {ERROR_NOT_READY, kDiskNotReady, kDeviceTimeout},
      {ERROR_NOT_DOS_DISK, kDiskMediaError, kDeviceIoError},
      {ERROR_OUT_OF_PAPER, kOutOfPaper, kOutOfPaper},
      {ERROR_WRITE_FAULT, kDeviceFault, kDeviceFault},
      {ERROR_CRC, kDeviceIoError, kDeviceIoError},
      {ERROR_SECTOR_NOT_FOUND, kDeviceIoError, kDeviceIoError},
      {ERROR_GEN_FAILURE, kDeviceIoError, kDeviceIoError},
      {ERROR_NO_DATA, 0, 0},
      {ERROR_DISK_FULL, 0, 0},
      {ERROR_ACCESS_DENIED, 0, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::DeviceFailureNumber(c.error, false), c.disk) << c.error;
    EXPECT_EQ(platform::DeviceFailureNumber(c.error, true), c.char_device) << c.error;
  }
}

std::string FileIn(const TempDir& dir) { return dir.File("Tavisel.dat"); }

TEST(WindowsStateFileTest, CreatesReadsWritesAndCutsAtOffsets) {
  TempDir dir;
  platform::FileHandle handle;
  ASSERT_EQ(platform::OpenSharedFile(FileIn(dir).c_str(), &handle).error, 0);
  size_t put = 0;
  EXPECT_EQ(platform::WriteAt(handle, 20, "0123456789", 10, &put).error, 0);
  EXPECT_EQ(put, 10u);
  int64_t length = 0;
  EXPECT_EQ(platform::FileLength(handle, &length).error, 0);
  EXPECT_EQ(length, 30);
  char data[10] = {};
  size_t got = 0;
  EXPECT_EQ(platform::ReadAt(handle, 25, data, 10, &got).error, 0);
  EXPECT_EQ(std::string(data, got), "56789");
  EXPECT_EQ(platform::ReadAt(handle, 100, data, 10, &got).error, 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(platform::SyncFile(handle).error, 0);
  EXPECT_EQ(platform::CutFile(handle, 25).error, 0);
  platform::CloseFile(handle);
  EXPECT_EQ(ReadFile(FileIn(dir)), std::string(20, '\0') + "01234");
}

TEST(WindowsStateFileTest, OpenFailuresGiveTheirErrorNumbers) {
  TempDir dir;
  ASSERT_TRUE(CreateDirectoryW(platform::Widen(dir.File("folder")).c_str(), nullptr));
  struct {
    std::string name;
    int error;
  } cases[] = {
      {dir.File("no-such-folder\\Tavisel.dat"), kPathNotFound},
      {dir.File("folder"), kPathFileAccessError},
      {dir.File("bad\x01name"), kBadFileNameOrNumber},
  };
  for (const auto& c : cases) {
    platform::FileHandle handle;
    platform::Outcome outcome = platform::OpenSharedFile(c.name.c_str(), &handle);
    EXPECT_EQ(outcome.error, c.error) << c.name;
    EXPECT_FALSE(outcome.reason.empty()) << c.name;
  }
}

TEST(WindowsStateFileTest, ReadingOnlyTellsAMissingFileAndNeverCreatesIt) {
  TempDir dir;
  platform::FileHandle handle;
  bool missing = false;
  EXPECT_EQ(platform::OpenFileForReading(FileIn(dir).c_str(), &handle, &missing).error, 0);
  EXPECT_TRUE(missing);
  EXPECT_FALSE(testing_support::Exists(FileIn(dir)));
}

// A file opened for reading only fails its writes: as its read-write open was refused when it
// was (a write-protected medium gives 70), otherwise with the access error.
TEST(WindowsStateFileTest, WriteThroughANarrowerAccessFailsAsTheRefusal) {
  TempDir dir;
  WriteFile(FileIn(dir), ControlRecord(" 3   "));
  platform::FileHandle handle;
  bool missing = false;
  ASSERT_EQ(platform::OpenFileForReading(FileIn(dir).c_str(), &handle, &missing).error, 0);
  size_t put = 0;
  EXPECT_EQ(platform::WriteAt(handle, 0, "x", 1, &put).error, kPathFileAccessError);
  handle.refusal = ERROR_WRITE_PROTECT;
  EXPECT_EQ(platform::WriteAt(handle, 0, "x", 1, &put).error, kPermissionDenied);
  EXPECT_EQ(put, 0u);
  platform::CloseFile(handle);
  EXPECT_EQ(ReadFile(FileIn(dir)), ControlRecord(" 3   "));
}

HANDLE Hold(const std::string& path, DWORD access, DWORD share) {
  return CreateFileW(platform::Widen(path).c_str(), access, share, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Another program that lets others read, but not write: the open falls back to reading, so
// the reading modes work, and a write fails as a holder's share does.
TEST(WindowsStateFileTest, HolderThatSharesOnlyReadingLeavesReadingOpen) {
  TempDir dir;
  HANDLE holder = Hold(FileIn(dir), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  DWORD put_by_holder = 0;
  ASSERT_TRUE(::WriteFile(holder, "v1.1  3   ", 10, &put_by_holder, nullptr));
  platform::FileHandle handle;
  ASSERT_EQ(platform::OpenSharedFile(FileIn(dir).c_str(), &handle).error, 0);
  char data[10] = {};
  size_t got = 0;
  EXPECT_EQ(platform::ReadAt(handle, 0, data, 10, &got).error, 0);
  EXPECT_EQ(std::string(data, got), "v1.1  3   ");
  size_t put = 0;
  EXPECT_EQ(platform::WriteAt(handle, 0, "x", 1, &put).error, kPermissionDenied);
  platform::CloseFile(handle);
  CloseHandle(holder);
}

// What a lock call found, where it did not fail.
platform::LockState Lock(platform::FileHandle handle, int wait_ms) {
  platform::LockState state = platform::LockState::kLocked;
  EXPECT_EQ(platform::LockFile(handle, wait_ms, &state).error, 0);
  return state;
}

platform::LockState LockCodeOf(platform::FileHandle* handle, int code) {
  platform::LockState state = platform::LockState::kLocked;
  EXPECT_EQ(platform::LockCode(handle, "", code, &state).error, 0);
  return state;
}

// The lock is a byte beyond the records: while one open holds it, another waits the time it
// was given and then gives up, and still reads and writes every record.
TEST(WindowsStateFileTest, LockHeldElsewhereDeniesNoRecord) {
  TempDir dir;
  platform::FileHandle first;
  platform::FileHandle second;
  ASSERT_EQ(platform::OpenSharedFile(FileIn(dir).c_str(), &first).error, 0);
  ASSERT_EQ(platform::OpenSharedFile(FileIn(dir).c_str(), &second).error, 0);
  EXPECT_EQ(Lock(first, 0), platform::LockState::kLocked);
  ULONGLONG start = GetTickCount64();
  EXPECT_EQ(Lock(second, 200), platform::LockState::kHeldElsewhere);
  EXPECT_GE(GetTickCount64() - start, 190u);
  size_t put = 0;
  EXPECT_EQ(platform::WriteAt(second, 110, "0123456789", 10, &put).error, 0);
  char data[10] = {};
  size_t got = 0;
  EXPECT_EQ(platform::ReadAt(second, 110, data, 10, &got).error, 0);
  EXPECT_EQ(std::string(data, got), "0123456789");
  platform::UnlockFile(first);
  EXPECT_EQ(Lock(second, 0), platform::LockState::kLocked);
  platform::UnlockFile(second);
  platform::CloseFile(first);
  platform::CloseFile(second);
}

// Each code has a lock byte of its own beside the file's: one open holding code 1 denies
// another open that code alone, and no record.
TEST(WindowsStateFileTest, CodeLocksAreApartFromEachOtherAndFromTheFileLock) {
  TempDir dir;
  platform::FileHandle first;
  platform::FileHandle second;
  ASSERT_EQ(platform::OpenSharedFile(FileIn(dir).c_str(), &first).error, 0);
  ASSERT_EQ(platform::OpenSharedFile(FileIn(dir).c_str(), &second).error, 0);
  EXPECT_EQ(LockCodeOf(&first, 1), platform::LockState::kLocked);
  EXPECT_EQ(LockCodeOf(&second, 1), platform::LockState::kHeldElsewhere);
  EXPECT_EQ(LockCodeOf(&second, 2), platform::LockState::kLocked);
  EXPECT_EQ(Lock(second, 0), platform::LockState::kLocked);
  size_t put = 0;
  EXPECT_EQ(platform::WriteAt(second, 30, "0123456789", 10, &put).error, 0);
  EXPECT_EQ(put, 10u);
  platform::CloseFile(first);
  EXPECT_EQ(LockCodeOf(&second, 1), platform::LockState::kLocked);
  platform::CloseFile(second);
}

// A device named in the file's place is taken: it reads as empty, has nothing to put on the
// disk, and knows no lock.
TEST(WindowsStateFileTest, DeviceReadsAsEmpty) {
  platform::FileHandle handle;
  ASSERT_EQ(platform::OpenSharedFile("NUL", &handle).error, 0);
  int64_t length = -1;
  EXPECT_EQ(platform::FileLength(handle, &length).error, 0);
  EXPECT_EQ(length, 0);
  char data[10] = {};
  size_t got = 1;
  EXPECT_EQ(platform::ReadAt(handle, 0, data, 10, &got).error, 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(platform::SyncFile(handle).error, 0);
  EXPECT_EQ(Lock(handle, 0), platform::LockState::kUnsupported);
  platform::CloseFile(handle);
}

}  // namespace
