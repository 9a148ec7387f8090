// The time-zone rules of the system, apart from the clock reading, which a test build replaces.
#include <time.h>

#include <initializer_list>

#include "platform/clock.h"

namespace platform {

namespace {

bool ShowsMinute(const struct tm& fields, const LocalTime& time) {
  return fields.tm_year == time.year - 1900 && fields.tm_mon == time.month - 1 &&
         fields.tm_mday == time.day && fields.tm_hour == time.hour && fields.tm_min == time.minute;
}

// mktime's moment for the minute of `time` with the given summer-time flag; `*shown` tells
// whether the system shows that very minute for it.
bool MomentAs(const LocalTime& time, int is_summer_time, time_t* moment, bool* shown) {
  struct tm fields {};
  fields.tm_year = time.year - 1900;
  fields.tm_mon = time.month - 1;
  fields.tm_mday = time.day;
  fields.tm_hour = time.hour;
  fields.tm_min = time.minute;
  fields.tm_isdst = is_summer_time;
  *moment = mktime(&fields);
  *shown = ShowsMinute(fields, time);
  return *moment != static_cast<time_t>(-1);
}

// No change of the zone's offset within a day either side of the moment, so that its minute is
// shown once and only then.
bool OffsetSteadyAround(time_t moment) {
  constexpr time_t kDay = 24 * 60 * 60;
  time_t before = moment - kDay;
  time_t after = moment + kDay;
  struct tm at {};
  struct tm earlier {};
  struct tm later {};
  return localtime_r(&moment, &at) != nullptr && localtime_r(&before, &earlier) != nullptr &&
         localtime_r(&after, &later) != nullptr && earlier.tm_gmtoff == at.tm_gmtoff &&
         later.tm_gmtoff == at.tm_gmtoff;
}

}  // namespace

bool SecondsOfLocalTime(const LocalTime& time, int64_t* seconds) {
  // Most minutes lie far from any change of the offset: the system's own choice of the flag is
  // then the only one. Asking for a flag that the zone does not use near the date would make
  // mktime search the calendar for months, at a cost of about 200,000 instructions.
  time_t moment = 0;
  bool shown = false;
  if (MomentAs(time, -1, &moment, &shown) && shown && OffsetSteadyAround(moment)) {
    *seconds = static_cast<int64_t>(moment);
    return true;
  }
  // Each flag is tried, so that a minute shown twice, when summer time ends, counts as its
  // first showing whatever mktime would guess.
  bool found = false;
  time_t earliest = 0;
  for (int is_summer_time : {1, 0}) {
    if (!MomentAs(time, is_summer_time, &moment, &shown) || !shown ||
        (found && moment >= earliest)) {
      continue;
    }
    earliest = moment;
    found = true;
  }
  // A minute that the clock skips is moved as mktime moves it.
  if (!found && !MomentAs(time, -1, &earliest, &shown)) return false;
  *seconds = static_cast<int64_t>(earliest);
  return true;
}

}  // namespace platform
