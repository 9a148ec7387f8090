// Backup runs of the real binary in a folder of their own, with the clock under control.
#include "backup/backup_run.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/binary.h"
#include "testing/process.h"

namespace {

using testing_support::ControlRecord;
using testing_support::kBanner;
using testing_support::kZeros;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::TempDir;
using testing_support::WriteFile;

// An interpreter that records the arguments it was given, one a line.
std::string RecordingInterpreter(const TempDir& dir) {
  std::string path = dir.File("interpreter");
  WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
  std::filesystem::permissions(path, std::filesystem::perms(0755));
  return path;
}

RunOptions BackupOptions(const std::string& comspec, const std::vector<std::string>& args,
                         const std::string& clock = "") {
  RunOptions options;
  options.args = args;
  options.env = {"COMSPEC=" + comspec};
  options.clock = clock;
  return options;
}

TEST(BackupRunTest, TwoRunsOnOneDay) {
  TempDir dir;
  std::string interpreter = RecordingInterpreter(dir);
  std::vector<std::string> template_words = {"copy *.dat c:\\backup\\day-@"};

  RunResult first =
      RunTavisel(dir.path, BackupOptions(interpreter, template_words, "1992-11-03 10:15:00"));
  EXPECT_EQ(first.output, kBanner + std::string("Last Code was at 00:00 on 01/01/72\r\n") +
                              "Command is \"copy *.dat c:\\backup\\day-1\"\r\n");
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")),
            ControlRecord(" 1   ") + std::string(" 7613 615 ") + kZeros + " 7613 615 ");
  EXPECT_EQ(ReadFile(dir.File("args")), "-c\ncopy *.dat c:\\backup\\day-1\n");

  RunResult second =
      RunTavisel(dir.path, BackupOptions(interpreter, template_words, "1992-11-03 11:00:00"));
  EXPECT_EQ(second.output, kBanner + std::string("Last Code was at 10:15 on 03/11/92\r\n") +
                               "Command is \"copy *.dat c:\\backup\\day-2\"\r\n");
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), ControlRecord(" 2   ") + std::string(" 7613 660 ") +
                                                   kZeros + " 7613 615 " + " 7613 660 ");
  EXPECT_EQ(ReadFile(dir.File("args")), "-c\ncopy *.dat c:\\backup\\day-2\n");
}

