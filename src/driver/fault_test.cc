// The real binary when the system refuses what it needs: the state file, the current folder,
// standard output or the command interpreter; and many runs at once on one state file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "backup/rotation.h"
#include "number/number_format.h"
#include "number/number_read.h"
#include "testing/binary.h"
#include "testing/process.h"

namespace {

using testing_support::ControlRecord;
using testing_support::Exists;
using testing_support::kBanner;
using testing_support::kFirstRunFile;
using testing_support::kNobody;
using testing_support::kZeros;
using testing_support::ReadFile;
using testing_support::RunInChild;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::StdoutTarget;
using testing_support::TempDir;
using testing_support::WithoutLocation;
using testing_support::WriteFile;

using std::filesystem::perms;

// What the first run of a new folder shows after the banner.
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

std::string Report(const std::string& message) {
  return "\r\n" + message + " in module TAVISEL  at address XXXX:XXXX\r\n";
}

// A device in the state file's place: a full one fails the first write; one that keeps no
// data takes the writes, has nothing to sync, and the run goes on.
TEST(FaultTest, StateFileOnADevice) {
  struct {
    const char* device;
    std::string output;
    int status;
    std::string ran;
  } cases[] = {
      {"/dev/full", kBanner + Report("Disk full"), 61, ""},
      {"/dev/null",
       kBanner + "Last Code was at 00:00 on 01/01/72\r\nCommand is \"echo 1 > ran\"\r\n", 0, "1\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    TempDir dir;
    ASSERT_NO_THROW(std::filesystem::create_symlink(c.device, dir.File("Tavisel.dat")));
    RunResult result = RunTavisel(dir.path, BackupRun());
    EXPECT_EQ(WithoutLocation(result.output), c.output);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(ReadFile(dir.File("ran")), c.ran);
  }
}

TEST(FaultTest, ReadOnlyStateFileOpensAndFailsAtTheFirstWrite) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, ControlRecord(" 17  "));
  ASSERT_NO_THROW(std::filesystem::permissions(path, perms(0444)));
  ASSERT_NO_THROW(std::filesystem::permissions(dir.path, perms(0755)));
  RunOptions options = BackupRun();
  options.uid = kNobody;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(WithoutLocation(result.output), kBanner + Report("Path/File access error"));
  EXPECT_EQ(result.status, 75);
  EXPECT_EQ(ReadFile(path), ControlRecord(" 17  "));
}

TEST(FaultTest, ReadOnlyFolderCannotCreateTheStateFile) {
  TempDir dir;
  ASSERT_NO_THROW(std::filesystem::permissions(dir.path, perms(0555)));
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
  ASSERT_TRUE(std::filesystem::create_directory(dir.File("Tavisel.dat")));
  RunResult result = RunTavisel(dir.path, BackupRun());
  EXPECT_EQ(WithoutLocation(result.output), Report("Path/File access error"));
  EXPECT_EQ(result.status, 75);
  EXPECT_FALSE(Exists(dir.File("ran")));
}

// Output that nobody can take is lost; the run goes on, records its stamps and runs its command.
TEST(FaultTest, OutputToAFullDeviceIsLostAndTheRunGoesOn) {
  TempDir dir;
  RunOptions options = BackupRun();
  options.stdout_to = {StdoutTarget::kFile, "/dev/full"};
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.output, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kFirstRunFile);
  EXPECT_EQ(ReadFile(dir.File("ran")), "1\n");
}

TEST(FaultTest, OutputToAClosedPipeIsLostAndTheRunGoesOn) {
  TempDir dir;
  RunOptions options = BackupRun();
  options.stdout_to.kind = StdoutTarget::kClosedPipe;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kFirstRunFile);
  EXPECT_EQ(ReadFile(dir.File("ran")), "1\n");
}

