// -C DIR of the real binary: every mode runs as if started in DIR.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testing/binary.h"

namespace {

using testing_support::Exists;
using testing_support::FolderAsDir;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::TempDir;
using testing_support::WriteFile;

// Position 4, the last run on 2 November 1992 at 10:00, code 4 holding a copy, code 0 never
// written (so that the history report writes its record).
const std::string kFixture =
    "v1.1  4   " + std::string(" 7612 600 ") + std::string(30, '\0') + " 7612 600 ";

RunOptions WithArgs(std::vector<std::string> args) {
  RunOptions options;
  options.args = std::move(args);
  options.env = {"COMSPEC=/bin/sh"};
  options.clock = "1992-11-03 10:15:00";
  return options;
}

bool IsEmptyFolder(const std::string& path) {
  return std::filesystem::is_empty(std::filesystem::path(path));
}

// The run started elsewhere with -C gives the same bytes and leaves the same files as the run
// started in the folder itself.
TEST(FolderOptionTest, EveryModeRunsAsIfStartedThere) {
  const std::vector<std::vector<std::string>> modes = {
      {"echo @ > ran"}, {"/HISTORY"},  {},         {"-n", "echo @ > ran"}, {"--check", "36h"},
      {"--version"},    {"--history"}, {"--list"}, {"--pick", "0"},
  };
  for (const std::vector<std::string>& args : modes) {
    SCOPED_TRACE(args.empty() ? "the usage screen" : args.back());
    TempDir elsewhere;
    TempDir there;
    TempDir itself;
    WriteFile(there.File("Tavisel.dat"), kFixture);
    WriteFile(itself.File("Tavisel.dat"), kFixture);
    std::vector<std::string> with_folder = {"-C", there.path};
    with_folder.insert(with_folder.end(), args.begin(), args.end());
    RunResult from_elsewhere = RunTavisel(elsewhere.path, WithArgs(with_folder));
    RunResult from_itself = RunTavisel(itself.path, WithArgs(args));
    EXPECT_EQ(from_elsewhere.output, from_itself.output);
    EXPECT_EQ(FolderAsDir(from_elsewhere.errors, there.path),
              FolderAsDir(from_itself.errors, itself.path));
    EXPECT_EQ(from_elsewhere.status, from_itself.status);
    EXPECT_EQ(ReadFile(there.File("Tavisel.dat")), ReadFile(itself.File("Tavisel.dat")));
    EXPECT_EQ(ReadFile(there.File("ran")), ReadFile(itself.File("ran")));
    EXPECT_TRUE(IsEmptyFolder(elsewhere.path));
  }
}

TEST(FolderOptionTest, FolderThatCannotBeEnteredCreatesNothing) {
  const std::string kMissing = "tavisel: cannot enter missing: No such file or directory\n";
  struct {
    const char* name;
    std::vector<std::string> args;
    std::string output;
    std::string errors;
    int status;
  } cases[] = {
      {"a backup run", {"-C", "missing", "echo @ > ran"}, "", kMissing, 2},
      {"the usage screen", {"-C", "missing"}, "", kMissing, 2},
      {"a check",
       {"--directory=missing", "--check", "36h"},
       "UNKNOWN: cannot enter missing: No such file or directory\n",
       kMissing,
       3},
      {"no folder", {"-C"}, "", "tavisel: -C needs a folder\ntavisel: see 'tavisel --help'\n", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    RunResult result = RunTavisel(dir.path, WithArgs(c.args));
    EXPECT_EQ(result.output, c.output);
    EXPECT_EQ(result.errors, c.errors);
    EXPECT_EQ(result.status, c.status);
    EXPECT_TRUE(IsEmptyFolder(dir.path));
  }
}

// As with make and git, each -C is taken from the folder the one before entered.
TEST(FolderOptionTest, EachFolderIsTakenFromTheOneBefore) {
  TempDir absolute;
  struct {
    std::vector<std::string> args;
    std::string state_file;  // below the folder the run starts in; "": in `absolute`
  } cases[] = {
      {{"-C", "a", "-C", "b", "true @"}, "a/b/Tavisel.dat"},
      {{"-Ca", "--directory", "b", "/HISTORY"}, "a/b/Tavisel.dat"},
      {{"-C", "a", "-C", "..", "-C", "a/b", "true @"}, "a/b/Tavisel.dat"},
      {{"-C", "a", "-C", absolute.path, "true @"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[1]);
    TempDir dir;
    std::filesystem::create_directories(dir.File("a/b"));
    std::filesystem::remove(absolute.File("Tavisel.dat"));
    EXPECT_EQ(RunTavisel(dir.path, WithArgs(c.args)).status, 0);
    EXPECT_TRUE(
        Exists(c.state_file.empty() ? absolute.File("Tavisel.dat") : dir.File(c.state_file)));
    EXPECT_FALSE(Exists(dir.File("Tavisel.dat")));
    EXPECT_FALSE(Exists(dir.File("a/Tavisel.dat")));
  }
}

}  // namespace
