// The values of the options, read as on every platform: the AGE of --check and --pick, and the
// WHEN of --pick.
#include <gtest/gtest.h>

#include <string>

#include "calendar/moment.h"
#include "driver/options.h"

namespace {

// WHEN is an age first, then a local date (the end of that day) or date and time; the date must
// exist and lie in the program's years, 1972 to 2071.
TEST(OptionValuesTest, PickTargets) {
  struct {
    const char* when;
    bool valid;
    bool is_age;
    int age_minutes;
    const char* time;  // the local date and time it stands for
  } cases[] = {
      {"0", true, true, 0, ""},
      {"3d", true, true, 4320, ""},
      {"90m", true, true, 90, ""},
      {"2w", true, true, 20160, ""},
      {"2027-01-19T14:30", true, false, 0, "2027-01-19T14:30"},
      {"2027-01-19", true, false, 0, "2027-01-20T00:00"},
      {"2027-12-31", true, false, 0, "2028-01-01T00:00"},
      {"2028-02-29", true, false, 0, "2028-03-01T00:00"},
      {"1972-01-01T00:00", true, false, 0, "1972-01-01T00:00"},
      {"2071-12-31T23:59", true, false, 0, "2071-12-31T23:59"},
      {"2071-12-31", true, false, 0, "2072-01-01T00:00"},
      {"2027-02-29", false, false, 0, ""},
      {"2027-13-01", false, false, 0, ""},
      {"2027-01-19T24:00", false, false, 0, ""},
      {"2027-01-19T14:60", false, false, 0, ""},
      {"2027-01-19 14:30", false, false, 0, ""},
      {"1971-12-31", false, false, 0, ""},
      {"2072-01-01", false, false, 0, ""},
      {"27-01-19", false, false, 0, ""},
      {"2027-1-19", false, false, 0, ""},
      {"yesterday", false, false, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.when);
    std::string word = std::string("--pick=") + c.when;
    char* argv[] = {const_cast<char*>("tavisel"), word.data()};
    Options options = ReadOptions(2, argv);
    EXPECT_EQ(options.mode, c.valid ? Mode::kPick : Mode::kBadOptions);
    if (!c.valid) {
      EXPECT_EQ(options.problem, "--pick: '" + std::string(c.when) +
                                     "' is no WHEN; give an AGE (3d), a date (2027-01-19) or a "
                                     "date and time (2027-01-19T14:30)");
      continue;
    }
    EXPECT_EQ(options.pick.is_age, c.is_age);
    EXPECT_EQ(options.pick.age_minutes, c.age_minutes);
    if (!c.is_age) {
      EXPECT_EQ(IsoText(options.pick.time), c.time);
    }
  }
}

TEST(OptionValuesTest, AgeLimits) {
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
      {"2w", true, 20160, "2 weeks"},
      {"1w", true, 10080, "1 week"},
      {"3660d", true, 5270400, "3660 days"},
      {"522w", true, 5261760, "522 weeks"},
      {"5270400m", true, 5270400, "5270400 minutes"},
      {"3661d", false, 0, ""},
      {"523w", false, 0, ""},
      {"5270401m", false, 0, ""},
      {"2000000d", false, 0, ""},  // beyond 32 bits when multiplied out
      {"-1h", false, 0, ""},
      {"2y", false, 0, ""},
      {"", false, 0, ""},
      {"h", false, 0, ""},
      {"1.5h", false, 0, ""},
      {"36hh", false, 0, ""},
      {"99999999d", false, 0, ""},
      {"18446744073709551706m", false, 0, ""},  // 2 to the 64th and 90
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
