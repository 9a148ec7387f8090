/*
 * Checks how a clock reading becomes date and time texts. Most tests build fixed readings, so that
 * rounding and carries can be pinned to the nanosecond; the last one goes through the real clock
 * and the stored date of today.
 */
#include "calendar/system_time.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Leaves epoch_seconds unset, since neither DateTextOf nor ClockTextOf reads it.
platform::LocalTime Reading(int year, int month, int day, int hour, int minute, int second,
                            long nanosecond) {
  platform::LocalTime reading;
  reading.year = year;
  reading.month = month;
  reading.day = day;
  reading.hour = hour;
  reading.minute = minute;
  reading.second = second;
  reading.nanosecond = nanosecond;
  return reading;
}

// Rounding reaches the minute only through a carry: 10:15:59.5 becomes second 60 and shows
// "10:16", while 10:15:58.999999999 becomes second 59 and stays "10:15". Second 60 carries without
// a fraction.
TEST(SystemTimeTest, ClockTextRoundsToTheNearestSecond) {
  struct {
    int hour, minute, second;
    long nanosecond;
    const char* text;
  } cases[] = {
      {0, 0, 0, 0, "00:00"},
      {9, 5, 30, 0, "09:05"},
      {10, 15, 59, 490000000, "10:15"},
      {10, 15, 59, 499999999, "10:15"},
      {10, 15, 59, 500000000, "10:16"},
      {10, 15, 58, 999999999, "10:15"},
      {10, 59, 59, 500000000, "11:00"},
      {23, 59, 59, 499999999, "23:59"},
      {23, 59, 59, 500000000, "24:00"},
      {23, 59, 59, 999999999, "24:00"},
      {23, 59, 60, 0, "24:00"},
  };
  for (const auto& c : cases) {
    platform::LocalTime reading = Reading(2026, 12, 22, c.hour, c.minute, c.second, c.nanosecond);
    EXPECT_EQ(ClockTextOf(reading), c.text)
        << c.hour << ":" << c.minute << ":" << c.second << "." << c.nanosecond;
  }
}

TEST(SystemTimeTest, DateTextIsDayMonthAndTwoDigitYear) {
  struct {
    int year, month, day;
    const char* text;
  } cases[] = {{1992, 11, 3, "03/11/92"}, {1999, 12, 31, "31/12/99"}, {2000, 1, 1, "01/01/00"},
               {2010, 3, 5, "05/03/10"},  {2026, 12, 22, "22/12/26"}, {2071, 12, 31, "31/12/71"}};
  for (const auto& c : cases) {
    EXPECT_EQ(DateTextOf(Reading(c.year, c.month, c.day, 12, 0, 0, 0)), c.text) << c.text;
  }
}

// The date must not move along with the rounded time: "24:00" already stands for the midnight that
// ends this date, so the next day's date beside it would put the moment a day late.
TEST(SystemTimeTest, LastHalfSecondKeepsTheDayAndShowsHour24) {
  platform::LocalTime reading = Reading(2026, 12, 22, 23, 59, 59, 750000000);
  EXPECT_EQ(DateTextOf(reading), "22/12/26");
  EXPECT_EQ(ClockTextOf(reading), "24:00");
}

// The clock may pass a minute or midnight between two readings; either side is right.
TEST(SystemTimeTest, TextsComeFromTheSystemClock) {
  platform::LocalTime before = platform::ReadLocalTime();
  // This must come before TodayDateText, which only returns the stored text and does not read the
  // clock itself.
  ReadTodayDateText();
  std::string date_text = TodayDateText();
  std::string clock_text = NowClockText();
  platform::LocalTime after = platform::ReadLocalTime();
  EXPECT_TRUE(date_text == DateTextOf(before) || date_text == DateTextOf(after)) << date_text;
  EXPECT_TRUE(clock_text == ClockTextOf(before) || clock_text == ClockTextOf(after)) << clock_text;
}

}  // namespace
