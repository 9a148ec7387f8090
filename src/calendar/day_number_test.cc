#include "calendar/day_number.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

#include "testing/failure.h"

namespace {

struct DateCase {
  const char* date_text;
  float day_number;
};

TEST(DayNumberTest, DatesGiveTheirNumbers) {
  const DateCase cases[] = {
      {"01/01/72", 1},     {"29/02/72", 60},    {"31/12/72", 366},   {"01/01/73", 367},
      {"29/02/92", 7365},  {"01/03/92", 7366},  {"28/02/93", 7730},  {"01/03/93", 7731},
      {"03/11/92", 7613},  {"17/05/99", 9999},  {"18/05/99", 10000}, {"31/12/99", 10227},
      {"01/01/00", 10228}, {"29/02/00", 10287}, {"01/03/00", 10288}, {"22/12/26", 20080},
      {"31/12/71", 36525},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(DateToDayNumber(c.date_text), c.day_number) << c.date_text;
  }
}

TEST(DayNumberTest, DayZeroOrTextOtherThanTwoDigitNumbersGivesZero) {
  for (const char* text :
       {"00/05/99", "", "AB/01/99", "/12/99", "01/-9/99", "1/1/99", "01/01/1999", "01.01.99"}) {
    EXPECT_EQ(DateToDayNumber(text), 0) << text;
  }
}

// A month outside 1 to 12 has no entry in the table; it counts no days before it.
TEST(DayNumberTest, MonthOutsideTheYearCountsNoDaysBeforeIt) {
  float first_of_year = DateToDayNumber("01/01/99");
  for (const char* text : {"01/00/99", "01/13/99", "01/99/99"}) {
    EXPECT_EQ(DateToDayNumber(text), first_of_year) << text;
  }
}

TEST(DayNumberTest, NumbersGiveTheirDates) {
  const DateCase cases[] = {
      {"01/01/72", 0},     {"01/01/72", 1},      {"29/02/72", 60},    {"31/12/72", 366},
      {"31/12/75", 1461},  {"01/01/76", 1462},   {"31/12/92", 7671},  {"31/12/99", 10227},
      {"01/01/00", 10228}, {"22/12/26", 20080},  {"31/12/71", 36525}, {"01/01/72", 36526},
      {"30/12/71", -1},    {"01/01/00", -26297}, {"12/10/45", 99999},
  };
  for (const DateCase& c : cases) {
    EXPECT_EQ(DayNumberToDate(c.day_number), c.date_text) << c.day_number;
  }
}

// Days since 1 January 1972 plus one, counted by the C library rather than by the code under
// test; `tm` is normalised, so a day that the month does not have moves into the next one.
int64_t ReferenceDayNumber(int year, int month, int day, bool* exists) {
  std::tm first{};
  first.tm_year = 72;
  first.tm_mday = 1;
  std::tm date{};
  date.tm_year = year - 1900;
  date.tm_mon = month - 1;
  date.tm_mday = day;
  int64_t seconds = static_cast<int64_t>(timegm(&date)) - static_cast<int64_t>(timegm(&first));
  *exists = date.tm_mday == day;
  return seconds / 86400 + 1;
}

std::string DateText(int year, int month, int day) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d", day, month, year % 100);
  return text;
}

TEST(DayNumberTest, EveryDateFrom1972To2071RoundTripsAndMatchesTheLibraryCount) {
  int dates = 0;
  for (int year = 1972; year <= 2071; ++year) {
    for (int month = 1; month <= 12; ++month) {
      for (int day = 1; day <= 31; ++day) {
        bool exists = false;
        int64_t expected = ReferenceDayNumber(year, month, day, &exists);
        if (!exists) continue;
        ++dates;
        std::string text = DateText(year, month, day);
        float number = DateToDayNumber(text);
        ASSERT_EQ(number, static_cast<float>(expected)) << text;
        ASSERT_EQ(DayNumberToDate(number), text) << number;
      }
    }
  }
  EXPECT_EQ(dates, 36525);
}

bool IsWellFormedDate(const std::string& text) {
  auto digit = [&text](size_t i) { return text[i] >= '0' && text[i] <= '9'; };
  if (text.size() != 8 || text[2] != '/' || text[5] != '/') return false;
  for (size_t i : {0, 1, 3, 4, 6, 7}) {
    if (!digit(i)) return false;
  }
  int day = (text[0] - '0') * 10 + (text[1] - '0');
  int month = (text[3] - '0') * 10 + (text[4] - '0');
  return day >= 1 && day <= 31 && month >= 1 && month <= 12;
}

