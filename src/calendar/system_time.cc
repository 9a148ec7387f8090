#include "calendar/system_time.h"

#include "calendar/clock_minutes.h"
#include "calendar/day_number.h"

namespace {

constexpr long kHalfSecond = 500000000;

std::string g_today_date_text;

}  // namespace

std::string DateTextOf(const platform::LocalTime& reading) {
  return JoinDateText(reading.day, reading.month, reading.year);
}

std::string ClockTextOf(const platform::LocalTime& reading) {
  int seconds = reading.second + (reading.nanosecond >= kHalfSecond ? 1 : 0);
  // Carrying through whole minutes and hours; the hours are not wrapped to the day, so the
  // last half second of a day shows as 24:00.
  int minutes = reading.hour * 60 + reading.minute + seconds / 60;
  return JoinClockText(minutes / 60, minutes % 60);
}

void ReadTodayDateText() { g_today_date_text = DateTextOf(platform::ReadLocalTime()); }

const std::string& TodayDateText() { return g_today_date_text; }

std::string NowClockText() { return ClockTextOf(platform::ReadLocalTime()); }
