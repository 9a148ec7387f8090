// The freshness check of the real binary on fixture files, with the clock set: its one line,
// its exit status, and the state file's bytes and time stamps left as they were.
#include "history/freshness.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/binary.h"

namespace {

using testing_support::ControlRecord;
using testing_support::kNobody;
using testing_support::kReset;
using testing_support::kZeros;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::TempDir;
using testing_support::WriteFile;

const std::string kNow = "2026-12-22 10:15:00";  // day 20080, minute 615

// The control and last-run records, then code records 0 to 9 as given (the rest reset).
std::string StateFile(const std::vector<std::string>& codes) {
  // The file is a run of ten-byte records: control at 0, last run at 10, code n at 20 + 10n, so
  // code 3 starts at byte 50. A stamp is five bytes of day, then five of minutes.
  std::string file = ControlRecord(" 17  ") + "20080 615 ";
  // Nothing is padded here, so the length of an entry decides where the records after it fall.
  // Entries past the tenth are ignored.
  for (size_t i = 0; i < 10; ++i) file += i < codes.size() ? codes[i] : kReset;
  return file;
}

// One run of the check against one state file, with the clock at kNow.
struct CheckCase {
  const char* name;
  // When false, no state file is written, content is ignored, and the run must not create one
  // either.
  bool file;
  std::string content;
  std::string age;
  // The expected output without its line end; DIR stands for the case's temporary folder.
  std::string line;
  int status;
};

TEST(FreshnessTest, NewestCompleteCopyAgainstTheLimit) {
  // Ages are minutes back from day 20080, minute 615. For 2d the limit is 2880: stamp 20078 615 is
  // exactly 2880 old and passes, 20078 614 is 2881 and is stale. The text rounds down, so 615
  // minutes read as 10 hours. In the case of the newest not being the highest code, minute 540
  // must beat 59, which as text would sort after it, and the older day's 1439 must not win on its
  // minutes.
  const CheckCase cases[] = {
      {"no file", false, "", "36h", "STALE: no complete copy; no Tavisel.dat in DIR", 1},
      {"empty file", true, "", "36h",
       "STALE: no complete copy; Tavisel.dat in DIR holds no rotation yet", 1},
      {"a file that only a history report wrote", true,
       std::string(20, '\0') + StateFile({}).substr(20), "36h",
       "STALE: no complete copy; Tavisel.dat in DIR holds no rotation yet", 1},
      {"only codes without a copy", true, StateFile({}), "36h", "STALE: no complete copy", 1},
      {"ten minutes against an hour", true, StateFile({kReset, kReset, kReset, "20080 605 "}), "1h",
       "OK: newest complete copy is code 3, 22/12/26 10:05, 10 minutes old", 0},
      {"two days against 36 hours", true, StateFile({kReset, kReset, "20078 600 "}), "36h",
       "STALE: newest complete copy is code 2, 20/12/26 10:00, 2 days old (limit 36 hours)", 1},
      {"exactly at the limit", true, StateFile({"20078 615 "}), "2d",
       "OK: newest complete copy is code 0, 20/12/26 10:15, 2 days old", 0},
      {"a minute past the limit", true, StateFile({"20078 614 "}), "2d",
       "STALE: newest complete copy is code 0, 20/12/26 10:14, 2 days old (limit 2 days)", 1},
      {"a week against two weeks", true, StateFile({"20073 615 "}), "2w",
       "OK: newest complete copy is code 0, 15/12/26 10:15, 7 days old", 0},
      {"three weeks against two weeks", true, StateFile({"20059 615 "}), "2w",
       "STALE: newest complete copy is code 0, 01/12/26 10:15, 21 days old (limit 2 weeks)", 1},
      {"six hours are hours, not a day", true, StateFile({"20080 255 "}), "1h",
       "STALE: newest complete copy is code 0, 22/12/26 04:15, 6 hours old (limit 1 hour)", 1},
      {"a day and a half are hours", true, StateFile({"20079 255 "}), "2d",
       "OK: newest complete copy is code 0, 21/12/26 04:15, 30 hours old", 0},
      {"a stamp of this very minute", true, StateFile({"20080 615 "}), "1h",
       "OK: newest complete copy is code 0, 22/12/26 10:15, 0 minutes old", 0},
      {"a tie goes to the code the history lists first", true,
       StateFile({kReset, kReset, "20080 600 ", kReset, kReset, "20080 600 "}), "1h",
       "OK: newest complete copy is code 2, 22/12/26 10:00, 15 minutes old", 0},
      {"yesterday evening", true, StateFile({"20079 1335"}), "12h",
       "OK: newest complete copy is code 0, 21/12/26 22:15, 12 hours old", 0},
      {"a stamp in the future", true, StateFile({"20080 665 "}), "90m",
       "OK: newest complete copy is code 0, 22/12/26 11:05, 50 minutes in the future", 0},
      {"the newest is not the highest code", true,
       StateFile({"20079 600 ", "20080 540 ", kReset, "20080 59  ", kReset, "20076 1439"}), "2h",
       "OK: newest complete copy is code 1, 22/12/26 09:00, 1 hour old", 0},
      {"a stamp at midnight counts", true, StateFile({"20080 0   "}), "1d",
       "OK: newest complete copy is code 0, 22/12/26 00:00, 10 hours old", 0},
      {"negative minutes are no copy", true, StateFile({"20080 -5   "}), "1d",
       "STALE: no complete copy", 1},
      {"minutes never written are no copy", true, StateFile({"20080     "}), "1d",
       "STALE: no complete copy", 1},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string path = dir.File("Tavisel.dat");
    // Any fixed time will do, so long as a write during the run would replace it with another.
    const auto old_time = std::filesystem::file_time_type() + std::chrono::hours(1000);
    if (c.file) {
      WriteFile(path, c.content);
      // Set after the content, since writing the file sets its time anew.
      std::filesystem::last_write_time(path, old_time);
    }
    RunOptions options;
    options.args = {"--check", c.age};
    options.clock = kNow;
    RunResult result = RunTavisel(dir.path, options);
    // The folder's path differs from run to run, so it is replaced before comparing.
    EXPECT_EQ(testing_support::FolderAsDir(result.output, dir.path), c.line + "\n");
    // STALE is an answer, not a failure: standard error stays empty for status 1 as for 0.
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.status, c.status);
    // Without a file there are no bytes or times to compare, and asking for the time of a missing
    // file would throw.
    if (!c.file) {
      EXPECT_FALSE(testing_support::Exists(path));
      continue;
    }
    EXPECT_EQ(ReadFile(path), c.content);
    EXPECT_EQ(std::filesystem::last_write_time(path), old_time);
  }
}