// A command that begins with - or + would be read as the shell's own options, so "--" goes
// before it; every other command reaches the interpreter as "-c" and the command alone.
TEST(BackupRunTest, CommandThatLooksLikeAnOptionComesAfterDoubleDash) {
  struct {
    std::vector<std::string> args;
    std::string interpreter_args;
  } cases[] = {
      {{"--", "-x @"}, "-c\n--\n-x 1\n"},
      {{"+x @"}, "-c\n--\n+x 1\n"},
      {{"x -@"}, "-c\nx -1\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    RunTavisel(dir.path, BackupOptions(RecordingInterpreter(dir), c.args));
    EXPECT_EQ(ReadFile(dir.File("args")), c.interpreter_args) << c.args.back();
  }
}

TEST(BackupRunTest, StampsOfTodaysEraFitTheirFields) {
  TempDir dir;
  RunTavisel(dir.path, BackupOptions("/bin/true", {"true @"}, "2026-12-22 00:00:10"));
  RunResult second =
      RunTavisel(dir.path, BackupOptions("/bin/true", {"true @"}, "2026-12-22 10:15:00"));
  EXPECT_NE(second.output.find("Last Code was at 00:00 on 22/12/26\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(10, 10), "20080 615 ");
}

// Without a mark the command runs unchanged, and the file stays as the run before left it.
TEST(BackupRunTest, EveryMarkGetsTheCodeAndNoMarkRunsUnchanged) {
  TempDir dir;
  WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 14  "));
  RunResult marks = RunTavisel(dir.path, BackupOptions("/bin/sh", {"echo @-@@"}));
  EXPECT_NE(marks.output.find("Command is \"echo 7-77\"\r\n7-77\n"), std::string::npos);
  std::string after_marks = ReadFile(dir.File("Tavisel.dat"));
  EXPECT_EQ(after_marks.substr(0, 10), ControlRecord(" 15  "));
  RunResult plain = RunTavisel(dir.path, BackupOptions("/bin/sh", {"echo plain"}));
  EXPECT_NE(plain.output.find("Command is \"echo plain\"\r\nplain\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), after_marks);
}

TEST(BackupRunTest, SeveralWordsReachTheInterpreterAsTheSameWords) {
  TempDir dir;
  RunResult result =
      RunTavisel(dir.path, BackupOptions("/bin/sh", {"printf", "%s|", "a b", "it's", "@"}));
  EXPECT_NE(result.output.find("'it'\\''s' 1\"\r\na b|it's|1|"), std::string::npos);
  EXPECT_EQ(result.status, 0);
}

TEST(BackupRunTest, ExitStatusIsTheCommands) {
  struct {
    const char* command;
    int status;
  } cases[] = {{"exit 0", 0}, {"exit 3", 3}, {"kill -KILL $$", 128 + 9}};
  for (const auto& c : cases) {
    TempDir dir;
    EXPECT_EQ(RunTavisel(dir.path, BackupOptions("/bin/sh", {c.command})).status, c.status)
        << c.command;
  }
}

// The cursor and the last-run stamp are written before the command; the code's own record
// claims a copy only once the command has ended with status 0.
TEST(BackupRunTest, CodeRecordClaimsOnlyACompleteCopy) {
  const std::string kEarlier = " 7600 100 ";
  const std::string kNeverUsed = "    0    0";
  const std::string kToday = " 7613 615 ";
  struct {
    const char* name;
    std::string comspec;  // "": /bin/sh
    std::string command;
    int status;
    std::string code_record;
    bool told_on_stderr;
  } cases[] = {
      {"success", "", "true @", 0, kToday, false},
      {"failing command", "", "false @", 1, kNeverUsed, true},
      {"command ended by a signal", "", ": @; kill -TERM $$", 128 + 15, kNeverUsed, true},
      {"command over 124 bytes", "", "true @" + std::string(120, 'x'), 5, kEarlier, false},
      {"missing interpreter", "/nonexistent/sh", "true @", 5, kEarlier, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Position 0 comes before 1, whose code is 1: record 4.
    WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 0   ") + kZeros + kZeros + kEarlier);
    RunOptions options = BackupOptions(c.comspec.empty() ? "/bin/sh" : c.comspec, {c.command},
                                       "1992-11-03 10:15:00");
    RunResult run = RunTavisel(dir.path, options);
    EXPECT_EQ(run.status, c.status);
    std::string state = ReadFile(dir.File("Tavisel.dat"));
    EXPECT_EQ(state.substr(0, 20), ControlRecord(" 1   ") + kToday);
    EXPECT_EQ(state.substr(30, 10), c.code_record);
    EXPECT_EQ(run.errors.find("code 1 holds no complete copy") != std::string::npos,
              c.told_on_stderr)
        << run.errors;
    RunOptions history;
    history.args = {"/HISTORY"};
    history.clock = "1992-11-03 10:20:00";
    bool listed = RunTavisel(dir.path, history).output.find("Backup 1 ") != std::string::npos;
    EXPECT_EQ(listed, c.code_record != kNeverUsed);
  }
}

TEST(BackupRunTest, ProgramKilledWhileTheCommandRunsLeavesNoClaim) {
  TempDir dir;
  WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 0   ") + kZeros + kZeros + " 7600 100 ");
  RunOptions options =
      BackupOptions("/bin/sh", {": @; touch started; sleep 20"}, "1992-11-03 10:15:00");
  options.kill_when = "started";
  RunTavisel(dir.path, options);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(30, 10), "    0    0");
}

// SIGTERM or SIGHUP to the program goes on to the command, which keeps its own settings; the
// program waits for it, claims no copy and ends with 128 plus the signal's number. A signal
// that the caller ignored stays ignored, by the program and by the command.
TEST(BackupRunTest, SignalToEndTheRunGoesOnToTheCommand) {
  const std::string kNoCopy = "; code 1 holds no complete copy\n";
  struct {
    const char* name;
    std::string command;
    int signal;
    std::vector<int> ignored;
    int status;
    std::string errors;
    std::string code_record;
    int then_signal = 0;
  } cases[] = {
      {"SIGTERM ends the command",
       ": @; touch started; exec sleep 20",
       SIGTERM,
       {},
       128 + 15,
       "tavisel: the run got signal 15 and passed it to the command, which ended with exit "
       "status 143" +
           kNoCopy,
       "    0    0"},
      {"the command catches SIGHUP",
       ": @; trap 'echo caught >&2; exit 0' HUP; touch started; while :; do :; done",
       SIGHUP,
       {},
       128 + 1,
       "caught\ntavisel: the run got signal 1 and passed it to the command, which ended with "
       "exit status 0" +
           kNoCopy,
       "    0    0"},
      {"SIGTERM, then SIGHUP: the first counts",
       ": @; trap '' HUP; trap 'sleep 0.5; exit 0' TERM; touch started; while :; do :; done",
       SIGTERM,
       {},
       128 + 15,
       "tavisel: the run got signal 15 and passed it to the command, which ended with exit "
       "status 0" +
           kNoCopy,
       "    0    0",
       SIGHUP},
      {"the caller ignored SIGTERM",
       ": @; touch started; sleep 0.5; true",
       SIGTERM,
       {SIGTERM},
       0,
       "",
       " 7613 615 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 0   ") + kZeros + kZeros + " 7600 100 ");
    RunOptions options = BackupOptions("/bin/sh", {c.command}, "1992-11-03 10:15:00");
    options.signal_when = "started";
    options.signal = c.signal;
    options.then_signal = c.then_signal;
    options.ignored_signals = c.ignored;
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(30, 10), c.code_record);
  }
}

// Without its command's status the run cannot tell that the copy is whole: it fails, and the
// code's record claims no copy, although the command ran.
TEST(BackupRunTest, StatusThatCannotBeCollectedFailsTheRun) {
  TempDir dir;
  WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 0   ") + kZeros + kZeros + " 7600 100 ");
  RunOptions options = BackupOptions("/bin/sh", {"echo @ > ran"}, "1992-11-03 10:15:00");
  options.status_lost = true;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.status, 5);
  EXPECT_NE(result.output.find("\r\nIllegal function call in module TAVISEL  at address "),
            std::string::npos);
  EXPECT_EQ(result.errors,
            "tavisel: cannot collect the status of the interpreter /bin/sh: No child processes\n");
  EXPECT_EQ(ReadFile(dir.File("ran")), "1\n");
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(30), "    0    0");
}

TEST(BackupRunTest, InterpreterThatCannotStartLeavesTheCodesRecordAsItWas) {
  TempDir dir;
  RunResult result =
      RunTavisel(dir.path, BackupOptions(dir.File("missing"), {"true @"}, "1992-11-03 10:15:00"));
  EXPECT_NE(result.output.find("Command is \"true 1\"\r\n\r\nIllegal function call in module "),
            std::string::npos);
  EXPECT_EQ(result.status, 5);
  // Records 1 and 2 are written; the code's record 4 never was, and still is not.
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), ControlRecord(" 1   ") + " 7613 615 ");
  RunResult next = RunTavisel(dir.path, BackupOptions("/bin/true", {"true @"}));
  EXPECT_NE(next.output.find("Command is \"true 2\""), std::string::npos);
}

