// The system clock, in a source of its own so that a test build can link a set clock instead.
#include <time.h>

#include "platform/clock.h"

namespace platform {

LocalTime ReadLocalTime() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local {};
  localtime_r(&now.tv_sec, &local);
  LocalTime result;
  result.year = local.tm_year + 1900;
  result.month = local.tm_mon + 1;
  result.day = local.tm_mday;
  result.hour = local.tm_hour;
  result.minute = local.tm_min;
  result.second = local.tm_sec;
  result.nanosecond = now.tv_nsec;
  result.epoch_seconds = static_cast<int64_t>(now.tv_sec);
  return result;
}

}  // namespace platform
