// History reports of the real binary on fixture files, with the clock under control.
#include "history/history.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "testing/binary.h"

namespace {

using testing_support::ControlRecord;
using testing_support::kBanner;
using testing_support::kNobody;
using testing_support::kReset;
using testing_support::kZeros;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::TempDir;
using testing_support::WriteFile;

// Blanks that stand before each "Backup" line in the expected reports.
const std::string k14(14, ' ');

// Runs the binary with /HISTORY in the test's folder at a fixed clock time. A test that needs a
// state file must write it first, and can read the file back afterwards, as the run works on it in
// place.
RunResult History(const TempDir& dir, const std::string& clock) {
  RunOptions options;
  options.args = {"/HISTORY"};
  options.clock = clock;
  return RunTavisel(dir.path, options);
}

// The state file with records 1 and 2 as given and the ten code records after them.
std::string StateFile(const std::string& last_run, const std::vector<std::string>& codes) {
  // The two leading records take 20 bytes and each code record takes 10, so code n starts at byte
  // 20 + 10 * n. Offsets further down, such as 50 for code 3, rest on this.
  std::string file = ControlRecord(" 17  ") + last_run;
  // The number of codes is not checked: fewer than ten give a shorter file, which the last test
  // uses on purpose.
  for (const std::string& record : codes) file += record;
  return file;
}

// The order follows day, then minute, not the code: day 7615 minute 540, day 7615 minute 59, day
// 7614, day 7613. At 10:15, minute 615, code 3 is 615 - 540 = 75 minutes old, shown as 1 Hour, and
// code 4 is 556 minutes old, shown as 9 Hours. Stamps of earlier days count in days.
TEST(HistoryTest, ListsUsedCodesMostRecentFirstAndResetsTheRest) {
  TempDir dir;
  WriteFile(dir.File("Tavisel.dat"),
            StateFile(" 7615 540 ", {kZeros, " 7613 1290", " 7614 600 ", " 7615 540 ", " 7615 59  ",
                                     kReset, kReset, kReset, kReset, kReset}));
  RunResult result = History(dir, "1992-11-05 10:15:00");
  EXPECT_EQ(result.output, kBanner + std::string("Last Code was at 09:00 on 05/11/92\r\n\r\n") +
                               k14 + "Backup 3 at 09:00 on 05/11/92 is 1 Hour Old\r\n" + k14 +
                               "Backup 4 at 00:59 on 05/11/92 is 9 Hours Old\r\n" + k14 +
                               "Backup 2 at 10:00 on 04/11/92 is 1 Day Old\r\n" + k14 +
                               "Backup 1 at 21:30 on 03/11/92 is 2 Days Old\r\n");
  EXPECT_EQ(result.status, 0);
  // Code 0, given as zero bytes, is the one record that changes; the stamps and the records
  // already reset keep their bytes.
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")),
            StateFile(" 7615 540 ", {kReset, " 7613 1290", " 7614 600 ", " 7615 540 ", " 7615 59  ",
                                     kReset, kReset, kReset, kReset, kReset}));
}

// No state file is written beforehand, so the run creates it. With no last run to read, the header
// line shows 00:00 on 01/01/72.
TEST(HistoryTest, EmptyFileListsNothingAndGrowsTo120Bytes) {
  TempDir dir;
  RunResult result = History(dir, "1992-11-05 10:15:00");
  EXPECT_EQ(result.output, kBanner + std::string("Last Code was at 00:00 on 01/01/72\r\n\r\n"));
  std::string state = ReadFile(dir.File("Tavisel.dat"));
  std::string reset_records;
  for (int i = 0; i < 10; ++i) reset_records += kReset;
  // The report writes the ten code records but not the two before them, which read as zero bytes:
  // 20 + 10 * 10 = 120.
  EXPECT_EQ(state, std::string(20, '\0') + reset_records);
}

struct AgeCase {
  const char* name;
  std::string record;  // the code record of code 0
  std::string clock;
  // The text right after "Backup 0 ", with the blank or the minus sign that follows "is".
  std::string line;
};

