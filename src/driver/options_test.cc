// Options of the real binary: what each writes, its exit status, and that it leaves the state
// file as it was (or absent).
#include "driver/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/help.h"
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

// Starts with the quote that closes the option's name, so a row puts "tavisel: unknown option '"
// and the word in front, as with '-x. It holds the rest of that line and the whole second line.
const std::string kUnknownOption =
    "' (a template that starts with - goes after --)\ntavisel: see 'tavisel --help'\n";
// The leading line feed ends the line of the problem itself; the pointer to the help is a line of
// its own with its own "tavisel: " prefix.
const std::string kSeeHelp = "\ntavisel: see 'tavisel --help'\n";
// Position 14, and a last run on 3 November 1992 at 10:15.
const std::string kFixture = ControlRecord(" 14  ") + std::string(" 7613 615 ");

// One run of the binary and all that it must leave behind. Both streams are compared whole, so a
// stray extra line fails a row as much as a missing one; status 5 is the exception, see the loop.
struct OptionCase {
  const char* name;
  std::vector<std::string> args;
  std::string fixture;  // "": no state file
  // Standard output, with the test's folder written as DIR. It stays "" in a row of status 5,
  // where it is not compared.
  std::string output;
  std::string errors;
  int status;
};

TEST(OptionsTest, OptionsTouchNoStateFile) {
  const std::string kVersionLine = "tavisel 1.1.0\n";
  // Two families of refusal differ here. A plain problem exits with 2 and leaves standard output
  // empty. A problem with the AGE of --check, or with words after it, exits with 3 and also prints
  // an UNKNOWN line on standard output. "--check goes alone" is of the first kind: after -n the
  // mode is no longer kCommandText, so ReadOptions refuses before ReadCheck is called.
  const OptionCase cases[] = {
      {"version", {"--version"}, "", kVersionLine, "", 0},
      {"version, short", {"-V"}, "", kVersionLine, "", 0},
      {"version over a state file", {"-V"}, kFixture, kVersionLine, "", 0},
      {"dry run on no state file",
       {"-n", "cp a set-@"},
       "",
       kBanner +
           std::string("Last Code was at 00:00 on 01/01/72\r\nCommand is \"cp a set-1\"\r\n") +
           "Code 1 holds no complete copy yet.\r\n",
       testing_support::kNewRotation,
       0},
      {"dry run at position 14",
       {"--dry-run", "cp", "a b", "set-@"},
       kFixture,
       kBanner + std::string("Last Code was at 10:15 on 03/11/92\r\n") +
           "Command is \"cp 'a b' set-7\"\r\nCode 7 holds no complete copy yet.\r\n",
       "",
       0},
      {"dry run of a template without @, which replaces no copy",
       {"-n", "cp a b"},
       kFixture,
       kBanner + std::string("Last Code was at 10:15 on 03/11/92\r\n") +
           "Command is \"cp a b\"\r\n",
       "tavisel: the template has no @, so this run makes no copy behind any code and leaves "
       "Tavisel.dat as it was\n",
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
      {"check after a dry run",
       {"-n", "--check", "1h"},
       "",
       "",
       "tavisel: --check goes alone" + kSeeHelp,
       2},
      {"check joined to its age",
       {"--check=36h"},
       "",
       "STALE: no complete copy; no Tavisel.dat in DIR\n",
       "",
       1},
      {"check with more",
       {"--check", "1h", "x"},
       "",
       "UNKNOWN: --check takes nothing after its AGE\n",
       "tavisel: --check takes nothing after its AGE" + kSeeHelp,
       3},
      {"list with more",
       {"--list", "x"},
       kFixture,
       "",
       "tavisel: --list takes nothing after it" + kSeeHelp,
       2},
      {"history with more",
       {"--history", "/history"},
       "",
       "",
       "tavisel: --history takes nothing after it" + kSeeHelp,
       2},
      {"dry run of the history option",
       {"-n", "--history"},
       "",
       "",
       "tavisel: --list, --pick and --history go alone" + kSeeHelp,
       2},
      {"pick without a WHEN",
       {"--pick"},
       kFixture,
       "",
       "tavisel: --pick needs a WHEN, such as 3d or 2027-01-19" + kSeeHelp,
       2},
      {"pick with more",
       {"--pick=3d", "x"},
       "",
       "",
       "tavisel: --pick takes nothing after its WHEN" + kSeeHelp,
       2},
  };
  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // An empty fixture means that no file is made, not that an empty one is; the check at the end
    // relies on that difference.
    if (!c.fixture.empty()) WriteFile(dir.File("Tavisel.dat"), c.fixture);
    RunOptions options;
    options.args = c.args;
    RunResult result = RunTavisel(dir.path, options);
    // The failure report is only searched for its message and module, while the line on standard
    // error is still compared whole below.
    if (c.status == 5) {
      EXPECT_NE(result.output.find("Illegal function call in module TAVISEL"), std::string::npos);
    } else {
      // The temporary folder's path is replaced by DIR, so that a row such as "no Tavisel.dat in
      // DIR" can hold fixed text.
      EXPECT_EQ(testing_support::FolderAsDir(result.output, dir.path), c.output);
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

// The dry run says which copy the run would replace: position 14 takes code 7 (record 10).
TEST(OptionsTest, DryRunTellsTheCopyItWouldReplace) {
  const struct {
    const char* name;
    // Ten bytes: the day, counted with 1972-01-01 as 1, then the minute of that day. "20108 120 "
    // is 2027-01-19 at 02:00.
    std::string record;
    std::string line;
  } cases[] = {
      {"a complete copy", "20108 120 ",
       "This run replaces the copy of code 7, made 2027-01-19T02:00, 13 days old.\r\n"},
      {"a copy of today", "20121 60  ",
       "This run replaces the copy of code 7, made 2027-02-01T01:00, 1 hour old.\r\n"},
      {"a failed command's empty record", testing_support::kReset,
       "Code 7 holds no complete copy yet.\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // Records are ten bytes each. The fixture fills records 1 and 2, and 70 zero bytes fill 3 to
    // 9, so the case's record lands at offset 90 as record 10. Another length of padding would
    // move it away from code 7.
    std::string fixture = kFixture + std::string(70, '\0') + c.record;
    WriteFile(dir.File("Tavisel.dat"), fixture);
    RunOptions options;
    options.args = {"-n", "tar -czf docs-@.tgz docs"};
    // The ages in the expected lines depend on this clock: day 20121 less day 20108, both at
    // 02:00, gives 13 days, and 01:00 to 02:00 gives 1 hour.
    options.clock = "2027-02-01 02:00:00";
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.output, kBanner + std::string("Last Code was at 10:15 on 03/11/92\r\n") +
                                 "Command is \"tar -czf docs-7.tgz docs\"\r\n" + c.line);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.status, 0);
    // Compared with the padded fixture, so the record of the copy named in the output must survive
    // too.
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), fixture);
  }
}