// Every 1461 days the calendar repeats with the year four higher, so a number far outside the
// usual range must show the day and month of its counterpart in 1976 to 1979.
void ExpectFollowsTheFourYearCycle(int64_t n) {
  int64_t offset = ((n % 1461) + 1461) % 1461;
  int64_t counterpart = offset + 1461;
  int64_t cycles = (n - counterpart) / 1461;
  std::string near = DayNumberToDate(static_cast<float>(counterpart));
  std::string far = DayNumberToDate(static_cast<float>(n));
  ASSERT_TRUE(IsWellFormedDate(far)) << n << " gives " << far;
  int near_year = (near[6] - '0') * 10 + (near[7] - '0');
  // Only the last two digits of the year's magnitude show; a year before 0 loses its sign.
  int64_t year = near_year + 4 * cycles;
  year = (year < 0 ? -year : year) % 100;
  EXPECT_EQ(far.substr(0, 6), near.substr(0, 6)) << n;
  EXPECT_EQ((far[6] - '0') * 10 + (far[7] - '0'), year) << n;
}

// A hand-edited state file can hold any number whose year count fits in 16 bits.
constexpr int64_t kLowestNumber = -32768 * 365;
constexpr int64_t kHighestNumber = 32767 * 365 + 364;

TEST(DayNumberTest, AnyWholeNumberWithinTheYearCountGivesAProperDate) {
  for (int64_t n = kLowestNumber; n <= kHighestNumber; n += 9973) ExpectFollowsTheFourYearCycle(n);
  for (int64_t n : {kLowestNumber, kLowestNumber + 1, kHighestNumber, kHighestNumber - 1,
                    int64_t{-26298}, int64_t{100000}, int64_t{-1461}, int64_t{-366}}) {
    ExpectFollowsTheFourYearCycle(n);
  }
}

TEST(DayNumberTest, NumberBeyondTheYearCountFailsWithOverflow) {
  for (float n : {static_cast<float>(kHighestNumber + 1), static_cast<float>(kLowestNumber - 1),
                  1e10f, -3.4e38f}) {
    EXPECT_EQ(testing_support::FailureNumberOf([n] { DayNumberToDate(n); }), 6) << n;
  }
}

TEST(DayNumberTest, NumberWithAFractionGivesADate) {
  EXPECT_EQ(DayNumberToDate(1.25f), "01/01/72");
  EXPECT_EQ(DayNumberToDate(1.75f), "02/01/72");
  EXPECT_EQ(DayNumberToDate(366.4f), "31/12/72");
  EXPECT_EQ(DayNumberToDate(-0.25f), "31/12/71");
  for (float n : {0.5f, 1.5f, -0.5f, 365.5f, 10227.5f, -26297.5f}) {
    EXPECT_TRUE(IsWellFormedDate(DayNumberToDate(n))) << n;
  }
}

// The integer path must give the general result for every whole number a state-file field
// spells without an exponent.
TEST(DayNumberTest, IntegerPathGivesTheGeneralResultOverItsWholeRange) {
  for (int32_t n = -kWholeFieldLimit; n <= kWholeFieldLimit; ++n) {
    float x = static_cast<float>(n);
    ASSERT_EQ(DayNumberToDate(x), DayNumberToDateInGeneral(x)) << n;
  }
}

// The day number of three numbers as a reader adds them, in long double from the month table,
// the days of dates that do not exist included.
float SummedDayNumber(int day, int month, int year) {
  if (day == 0) return 0;
  if (year < 72) year += 100;
  long double y = year;
  long double sum = 365 * y + day - 26280 + std::floor((y - 69) / 4);
  if (month >= 1 && month <= 12) sum += std::stoi(std::string(kMonthTable + 3 * month - 3, 3));
  if (month > 2 && year % 4 == 0) sum += 1;
  return static_cast<float>(sum);
}

TEST(DayNumberTest, EveryTextOfTwoDigitNumbersGivesTheSum) {
  std::string text = "00/00/00";
  for (int day = 0; day < 100; ++day) {
    for (int month = 0; month < 100; ++month) {
      for (int year = 0; year < 100; ++year) {
        std::snprintf(&text[0], text.size() + 1, "%02d/%02d/%02d", day, month, year);
        ASSERT_EQ(DateToDayNumber(text), SummedDayNumber(day, month, year)) << text;
      }
    }
  }
}

TEST(DayNumberTest, TwoDigitText) {
  struct {
    float x;
    const char* text;
  } cases[] = {{0, "00"},    {5, "05"},  {10, "10"},  {99, "99"},    {100, "00"},
               {1972, "72"}, {-5, "05"}, {-26, "26"}, {30.5f, ".5"}, {1e7f, "07"}};
  for (const auto& c : cases) EXPECT_EQ(TwoDigitText(c.x), c.text) << c.x;
  for (int32_t x = -1000; x <= 1000; ++x) {
    char digits[2];
    PutTwoDigits(x, digits);
    ASSERT_EQ(std::string(digits, 2), TwoDigitText(static_cast<float>(x))) << x;
  }
}

TEST(DayNumberTest, MonthTableHoldsTheDaysBeforeEachMonth) {
  const int month_lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  std::string table = kMonthTable;
  ASSERT_EQ(table.size(), 36u);
  int before = 0;
  for (int month = 0; month < 12; ++month) {
    EXPECT_EQ(std::stoi(table.substr(3 * month, 3)), before) << month + 1;
    before += month_lengths[month];
  }
}

}  // namespace
