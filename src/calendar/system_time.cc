#include "calendar/system_time.h"

namespace {

constexpr long kHalfSecond = 500000000;

std::string g_today_date_text;

// The last two decimal digits of a whole number's magnitude, with a leading zero.
std::string TwoDigits(int value) {
  int last_two = value % 100;
  if (last_two < 0) last_two = -last_two;
  return {static_cast<char>('0' + last_two / 10), static_cast<char>('0' + last_two % 10)};
}

}  // namespace

std::string DateTextOf(const platform::LocalTime& reading) {
  return TwoDigits(reading.day) + "/" + TwoDigits(reading.month) + "/" + TwoDigits(reading.year);
}

std::string ClockTextOf(const platform::LocalTime& reading) {
  int seconds = reading.second + (reading.nanosecond >= kHalfSecond ? 1 : 0);
  // Carrying through whole minutes and hours; the hours are not wrapped to the day, so the
  // last half second of a day shows as 24:00.
  int minutes = reading.hour * 60 + reading.minute + seconds / 60;
  return TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60);
}

void ReadTodayDateText() { g_today_date_text = DateTextOf(platform::ReadLocalTime()); }

const std::string& TodayDateText() { return g_today_date_text; }

std::string NowClockText() { return ClockTextOf(platform::ReadLocalTime()); }
