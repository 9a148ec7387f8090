// The system clock, in a source of its own so that a test build can link a set clock instead.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include "platform/clock.h"

namespace platform {

LocalTime ReadLocalTime() {
  // One reading gives both the local fields and the moment, so that they agree.
  FILETIME ticks{};
  GetSystemTimeAsFileTime(&ticks);
  SYSTEMTIME utc{};
  SYSTEMTIME now{};
  FileTimeToSystemTime(&ticks, &utc);
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &now)) GetLocalTime(&now);
  int64_t count = (static_cast<int64_t>(ticks.dwHighDateTime) << 32) | ticks.dwLowDateTime;
  // FILETIME counts 100-nanosecond ticks from 1601.
  int64_t since_1970 = count - 116444736000000000;
  LocalTime result;
  result.year = now.wYear;
  result.month = now.wMonth;
  result.day = now.wDay;
  result.hour = now.wHour;
  result.minute = now.wMinute;
  result.second = now.wSecond;
  result.nanosecond = static_cast<long>(since_1970 % 10000000) * 100;
  result.epoch_seconds = since_1970 / 10000000;
  return result;
}

}  // namespace platform