// Whatever little memory the system grants, the run never ends in an abort or a crash of its own:
// it ends well, or with error 7 and its report; a command that itself cannot start under the
// same limit ends as the command's failure (127, or 128 plus the signal that ended it).
TEST(FaultTest, LittleMemoryNeverEndsInAnAbort) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer cannot run within a memory limit";
#endif
  const std::string kFile = ControlRecord(" 0   ") + kZeros + kZeros + " 7600 100 ";
  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"true @"}, {"/HISTORY"}, {"--list"}}) {
    std::set<int> statuses;
    for (long limit = 1 << 20; limit <= 16 << 20; limit += 64 << 10) {
      TempDir dir;
      WriteFile(dir.File("Tavisel.dat"), kFile);
      RunOptions options = BackupRun();
      options.args = args;
      options.memory_limit = limit;
      RunResult result = RunTavisel(dir.path, options);
      SCOPED_TRACE(args[0] + ", " + std::to_string(limit) + ": " + result.errors);
      EXPECT_NE(result.status, -1);
      EXPECT_EQ(result.errors.find("terminate called"), std::string::npos);
      if (result.status == 7) {
        EXPECT_NE(result.output.find("Out of memory in module TAVISEL"), std::string::npos);
        EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(30), " 7600 100 ");
      }
      statuses.insert(result.status);
    }
    // The limits reach from too little memory to start to enough to run.
    EXPECT_TRUE(statuses.count(0) == 1) << args[0];
  }
}

// A mode whose whole answer is its output fails where the answer is lost, so that a script never
// reads "no copies" or "OK" from lines that went nowhere: the check and the scripts' modes with
// their own statuses, the others with the report's.
TEST(FaultTest, AnswerThatCannotBeWrittenFailsTheMode) {
  const std::string kFile = ControlRecord(" 1   ") + " 7613 615 " + kZeros + " 7613 615 ";
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--list"}, 3},  {{"--pick", "0"}, 3},   {{"--check", "1d"}, 3},
      {{"--help"}, 61}, {{"--version"}, 61},    {{"/HISTORY"}, 61},
      {{}, 61},         {{"-n", "echo @"}, 61},
  };
  for (const auto& c : cases) {
    for (StdoutTarget::Kind kind : {StdoutTarget::kFile, StdoutTarget::kClosedPipe}) {
      SCOPED_TRACE((c.args.empty() ? std::string("usage") : c.args[0]) + " " +
                   std::to_string(kind));
      TempDir dir;
      WriteFile(dir.File("Tavisel.dat"), kFile);
      RunOptions options;
      options.args = c.args;
      options.clock = "1992-11-03 10:15:00";
      options.stdout_to = {kind, "/dev/full"};
      RunResult result = RunTavisel(dir.path, options);
      bool full = kind == StdoutTarget::kFile;
      EXPECT_EQ(result.status, full || c.status == 3 ? c.status : 75);
      std::string line = std::string("tavisel: standard output: ") +
                         (full ? "No space left on device" : "Broken pipe") + "\n";
      EXPECT_NE(result.errors.find(line), std::string::npos) << result.errors;
    }
  }
}

// Without a standard output the state file must not take its place and receive the screens,
// and the command finds one that takes what it writes.
TEST(FaultTest, NoStandardOutputLeavesTheStateFileClean) {
  TempDir dir;
  RunOptions options = BackupRun();
  options.args = {"echo @ > ran && echo hi"};
  options.stdout_to.kind = StdoutTarget::kNone;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kFirstRunFile);
  EXPECT_EQ(ReadFile(dir.File("ran")), "1\n");
}

// A hung-up terminal fails every write with a device error. A backup run ends with its report's
// number; the freshness check still ends as a check that could not tell, whether it failed
// already or only its line failed, and never crashes in between.
TEST(FaultTest, HungUpTerminalOnStandardOutput) {
  struct {
    const char* name;
    std::vector<std::string> args;
    bool state_folder;  ///< Tavisel.dat is a folder, which no mode can read
    int status;
    std::string errors;
  } cases[] = {
      {"a backup run", {"echo @ > ran"}, false, 57, "tavisel: standard output: Device I/O error\n"},
      {"a check that fails",
       {"--check", "1h"},
       true,
       3,
       "tavisel: Tavisel.dat: not a regular file\n"},
      {"a check whose line fails",
       {"--check", "1h"},
       false,
       3,
       "tavisel: standard output: Device I/O error\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.state_folder) {
      ASSERT_TRUE(std::filesystem::create_directory(dir.File("Tavisel.dat")));
    }
    RunOptions options = BackupRun();
    options.args = c.args;
    options.stdout_to.kind = StdoutTarget::kGoneTerminal;
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
  }
}

