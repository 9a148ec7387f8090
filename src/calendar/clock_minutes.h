// Times of day and their minutes since midnight.
#pragma once

#include <cstdint>
#include <string>

/// The minutes since midnight of an HH:MM text of two-digit numbers; any other text gives 0: the
/// program reads only the clock texts that it writes.
float ClockToMinutes(const std::string& clock_text);

/// The HH:MM text of minutes since midnight; hours of 24 and more are not wrapped to the day.
std::string MinutesToClock(float minutes);

/// MinutesToClock by arithmetic on numbers alone, for any number; MinutesToClock gives the same
/// text by integer arithmetic for the whole numbers up to kWholeFieldLimit in magnitude.
std::string MinutesToClockInGeneral(float minutes);

/// The HH:MM text of whole hours and minutes, each by PutTwoDigits.
std::string JoinClockText(int32_t hours, int32_t minutes);
