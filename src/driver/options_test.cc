// Options of the real binary: what each writes, its exit status, and that it leaves the state
// file as it was (or absent).
#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/binary.h"

namespace {

using testing_support::kBanner;
using testing_support::kZeros;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kUnknownOption =
    "' (a template that starts with - goes after --)\ntavisel: see 'tavisel --help'\n";
const std::string kSeeHelp = "\ntavisel: see 'tavisel --help'\n";
// Position 14, and a last run on 3 November 1992 at 10:15.
const std::string kFixture = "v1.1  14  " + std::string(" 7613 615 ");

struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  std::string fixture;  // "": no state file
  std::string output;
  std::string errors;
  int status;
};

TEST(OptionsTest, OptionsTouchNoStateFile) {
  const std::string kVersionLine = "tavisel 1.1.0\n";
  const OptionCase cases[] = {
      {"version", {"--version"}, "", kVersionLine, "", 0},
      {"version, short", {"-V"}, "", kVersionLine, "", 0},
      {"version over a state file", {"-V"}, kFixture, kVersionLine, "", 0},
      {"dry run on no state file",
       {"-n", "cp a set-@"},
       "",
       kBanner + std::string("Last Code was at 00:00 on 01/01/72\r\nCommand is \"cp a set-1\"\r\n"),
       testing_support::kNewRotation,
       0},
      {"dry run at position 14",
       {"--dry-run", "cp", "a b", "set-@"},
       kFixture,
       kBanner + std::string("Last Code was at 10:15 on 03/11/92\r\n") +
           "Command is \"cp 'a b' set-7\"\r\n",
       "",
       0},
      {"dry run of a command too long",
       {"-n", "echo " + std::string(120, 'x')},
       kFixture,
       "",
       "tavisel: the command is 125 bytes; at most 124 fit\n",
       5},
      {"dry run without a template",
       {"-n"},
       "",
       "",
       "tavisel: --dry-run needs a command template" + kSeeHelp,
       2},
      {"dry run of the history",
       {"-n", "/history"},
       kFixture,
       "",
       "tavisel: --dry-run takes a command template" + kSeeHelp,
       2},
      {"unknown short option", {"-x"}, "", "", "tavisel: unknown option '-x" + kUnknownOption, 2},
      {"unknown long option",
       {"--bogus", "cp a set-@"},
       kFixture,
       "",
       "tavisel: unknown option '--bogus" + kUnknownOption,
       2},
      {"check without an age",
       {"--check"},
       "",
       "UNKNOWN: --check needs an AGE, such as 36h\n",
       "tavisel: --check needs an AGE, such as 36h" + kSeeHelp,
       3},
      {"check with more",
       {"--check", "1h", "x"},
       "",
       "UNKNOWN: --check takes nothing after its AGE\n",
       "tavisel: --check takes nothing after its AGE" + kSeeHelp,
       3},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    if (!c.fixture.empty()) WriteFile(dir.File("Tavisel.dat"), c.fixture);
    RunOptions options;
    options.args = c.args;
    RunResult result = RunTavisel(dir.path, options);
    if (c.status == 5) {
      EXPECT_NE(result.output.find("Illegal function call in module TAVISEL"), std::string::npos);
    } else {
      EXPECT_EQ(result.output, c.output);
    }
    EXPECT_EQ(testing_support::FolderAsDir(result.errors, dir.path), c.errors);
    EXPECT_EQ(result.status, c.status);
    if (c.fixture.empty()) {
      EXPECT_FALSE(testing_support::Exists(dir.File("Tavisel.dat")));
    } else {
      EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), c.fixture);
    }
  }
}

TEST(OptionsTest, HelpIsPlainTextOnStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    RunOptions options;
    options.args = {option, "--bogus"};
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.output, HelpText());
    EXPECT_EQ(result.output.compare(0, 15, "Usage: tavisel "), 0);
    EXPECT_EQ(result.output.find('\r'), std::string::npos);
    EXPECT_NE(result.output.find("man tavisel"), std::string::npos);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(testing_support::Exists(dir.File("Tavisel.dat")));
  }
}

// After "--" a template that starts with "-" is a template like any other.
TEST(OptionsTest, TemplateAfterTheEndOfTheOptions) {
  TempDir dir;
  RunOptions options;
  options.args = {"--", "-x", "@"};
  options.env = {"COMSPEC=/bin/true"};
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.output.substr(result.output.size() - 19), "Command is \"-x 1\"\r\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(0, 10), "v1.1  1   ");
}

TEST(OptionsTest, AgeLimits) {
  struct {
    const char* text;
    bool valid;
    int minutes;
    const char* words;
  } cases[] = {
      {"90m", true, 90, "90 minutes"},
      {"36h", true, 2160, "36 hours"},
      {"36", true, 2160, "36 hours"},
      {"2d", true, 2880, "2 days"},
      {"1d", true, 1440, "1 day"},
      {"1m", true, 1, "1 minute"},
      {"0h", true, 0, "0 hours"},
      {"-1h", false, 0, ""},
      {"2w", false, 0, ""},
      {"", false, 0, ""},
      {"h", false, 0, ""},
      {"1.5h", false, 0, ""},
      {"36hh", false, 0, ""},
      {"99999999d", false, 0, ""},
  };
  for (const auto& c : cases) {
    int minutes = -1;
    std::string words;
    EXPECT_EQ(ReadAgeLimit(c.text, &minutes, &words), c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(minutes, c.minutes) << c.text;
    EXPECT_EQ(words, c.words) << c.text;
  }
}

}  // namespace
