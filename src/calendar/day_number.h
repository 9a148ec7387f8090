// calendar/ owns dates and times of day as the state file keeps them and the screens show
// them, and the reading of the clock. This unit: dates and their day numbers.
#pragma once

#include <string>

/// Days before each month of a common year, three digits a month.
extern const char kMonthTable[];

/// The day number of a DD/MM/YY date, 1 being 01/01/72; years "00" to "71" are 2000 to 2071.
/// A text whose leading number is 0 gives 0.
float DateToDayNumber(const std::string& date_text);

/// The DD/MM/YY text of a day number; 0 shows as 01/01/72.
std::string DayNumberToDate(float day_number);

/// A number's text without its sign position, with "0" put in front, cut to its last two bytes.
std::string TwoDigitText(float x);
