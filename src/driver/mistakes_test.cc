// The easy mistakes of a new user, run by the real binary: what each writes, what it tells on
// standard error, its exit status, and the state file before and after.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "testing/binary.h"

namespace {

using testing_support::ControlRecord;
using testing_support::FolderAsDir;
using testing_support::kBanner;
using testing_support::kFirstRunFile;
using testing_support::kNewRotation;
using testing_support::kNobody;
using testing_support::kReset;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::TempDir;
using testing_support::WithoutLocation;
using testing_support::WriteFile;

using std::filesystem::perms;

constexpr char kClock[] = "1992-11-03 10:15:00";
// What the state file holds for a run at kClock: kHistory has 2 November 1992 as day 7612, so the
// 3rd is 7613, and 10:15 is minute 10 * 60 + 15 = 615. Change the two together.
constexpr char kStamp[] = " 7613 615 ";

// Position 4, the last run on 2 November 1992 at 10:00, codes 1 to 4 holding copies.
const std::string kHistory = "v1.1  4   " + std::string(" 7612 600 ") + kReset + " 7609 60  " +
                             " 7610 60  " + " 7611 60  " + " 7612 600 " + kReset + kReset + kReset +
                             kReset + kReset;

// The history after one more run at position 5, where code 5 (record 8) got its copy.
const std::string kFifthCopy = ControlRecord(" 5   ") + std::string(kStamp) +
                               kHistory.substr(20, 50) + kStamp + kHistory.substr(80);

// Told from the stamp " 7612 600 " in kHistory, minute 600 being 10:00: it is the run before this
// one, not the 10:15 of kClock.
const std::string kLastRun = "Last Code was at 10:00 on 02/11/92\r\n";

// What a history report leaves in a folder without a state file: no control record, no last
// run, every code reset.
std::string AfterHistory() {
  std::string file(20, '\0');
  for (int code = 0; code < 10; ++code) file += kReset;
  return file;
}
const std::string kAfterHistory = AfterHistory();

// A run at kClock through /bin/sh, as a dry run when `dry`.
RunOptions RunAt(std::vector<std::string> args, bool dry) {
  RunOptions options;
  options.args = std::move(args);
  if (dry) options.args.insert(options.args.begin(), "-n");
  options.env = {"COMSPEC=/bin/sh"};
  options.clock = kClock;
  return options;
}

std::string Echo(const std::string& command) { return "Command is \"" + command + "\"\r\n"; }

std::string Report(const std::string& message) {
  return "\r\n" + message + " in module TAVISEL  at address XXXX:XXXX\r\n";
}

const std::string kNoCodeLine =
    "tavisel: the template has no @, so this run makes no copy behind any code and leaves "
    "Tavisel.dat as it was\n";

// Only the program's own lines, without those of the command's shell, which differ by shell.
std::string ProgramLines(const std::string& errors) {
  std::istringstream lines(errors);
  std::string kept;
  for (std::string line; std::getline(lines, line);) {
    // With position 0 rfind can match only at the start of the line, so a shell message that has
    // the word further on is dropped. getline takes the line end off, so it is put back here.
    if (line.rfind("tavisel: ", 0) == 0) kept += line + "\n";
  }
  return kept;
}

// The state of the folder when the run starts. The two permission setups also run as kNobody,
// because permission bits do not hold back root, nor does a folder's 0755 hold back its owner.
enum Setup { kNothing, kGoneFolder, kUnwritableFolder, kReadOnlyFile };

// One run and all that is expected of it. Since "" stands for no state file in `before` and
// `after`, a row cannot ask for an empty one.
struct MistakeCase {
  const char* name;
  std::vector<std::string> args;
  Setup setup;
  std::string before;  // "": no state file
  std::string output;  // "usage": the usage screen that a run without arguments shows
  std::string errors;
  int status;
  std::string after;  // "": no state file
};

RunResult RunCase(const MistakeCase& c, const TempDir& dir) {
  // The state file comes first: once the folder is set to 0555 below, an ordinary user could no
  // longer create it.
  if (!c.before.empty()) WriteFile(dir.File("Tavisel.dat"), c.before);
  RunOptions options;
  options.args = c.args;
  options.env = {"COMSPEC=/bin/sh"};
  options.clock = kClock;
  if (c.setup == kGoneFolder) options.remove_dir = true;
  if (c.setup == kUnwritableFolder) {
    std::filesystem::permissions(dir.path, perms(0555));
    options.uid = kNobody;
  }
  if (c.setup == kReadOnlyFile) {
    std::filesystem::permissions(dir.File("Tavisel.dat"), perms(0444));
    // Others must be able to enter the folder, or the run as kNobody would be stopped there and
    // the file's 0444 would not be what is tested. They still may not write in it.
    std::filesystem::permissions(dir.path, perms(0755));
    options.uid = kNobody;
  }
  return RunTavisel(dir.path, options);
}

const std::string kUnknownAge = "--check: '36x' is no AGE; give a whole number and m, h, d or w\n";

const MistakeCase kCases[] = {
    {"a backup run in a folder without a state file",
     {"true @"},
     kNothing,
     "",
     kBanner + std::string("Last Code was at 00:00 on 01/01/72\r\n") + Echo("true 1"),
     kNewRotation,
     0,
     kFirstRunFile},
    {"a template without @",
     {"tar -cf docs.tar /dev/null"},
     kNothing,
     kHistory,
     kBanner + kLastRun + Echo("tar -cf docs.tar /dev/null"),
     kNoCodeLine,
     0,
     kHistory},
    {"/HISTROY",
     {"/HISTROY"},
     kNothing,
     kHistory,
     kBanner + kLastRun + Echo("/HISTROY"),
     kNoCodeLine + "tavisel: the command ended with exit status 127\n",
     127,
     kHistory},
    {"history",
     {"history"},
     kNothing,
     kHistory,
     kBanner + kLastRun + Echo("history"),
     kNoCodeLine + "tavisel: the command ended with exit status 127\n",
     127,
     kHistory},
    {"/hist",
     {"/hist"},
     kNothing,
     kHistory,
     kBanner + kLastRun + Echo("/hist"),
     kNoCodeLine + "tavisel: the command ended with exit status 127\n",
     127,
     kHistory},
    {"HISTORY",
     {"HISTORY"},
     kNothing,
     kHistory,
     kBanner + kLastRun + Echo("HISTORY"),
     kNoCodeLine + "tavisel: the command ended with exit status 127\n",
     127,
     kHistory},
    {"an @ between letters",
     {"true me@host:/srv/set-@/"},
     kNothing,
     kHistory,
     kBanner + kLastRun + Echo("true me5host:/srv/set-5/"),
     "tavisel: me@host:/srv/set-@/ runs as me5host:/srv/set-5/: every @ takes the code; see "
     "\"A literal @\" in the manual\n",
     0,
     kFifthCopy},
    {"several blank words", {" ", "  "}, kNothing, kHistory, "usage", "", 0, kHistory},
    {"a dry run in a folder that is gone",
     {"-n", "true @"},
     kGoneFolder,
     "",
     Report("Path not found"),
     "tavisel: Tavisel.dat: No such file or directory\n",
     76,
     ""},
    {"a dry run in a folder the user may not write",
     {"-n", "true @"},
     kUnwritableFolder,
     "",
     Report("Path/File access error"),
     "tavisel: Tavisel.dat: Permission denied\n",
     75,
     ""},
    {"a dry run with a state file the user may only read",
     {"-n", "true @"},
     kReadOnlyFile,
     kHistory,
     kBanner + Report("Path/File access error"),
     "tavisel: Tavisel.dat: Permission denied\n",
     75,
     kHistory},
    {"a check in a folder that is gone",
     {"--check", "36h"},
     kGoneFolder,
     "",
     "UNKNOWN: Tavisel.dat: No such file or directory\n",
     "tavisel: Tavisel.dat: No such file or directory\n",
     3,
     ""},
    {"a check with a bad AGE",
     {"--check", "36x"},
     kNothing,
     kHistory,
     "UNKNOWN: " + kUnknownAge,
     "tavisel: " + kUnknownAge + "tavisel: see 'tavisel --help'\n",
     3,
     kHistory},
};

TEST(MistakesTest, EachIsToldAndCostsNoCopy) {
  TempDir usage_dir;
  // The usage screen is taken from a real run without arguments, so its wording is not repeated in
  // the table.
  const std::string usage = RunTavisel(usage_dir.path, {}).output;
  for (const MistakeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunResult result = RunCase(c, dir);
    EXPECT_EQ(WithoutLocation(result.output), c.output == "usage" ? usage : c.output);
    EXPECT_EQ(FolderAsDir(ProgramLines(result.errors), dir.path), c.errors);
    EXPECT_EQ(result.status, c.status);
    // Absence is asked for by itself, so that a run which leaves an empty file behind fails the
    // test.
    if (c.after.empty()) {
      EXPECT_FALSE(testing_support::Exists(dir.File("Tavisel.dat")));
    } else {
      EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), c.after);
    }
  }
}