// A stamp of an earlier day is aged by the difference of the day numbers alone, so two minutes
// across midnight are 1 Day. Otherwise the minutes of the day are subtracted, and from 60 up they
// show as hours rounded down: 750 - 615 = 135 gives 2 Hours. A later minute today goes negative,
// 615 - 700 = -85, with the sign in place of the blank. A later day is not counted in days: day
// 7617 at minute 600 gives 615 - 600 = 15 Minutes.
TEST(HistoryTest, Ages) {
  const AgeCase cases[] = {
      {"Midnight", " 7615 0   ", "1992-11-05 10:15:00", "at 00:00 on 05/11/92 is 10 Hours Old"},
      {"YesterdayLate", " 7614 1439", "1992-11-05 00:01:00", "at 23:59 on 04/11/92 is 1 Day Old"},
      {"Minutes", " 7615 570 ", "1992-11-05 10:15:00", "at 09:30 on 05/11/92 is 45 Minutes Old"},
      {"OneMinute", " 7615 614 ", "1992-11-05 10:15:00", "at 10:14 on 05/11/92 is 1 Minute Old"},
      {"ThisMinute", " 7615 615 ", "1992-11-05 10:15:00", "at 10:15 on 05/11/92 is 0 Minutes Old"},
      {"ClockSetBack", " 7615 700 ", "1992-11-05 10:15:00",
       "at 11:40 on 05/11/92 is-85 Minutes Old"},
      {"FutureDay", " 7617 600 ", "1992-11-05 10:15:00", "at 10:00 on 07/11/92 is 15 Minutes Old"},
      {"TodaysEra", "20080 615 ", "2026-12-22 12:30:00", "at 10:15 on 22/12/26 is 2 Hours Old"},
  };
  for (const AgeCase& c : cases) {
    TempDir dir;
    std::vector<std::string> codes(10, kReset);
    codes[0] = c.record;
    WriteFile(dir.File("Tavisel.dat"), StateFile(" 7615 540 ", codes));
    RunResult result = History(dir, c.clock);
    // The line breaks and the indent on either side make this match a whole line, so extra text
    // after the age fails the case.
    EXPECT_NE(result.output.find("\r\n" + k14 + "Backup 0 " + c.line + "\r\n"), std::string::npos)
        << c.name << "\n"
        << result.output;
  }
}

// Minutes below 0 (a hand-edited record) are not listed, and the record is not reset either:
// its day says that it holds a stamp.
TEST(HistoryTest, NegativeMinutesAreNotListedNorReset) {
  TempDir dir;
  std::vector<std::string> codes(10, kReset);
  codes[3] = " 7615 -5  ";
  codes[4] = " 7615 0   ";
  WriteFile(dir.File("Tavisel.dat"), StateFile(" 7615 540 ", codes));
  std::string output = History(dir, "1992-11-05 10:15:00").output;
  EXPECT_EQ(output.find("Backup 3 "), std::string::npos);
  EXPECT_NE(output.find("Backup 4 at 00:00 on 05/11/92 is 10 Hours Old"), std::string::npos);
  // Both records must survive byte for byte: the negative minutes as well as the stamp at
  // midnight.
  EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), StateFile(" 7615 540 ", codes));
}

// Minutes never written (zero bytes where a file was cut inside the record, or blanks) leave
// no stamp, whatever the day: the record is reset as one never written, while a stamp written
// at 00:00 beside it is listed.
TEST(HistoryTest, MinutesNeverWrittenAreNoStampAndAreReset) {
  std::vector<std::string> codes(10, kReset);
  codes[4] = " 7615 0   ";
  codes[9] = " 7615 600 ";
  const std::string kFile = StateFile(" 7615 540 ", codes);
  // Each file differs from kFile in one record: code 3 gets a day without minutes, or code 9 loses
  // its last five bytes.
  const struct {
    const char* name;
    std::string file;
    size_t at;  // where the record of the code without a stamp starts
  } cases[] = {
      {"zero bytes", std::string(kFile).replace(50, 10, std::string(" 7615") + kZeros.substr(5)),
       50},
      {"blanks", std::string(kFile).replace(50, 10, " 7615     "), 50},
      {"a file cut after the day", kFile.substr(0, 115), 110},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    WriteFile(dir.File("Tavisel.dat"), c.file);
    std::string output = History(dir, "1992-11-05 10:15:00").output;
    // Turns the offset back into the code: (50 - 20) / 10 = 3 and (110 - 20) / 10 = 9.
    EXPECT_EQ(output.find("Backup " + std::to_string((c.at - 20) / 10) + " "), std::string::npos)
        << output;
    EXPECT_NE(output.find("Backup 4 at 00:00 on 05/11/92 is 10 Hours Old"), std::string::npos);
    // In the cut case this also shows that the reset fills the file up again, from 115 to 120
    // bytes.
    EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), std::string(kFile).replace(c.at, 10, kReset));
  }
}

