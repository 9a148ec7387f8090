#include "calendar/moment.h"

#include <cmath>

#include "calendar/day_number.h"
#include "failure/run_error.h"

namespace {

constexpr long kHalfSecond = 500000000;
constexpr int kMinutesPerDay = 1440;
constexpr int kFirstYear = 1972;

int TwoDigitsAt(const std::string& text, size_t at) {
  return (text[at] - '0') * 10 + (text[at + 1] - '0');
}

std::string Padded(int value, size_t width) {
  std::string digits = std::to_string(value);
  // The sizes are compared first because the subtraction is unsigned and would wrap for a number
  // longer than the width.
  return std::string(digits.size() < width ? width - digits.size() : 0, '0') + digits;
}

// The number of `count` digits at `at`, or -1 when they are not all digits.
int DigitsAt(const std::string& text, size_t at, size_t count) {
  int value = 0;
  for (size_t i = at; i < at + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// C++ division cuts toward zero, so one is taken off when a remainder is left and the signs
// differ: -1 over 1440 gives -1, not 0.
int64_t FloorDivision(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// A stamp's number that a five-byte field spells in digits; only a hand-edited field holds a
// larger one, such as 9E30, which no date or time of day has.
bool IsStampNumber(float x) { return std::fabs(x) <= static_cast<float>(kWholeFieldLimit); }

// The year of a date whose text shows `two_digits`: the one nearest the year that the day number
// reaches, counted from 1972, so that the day after 31/12/71 is in 2072 and not in 1972.
int FullYear(int two_digits, float day_number) {
  int reached = kFirstYear + static_cast<int>(std::floor((day_number - 1) / 365.25));
  int year = reached - ((reached - two_digits) % 100 + 100) % 100;
  return reached - year > 50 ? year + 100 : year;
}

}  // namespace

platform::LocalTime StampTime(float day_number, float clock_minutes) {
  // Checked before any conversion, so that a hand-edited field is a failure of its record.
  if (!IsStampNumber(day_number) || !IsStampNumber(clock_minutes)) RunError(kOverflow);
  auto minutes = static_cast<int64_t>(std::floor(clock_minutes));
  int64_t days = FloorDivision(minutes, kMinutesPerDay);
  minutes -= days * kMinutesPerDay;
  float day = static_cast<float>(day_number + days);
  // The date comes from the program's own calendar, so that it is the date the history shows.
  std::string date = DayNumberToDate(day);
  platform::LocalTime time;
  time.year = FullYear(TwoDigitsAt(date, 6), day);
  time.month = TwoDigitsAt(date, 3);
  time.day = TwoDigitsAt(date, 0);
  time.hour = static_cast<int>(minutes / 60);
  time.minute = static_cast<int>(minutes % 60);
  return time;
}

bool ReadIsoText(const std::string& text, platform::LocalTime* time) {
  bool with_time = text.size() == 16;
  // The length is tested first, so that the fixed positions read after it exist.
  if ((text.size() != 10 && !with_time) || text[4] != '-' || text[7] != '-') return false;
  if (with_time && (text[10] != 'T' || text[13] != ':')) return false;
  int year = DigitsAt(text, 0, 4);
  int month = DigitsAt(text, 5, 2);
  int day = DigitsAt(text, 8, 2);
  int hour = with_time ? DigitsAt(text, 11, 2) : 0;
  int minute = with_time ? DigitsAt(text, 14, 2) : 0;
  // A -1 from DigitsAt ends here, before Padded could put a minus sign into the date.
  if (year < 1972 || year > 2071 || month < 0 || day < 0 || hour < 0 || hour > 23 || minute < 0 ||
      minute > 59) {
    return false;
  }
  // The program's own calendar decides which dates exist: one that it moves is none.
  std::string date = Padded(day, 2) + "/" + Padded(month, 2) + "/" + Padded(year % 100, 2);
  float day_number = DateToDayNumber(date);
  if (day_number == 0 || DayNumberToDate(day_number) != date) return false;
  *time = StampTime(day_number, with_time ? static_cast<float>(hour * 60 + minute) : 1440);
  return true;
}

std::string IsoText(const platform::LocalTime& time) {
  return Padded(time.year, 4) + "-" + Padded(time.month, 2) + "-" + Padded(time.day, 2) + "T" +
         Padded(time.hour, 2) + ":" + Padded(time.minute, 2);
}

bool MomentOf(const platform::LocalTime& time, int64_t* seconds) {
  return platform::SecondsOfLocalTime(time, seconds);
}

int64_t NowMoment() {
  platform::LocalTime now = platform::ReadLocalTime();
  return now.epoch_seconds + (now.nanosecond >= kHalfSecond ? 1 : 0);
}

// A moment one second ahead gives -1, and one 59 seconds past gives 0.
int64_t MinutesBetween(int64_t moment, int64_t now) { return FloorDivision(now - moment, 60); }