TEST(OptionsTest, HelpIsPlainTextOnStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    SCOPED_TRACE(option);
    TempDir dir;
    RunOptions options;
    // The unknown option comes second on purpose: ReadOptions returns at the help option and never
    // reaches it, so no error is reported.
    options.args = {option, "--bogus"};
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.output, HelpText());
    // HelpText() is the program's own text, so equality with it alone would not show that the help
    // begins properly; this and the next two checks look at the words themselves.
    EXPECT_EQ(result.output.compare(0, 15, "Usage: tavisel "), 0);
    // The help ends its lines with a bare line feed, unlike the run's own lines, which end with
    // \r\n.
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
  // ReadOptions steps past "--" and sets first_word to 2, so the template is "-x @". Without "--"
  // the same word would be refused as an unknown option.
  options.args = {"--", "-x", "@"};
  // This is a real run, not a dry one, so the command interpreter is replaced by a program that
  // does nothing and succeeds.
  options.env = {"COMSPEC=/bin/true"};
  RunResult result = RunTavisel(dir.path, options);
  // The expected line is 19 bytes long with its \r\n; what comes before it is not compared. With
  // no state file the run starts at code 1, which takes the place of @.
  EXPECT_EQ(result.output.substr(result.output.size() - 19), "Command is \"-x 1\"\r\n");
  EXPECT_EQ(result.status, 0);
  // Here the state file must appear: the run was carried out and recorded position 1 in the first
  // ten bytes.
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")).substr(0, 10), ControlRecord(" 1   "));
}

}  // namespace