TEST(HistoryTest, EqualStampsListInCodeOrder) {
  TempDir dir;
  std::vector<std::string> codes(10, kReset);
  // Set out of order, so that the listing cannot match by following the assignments.
  codes[7] = codes[2] = codes[5] = " 7615 600 ";
  WriteFile(dir.File("Tavisel.dat"), StateFile(" 7615 600 ", codes));
  std::string output = History(dir, "1992-11-05 10:15:00").output;
  size_t two = output.find("Backup 2 ");
  size_t five = output.find("Backup 5 ");
  size_t seven = output.find("Backup 7 ");
  // One check is enough: npos is the largest size_t, so a missing code 2 or 5 fails one of the
  // comparisons below.
  ASSERT_NE(seven, std::string::npos);
  EXPECT_LT(two, five);
  EXPECT_LT(five, seven);
}

// A record with no leading digits holds no day and is reset. Leading digits are enough for a day:
// "12" is day 12, and as day 1 is 01/01/72 that is 12/01/72, 7615 - 12 = 7603 days ago. Letters in
// the minutes count as 00:00, unlike blanks or zero bytes, which would mean no stamp.
TEST(HistoryTest, RecordsOfOtherBytesFollowTheSameRules) {
  TempDir dir;
  std::vector<std::string> codes(10, kReset);
  codes[1] = "xxxxxxxxxx";
  codes[2] = "12abcdefgh";
  WriteFile(dir.File("Tavisel.dat"), StateFile(" 7615 600 ", codes));
  std::string output = History(dir, "1992-11-05 10:15:00").output;
  EXPECT_EQ(output.find("Backup 1 "), std::string::npos);
  EXPECT_NE(output.find("Backup 2 at 00:00 on 12/01/72 is 7603 Days Old"), std::string::npos);
  std::string state = ReadFile(dir.File("Tavisel.dat"));
  EXPECT_EQ(state.substr(30, 10), kReset);
  EXPECT_EQ(state.substr(40, 10), "12abcdefgh");
}

// An empty file needs its first code record reset, which this user may not write. The header line
// is printed before that, so it must appear ahead of the error, and the file must stay empty.
TEST(HistoryTest, ReadOnlyFileFailsAtTheFirstResetAfterTheHeader) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  WriteFile(path, "");
  std::filesystem::permissions(path, std::filesystem::perms(0444));
  // Lets the other user enter the folder, so that the failure comes from the file's mode.
  std::filesystem::permissions(dir.path, std::filesystem::perms(0755));
  RunOptions options;
  options.args = {"/HISTORY"};
  options.uid = kNobody;
  RunResult result = RunTavisel(dir.path, options);
  // The header line has 34 characters and is followed by two line ends of two bytes: 34 + 4 = 38.
  EXPECT_EQ(result.output.substr(0, kBanner.size() + 38),
            kBanner + std::string("Last Code was at 00:00 on 01/01/72\r\n\r\n"));
  // The match stops before the address, whose value is not part of the check.
  EXPECT_NE(result.output.find("\r\n\r\nPath/File access error in module TAVISEL  at address "),
            std::string::npos);
  EXPECT_EQ(result.status, 75);
  EXPECT_EQ(ReadFile(path), "");
}

