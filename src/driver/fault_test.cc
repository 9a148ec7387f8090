// The real binary when the system refuses what it needs: the state file, the current folder,
// standard output or the command interpreter; and many runs at once on one state file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <string>
#include <vector>

#include "console/number_text.h"
#include "testing/binary.h"

namespace {

using testing_support::kBanner;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::TempDir;
using testing_support::WriteFile;

constexpr int kNobody = 65534;
const std::string kZeros(10, '\0');
// The first run of a new file on 3 November 1992 at 10:15: records 1, 2 and 4.
const std::string kFirstRunFile = "v1.1  1   " + std::string(" 7613 615 ") + kZeros + " 7613 615 ";
const std::string kFirstRunLines =
    "Last Code was at 00:00 on 01/01/72\r\nCommand is \"echo 1 > ran\"\r\n";

// A backup run whose command leaves the code in the file "ran" of the folder.
RunOptions BackupRun(const std::string& comspec = "/bin/sh") {
  RunOptions options;
  options.args = {"echo @ > ran"};
  options.env = {"COMSPEC=" + comspec};
  options.clock = "1992-11-03 10:15:00";
  return options;
}

bool IsHexDigit(char byte) { return (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'F'); }

// The output with the location of a failure report, when it is four and four hexadecimal
// digits, written as XXXX:XXXX; the location's value is the program's own choice.
std::string WithoutLocation(std::string output) {
  const std::string kBefore = " at address ";
  size_t at = output.find(kBefore);
  if (at == std::string::npos || output.size() < at + kBefore.size() + 9) return output;
  at += kBefore.size();
  for (size_t i = 0; i < 9; ++i) {
    if (i == 4 ? output[at + i] != ':' : !IsHexDigit(output[at + i])) return output;
  }
  return output.replace(at, 9, "XXXX:XXXX");
}

std::string Report(const std::string& message) {
  return "\r\n" + message + " in module TAVISEL  at address XXXX:XXXX\r\n";
}

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

TEST(FaultTest, StateFileOnAFullDiskFailsAtTheFirstWrite) {
  TempDir dir;
  ASSERT_EQ(symlink("/dev/full", dir.File("Tavisel.dat").c_str()), 0);
  RunResult result = RunTavisel(dir.path, BackupRun());
  EXPECT_EQ(WithoutLocation(result.output), kBanner + Report("Disk full"));
  EXPECT_EQ(result.status, 61);
  EXPECT_FALSE(Exists(dir.File("ran")));
}

TEST(FaultTest, ReadOnlyStateFileOpensAndFailsAtTheFirstWrite) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, "v1.1  17  ");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  ASSERT_EQ(chmod(dir.path.c_str(), 0755), 0);
  RunOptions options = BackupRun();
  options.uid = kNobody;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(WithoutLocation(result.output), kBanner + Report("Path/File access error"));
  EXPECT_EQ(result.status, 75);
  EXPECT_EQ(ReadFile(path), "v1.1  17  ");
}

TEST(FaultTest, ReadOnlyFolderCannotCreateTheStateFile) {
  TempDir dir;
  ASSERT_EQ(chmod(dir.path.c_str(), 0555), 0);
  RunOptions options = BackupRun();
  options.uid = kNobody;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(WithoutLocation(result.output), Report("Path/File access error"));
  EXPECT_EQ(result.status, 75);
  EXPECT_FALSE(Exists(dir.File("Tavisel.dat")));
}

TEST(FaultTest, MissingCurrentFolderIsPathNotFound) {
  TempDir dir;
  RunOptions options = BackupRun();
  options.remove_dir = true;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(WithoutLocation(result.output), Report("Path not found"));
  EXPECT_EQ(result.status, 76);
  EXPECT_FALSE(Exists(dir.path));
}

TEST(FaultTest, StateFileThatIsAFolderFailsBeforeTheBanner) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.File("Tavisel.dat").c_str(), 0755), 0);
  RunResult result = RunTavisel(dir.path, BackupRun());
  EXPECT_EQ(WithoutLocation(result.output), Report("Path/File access error"));
  EXPECT_EQ(result.status, 75);
  EXPECT_FALSE(Exists(dir.File("ran")));
}

// Output that nobody can take is lost; the run goes on, records its stamps and runs its command.
TEST(FaultTest, OutputToAFullDeviceIsLostAndTheRunGoesOn) {
  TempDir dir;
  RunOptions options = BackupRun();
  options.stdout_path = "/dev/full";
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kFirstRunFile);
  EXPECT_EQ(ReadFile(dir.File("ran")), "1\n");
}

