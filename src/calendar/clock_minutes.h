// Times of day and their minutes since midnight.
#pragma once

#include <string>

/// The minutes since midnight of an HH:MM text.
float ClockToMinutes(const std::string& clock_text);

/// The HH:MM text of minutes since midnight; hours of 24 and more are not wrapped to the day.
std::string MinutesToClock(float minutes);
