// Hand-edited numbers in the state file, run by the real binary (and so under the sanitizers in
// the asan build): a number that no stamp can hold fails its record with Overflow in each mode
// that works out an age, and the file stays as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/binary.h"
#include "testing/records.h"

namespace {

using testing_support::ControlRecord;
using testing_support::kBanner;
using testing_support::kReset;
using testing_support::ReadFile;
using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::RunTavisel;
using testing_support::TempDir;
using testing_support::WithoutLocation;
using testing_support::WriteFile;

constexpr char kNow[] = "2027-01-19 10:15:00";  // day 20108

// Position 4, so that the next run takes code 5; code 1 holds a copy of yesterday, and code 5
// (record 8) the record under test.
std::string StateFile(const std::string& code_five) {
  std::string file = ControlRecord(" 4   ") + "20108 540 " + kReset + "20107 600 ";
  for (int code = 2; code < 10; ++code) file += code == 5 ? code_five : kReset;
  return file;
}

const std::string kFailure = "Tavisel.dat: record 8: Overflow\n";

struct ModeCase {
  std::vector<std::string> args;
  std::string output;
  std::string errors;
  int status;
};

const ModeCase kModes[] = {
    {{"-n", "true @"},
     kBanner + "Last Code was at 09:00 on 19/01/27\r\nCommand is \"true 5\"\r\n\r\nOverflow in " +
         "module TAVISEL  at address XXXX:XXXX\r\n",
     "tavisel: " + kFailure,
     6},
    {{"--check", "36h"}, "UNKNOWN: " + kFailure, "tavisel: " + kFailure, 3},
    {{"--list"}, "", "tavisel: " + kFailure, 3},
    {{"--pick", "1d"}, "", "tavisel: " + kFailure, 3},
    {{"--pick", "2027-01-18"}, "", "tavisel: " + kFailure, 3},
};

TEST(HandEditedTest, NumberNoStampHoldsIsOverflowOfItsRecord) {
  // Each is ten bytes: the day, then the minutes.
  const std::string kRecords[] = {
      "9E30  600 ", "201089E30 ", "-9E30 600 ", "1E+05 600 ", "201081E+05",
  };
  for (const std::string& record : kRecords) {
    for (const ModeCase& mode : kModes) {
      SCOPED_TRACE("[" + record + "] " + mode.args[0]);
      TempDir dir;
      std::string before = StateFile(record);
      WriteFile(dir.File("Tavisel.dat"), before);
      RunOptions options;
      options.args = mode.args;
      options.clock = kNow;
      options.env = {"COMSPEC=/bin/true"};
      RunResult result = RunTavisel(dir.path, options);
      EXPECT_EQ(WithoutLocation(result.output), mode.output);
      EXPECT_EQ(result.errors, mode.errors);
      EXPECT_EQ(result.status, mode.status);
      EXPECT_EQ(ReadFile(dir.File("Tavisel.dat")), before);
    }
  }
}

}  // namespace
