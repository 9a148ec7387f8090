// --list and --pick of the real binary on fixture files, with the clock set: their lines, exit
// statuses and plain lines, and the state file's bytes, mode and time stamp left as they were,
// for its owner and for a user who may only read it.
#include "history/listing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/binary.h"

namespace {

using testing_support::Exists;
using testing_support::kNobody;
using testing_support::kReset;
using testing_support::kZeros;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::TempDir;
using testing_support::WriteFile;

using std::filesystem::perms;

const std::string kNow = "2027-01-19 10:15:00";  // day 20108, minute 615

// The control and last-run records, then code records 0 to 9 as given (the rest reset).
std::string StateFile(const std::vector<std::string>& codes) {
  std::string file = "v1.1  17  20108 540 ";
  for (size_t i = 0; i < 10; ++i) file += i < codes.size() ? codes[i] : kReset;
  return file;
}

// Ties, the ends of a day, a month and a year, both sides of the century window, a stamp of
// 24:00, negative minutes and records never written.
const std::string kMany =
    StateFile({"20108 540 ", "20090 0   ", "20089 1439", "20108 540 ", "10227 1439", "10228 0   ",
               "20107 1440", kReset, "20108 -5  ", kZeros});
const std::string kManyList =
    "0\t2027-01-19T09:00\t75\n"
    "3\t2027-01-19T09:00\t75\n"
    "6\t2027-01-19T00:00\t615\n"
    "1\t2027-01-01T00:00\t26535\n"
    "2\t2026-12-31T23:59\t26536\n"
    "5\t2000-01-01T00:00\t14227815\n"
    "4\t1999-12-31T23:59\t14227816\n";
// The ends of a month and of a leap February, each with 23:59 and with 24:00 of that day.
const std::string kMonthEnds = StateFile({"20058 1439", "20058 1440", "19053 1439", "19053 1440"});
const std::string kOne = StateFile({kReset, kReset, "20108 540 "});
// A clock set back: one stamp 50 minutes ahead of it, and one at the window's last day.
const std::string kAhead = StateFile({"20108 540 ", "20108 665 "});
const std::string kLast = StateFile({"36525 600 "});
// The end of the window's last day, and days after it (2072 is a leap year), which only a
// hand-edited record holds.
const std::string kPastTheWindow = StateFile({"36525 1440", "36526 1   ", "36890 0   "});
const std::string kNoCopy = "tavisel: Tavisel.dat holds no complete copy\n";
const std::string kNoRotation = "tavisel: Tavisel.dat in DIR holds no rotation yet\n";
// A file that only a history report wrote: no control record, every code reset.
const std::string kOnlyResets = std::string(20, '\0') + StateFile({}).substr(20);

struct ListCase {
  const char* name;
  std::string content;  // the state file
  std::vector<std::string> args;
  std::string output;
  std::string errors;
  int status;
};

const ListCase kCases[] = {
    {"list", kMany, {"--list"}, kManyList, "", 0},
    {"list the ends of months",
     kMonthEnds,
     {"--list"},
     "1\t2026-12-01T00:00\t71175\n0\t2026-11-30T23:59\t71176\n"
     "3\t2024-03-01T00:00\t1518375\n2\t2024-02-29T23:59\t1518376\n",
     "",
     0},
    {"list one", kOne, {"--list"}, "2\t2027-01-19T09:00\t75\n", "", 0},
    {"list a stamp ahead",
     kAhead,
     {"--list"},
     "1\t2027-01-19T11:05\t-50\n0\t2027-01-19T09:00\t75\n",
     "",
     0},
    {"list the window's last day", kLast, {"--list"}, "0\t2071-12-31T10:00\t-23640465\n", "", 0},
    {"list past the window",
     kPastTheWindow,
     {"--list"},
     "2\t2072-12-30T00:00\t-24165465\n1\t2072-01-01T00:01\t-23641306\n"
     "0\t2072-01-01T00:00\t-23641305\n",
     "",
     0},
    {"list an empty file", "", {"--list"}, "", kNoRotation, 3},
    {"list a file that only a history report wrote", kOnlyResets, {"--list"}, "", kNoRotation, 3},
    {"list no complete copy", StateFile({kZeros, "20108 -1  "}), {"--list"}, "", kNoCopy, 1},
    {"list no copy whose minutes were never written",
     StateFile({"20108     ", std::string("20108") + kZeros.substr(5)}),
     {"--list"},
     "",
     kNoCopy,
     1},
    {"pick 0 is the newest, the lower code of a tie", kMany, {"--pick", "0"}, "0\n", "", 0},
    {"pick at the exact minute of the age", kMany, {"--pick", "75m"}, "0\n", "", 0},
    {"pick a minute older", kMany, {"--pick", "76m"}, "6\n", "", 0},
    {"pick hours", kMany, {"--pick", "10h"}, "6\n", "", 0},
    {"pick a bare number of hours", kMany, {"--pick=11"}, "1\n", "", 0},
    {"pick days", kMany, {"--pick", "18d"}, "1\n", "", 0},
    {"pick at the exact minute of a time", kMany, {"--pick", "2027-01-19T09:00"}, "0\n", "", 0},
    {"pick a minute before it", kMany, {"--pick", "2027-01-19T08:59"}, "6\n", "", 0},
    {"pick a day: its end", kMany, {"--pick", "2027-01-18"}, "6\n", "", 0},
    {"pick the last day of a year", kMany, {"--pick", "2026-12-31"}, "1\n", "", 0},
    {"pick across the century", kMany, {"--pick", "2026-12-30"}, "5\n", "", 0},
    {"pick the oldest", kMany, {"--pick", "1999-12-31T23:59"}, "4\n", "", 0},
    {"pick before every copy",
     kMany,
     {"--pick", "1999-12-31T23:58"},
     "",
     "tavisel: no complete copy is that old; the oldest is code 4, made 1999-12-31T23:59, 9880 "
     "days old\n",
     1},
    {"pick an age older than every copy",
     kOne,
     {"--pick", "2h"},
     "",
     "tavisel: no complete copy is that old; the oldest is code 2, made 2027-01-19T09:00, 1 hour "
     "old\n",
     1},
    {"pick 0 takes a stamp ahead of the clock", kAhead, {"--pick", "0"}, "1\n", "", 0},
    {"pick an age passes over it", kAhead, {"--pick", "1m"}, "0\n", "", 0},
    {"pick in an empty file", "", {"--pick", "0"}, "", kNoRotation, 3},
    {"pick no complete copy", StateFile({}), {"--pick", "0"}, "", kNoCopy, 1},
    {"pick the window's last day, whole", kLast, {"--pick", "2071-12-31"}, "0\n", "", 0},
    {"pick the last minute of the window", kLast, {"--pick", "2071-12-31T23:59"}, "0\n", "", 0},
    {"pick an hour of the window's last day",
     kLast,
     {"--pick", "2071-12-31T09:59"},
     "",
     "tavisel: no complete copy is that old; the oldest is code 0, made 2071-12-31T10:00, 16416 "
     "days in the future\n",
     1},
};

// An age is the whole minutes that have passed, rounded down, by a clock rounded to the nearest
// second: 59.6 seconds after a stamp are a minute, and a stamp 30 seconds ahead is a minute in
// the future, not none.
TEST(ListingTest, AgesAreWholeMinutesOfAClockRoundedToTheSecond) {
  const struct {
    const char* clock;
    std::string stamp;  // of code 0
    std::string age;
  } cases[] = {
      {"2027-01-19 10:15:59.6", "20108 615 ", "1"},
      {"2027-01-19 10:15:59.4", "20108 615 ", "0"},
      {"2027-01-19 10:15:30", "20108 616 ", "-1"},
      {"2027-01-19 10:16:30", "20108 615 ", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.clock);
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), StateFile({c.stamp}));
    RunOptions options;
    options.args = {"--list"};
    options.clock = c.clock;
    RunResult result = RunTavisel(dir.path, options);
    EXPECT_EQ(result.output, "0\t2027-01-19T10:1" +
                                 std::string(c.stamp == "20108 615 " ? "5" : "6") + "\t" + c.age +
                                 "\n");
  }
}

