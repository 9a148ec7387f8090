// Backup runs of the real binary in a folder of their own, with the clock under control.
#include "backup/backup_run.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/binary.h"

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
  RunTavisel(dir.path, BackupOptions("/bin/true", {"true"}, "2026-12-22 00:00:10"));
  RunResult second =
      RunTavisel(dir.path, BackupOptions("/bin/true", {"true"}, "2026-12-22 10:15:00"));
  EXPECT_NE(second.output.find("Last Code was at 00:00 on 22/12/26\r\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(10, 10), "20080 615 ");
}

TEST(BackupRunTest, EveryMarkGetsTheCodeAndNoMarkRunsUnchanged) {
  TempDir dir;
  WriteFile(dir.File("Tavisel.dat"), ControlRecord(" 14  "));
  RunResult marks = RunTavisel(dir.path, BackupOptions("/bin/sh", {"echo @-@@"}));
  EXPECT_NE(marks.output.find("Command is \"echo 7-77\"\r\n7-77\n"), std::string::npos);
  RunResult plain = RunTavisel(dir.path, BackupOptions("/bin/sh", {"echo plain"}));
  EXPECT_NE(plain.output.find("Command is \"echo plain\"\r\nplain\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(0, 10), ControlRecord(" 16  "));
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
       ": @; trap 'echo caught >&2; exit 0' HUP; touch started; while :; do sleep 0.1; done",
       SIGHUP,
       {},
       128 + 1,
       "caught\ntavisel: the run got signal 1 and passed it to the command, which ended with "
       "exit status 0" +
           kNoCopy,
       "    0    0"},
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
    options.ignored_signals = c.ignored;
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.status, c.status);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(30, 10), c.code_record);
  }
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

// Another program holding the lock for long does not hang the run; the run says so once.
TEST(BackupRunTest, LockHeldElsewhereIsToldAndTheRunGoesOn) {
  TempDir dir;
  testing_support::HeldLock lock(dir.File("Tavisel.dat"));
  RunResult result =
      RunTavisel(dir.path, BackupOptions("/bin/true", {"true @"}, "1992-11-03 10:15:00"));
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.errors,
            "tavisel: Tavisel.dat: another program holds its lock; going on without it\n");
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")),
            ControlRecord(" 1   ") + std::string(" 7613 615 ") + kZeros + " 7613 615 ");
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

TEST(BackupRunTest, InterruptKeyEndsTheCommandNotTheProgram) {
  TempDir dir;
  RunOptions options = BackupOptions("/bin/sh", {"touch started; sleep 20"});
  options.interrupt_when = "started";
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.status, 128 + 2);
  EXPECT_EQ(result.output.find(" in module "), std::string::npos);
}

TEST(BackupRunTest, OtherModesBetweenRunsDoNotMoveTheRotation) {
  TempDir dir;
  RunTavisel(dir.path, BackupOptions("/bin/true", {"x"}));
  RunTavisel(dir.path, RunOptions{});
  RunOptions history;
  history.args = {"/HISTORY"};
  RunTavisel(dir.path, history);
  RunResult second = RunTavisel(dir.path, BackupOptions("/bin/true", {"x @"}));
  EXPECT_NE(second.output.find("Command is \"x 2\""), std::string::npos);
}

}  // namespace
