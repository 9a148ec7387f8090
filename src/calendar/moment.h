// Stamps as moments in time: the local date and time that a stamp stores, read through the
// system's time-zone rules, so that ages count the real time elapsed across summer-time changes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/clock.h"

/// A stamp's local date and time: its day number's date with the full year that the day number
/// reaches (1972 to 2071 for the days of the program's window) and its minutes as hours and
/// minutes; minutes of a whole day or more carry into the date. A number beyond five digits
/// fails with kOverflow.
platform::LocalTime StampTime(float day_number, float clock_minutes);

/// The ISO 8601 text of a local date and time to the minute, such as "2027-01-19T02:00".
std::string IsoText(const platform::LocalTime& time);

/// Reads a local date and time "YYYY-MM-DDThh:mm", or a date "YYYY-MM-DD", which stands for the
/// end of that day (midnight after it). The year lies in the program's window, 1972 to 2071.
/// Gives false for anything else, a date that does not exist included.
bool ReadIsoText(const std::string& text, platform::LocalTime* time);

/// The moment of a local date and time in seconds since 1970 UTC; false when the system cannot
/// place it.
bool MomentOf(const platform::LocalTime& time, int64_t* seconds);

/// The moment of now, to the nearest second.
int64_t NowMoment();

/// The whole minutes from `moment` to `now`, rounded down; negative when it lies ahead.
int64_t MinutesBetween(int64_t moment, int64_t now);