// A run tells that it begins a rotation wherever none has begun: no state file, an empty one (as
// the usage screen leaves), or one whose control record was never written (as a history report
// leaves); the dry run tells the same and writes nothing.
TEST(MistakesTest, RunWhereNoRotationHasBegunSaysSo) {
  const std::string kNoneYet =
      "tavisel: Tavisel.dat in DIR holds no rotation yet; a new rotation "
      "starts here\n";
  const std::string kFirstRun = kFirstRunFile.substr(0, 20);
  const struct {
    const char* name;
    bool file;
    std::string before;
    std::string errors;
    std::string after;
  } cases[] = {
      {"no state file", false, "", kNewRotation, kFirstRunFile},
      {"an empty state file", true, "", kNoneYet, kFirstRunFile},
      {"after a history report", true, kAfterHistory, kNoneYet,
       kFirstRun + kReset + kStamp + kAfterHistory.substr(40)},
      {"a rotation begun", true, kHistory, "", kFifthCopy},
  };
  for (const auto& c : cases) {
    for (bool dry : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (dry ? ", dry run" : ""));
      TempDir dir;
      if (c.file) WriteFile(dir.File("Tavisel.dat"), c.before);
      RunResult result = RunTavisel(dir.path, RunAt({"true @"}, dry));
      EXPECT_EQ(FolderAsDir(result.errors, dir.path), c.errors);
      EXPECT_EQ(result.status, 0);
      if (dry && !c.file) {
        EXPECT_FALSE(testing_support::Exists(dir.File("Tavisel.dat")));
      } else {
        EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), dry ? c.before : c.after);
      }
    }
  }
}