// A state file with a cursor at 13 and stamps on codes 1 and 4; the next run, at position 14,
// takes code 4 (record 7).
const std::string kStampedFile =
    ControlRecord(" 13  ") + " 7612 600 " + kZeros + " 7610 100 " + kZeros + kZeros + " 7612 600 ";

// Another program that holds the file's lock past the wait, as a stopped run or a reader with
// the lock does, fails the run before it writes anything: no position is used twice and no
// stamp erased. Once the lock is let go, the next run takes the next position.
TEST(BackupRunTest, LockHeldElsewhereFailsTheRunBeforeItWritesAnything) {
  struct {
    bool read_only;  // the holder opened the file for reading only
    std::vector<std::string> args;
  } cases[] = {{false, {"echo @ > ran"}}, {true, {"/HISTORY"}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.read_only ? "reader, " : "writer, ") + c.args[0]);
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), kStampedFile);
    RunOptions options = BackupOptions("/bin/sh", c.args, "1992-11-03 10:15:00");
    {
      testing_support::HeldLock lock(dir.File("Tavisel.dat"), c.read_only);
      RunResult held = RunTavisel(dir.path, options);
      EXPECT_EQ(held.status, 70);
      EXPECT_EQ(held.errors, "tavisel: Tavisel.dat: another program holds its lock\n");
      EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kStampedFile);
      EXPECT_FALSE(testing_support::Exists(dir.File("ran")));
    }
    RunResult next = RunTavisel(dir.path, BackupOptions("/bin/sh", {"echo @ > ran"}));
    EXPECT_EQ(next.status, 0) << next.errors;
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(0, 10), ControlRecord(" 14  "));
    EXPECT_EQ(ReadFile(dir.File("ran")), "4\n");
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(30, 10), " 7610 100 ");
  }
}

