// The clock's reading as the texts of a date and a time of day.
#pragma once

#include <string>

#include "platform/clock.h"

/// The DD/MM/YY text of a clock reading's date.
std::string DateTextOf(const platform::LocalTime& reading);

/// The HH:MM text of a clock reading rounded to the nearest second (a half second rounds up);
/// the hours become 24 in the last half second of a day.
std::string ClockTextOf(const platform::LocalTime& reading);

/// Reads the clock for today's date, which then stays fixed for the run; called at start-up.
void ReadTodayDateText();

/// Today's date as DD/MM/YY, as ReadTodayDateText found it.
const std::string& TodayDateText();

/// Reads the clock and gives the current time as HH:MM.
std::string NowClockText();