// Ages count the real time elapsed: the stored local time is read through the zone's rules. The
// zone is central European time, given by its rule so that no zone files need be installed;
// there summer time begins on 28 March 2027 at 02:00 and ends on 31 October 2027 at 03:00, when
// 02:00 to 02:59 are shown twice; a stamp there counts as the first showing, and the test clock
// tells the second by its offset. A stamp more than a day ahead of the clock is no age at all.
TEST(FreshnessTest, AgesAreRealTimeAcrossSummerTime) {
  // In this notation the sign is reversed: CET-1 is one hour ahead of UTC. M3.5.0 and M10.5.0 are
  // the last Sundays of March and October.
  const char* const kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
  // In spring, 01:50 is 00:50 UTC and 03:10 is 01:10 UTC: 20 minutes, where subtracting the clock
  // faces gives 80 and would break the 30m limit. In autumn, the first 02:50 is 00:50 UTC and
  // 02:35 +0100 is 01:35 UTC: 45 minutes, not -15. The last cases bracket the day ahead: -1440 is
  // still OK, -1441 is UNKNOWN, though both read as 24 hours.
  const struct {
    const char* name;
    const char* zone;
    // An offset after the time picks one of two equal clock readings; without it the zone's rule
    // decides.
    std::string clock;
    std::string stamp;  // of code 0
    std::vector<std::string> args;
    // The whole of standard output, line end included.
    std::string output;
    int status;
  } cases[] = {
      {"an hour skipped in spring",
       kCentralEurope,
       "2027-03-28 03:10:00",
       "20176 110 ",
       {"--check", "30m"},
       "OK: newest complete copy is code 0, 28/03/27 01:50, 20 minutes old\n",
       0},
      {"listed too",
       kCentralEurope,
       "2027-03-28 03:10:00",
       "20176 110 ",
       {"--list"},
       "0\t2027-03-28T01:50\t20\n",
       0},
      {"a day over the change has 23 hours",
       kCentralEurope,
       "2027-03-28 10:00:00",
       "20175 600 ",
       {"--list"},
       "0\t2027-03-27T10:00\t1380\n",
       0},
      {"an hour shown twice in autumn",
       kCentralEurope,
       "2027-10-31 02:35:00 +0100",
       "20393 170 ",
       {"--check", "1h"},
       "OK: newest complete copy is code 0, 31/10/27 02:50, 45 minutes old\n",
       0},
      {"a day over it has 25 hours",
       kCentralEurope,
       "2027-11-01 01:00:00",
       "20393 60  ",
       {"--list"},
       "0\t2027-10-31T01:00\t1500\n",
       0},
      {"a whole day ahead is a clock set back",
       "UTC",
       "2027-01-19 10:15:00",
       "20109 615 ",
       {"--check", "1h"},
       "OK: newest complete copy is code 0, 20/01/27 10:15, 24 hours in the future\n",
       0},
      {"more is a wrong clock",
       "UTC",
       "2027-01-19 10:15:00",
       "20109 616 ",
       {"--check", "1h"},
       "UNKNOWN: newest complete copy is code 0, 20/01/27 10:16, 24 hours in the future; the "
       "clock or the stamp is wrong\n",
       3},
      {"years ahead",
       "UTC",
       "2027-01-19 10:15:00",
       "36525 600 ",
       {"--check", "36h"},
       "UNKNOWN: newest complete copy is code 0, 31/12/71 10:00, 16416 days in the future; the "
       "clock or the stamp is wrong\n",
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), StateFile({c.stamp}));
    RunOptions options;
    options.args = c.args;
    options.clock = c.clock;
    options.env = {std::string("TZ=") + c.zone};
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.output, c.output);
    // The text after "UNKNOWN: ", line end included. List lines hold no space; there npos + 1
    // wraps to 0 and the whole line is taken, which does no harm as only status 3 uses it.
    std::string reason = c.output.substr(c.output.find(' ') + 1);
    EXPECT_EQ(result.errors, c.status == 3 ? "tavisel: " + reason : "");
    EXPECT_EQ(result.status, c.status);
  }
}