bool AppearsWithin(const std::string& path, int seconds) {
  for (int i = 0; i < seconds * 100 && !testing_support::Exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return testing_support::Exists(path);
}

// A command that waits until the file "go" appears in its folder, then ends with `status`.
std::string WaitingCommand(int status) {
  return "touch started-@; while [ ! -e go ]; do sleep 0.02; done; exit " + std::to_string(status);
}

// A run in a child process; the child's exit status is the run's.
int RunInTheBackground(const TempDir& dir, const RunOptions& options) {
  return testing_support::RunInChild([&] { return RunTavisel(dir.path, options).status; });
}

// The copy is made by then, so the stamp after the command waits past the three seconds that
// a run's start waits for the lock.
TEST(BackupRunTest, StampAfterTheCommandWaitsLongerForTheLock) {
  TempDir dir;
  int run =
      RunInTheBackground(dir, BackupOptions("/bin/sh", {WaitingCommand(0)}, "1992-11-03 10:15:00"));
  ASSERT_TRUE(AppearsWithin(dir.File("started-1"), 10));
  {
    testing_support::HeldLock lock(dir.File("Tavisel.dat"));
    WriteFile(dir.File("go"), "");
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(30, 10), "    0    0");
  }
  EXPECT_EQ(testing_support::WaitForChild(run), 0);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(30, 10), " 7613 615 ");
}

// While a run's command writes its code's target, a run that comes to the same code fails
// before its command starts and leaves the code's record to the run that uses it; runs on
// other codes go on beside it. Position 6 gives code 1 again.
TEST(BackupRunTest, CodeInUseByAnotherRunsCommandIsPassedOver) {
  TempDir dir;
  int first =
      RunInTheBackground(dir, BackupOptions("/bin/sh", {WaitingCommand(1)}, "1992-11-03 10:15:00"));
  ASSERT_TRUE(AppearsWithin(dir.File("started-1"), 10));
  for (char code : std::string("2345")) {
    RunResult beside = RunTavisel(dir.path, BackupOptions("/bin/sh", {"true @"}));
    EXPECT_NE(beside.output.find(std::string("Command is \"true ") + code), std::string::npos);
    EXPECT_EQ(beside.status, 0) << beside.errors;
  }
  RunResult same = RunTavisel(dir.path, BackupOptions("/bin/sh", {"echo @ > ran"}));
  EXPECT_EQ(same.status, 70);
  EXPECT_NE(same.output.find("Command is \"echo 1 > ran\"\r\n\r\nPermission denied in module"),
            std::string::npos)
      << same.output;
  EXPECT_EQ(same.errors,
            "tavisel: Tavisel.dat: code 1 is in use by another run's command; position 6 is "
            "passed over\n");
  EXPECT_FALSE(testing_support::Exists(dir.File("ran")));
  std::string state = ReadFile(dir.File("Tavisel.dat"));
  EXPECT_EQ(state.substr(0, 10), ControlRecord(" 6   "));
  EXPECT_EQ(state.substr(30, 10), "    0    0");
  WriteFile(dir.File("go"), "");
  EXPECT_EQ(testing_support::WaitForChild(first), 1);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(30, 10), "    0    0");
  RunOptions history;
  history.args = {"/HISTORY"};
  RunResult listed = RunTavisel(dir.path, history);
  EXPECT_EQ(listed.output.find("Backup 1 "), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("Backup 5 "), std::string::npos) << listed.output;
}