// A template without @ begins no rotation either: wherever none has begun it runs, says only
// that it makes no copy, and leaves the file as it found it (a missing one is made empty, as
// every mode makes it).
TEST(MistakesTest, TemplateWithoutMarkBeginsNoRotation) {
  const struct {
    const char* name;
    bool file;
    std::string before;
  } cases[] = {
      {"no state file", false, ""},
      {"an empty state file", true, ""},
      {"after a history report", true, kAfterHistory},
  };
  for (const auto& c : cases) {
    for (bool dry : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (dry ? ", dry run" : ""));
      TempDir dir;
      if (c.file) WriteFile(dir.File("Tavisel.dat"), c.before);
      RunResult result = RunTavisel(dir.path, RunAt({"echo ran"}, dry));
      EXPECT_EQ(result.output, kBanner + "Last Code was at 00:00 on 01/01/72\r\n" +
                                   Echo("echo ran") + (dry ? "" : "ran\n"));
      EXPECT_EQ(result.errors, kNoCodeLine);
      EXPECT_EQ(result.status, 0);
      if (dry && !c.file) {
        EXPECT_FALSE(testing_support::Exists(dir.File("Tavisel.dat")));
      } else {
        EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), c.before);
      }
    }
  }
}

// --no-create, in every mode: where no rotation has begun (no state file, an empty one, or one
// that only a history report wrote) the mode fails with "File not found" and creates, writes and
// runs nothing, naming the folder and the option; --check, --list and --pick fail as they fail
// on a file they cannot read (3). Where a rotation has begun, each mode is as without it.
TEST(MistakesTest, NoCreateBeginsNoRotation) {
  const struct {
    const char* name;
    bool file;
    std::string before;
    std::string where;  // "": a rotation has begun
  } kFolders[] = {
      {"a new folder", false, "", "no Tavisel.dat in DIR"},
      {"an empty state file", true, "", "Tavisel.dat in DIR holds no rotation yet"},
      {"after a history report", true, kAfterHistory, "Tavisel.dat in DIR holds no rotation yet"},
      {"a rotation begun", true, kHistory, ""},
  };
  const struct {
    std::vector<std::string> args;
    bool reports;  // a report on standard output, and the error number as status
    bool unknown;  // the one line of --check
  } kModes[] = {
      {{"echo @ >ran"}, true, false},   {{"-n", "echo @ >ran"}, true, false},
      {{"/HISTORY"}, true, false},      {{}, true, false},
      {{"--check", "1h"}, false, true}, {{"--list"}, false, false},
      {{"--pick", "0"}, false, false},
  };
  for (const auto& folder : kFolders) {
    for (const auto& mode : kModes) {
      SCOPED_TRACE(std::string(folder.name) + ", " + (mode.args.empty() ? "" : mode.args[0]));
      TempDir dir;
      TempDir plain_dir;
      for (const TempDir* each : {&dir, &plain_dir}) {
        if (folder.file) WriteFile(each->File("Tavisel.dat"), folder.before);
      }
      RunOptions options = RunAt(mode.args, false);
      RunResult plain = RunTavisel(plain_dir.path, options);
      options.args.insert(options.args.begin(), "--no-create");
      RunResult result = RunTavisel(dir.path, options);
      if (folder.where.empty()) {
        EXPECT_EQ(result.output, plain.output);
        EXPECT_EQ(result.errors, plain.errors);
        EXPECT_EQ(result.status, plain.status);
        EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), ReadFile(plain_dir.File("Tavisel.dat")));
        continue;
      }
      std::string line = folder.where + "; --no-create starts no new rotation\n";
      std::string output = mode.reports ? Report("File not found") : "";
      if (mode.unknown) output = "UNKNOWN: " + line;
      EXPECT_EQ(FolderAsDir(WithoutLocation(result.output), dir.path), output);
      EXPECT_EQ(FolderAsDir(result.errors, dir.path), "tavisel: " + line);
      EXPECT_EQ(result.status, mode.reports ? 53 : 3);
      EXPECT_FALSE(testing_support::Exists(dir.File("ran")));
      if (folder.file) {
        EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), folder.before);
      } else {
        EXPECT_FALSE(testing_support::Exists(dir.File("Tavisel.dat")));
      }
    }
  }
}

// The dry run's failure is the run's own, byte for byte, location included.
TEST(MistakesTest, DryRunFailsAsTheRunWould) {
  for (const MistakeCase& c : kCases) {
    // Rows are picked by their first word, so a new dry-run row belongs here only if the real run
    // fails in the same way.
    if (c.args.empty() || c.args[0] != "-n") continue;
    SCOPED_TRACE(c.name);
    TempDir dry_dir;
    // Two folders, set up alike by RunCase, so that the first run cannot change what the second
    // finds.
    TempDir real_dir;
    MistakeCase real = c;
    real.args.erase(real.args.begin());
    RunResult dry = RunCase(c, dry_dir);
    RunResult run = RunCase(real, real_dir);
    EXPECT_EQ(dry.output, run.output);
    EXPECT_EQ(dry.errors, run.errors);
    EXPECT_EQ(dry.status, run.status);
  }
}

}  // namespace
