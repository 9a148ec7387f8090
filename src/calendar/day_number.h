// calendar/ owns dates and times of day as the state file keeps them and the screens show
// them, and the reading of the clock. This unit: dates and their day numbers.
#pragma once

#include <cstdint>
#include <string>

#include "number/number_format.h"

/// Days before each month of a common year, three digits a month.
extern const char kMonthTable[];

/// The day number of a DD/MM/YY date of two-digit numbers, 1 being 01/01/72; years "00" to "71"
/// are 2000 to 2071. A day of 00 gives 0, and so does any other text: the program reads only the
/// dates that it writes.
float DateToDayNumber(const std::string& date_text);

/// The DD/MM/YY text of a day number; 0 shows as 01/01/72.
std::string DayNumberToDate(float day_number);

/// DayNumberToDate by arithmetic on numbers alone, for any number; DayNumberToDate gives the same
/// text by integer arithmetic for the whole numbers up to kWholeFieldLimit in magnitude.
std::string DayNumberToDateInGeneral(float day_number);

/// The largest magnitude of a whole number that a five-byte field spells without an exponent;
/// the calendar takes whole numbers up to it by integer arithmetic.
constexpr int32_t kWholeFieldLimit = 99999;

/// A number's text without its sign position, with "0" put in front, cut to its last two bytes.
std::string TwoDigitText(float x);

/// Puts TwoDigitText of a whole number at `at`: the last two digits of its magnitude.
inline void PutTwoDigits(int32_t x, char* at) {
  int32_t last_two = x % 100;
  if (last_two < 0) last_two = -last_two;
  const char* pair = kDigitPairs.text + 2 * last_two;
  at[0] = pair[0];
  at[1] = pair[1];
}

/// Reads the two bytes at `at` as a number from 00 to 99; false when one is not a digit.
bool ReadTwoDigits(const char* at, int32_t* value);

/// The DD/MM/YY text of a whole day, month and year, each by PutTwoDigits.
std::string JoinDateText(int32_t day, int32_t month, int32_t year);