// The codes that a history report lists: its lines "Backup N ...".
std::string ListedCodes(const std::string& report) {
  std::string codes;
  for (size_t at = report.find("Backup "); at != std::string::npos;
       at = report.find("Backup ", at + 1)) {
    codes += report[at + 7];
  }
  return codes;
}

// History reports until the file `stop` appears; gives how many listed a code before a command
// of that code had ended with status 0 (it leaves "ended-N" as its last step).
int ReportsThatListAnUnfinishedCode(const TempDir& dir, const std::string& stop) {
  RunOptions history;
  history.args = {"/HISTORY"};
  int wrong = 0;
  while (!testing_support::Exists(stop)) {
    for (char code : ListedCodes(RunTavisel(dir.path, history).output)) {
      if (!testing_support::Exists(dir.File(std::string("ended-") + code))) ++wrong;
    }
  }
  return wrong;
}

// With eight runs in flight, half of whose commands fail, no two commands ever work on one
// code at once: a command that finds its code's mark taken leaves a clash behind. Each run ends
// with its command's status or passes its position over, and the history, read all along,
// lists a code only once a command of it has ended with status 0.
TEST(BackupRunTest, EightRunsInFlightNeverShareACode) {
  constexpr int kInFlight = 8;
  constexpr int kRunsEach = 5;
  const std::string kTakeTheMark = "mkdir busy-@ || touch clash-@; sleep 0.1; rmdir busy-@; ";
  TempDir dir;
  int reports = testing_support::RunInChild(
      [&] { return ReportsThatListAnUnfinishedCode(dir, dir.File("stop")); });
  std::vector<int> loops;
  for (int i = 0; i < kInFlight; ++i) {
    bool fails = i % 2 == 1;
    RunOptions options =
        BackupOptions("/bin/sh", {kTakeTheMark + (fails ? "exit 1" : "touch ended-@")});
    loops.push_back(testing_support::RunInChild([&, fails, options] {
      int unexpected = 0;
      for (int run = 0; run < kRunsEach; ++run) {
        RunResult result = RunTavisel(dir.path, options);
        bool passed_over =
            result.status == 70 &&
            result.errors.find("is in use by another run's command") != std::string::npos;
        if (result.status != (fails ? 1 : 0) && !passed_over) ++unexpected;
      }
      return unexpected;
    }));
  }
  for (int loop : loops) EXPECT_EQ(testing_support::WaitForChild(loop), 0);
  WriteFile(dir.File("stop"), "");
  EXPECT_EQ(testing_support::WaitForChild(reports), 0);
  std::string state = ReadFile(dir.File("Tavisel.dat"));
  EXPECT_EQ(state.substr(0, 10), ControlRecord(" 40  "));
  for (char code = '0'; code <= '9'; ++code) {
    SCOPED_TRACE(code);
    EXPECT_FALSE(testing_support::Exists(dir.File(std::string("clash-") + code)));
  }
  RunOptions history;
  history.args = {"/HISTORY"};
  std::string listed = ListedCodes(RunTavisel(dir.path, history).output);
  EXPECT_FALSE(listed.empty());
  for (char code : listed) {
    EXPECT_TRUE(testing_support::Exists(dir.File(std::string("ended-") + code))) << code;
  }
}