// A monitor reads the one line, and 3 as a check that could not run.
TEST(FreshnessTest, BadAgeIsUnknown) {
  // A sign and an unknown unit are among the refused forms. The folder has no state file, yet the
  // answer is not "STALE: no complete copy": the age is judged before any copy is looked for.
  for (const char* age : {"-1h", "2y", ""}) {
    SCOPED_TRACE(age);
    TempDir dir;
    RunOptions options;
    options.args = {"--check", age};
    RunResult result = RunTavisel(dir.path, options);
    std::string problem =
        std::string("--check: '") + age + "' is no AGE; give a whole number and m, h, d or w\n";
    EXPECT_EQ(result.output, "UNKNOWN: " + problem);
    // The pointer to the help goes to standard error alone, so that the monitor still gets a
    // single line.
    EXPECT_EQ(result.errors, "tavisel: " + problem + "tavisel: see 'tavisel --help'\n");
    EXPECT_EQ(result.status, 3);
    EXPECT_FALSE(testing_support::Exists(dir.File("Tavisel.dat")));
  }
}

// A monitoring account that may only read the file can check it; the history report in the
// same place still wants to reset a record that was never written, and fails as designed.
TEST(FreshnessTest, ReaderWhoMayNotWriteCanCheck) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  // Code 1's zeros are the record never written: the check passes over it, the history report
  // tries to reset it.
  std::string content = StateFile({"20080 600 ", kZeros});
  WriteFile(path, content);
  std::filesystem::permissions(path, std::filesystem::perms(0444));
  // Others may enter the folder and reach the file, but not write in it.
  std::filesystem::permissions(dir.path, std::filesystem::perms(0755));
  RunOptions check;
  check.args = {"--check", "1h"};
  check.clock = kNow;
  // File modes do not bind root, so the run needs an ordinary user for them to count.
  check.uid = kNobody;
  RunResult result = RunTavisel(dir.path, check);
  EXPECT_EQ(result.output, "OK: newest complete copy is code 0, 22/12/26 10:00, 15 minutes old\n");
  EXPECT_EQ(result.status, 0);
  // Same clock and user as the check, so only the mode differs.
  RunOptions history = check;
  history.args = {"/HISTORY"};
  RunResult report = RunTavisel(dir.path, history);
  EXPECT_NE(report.output.find("Path/File access error in module TAVISEL"), std::string::npos);
  EXPECT_EQ(report.status, 75);
  // Compared after both runs: the failed reset must not have changed a byte either.
  EXPECT_EQ(ReadFile(path), content);
}

// A file that is there but cannot be read must give 3, not the 1 of a missing copy, since nothing
// is known of the copies' age.
TEST(FreshnessTest, UnreadableFileIsUnknown) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, StateFile({"20080 600 "}));
  std::filesystem::permissions(path, std::filesystem::perms::none);
  // The folder stays open to others, so that the refusal comes from the file itself.
  std::filesystem::permissions(dir.path, std::filesystem::perms(0755));
  RunOptions options;
  options.args = {"--check", "1h"};
  options.uid = kNobody;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.output, "UNKNOWN: Tavisel.dat: Permission denied\n");
  // The two streams are captured apart, so the reason appears on both.
  EXPECT_EQ(result.errors, "tavisel: Tavisel.dat: Permission denied\n");
  EXPECT_EQ(result.status, 3);
}

}  // namespace
