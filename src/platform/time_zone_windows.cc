// The time-zone rules of the system, apart from the clock reading, which a test build replaces.
#include "platform/clock.h"
#include "platform/windows_support.h"

namespace platform {

namespace {

// 100-nanosecond ticks from 1601, where FILETIME counts, to 1970.
constexpr int64_t kTicksBefore1970 = 116444736000000000;
constexpr int64_t kTicksPerSecond = 10000000;

bool SecondsOfSystemTime(const SYSTEMTIME& utc, int64_t* seconds) {
  FILETIME ticks{};
  if (!SystemTimeToFileTime(&utc, &ticks)) return false;
  int64_t count = (static_cast<int64_t>(ticks.dwHighDateTime) << 32) | ticks.dwLowDateTime;
  *seconds = (count - kTicksBefore1970) / kTicksPerSecond;
  return true;
}

// True when the local clock shows the minute of `time` at the moment `seconds`.
bool ShowsAt(int64_t seconds, const SYSTEMTIME& time) {
  int64_t count = seconds * kTicksPerSecond + kTicksBefore1970;
  FILETIME ticks{static_cast<DWORD>(count), static_cast<DWORD>(count >> 32)};
  SYSTEMTIME utc{};
  SYSTEMTIME local{};
  return FileTimeToSystemTime(&ticks, &utc) &&
         SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local) && local.wYear == time.wYear &&
         local.wMonth == time.wMonth && local.wDay == time.wDay && local.wHour == time.wHour &&
         local.wMinute == time.wMinute;
}

}  // namespace

bool SecondsOfLocalTime(const LocalTime& time, int64_t* seconds) {
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(time.year);
  local.wMonth = static_cast<WORD>(time.month);
  local.wDay = static_cast<WORD>(time.day);
  local.wHour = static_cast<WORD>(time.hour);
  local.wMinute = static_cast<WORD>(time.minute);
  SYSTEMTIME utc{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) ||
      !SecondsOfSystemTime(utc, seconds)) {
    return false;
  }
  // A minute shown twice, when summer time ends, counts as its first showing, one summer-time
  // shift earlier, whichever showing the call chose.
  TIME_ZONE_INFORMATION zone{};
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID || zone.DaylightBias == 0) return true;
  int64_t shift =
      60 * static_cast<int64_t>(zone.DaylightBias < 0 ? -zone.DaylightBias : zone.DaylightBias);
  if (ShowsAt(*seconds - shift, local)) *seconds -= shift;
  return true;
}

}  // namespace platform