// The stamp goes only to the file whose record the run cleared. A command that removed,
// renamed, emptied or replaced it leaves the file as it made it: nothing is written, under the
// name or anywhere, and the run fails. A command that only reads the file is stamped.
TEST(BackupRunTest, StampGoesOnlyToTheFileWhoseRecordWasCleared) {
  const std::string kClearedAt14 =
      ControlRecord(" 14  ") + " 7613 615 " + kStampedFile.substr(20, 40) + "    0    0";
  const std::string kNotRecorded =
      "tavisel: Tavisel.dat: removed, renamed or replaced while the command ran; the copy with "
      "code 4 was made but could not be recorded\n";
  struct {
    const char* command;
    const char* left_as;  ///< where the cleared file is afterwards ("": nowhere)
    std::string named;    ///< what the name holds afterwards ("-": nothing)
  } cases[] = {
      {": @; mv Tavisel.dat archive.dat", "archive.dat", "-"},
      {": @; rm Tavisel.dat", "", "-"},
      {": @; : > Tavisel.dat", "", ""},
      {": @; cp Tavisel.dat old && rm Tavisel.dat && cp old Tavisel.dat", "old", kClearedAt14},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command);
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), kStampedFile);
    RunResult result =
        RunTavisel(dir.path, BackupOptions("/bin/sh", {c.command}, "1992-11-03 10:15:00"));
    EXPECT_EQ(result.status, 53);
    EXPECT_EQ(result.errors, kNotRecorded);
    EXPECT_NE(result.output.find("\r\nFile not found in module TAVISEL"), std::string::npos);
    if (*c.left_as != '\0') {
      EXPECT_EQ(ReadFile(dir.File(c.left_as)), kClearedAt14);
    }
    EXPECT_EQ(testing_support::Exists(dir.File("Tavisel.dat")), c.named != "-");
    if (c.named != "-") {
      EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), c.named);
    }
  }
  TempDir dir;
  WriteFile(dir.File("Tavisel.dat"), kStampedFile);
  RunResult read = RunTavisel(
      dir.path, BackupOptions("/bin/sh", {"cp Tavisel.dat copy-@"}, "1992-11-03 10:15:00"));
  EXPECT_EQ(read.status, 0) << read.errors;
  EXPECT_EQ(ReadFile(dir.File("copy-4")), kClearedAt14);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), kClearedAt14.substr(0, 60) + " 7613 615 ");
}

TEST(BackupRunTest, CommandLongerThan124BytesDoesNotRun) {
  TempDir dir;
  std::string interpreter = RecordingInterpreter(dir);
  std::string fits = "echo " + std::string(119, 'x');
  RunTavisel(dir.path, BackupOptions(interpreter, {fits}));
  EXPECT_EQ(ReadFile(dir.File("args")), "-c\n" + fits + "\n");
  RunResult too_long = RunTavisel(dir.path, BackupOptions(interpreter, {fits + "y"}));
  EXPECT_EQ(too_long.status, 5);
  EXPECT_EQ(ReadFile(dir.File("args")), "-c\n" + fits + "\n");
}

// Ctrl-C on the terminal reaches the command, which stays in the terminal's foreground group,
// and the run ends with its status, without a report.
TEST(BackupRunTest, InterruptKeyEndsTheCommandNotTheProgram) {
  TempDir dir;
  RunOptions options = BackupOptions("/bin/sh", {"echo started; sleep 20"});
  RunResult result = testing_support::RunOnTerminal(dir.path, options, {{"started\r\n", "\x03"}});
  EXPECT_EQ(result.status, 128 + 2);
  EXPECT_EQ(result.output.find(" in module "), std::string::npos);
}

// The process group of the command's shell (field 5 of its stat line) beside that of the run:
// the same in a terminal's foreground, its own elsewhere.
TEST(BackupRunTest, CommandLeadsAProcessGroupOfItsOwnOutOfATerminalsForeground) {
  const std::string kGroups =
      "cut -d' ' -f5 /proc/$$/stat >groups; cut -d' ' -f5 /proc/$PPID/stat >>groups; echo $$ "
      ">>groups";
  for (bool on_terminal : {true, false}) {
    SCOPED_TRACE(on_terminal);
    TempDir dir;
    RunOptions options = BackupOptions("/bin/sh", {kGroups});
    RunResult result = on_terminal ? testing_support::RunOnTerminal(dir.path, options)
                                   : RunTavisel(dir.path, options);
    EXPECT_EQ(result.status, 0);
    std::istringstream groups(ReadFile(dir.File("groups")));
    std::string command_group, run_group, command_pid;
    groups >> command_group >> run_group >> command_pid;
    EXPECT_EQ(command_group == run_group, on_terminal);
    EXPECT_EQ(command_group == command_pid, !on_terminal);
  }
}

