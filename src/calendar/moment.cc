/*
 * Turns a stored day number and clock minutes, or an ISO text, into a local date and time, and
 * that into seconds and ages in minutes. Both inputs meet in StampTime: ReadIsoText checks its
 * text, makes a day number of it and hands that on, so one calendar and one window of two-digit
 * years serve both. Time-zone rules enter only through the platform's calls, and nothing here
 * keeps state between calls.
 */
#include "calendar/moment.h"

#include <cmath>

#include "calendar/day_number.h"

namespace {

constexpr long kHalfSecond = 500000000;
constexpr int kMinutesPerDay = 1440;
constexpr int kFirstTwoDigitYear = 72;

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

}  // namespace

platform::LocalTime StampTime(float day_number, float clock_minutes) {
  auto minutes = static_cast<int64_t>(std::floor(clock_minutes));
  // Negative minutes borrow from the day before: -1 gives days -1 and minutes 1439, which is
  // 23:59.
  int64_t days = FloorDivision(minutes, kMinutesPerDay);
  minutes -= days * kMinutesPerDay;
  // The date comes from the program's own calendar, so that it is the date the history shows.
  std::string date = DayNumberToDate(static_cast<float>(day_number + days));
  int year = TwoDigitsAt(date, 6);
  platform::LocalTime time;
  time.year = year + (year < kFirstTwoDigitYear ? 2000 : 1900);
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