// Runs a case as the file's owner, then as a user who may only read it (another user when the
// tests run as root), and checks that neither changed the file.
TEST(ListingTest, ListAndPickOnFixtureFiles) {
  for (const ListCase& c : kCases) {
    for (bool reader : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (reader ? ", as a reader" : ", as the owner"));
      TempDir dir;
      std::string path = dir.File("Tavisel.dat");
      WriteFile(path, c.content);
      perms mode = reader ? perms(0444) : perms(0644);
      std::filesystem::permissions(path, mode);
      std::filesystem::permissions(dir.path, perms(0755));
      const auto old_time = std::filesystem::file_time_type() + std::chrono::hours(1000);
      std::filesystem::last_write_time(path, old_time);
      RunOptions options;
      options.args = c.args;
      options.clock = kNow;
      if (reader) options.uid = kNobody;
      RunResult result = RunTavisel(dir.path, options);
      EXPECT_EQ(result.output, c.output);
      EXPECT_EQ(testing_support::FolderAsDir(result.errors, dir.path), c.errors);
      EXPECT_EQ(result.status, c.status);
      EXPECT_EQ(ReadFile(path), c.content);
      EXPECT_EQ(std::filesystem::status(path).permissions(), mode);
      EXPECT_EQ(std::filesystem::last_write_time(path), old_time);
    }
  }
}

// A file that is missing or cannot be read, or a folder that is gone (a cron job's, removed),
// gives 3 and the reason on standard error alone; nothing is created.
TEST(ListingTest, MissingOrUnreadableFileIsStatusThree) {
  const struct {
    const char* name;
    bool file;
    bool folder_gone;
    std::string content;
    std::string errors;
  } cases[] = {
      {"missing", false, false, "", "tavisel: no Tavisel.dat in DIR\n"},
      {"folder gone", false, true, "", "tavisel: Tavisel.dat: No such file or directory\n"},
      {"empty and unreadable", true, false, "", "tavisel: Tavisel.dat: Permission denied\n"},
      {"unreadable", true, false, kOne, "tavisel: Tavisel.dat: Permission denied\n"},
  };
  for (const auto& c : cases) {
    for (const char* option : {"--list", "--pick"}) {
      SCOPED_TRACE(std::string(c.name) + ", " + option);
      TempDir dir;
      std::string path = dir.File("Tavisel.dat");
      if (c.file) {
        WriteFile(path, c.content);
        std::filesystem::permissions(path, perms::none);
      }
      std::filesystem::permissions(dir.path, perms(0755));
      RunOptions options;
      options.args = {option};
      if (options.args[0] == "--pick") options.args.push_back("3d");
      options.clock = kNow;
      // Only the folder's owner may remove it.
      options.uid = c.folder_gone ? -1 : kNobody;
      options.remove_dir = c.folder_gone;
      RunResult result = RunTavisel(dir.path, options);
      EXPECT_EQ(result.output, "");
      EXPECT_EQ(testing_support::FolderAsDir(result.errors, dir.path), c.errors);
      EXPECT_EQ(result.status, 3);
      EXPECT_EQ(Exists(path), c.file);
      if (c.file) {
        // Read back by its owner, who may not read it either unless that is root.
        std::filesystem::permissions(path, perms::owner_read);
        EXPECT_EQ(ReadFile(path), c.content);
      }
    }
  }
}

}  // namespace