bool AwaitFile(const std::string& path) {
  for (int tries = 0; tries < 1000 && !testing_support::Exists(path); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return testing_support::Exists(path);
}

// SIGTERM to a run out of a terminal (cron, a service) ends every process of its command: in
// the README's template the copy is made by a child of the shell, and nothing of it writes on
// after the run has ended. Here `cp` is a stand-in that notes its process and its shell's,
// then waits.
TEST(BackupRunTest, SignalToEndTheRunEndsEveryProcessOfTheCommand) {
  TempDir dir;
  std::filesystem::create_directories(dir.File("bin"));
  std::filesystem::create_directories(dir.File("docs"));
  WriteFile(dir.File("bin/cp"), "#!/bin/sh\necho $$ $PPID >pids\nexec sleep 30\n");
  std::filesystem::permissions(dir.File("bin/cp"), std::filesystem::perms(0755));
  RunOptions options = BackupOptions("/bin/sh", {"rm -rf backup/set-@ && cp -a docs backup/set-@"});
  options.env.push_back("PATH=" + dir.File("bin") + ":/usr/bin:/bin");
  options.signal_when = "pids";
  options.signal = SIGTERM;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.status, 128 + 15);
  std::istringstream pids(ReadFile(dir.File("pids")));
  int copy = 0, shell = 0;
  pids >> copy >> shell;
  ASSERT_GT(copy, 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_FALSE(testing_support::ProcessRuns(copy));
  EXPECT_FALSE(testing_support::ProcessRuns(shell));
}

// A run killed outright leaves its command running: the code stays taken while any process of
// that command lives, so the run that comes to the same code five runs later fails with 70
// instead of writing the same target at once, and no list shows the code meanwhile. Once the
// command has ended, the code is free again.
TEST(BackupRunTest, KilledRunsCommandKeepsItsCodeTakenWhileItRuns) {
  TempDir dir;
  RunOptions first = BackupOptions(
      "/bin/sh", {"exec >/dev/null 2>&1; touch started; for i in 1 2 3 4 5 6; do echo $i "
                  ">>target-@; sleep 0.5; done; touch finished"});
  first.kill_when = "started";
  RunTavisel(dir.path, first);
  for (int run = 2; run <= 5; ++run) {
    EXPECT_EQ(RunTavisel(dir.path, BackupOptions("/bin/sh", {"true @"})).status, 0);
  }
  RunResult sixth = RunTavisel(dir.path, BackupOptions("/bin/sh", {"echo @ >>target-@"}));
  RunOptions list;
  list.args = {"--list"};
  RunResult listed = RunTavisel(dir.path, list);
  EXPECT_FALSE(testing_support::Exists(dir.File("finished")));
  EXPECT_EQ(sixth.status, 70);
  EXPECT_EQ(sixth.errors,
            "tavisel: Tavisel.dat: code 1 is in use by another run's command; position 6 is "
            "passed over\n");
  EXPECT_EQ(listed.output.rfind("1\t", 0), std::string::npos) << listed.output;
  EXPECT_NE(listed.output.find("2\t"), std::string::npos) << listed.output;
  ASSERT_TRUE(AwaitFile(dir.File("finished")));
  // Positions 7 to 10 take codes 2, 3, 4 and 6; position 11 takes code 1 again.
  for (int run = 7; run <= 10; ++run) RunTavisel(dir.path, BackupOptions("/bin/sh", {"true @"}));
  EXPECT_EQ(RunTavisel(dir.path, BackupOptions("/bin/sh", {"true @"})).status, 0);
}

TEST(BackupRunTest, OtherModesBetweenRunsDoNotMoveTheRotation) {
  TempDir dir;
  RunTavisel(dir.path, BackupOptions("/bin/true", {"x @"}));
  RunTavisel(dir.path, BackupOptions("/bin/true", {"x"}));
  RunTavisel(dir.path, RunOptions{});
  RunOptions history;
  history.args = {"/HISTORY"};
  RunTavisel(dir.path, history);
  RunResult second = RunTavisel(dir.path, BackupOptions("/bin/true", {"x @"}));
  EXPECT_NE(second.output.find("Command is \"x 2\""), std::string::npos);
}

}  // namespace
