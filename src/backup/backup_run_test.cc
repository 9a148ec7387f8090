// Backup runs of the real binary in a folder of their own, with the clock under control.
#include "backup/backup_run.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "testing/binary.h"

namespace {

using testing_support::kBanner;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kZeros(10, '\0');

// An interpreter that records the arguments it was given, one a line.
std::string RecordingInterpreter(const TempDir& dir) {
  std::string path = dir.File("interpreter");
  WriteFile(path, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$(dirname \"$0\")/args\"\n");
  chmod(path.c_str(), 0755);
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
            "v1.1  1   " + std::string(" 7613 615 ") + kZeros + " 7613 615 ");
  EXPECT_EQ(ReadFile(dir.File("args")), "-c\ncopy *.dat c:\\backup\\day-1\n");

  RunResult second =
      RunTavisel(dir.path, BackupOptions(interpreter, template_words, "1992-11-03 11:00:00"));
  EXPECT_EQ(second.output, kBanner + std::string("Last Code was at 10:15 on 03/11/92\r\n") +
                               "Command is \"copy *.dat c:\\backup\\day-2\"\r\n");
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")),
            "v1.1  2   " + std::string(" 7613 660 ") + kZeros + " 7613 615 " + " 7613 660 ");
  EXPECT_EQ(ReadFile(dir.File("args")), "-c\ncopy *.dat c:\\backup\\day-2\n");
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
  WriteFile(dir.File("Tavisel.dat"), "v1.1  14  ");
  RunResult marks = RunTavisel(dir.path, BackupOptions("/bin/sh", {"echo @-@@"}));
  EXPECT_NE(marks.output.find("Command is \"echo 7-77\"\r\n7-77\n"), std::string::npos);
  RunResult plain = RunTavisel(dir.path, BackupOptions("/bin/sh", {"echo plain"}));
  EXPECT_NE(plain.output.find("Command is \"echo plain\"\r\nplain\n"), std::string::npos);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(0, 10), "v1.1  16  ");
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

TEST(BackupRunTest, InterpreterThatCannotStartLeavesTheRunRecorded) {
  TempDir dir;
  RunResult result = RunTavisel(dir.path, BackupOptions(dir.File("missing"), {"true @"}));
  EXPECT_NE(result.output.find("Command is \"true 1\"\r\n\r\nIllegal function call in module "),
            std::string::npos);
  EXPECT_EQ(result.status, 5);
  std::string state = ReadFile(dir.File("Tavisel.dat"));
  ASSERT_EQ(state.size(), 40u);
  EXPECT_EQ(state.substr(10, 10), state.substr(30, 10));
  RunResult next = RunTavisel(dir.path, BackupOptions("/bin/true", {"true @"}));
  EXPECT_NE(next.output.find("Command is \"true 2\""), std::string::npos);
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