// An interpreter that cannot be started: the run is echoed and its cursor and last-run stamp are
// written, the command never runs.
TEST(FaultTest, InterpreterThatIsNoProgramIsAnIllegalFunctionCall) {
  struct {
    const char* name;
    const char* content;  ///< nullptr: a folder
    perms mode;
  } cases[] = {
      {"a folder", nullptr, perms(0755)},
      {"a script without run permission", "#!/bin/sh\necho @ > ran\n", perms(0644)},
      {"a text file without #!", "echo 1 > ran\n", perms(0755)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string interpreter = dir.File("interpreter");
    if (c.content == nullptr) {
      ASSERT_TRUE(std::filesystem::create_directory(interpreter));
    } else {
      WriteFile(interpreter, c.content);
    }
    ASSERT_NO_THROW(std::filesystem::permissions(interpreter, c.mode));
    RunResult result = RunTavisel(dir.path, BackupRun(interpreter));
    EXPECT_EQ(WithoutLocation(result.output),
              kBanner + kFirstRunLines + Report("Illegal function call"));
    EXPECT_EQ(result.status, 5);
    // The code's record is left as it was: there was none.
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kFirstRunFile.substr(0, 20));
    EXPECT_FALSE(Exists(dir.File("ran")));
  }
}

// With standard output in a log file, as under cron, the reason reaches standard error too.
TEST(FaultTest, EveryFailureTellsItsReasonOnStandardError) {
  enum Setup { kFolderAsStateFile, kReadOnlyFolder, kFullDisk, kLongCommand, kNoInterpreter };
  struct {
    const char* name;
    Setup setup;
    std::string message;
    std::string errors;
  } cases[] = {
      {"open", kFolderAsStateFile, "Path/File access error", "Tavisel.dat: Is a directory"},
      {"create", kReadOnlyFolder, "Path/File access error", "Tavisel.dat: Permission denied"},
      {"write", kFullDisk, "Disk full", "Tavisel.dat: No space left on device"},
      {"the length limit", kLongCommand, "Illegal function call",
       "the command is 125 bytes; at most 124 fit"},
      {"the interpreter", kNoInterpreter, "Illegal function call",
       "cannot start the interpreter /nonexistent/sh: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    TempDir log_dir;
    RunOptions options = BackupRun(c.setup == kNoInterpreter ? "/nonexistent/sh" : "/bin/sh");
    if (c.setup == kFolderAsStateFile) {
      ASSERT_TRUE(std::filesystem::create_directory(dir.File("Tavisel.dat")));
    }
    if (c.setup == kReadOnlyFolder) {
      ASSERT_NO_THROW(std::filesystem::permissions(dir.path, perms(0555)));
      options.uid = kNobody;
    }
    if (c.setup == kFullDisk) {
      ASSERT_NO_THROW(std::filesystem::create_symlink("/dev/full", dir.File("Tavisel.dat")));
    }
    if (c.setup == kLongCommand) options.args = {"echo @" + std::string(119, 'x')};
    if (c.setup == kLongCommand || c.setup == kNoInterpreter) {
      WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 0   "));
    }
    options.stdout_to = {StdoutTarget::kFile, log_dir.File("log")};
    WriteFile(options.stdout_to.path, "");
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_NE(ReadFile(options.stdout_to.path).find("\r\n" + c.message + " in module TAVISEL  at "),
              std::string::npos);
    EXPECT_EQ(result.errors, "tavisel: " + c.errors + "\n");
  }
}

// A number of a record that cannot be read or used names the file and the record, in every
// mode; the history names the record of the code it was listing, not the last one it read.
TEST(FaultTest, NumberThatFailsNamesItsRecord) {
  const std::string kLastRun = " 7613 615 ";
  const std::string kCode1Day1E30 = "v1.1  3   " + kLastRun + "          " + " 1E30  100";
  struct {
    const char* name;
    std::string file;
    std::vector<std::string> args;
    int status;
    std::string errors;
  } cases[] = {
      {"a position beyond a float", "v1.1 1E+39", {"true @"}, 6, "record 1: Overflow"},
      {"a type mark that does not fit", "v1.1 1.5% ", {"true @"}, 13, "record 1: Type mismatch"},
      {"a position below 1",
       "v1.1 -5   ",
       {"true @"},
       5,
       "record 1: the stored rotation position is below 1"},
      {"the last run's day",
       "v1.1  3   " + std::string(" 1E39 615 "),
       {"/HISTORY"},
       6,
       "record 2: Overflow"},
      {"a listed code's day", kCode1Day1E30, {"/HISTORY"}, 6, "record 4: Overflow"},
      {"the newest copy's day", kCode1Day1E30, {"--check", "1d"}, 3, "record 4: Overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), c.file);
    RunOptions options = BackupRun();
    options.args = c.args;
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, "tavisel: Tavisel.dat: " + c.errors + "\n");
  }
}

// On a terminal the plain line follows the report where it says more; a bare repeat of the
// line already shown is left out, so that what failed shows once.
TEST(FaultTest, FailureOnATerminalIsNotToldTwice) {
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string records;  // "": Tavisel.dat is a folder
    std::string shown;
    std::string plain_line;  // "": none
    const char* once;        // what failed, shown once on the terminal
    int status;
  } cases[] = {
      {"a reason",
       {"/HISTORY"},
       "",
       "Path/File access error in module TAVISEL  at address ",
       "tavisel: Tavisel.dat: Is a directory\r\n",
       "Is a directory",
       75},
      {"the record named",
       {"/HISTORY"},
       ControlRecord(" 1   ") + "1.5%     0",
       "Type mismatch in module TAVISEL  at address ",
       "tavisel: Tavisel.dat: record 2: Type mismatch\r\n",
       "record 2",
       13},
      {"the check's own line",
       {"--check", "1h"},
       "",
       "UNKNOWN: Tavisel.dat: not a regular file",
       "",
       "not a regular file",
       3},
      {"the check's bad age",
       {"--check", "1y"},
       ControlRecord(" 1   "),
       "UNKNOWN: --check: '1y' is no AGE",
       "tavisel: see 'tavisel --help'\r\n",
       "'1y' is no AGE",
       3},
      {"the check's folder",
       {"-C", "missing", "--check", "1h"},
       ControlRecord(" 1   "),
       "UNKNOWN: cannot enter missing: ",
       "",
       "cannot enter missing",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (c.records.empty()) {
      ASSERT_TRUE(std::filesystem::create_directory(dir.File("Tavisel.dat")));
    } else {
      WriteFile(dir.File("Tavisel.dat"), c.records);
    }
    RunOptions options;
    options.args = c.args;
    options.stdin_path = "/dev/null";
    RunResult result = testing_support::RunOnTerminal(dir.path, options);
    size_t shown = result.output.find(c.shown);
    ASSERT_NE(shown, std::string::npos) << result.output;
    // Line ends show as CR LF on the terminal, the report's as CR CR LF.
    EXPECT_EQ(result.output.substr(result.output.find('\n', shown) + 1), c.plain_line);
    size_t told = result.output.find(c.once);
    EXPECT_EQ(result.output.find(c.once, told + 1), std::string::npos) << result.output;
    EXPECT_EQ(result.status, c.status);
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

// Whether a run took its position and ended well, or took it and found its code in use by
// another run's command, and said so.
bool TookItsPosition(const RunResult& result, char code) {
  if (result.status == 0) return true;
  std::string in_use = std::string("tavisel: Tavisel.dat: code ") + code +
                       " is in use by another run's command; position ";
  // The first runs of the new folder also say that a new rotation starts there.
  return result.status == 70 && result.errors.find(in_use) != std::string::npos;
}

// Runs `runs` backup runs in `dir` and writes the code of each into the file `codes_file`.
// Gives the count of runs that failed otherwise than on a code in use.
int BackupRuns(const std::string& dir, int runs, const std::string& codes_file) {
  RunOptions options;
  options.args = {"true @"};
  options.env = {"COMSPEC=/bin/true"};
  int failed = 0;
  std::string codes;
  for (int run = 0; run < runs; ++run) {
    RunResult result = RunTavisel(dir, options);
    size_t echo = result.output.find("Command is \"true ");
    if (echo == std::string::npos || !TookItsPosition(result, result.output[echo + 17])) {
      ++failed;
      continue;
    }
    codes += result.output[echo + 17];
  }
  WriteFile(codes_file, codes);
  return failed;
}

// History reports, one after another, until the file `stop_file` appears.
int HistoryReports(const std::string& dir, const std::string& stop_file) {
  RunOptions options;
  options.args = {"/HISTORY"};
  int failed = 0;
  while (!Exists(stop_file)) {
    if (RunTavisel(dir, options).status != 0) ++failed;
  }
  return failed;
}

::testing::AssertionResult EndedWell(int child) {
  int status = testing_support::WaitForChild(child);
  if (status != 0) return ::testing::AssertionFailure() << "failed runs or a crash: " << status;
  return ::testing::AssertionSuccess();
}

// Sixteen processes of 100 runs each share one state file beside loops of history reports.
// Every run takes a position of its own, so that the 1,600 runs walk the table eight times
// over; none waits in vain for the file's lock; after each round, when no run is busy, every
// code's record holds a stamp, since a report never erases one and a run whose code was in use
// leaves the record to the run that used it; and every record stays whole.
TEST(FaultTest, ConcurrentRunsTakeDistinctPositionsAndKeepTheirStamps) {
  constexpr int kProcesses = 16;
  constexpr int kReportLoops = 4;
  constexpr int kRounds = 10;
  constexpr int kRunsEach = 10;  // in each round
  TempDir dir;
  std::string codes;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE(round);
    std::string stop = dir.File("stop-" + std::to_string(round));
    std::vector<int> reports;
    for (int i = 0; i < kReportLoops; ++i) {
      reports.push_back(RunInChild([&] { return HistoryReports(dir.path, stop); }));
    }
    std::vector<int> workers;
    for (int i = 0; i < kProcesses; ++i) {
      std::string file = dir.File("codes-" + std::to_string(round) + "-" + std::to_string(i));
      workers.push_back(RunInChild([&] { return BackupRuns(dir.path, kRunsEach, file); }));
    }
    for (int child : workers) EXPECT_TRUE(EndedWell(child));
    WriteFile(stop, "");
    for (int child : reports) EXPECT_TRUE(EndedWell(child));
    for (int i = 0; i < kProcesses; ++i) {
      codes += ReadFile(dir.File("codes-" + std::to_string(round) + "-" + std::to_string(i)));
    }
    std::string file = ReadFile(dir.File("Tavisel.dat"));
    ASSERT_EQ(file.size(), 120u);
    for (int code = 0; code <= 9; ++code) {
      std::string record = file.substr(static_cast<size_t>(code + 2) * 10, 10);
      bool taken = codes.find(static_cast<char>('0' + code)) != std::string::npos;
      if (!taken) continue;
      EXPECT_NE(ParseNumber(record.substr(0, 5)), 0) << code << " [" << record << "]";
    }
  }
  std::string file = ReadFile(dir.File("Tavisel.dat"));
  EXPECT_EQ(file.substr(0, 10), ControlRecord(" 200 "));
  for (size_t at = 10; at < file.size(); at += 10) {
    SCOPED_TRACE(at / 10 + 1);
    EXPECT_TRUE(IsWholeField(file.substr(at, 5), -99999, 99999));
    EXPECT_TRUE(IsWholeField(file.substr(at + 5, 5), 0, 1440));
  }
  ASSERT_EQ(codes.size(), static_cast<size_t>(kProcesses * kRounds * kRunsEach));
  std::string sorted_codes = codes;
  std::string eight_tables;
  for (int i = 0; i < 8; ++i) eight_tables += kRotationTable;
  std::sort(sorted_codes.begin(), sorted_codes.end());
  std::sort(eight_tables.begin(), eight_tables.end());
  EXPECT_EQ(sorted_codes, eight_tables);
}

}  // namespace
