// Times of day and their minutes since midnight.
#pragma once

#include <cstdint>
#include <string>

/// The minutes since midnight of an HH:MM text.
float ClockToMinutes(const std::string& clock_text);

/// ClockToMinutes by reading and adding numbers alone, for any text; ClockToMinutes gives the
/// same number by integer arithmetic for a text of two digits, ":" and two digits.
float ClockToMinutesInGeneral(const std::string& clock_text);

/// The HH:MM text of minutes since midnight; hours of 24 and more are not wrapped to the day.
std::string MinutesToClock(float minutes);

/// MinutesToClock by arithmetic on numbers alone, for any number; MinutesToClock gives the same
/// text by integer arithmetic for the whole numbers up to kWholeFieldLimit in magnitude.
std::string MinutesToClockInGeneral(float minutes);

/// The HH:MM text of whole hours and minutes, each by PutTwoDigits.
std::string JoinClockText(int32_t hours, int32_t minutes);