TEST(FaultTest, OutputToAClosedPipeIsLostAndTheRunGoesOn) {
  TempDir dir;
  RunOptions options = BackupRun();
  options.stdout_closed = true;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kFirstRunFile);
  EXPECT_EQ(ReadFile(dir.File("ran")), "1\n");
}

// Without a standard output the state file must not take its place and receive the screens.
TEST(FaultTest, NoStandardOutputLeavesTheStateFileClean) {
  TempDir dir;
  RunOptions options = BackupRun();
  options.no_stdout = true;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kFirstRunFile);
  EXPECT_EQ(ReadFile(dir.File("ran")), "1\n");
}

// An interpreter that cannot be started: the run is recorded and echoed, the command never runs.
TEST(FaultTest, InterpreterThatIsNoProgramIsAnIllegalFunctionCall) {
  struct {
    const char* name;
    const char* content;  ///< nullptr: a folder
    mode_t mode;
  } cases[] = {
      {"a folder", nullptr, 0755},
      {"a script without run permission", "#!/bin/sh\necho @ > ran\n", 0644},
      {"a text file without #!", "echo 1 > ran\n", 0755},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string interpreter = dir.File("interpreter");
    if (c.content == nullptr) {
      ASSERT_EQ(mkdir(interpreter.c_str(), c.mode), 0);
    } else {
      WriteFile(interpreter, c.content);
      ASSERT_EQ(chmod(interpreter.c_str(), c.mode), 0);
    }
    RunResult result = RunTavisel(dir.path, BackupRun(interpreter));
    EXPECT_EQ(WithoutLocation(result.output),
              kBanner + kFirstRunLines + Report("Illegal function call"));
    EXPECT_EQ(result.status, 5);
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kFirstRunFile);
    EXPECT_FALSE(Exists(dir.File("ran")));
  }
}

// The five bytes the program stores for a whole number.
std::string FieldTextOf(int value) {
  std::string text = FormatNumber(static_cast<float>(value));
  if (text.size() == 6 && text[0] == ' ') text.erase(0, 1);
  text.resize(5, ' ');
  return text;
}

// A field holding a whole number from `low` to `high`, as the program writes it.
::testing::AssertionResult IsWholeField(const std::string& field, int low, int high) {
  double value = ParseNumber(field);
  if (value != std::floor(value) || value < low || value > high ||
      FieldTextOf(static_cast<int>(value)) != field) {
    return ::testing::AssertionFailure() << "[" << field << "]";
  }
  return ::testing::AssertionSuccess();
}

// Eight processes of 50 runs each share one state file without a lock: the last write of a
// record wins, so runs may take the same code, but every record stays whole.
TEST(FaultTest, ConcurrentRunsLeaveWholeRecords) {
  constexpr int kProcesses = 8;
  constexpr int kRunsEach = 50;
  TempDir dir;
  RunOptions options;
  options.args = {"true @"};
  options.env = {"COMSPEC=/bin/true"};
  std::vector<pid_t> workers;
  for (int i = 0; i < kProcesses; ++i) {
    pid_t pid = fork();
    if (pid == 0) {
      int failed = 0;
      for (int run = 0; run < kRunsEach; ++run) {
        RunResult result = RunTavisel(dir.path, options);
        bool echoed = result.output.find("Command is \"true ") != std::string::npos;
        if (result.status != 0 || !echoed) ++failed;
      }
      _exit(failed);
    }
    ASSERT_GT(pid, 0);
    workers.push_back(pid);
  }
  for (pid_t pid : workers) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "runs that failed or crashed in one process";
  }
  std::string file = ReadFile(dir.File("Tavisel.dat"));
  ASSERT_GE(file.size(), 30u);
  ASSERT_LE(file.size(), 120u);
  ASSERT_EQ(file.size() % 10, 0u);
  EXPECT_EQ(file.substr(0, 5), "v1.1 ");
  EXPECT_TRUE(IsWholeField(file.substr(5, 5), 1, 200));
  for (size_t at = 10; at < file.size(); at += 10) {
    SCOPED_TRACE(at / 10 + 1);
    // A code record that no run reached yet is a hole of zero bytes.
    if (at >= 20 && file.compare(at, 10, kZeros) == 0) continue;
    EXPECT_TRUE(IsWholeField(file.substr(at, 5), -99999, 99999));
    EXPECT_TRUE(IsWholeField(file.substr(at + 5, 5), 0, 1440));
  }
}

}  // namespace
