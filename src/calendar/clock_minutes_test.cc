/*
 * Checks the conversion between HH:MM texts and minutes since midnight both ways, with tables of
 * chosen values and with exhaustive loops. Formatting is also compared with the general
 * arithmetic, which serves as the reference for the integer path.
 */
#include "calendar/clock_minutes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "calendar/day_number.h"

namespace {

TEST(ClockMinutesTest, ClockTextsGiveTheirMinutes) {
  struct {
    const char* text;
    float minutes;
  } cases[] = {{"00:00", 0}, {"00:59", 59}, {"12:30", 750}, {"23:59", 1439}, {"24:00", 1440}};
  for (const auto& c : cases) EXPECT_EQ(ClockToMinutes(c.text), c.minutes) << c.text;
}

// Hours round down and show only the last two digits of their magnitude: -1 is hour -1 and minute
// 59, so "01:59", and 6000 is hour 100, so "00:00".
TEST(ClockMinutesTest, MinutesGiveTheirClockTexts) {
  struct {
    float minutes;
    const char* text;
  } cases[] = {{0, "00:00"},    {59, "00:59"},   {60, "01:00"},   {750, "12:30"},
               {1439, "23:59"}, {1440, "24:00"}, {1441, "24:01"}, {6000, "00:00"},
               {-1, "01:59"},   {-61, "02:59"},  {-60, "01:00"}};
  for (const auto& c : cases) EXPECT_EQ(MinutesToClock(c.minutes), c.text) << c.minutes;
}

TEST(ClockMinutesTest, EveryClockTextRoundTrips) {
  for (int minutes = 0; minutes <= 1440; ++minutes) {
    // The last digit needs no % 60, since 60 is a multiple of 10: 754 gives "12:34".
    std::string text = {
        static_cast<char>('0' + minutes / 600), static_cast<char>('0' + minutes / 60 % 10), ':',
        static_cast<char>('0' + minutes % 60 / 10), static_cast<char>('0' + minutes % 10)};
    ASSERT_EQ(ClockToMinutes(text), minutes) << text;
    ASSERT_EQ(MinutesToClock(static_cast<float>(minutes)), text) << minutes;
  }
}

// The integer path must give the general result for every whole number a state-file field
// spells without an exponent.
TEST(ClockMinutesTest, IntegerPathGivesTheGeneralResultOverItsWholeRange) {
  for (int32_t m = -kWholeFieldLimit; m <= kWholeFieldLimit; ++m) {
    float x = static_cast<float>(m);
    ASSERT_EQ(MinutesToClock(x), MinutesToClockInGeneral(x)) << m;
  }
}

// Minutes of 60 to 99 are counted, not refused: "00:99" gives 99 and "99:99" gives 6039.
TEST(ClockMinutesTest, EveryTextOfTwoDigitNumbersGivesItsMinutes) {
  std::string text = "00:00";
  for (int hours = 0; hours < 100; ++hours) {
    for (int minutes = 0; minutes < 100; ++minutes) {
      std::snprintf(&text[0], text.size() + 1, "%02d:%02d", hours, minutes);
      ASSERT_EQ(ClockToMinutes(text), 60 * hours + minutes) << text;
    }
  }
}

// Only a hand-edited state file holds such values; they must still give five bytes.
TEST(ClockMinutesTest, MinutesWithAFractionOrOutOfRangeGiveAText) {
  // One hour leaves 30.25 minutes, of which TwoDigitText keeps the last two characters, "25".
  EXPECT_EQ(MinutesToClock(90.25f), "01:25");
  EXPECT_EQ(MinutesToClock(30.5f), "00:.5");
  for (float minutes : {0.5f, -0.5f, 1439.75f, 1e7f, -1e7f, 3.4e38f, -3.4e38f, 1e-30f}) {
    std::string text = MinutesToClock(minutes);
    EXPECT_EQ(text.size(), 5u) << minutes;
    EXPECT_EQ(text[2], ':') << minutes;
  }
}

// A refused text gives the same 0 as "00:00", so callers cannot tell them apart.
TEST(ClockMinutesTest, TextOtherThanTwoDigitNumbersGivesZero) {
  for (const char* text : {"", "7", "7:30", "07-30", "07:3", "7:300", "-1:30"}) {
    EXPECT_EQ(ClockToMinutes(text), 0) << text;
  }
}

}  // namespace
