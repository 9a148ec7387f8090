// platform/: the clock and the time-zone rules. The clock reading is in a source of its own
// (clock_posix.cc, clock_windows.cc), so that a test build can link a set clock instead; the
// zone's rules are in time_zone_posix.cc and time_zone_windows.cc.
#pragma once

#include <cstdint>

namespace platform {

/// The local date and time of day as the system clock shows them.
struct LocalTime {
  int year = 0;    ///< with all its digits
  int month = 0;   ///< 1 to 12
  int day = 0;     ///< 1 to 31
  int hour = 0;    ///< 0 to 23
  int minute = 0;  ///< 0 to 59
  int second = 0;  ///< 0 to 59 (60 in a leap second)
  long nanosecond = 0;
  int64_t epoch_seconds = 0;  ///< of a clock reading: the same moment, in seconds since 1970 UTC
};

/// Reads the local date and time of day from the system clock, with the moment it stands for.
LocalTime ReadLocalTime();

/// The moment of a local date and time (seconds and nanoseconds aside), in seconds since
/// 1970-01-01 00:00 UTC, by the system's time-zone rules. A time that the clock shows twice
/// counts as its first showing; one that it skips is moved as the system moves it. Gives false
/// when the system cannot tell.
bool SecondsOfLocalTime(const LocalTime& time, int64_t* seconds);

}  // namespace platform