// Records already in their reset form are not written again, so a user who may only read the
// file sees the report.
TEST(HistoryTest, ReadOnlyFileOfStampsAndResetRecordsGivesTheReport) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  std::vector<std::string> codes(10, kReset);
  codes[3] = " 7615 540 ";
  std::string state = StateFile(" 7615 540 ", codes);
  WriteFile(path, state);
  const auto set_time = std::filesystem::file_time_type() + std::chrono::hours(1000);
  ASSERT_NO_THROW(std::filesystem::last_write_time(path, set_time));
  std::filesystem::permissions(path, std::filesystem::perms(0444));
  std::filesystem::permissions(dir.path, std::filesystem::perms(0755));
  RunOptions options;
  options.args = {"/HISTORY"};
  options.clock = "1992-11-05 10:15:00";
  options.uid = kNobody;
  RunResult result = RunTavisel(dir.path, options);
  EXPECT_EQ(result.output, kBanner + std::string("Last Code was at 09:00 on 05/11/92\r\n\r\n") +
                               k14 + "Backup 3 at 09:00 on 05/11/92 is 1 Hour Old\r\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(ReadFile(path), state);
  // Equal contents would not reveal a rewrite of the same bytes; the time stamp does.
  EXPECT_EQ(std::filesystem::last_write_time(path), set_time);
}

// Here the file may be written, so an unchanged time stamp shows that nothing was written, not
// that a write was refused.
TEST(HistoryTest, FileOfTenStampedCodesIsNotWritten) {
  TempDir dir;
  std::string path = dir.File("Tavisel.dat");
  std::vector<std::string> codes(10, " 7615 600 ");
  WriteFile(path, StateFile(" 7615 600 ", codes));
  // A time that no write during the run could leave behind.
  const auto set_time = std::filesystem::file_time_type() + std::chrono::hours(1000);
  ASSERT_NO_THROW(std::filesystem::last_write_time(path, set_time));
  History(dir, "1992-11-05 10:15:00");
  std::error_code error;
  std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
  ASSERT_FALSE(error) << error.message();
  EXPECT_EQ(written, set_time);
  EXPECT_EQ(ReadFile(path), StateFile(" 7615 600 ", codes));
}

// --history is the same report under its Unix name: the same bytes, the same resets written, the
// same failure on a file that may only be read, and a missing file created alike.
TEST(HistoryTest, HistoryOptionIsTheSameReport) {
  // Only five codes, so the file has 20 + 5 * 10 = 70 bytes: codes 0 and 4 need a reset in place,
  // and codes 5 to 9 have to be added.
  const std::string kUsed =
      StateFile(" 7615 540 ", {kZeros, " 7613 1290", kReset, " 7615 59  ", kZeros});
  const struct {
    const char* name;
    bool file;
    std::string content;
    bool read_only;
  } cases[] = {
      {"records to reset", true, kUsed, false},
      {"a file that may only be read", true, kUsed, true},
      {"no file", false, "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunResult results[2];
    std::string files[2];
    const char* words[] = {"/HISTORY", "--history"};
    for (int i = 0; i < 2; ++i) {
      // Each spelling gets its own folder, as the resets of the first run would otherwise change
      // what the second one reads.
      TempDir dir;
      std::string path = dir.File("Tavisel.dat");
      if (c.file) WriteFile(path, c.content);
      if (c.read_only) std::filesystem::permissions(path, std::filesystem::perms(0444));
      std::filesystem::permissions(dir.path, std::filesystem::perms(0755));
      RunOptions options;
      options.args = {words[i]};
      options.clock = "1992-11-05 10:15:00";
      // As another user, so that the mode holds when the tests run as root.
      if (c.read_only) options.uid = kNobody;
      results[i] = RunTavisel(dir.path, options);
      files[i] = ReadFile(path);
    }
    EXPECT_EQ(results[1].output, results[0].output);
    EXPECT_EQ(results[1].errors, results[0].errors);
    EXPECT_EQ(results[1].status, results[0].status);
    EXPECT_EQ(files[1], files[0]);
    // Fixes the actual outcome, since the comparisons above would also hold if both spellings
    // failed alike.
    EXPECT_EQ(results[0].status, c.read_only ? 75 : 0);
    EXPECT_NE(results[0].output.find("Last Code was at"), std::string::npos);
    // A refused write leaves the 70 bytes as they were; the other cases end with ten code records.
    EXPECT_EQ(files[0].size(), c.read_only ? c.content.size() : 120u);
  }
}

}  // namespace
